#version 330
// Geometry: world position, normal and tangent, texture coordinate and
// vertex colour of the interleaved record; the position seen from light 0
// for the shadow look-up.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec3 Normal;
layout(location = 2) in vec3 Tangent;
layout(location = 3) in vec2 UV;
layout(location = 4) in vec4 Color;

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

void main() {
  vec4 world = ModelMatrix * vec4(Position, 1.0);
  worldPosition = world.xyz;
  worldNormal = transpose(inverse(mat3(ModelMatrix))) * Normal;
  texCoord = UV;
  vertexColor = Color;
  lightPosition = LightProjectionMatrix * LightViewMatrix * world;
  gl_Position = ProjectionMatrix * ViewMatrix * world;
}
