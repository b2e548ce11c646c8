#version 330
// Lines of the per-node layers: the position only.
layout(location = 0) in vec3 Position;

uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;

void main() { gl_Position = ProjectionMatrix * ViewMatrix * ModelMatrix * vec4(Position, 1.0); }
