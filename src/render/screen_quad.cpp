/*
 * Clip-space drawing: the push loads identity projection and modelview so the quad's corners at
 * plus and minus one land on the view's edges; pop must follow.
 */
#include "render/screen_quad.h"

#include <GL/gl.h>

#include "render/gl_state.h"

void pushClipSpaceMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void popClipSpaceMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void drawClipSpaceQuad() {
  flushTrackedState();
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glEnd();
}
