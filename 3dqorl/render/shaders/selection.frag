#version 330
// Picking: the node's 32-bit id as colour, red the highest byte.
uniform uint NodeUID32;

out vec4 fragColor;

void main() {
  fragColor = vec4(float((NodeUID32 >> 24) & 255u), float((NodeUID32 >> 16) & 255u), float((NodeUID32 >> 8) & 255u),
                   float(NodeUID32 & 255u)) / 255.0;
}
