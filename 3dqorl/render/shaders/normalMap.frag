#version 330
// The shading normal as colour: from the normal map (unit 2) in the tangent
// frame when there is one, else the interpolated normal.
in vec3 worldPosition;
in vec3 worldNormal;
in vec3 worldTangent;
in vec2 texCoord;

uniform sampler2D Texture2;
uniform int HasNormal;
uniform int HasUV;
uniform int HasNMapTexture;

out vec4 fragColor;

void main() {
  vec3 n = HasNormal == 1 ? worldNormal : cross(dFdx(worldPosition), dFdy(worldPosition));
  n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
  if (HasNMapTexture == 1 && HasUV == 1 && length(worldTangent) > 0.0) {
    vec3 t = normalize(worldTangent - n * dot(n, worldTangent));
    vec3 b = cross(n, t);
    vec3 m = texture(Texture2, texCoord).xyz * 2.0 - 1.0;
    n = normalize(mat3(t, b, n) * m);
  }
  fragColor = vec4(n * 0.5 + 0.5, 1.0);
}
