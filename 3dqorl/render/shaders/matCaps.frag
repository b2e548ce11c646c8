#version 330
// The matcap image (unit 2) looked up by the camera-space normal, tinted by
// the diffuse colour; without the image the diffuse colour shaded by the
// normal's facing.
in vec3 viewNormal;
in vec3 viewPosition;

uniform sampler2D Texture2;
uniform vec3 DiffuseColor;
uniform int HasNormal;
uniform float TransparencyFactor;

out vec4 fragColor;

void main() {
  vec3 n = HasNormal == 1 ? viewNormal : cross(dFdx(viewPosition), dFdy(viewPosition));
  n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
  if (n.z < 0.0) n = -n;
  vec3 matcap = texture(Texture2, n.xy * 0.5 + 0.5).rgb;
  fragColor = vec4(matcap * mix(vec3(1.0), DiffuseColor, 0.5), 1.0 - TransparencyFactor);
}
