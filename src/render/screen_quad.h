// The quad that covers the whole view in clip space, for full-screen colour washes (fades,
// glare) drawn with identity matrices.
#pragma once

// One GL_QUADS from (-1, 1) to (1, -1), clockwise as seen, at z 0, in the current colour.
void drawClipSpaceQuad();
