// Reading back what the GL tests drew: one pixel of the back buffer, and a tolerant comparison.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

struct cPixel {
  int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& out, const cPixel& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline cPixel readBackPixel(int x, int y) {
  uint8_t rgba[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return cPixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Channels within `tolerance` (rounding of blends differs between drivers by one step or two).
inline bool nearPixel(const cPixel& p, const cPixel& q, int tolerance, bool withAlpha = true) {
  return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
         std::abs(p.b - q.b) <= tolerance && (!withAlpha || std::abs(p.a - q.a) <= tolerance);
}
