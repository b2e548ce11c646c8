#version 330
// The reflecting floor: world position for the fading towards the horizon.
layout(location = 0) in vec3 Position;

uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;

out vec3 worldPosition;

void main() {
  vec4 world = ModelMatrix * vec4(Position, 1.0);
  worldPosition = world.xyz;
  gl_Position = ProjectionMatrix * ViewMatrix * world;
}
