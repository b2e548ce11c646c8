#version 330
// The phong pass of the optimizer window: constrained points tint the shaded
// surface with their constraint colour.
// Two lights, diffuse and specular, both sides lit; flat shading from the
// screen-space derivatives; texture, vertex colour, shadow, selection
// highlight and section plane.
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 texCoord;
in vec4 vertexColor;
in vec4 lightPosition;
// Zero for a free point, an opaque colour for a constrained one.
in vec4 constraintColor;

uniform vec3 AmbientColor;
uniform vec3 DiffuseColor;
uniform vec3 SpecularColor;
uniform float SpecularFactor;
uniform vec3 HighlightColor;
uniform int UseHighlightColor;
uniform float TransparencyFactor;
uniform vec3 CameraWorldPosition;
uniform vec3 LightWorldPosition0;
uniform vec3 LightDiffuseColor0;
uniform vec3 LightWorldPosition1;
uniform vec3 LightDiffuseColor1;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
uniform int RenderFlat;
uniform int HasNormal;
uniform int HasUV;
uniform int HasVC;
uniform int HasTexture;
uniform int UseShadow;
uniform vec4 sectionPlane;
uniform float sectionThreshold;

out vec4 fragColor;

vec3 Light(vec3 n, vec3 position, vec3 colour, vec3 diffuse) {
  vec3 l = normalize(position - worldPosition);
  vec3 v = normalize(CameraWorldPosition - worldPosition);
  float lambert = abs(dot(n, l));
  vec3 r = reflect(-l, dot(n, l) < 0.0 ? -n : n);
  float specular = pow(max(dot(r, v), 0.0), max(SpecularFactor, 1.0));
  return colour * (diffuse * lambert + SpecularColor * specular * 0.25);
}

void main() {
  if (sectionPlane.xyz != vec3(0.0) && dot(sectionPlane.xyz, worldPosition) + sectionPlane.w > sectionThreshold)
    discard;
  vec3 n = (RenderFlat == 1 || HasNormal == 0) ? cross(dFdx(worldPosition), dFdy(worldPosition)) : worldNormal;
  n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
  vec4 diffuse = vec4(DiffuseColor, 1.0);
  if (HasVC == 1) diffuse *= vertexColor;
  if (HasTexture == 1 && HasUV == 1) diffuse *= texture(Texture0, texCoord);
  vec3 colour = AmbientColor * 0.2 + Light(n, LightWorldPosition0, LightDiffuseColor0, diffuse.rgb) +
                Light(n, LightWorldPosition1, LightDiffuseColor1, diffuse.rgb) * 0.5;
  if (UseShadow == 1 && lightPosition.w > 0.0) {
    vec3 p = lightPosition.xyz / lightPosition.w * 0.5 + 0.5;
    if (all(greaterThan(p, vec3(0.0))) && all(lessThan(p, vec3(1.0))) && texture(Texture1, p.xy).r + 0.0005 < p.z)
      colour *= 0.6;
  }
  if (constraintColor.a > 0.0) colour = mix(colour, constraintColor.rgb, 0.75 * constraintColor.a);
  if (UseHighlightColor == 1) colour = mix(colour, HighlightColor, 0.5);
  fragColor = vec4(clamp(colour, 0.0, 1.0), diffuse.a * (1.0 - TransparencyFactor));
}
