#version 330
// The scene's colour (unit 0) darkened towards the corners, with a faint
// fixed grain.
uniform sampler2D Texture0;
uniform vec2 Resolution;

out vec4 fragColor;

void main() {
  vec2 uv = gl_FragCoord.xy / max(Resolution, vec2(1.0));
  vec3 colour = texture(Texture0, uv).rgb;
  float vignette = smoothstep(0.9, 0.35, distance(uv, vec2(0.5)));
  float grain = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
  fragColor = vec4(colour * mix(0.6, 1.0, vignette) + grain * 0.02, 1.0);
}
