#version 330
// The phong geometry pass with the optimizer's constraint colour as a sixth
// attribute, passed on to the fragment stage.
// Geometry: world position, normal and tangent, texture coordinate and
// vertex colour of the interleaved record; the position seen from light 0
// for the shadow look-up.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec3 Normal;
layout(location = 2) in vec3 Tangent;
layout(location = 3) in vec2 UV;
layout(location = 4) in vec4 Color;
layout(location = 5) in vec4 Constraint;

uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;
uniform mat4 LightProjectionMatrix;
uniform mat4 LightViewMatrix;

out vec3 worldPosition;
out vec3 worldNormal;
out vec2 texCoord;
out vec4 vertexColor;
out vec4 lightPosition;
out vec4 constraintColor;

void main() {
  vec4 world = ModelMatrix * vec4(Position, 1.0);
  worldPosition = world.xyz;
  worldNormal = transpose(inverse(mat3(ModelMatrix))) * Normal;
  texCoord = UV;
  vertexColor = Color;
  constraintColor = Constraint;
  lightPosition = LightProjectionMatrix * LightViewMatrix * world;
  gl_Position = ProjectionMatrix * ViewMatrix * world;
}
