#version 330
// The shadow map: the scene seen from light 0 (its matrices come as the
// projection and view).
layout(location = 0) in vec3 Position;

uniform mat4 ProjectionMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ModelMatrix;

void main() { gl_Position = ProjectionMatrix * ViewMatrix * ModelMatrix * vec4(Position, 1.0); }
