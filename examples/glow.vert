// The right cube of examples/live_programs.ks: the normal in eye space for glow.frag.
varying vec3 normal;

void main()
{
  normal = gl_NormalMatrix * gl_Normal;
  gl_Position = ftransform();
}
