// The right cube of examples/live_programs.ks. Change the colour or the light's direction and
// save: with --watch the cube is drawn with the new code at once.
varying vec3 normal;

void main()
{
  vec3 colour = vec3(0.3, 0.8, 0.5);
  vec3 toLight = normalize(vec3(0.4, 0.6, 0.7));
  float light = 0.3 + 0.7 * max(dot(normalize(normal), toLight), 0.0);
  gl_FragColor = vec4(colour * light, 1.0);
}
