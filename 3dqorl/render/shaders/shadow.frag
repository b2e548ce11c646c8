#version 330
// The depth seen from the light, which the geometry program reads back
// from texture unit 1.
out vec4 fragColor;

void main() { fragColor = vec4(gl_FragCoord.z, gl_FragCoord.z, gl_FragCoord.z, 1.0); }
