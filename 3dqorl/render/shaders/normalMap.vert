#version 330
// Normal-map display: the world normal and tangent for the tangent frame.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec3 Normal;
layout(location = 2) in vec3 Tangent;
layout(location = 3) in vec2 UV;

uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;

out vec3 worldPosition;
out vec3 worldNormal;
out vec3 worldTangent;
out vec2 texCoord;

void main() {
  vec4 world = ModelMatrix * vec4(Position, 1.0);
  mat3 normalMatrix = transpose(inverse(mat3(ModelMatrix)));
  worldPosition = world.xyz;
  worldNormal = normalMatrix * Normal;
  worldTangent = mat3(ModelMatrix) * Tangent;
  texCoord = UV;
  gl_Position = ProjectionMatrix * ViewMatrix * world;
}
