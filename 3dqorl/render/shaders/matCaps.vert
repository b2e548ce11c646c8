#version 330
// Matcap display: the normal in camera space.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec3 Normal;

uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;

out vec3 viewNormal;
out vec3 viewPosition;

void main() {
  vec4 world = ModelMatrix * vec4(Position, 1.0);
  vec4 eye = ViewMatrix * world;
  viewPosition = eye.xyz;
  viewNormal = mat3(ViewMatrix) * (transpose(inverse(mat3(ModelMatrix))) * Normal);
  gl_Position = ProjectionMatrix * eye;
}
