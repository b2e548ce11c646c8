#version 330
// The floor over the reflection: its colour, more transparent near the
// camera, fading out with distance.
in vec3 worldPosition;

uniform vec3 DiffuseColor;
uniform vec3 CameraWorldPosition;
uniform float TransparencyFactor;
uniform float Far;

out vec4 fragColor;

void main() {
  float fade = clamp(distance(worldPosition, CameraWorldPosition) / max(Far, 1e-6), 0.0, 1.0);
  fragColor = vec4(DiffuseColor, mix(TransparencyFactor, 1.0, fade));
}
