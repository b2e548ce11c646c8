#version 330
// Lines in the wire colour.
uniform vec3 WireColor;

out vec4 fragColor;

void main() { fragColor = vec4(WireColor, 1.0); }
