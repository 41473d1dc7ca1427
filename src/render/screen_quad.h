// Drawing in clip space: the matrices for it and the quad that covers the whole view, for
// full-screen colour washes (fades, glare), lens ghosts and screen overlays.
#pragma once

// Pushes the modelview and projection matrices and loads identities into both; the modelview
// is current afterwards. popClipSpaceMatrices restores both and leaves the modelview current.
void pushClipSpaceMatrices();
void popClipSpaceMatrices();

// One GL_QUADS from (-1, 1) to (1, -1), clockwise as seen, at z 0, in the current colour.
void drawClipSpaceQuad();
