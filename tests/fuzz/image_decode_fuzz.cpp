// Image bytes from anywhere: decoding must fail cleanly or give a consistent image.
#include <cstdlib>

#include "render/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cImage image;
  if (decodeImage(data, size, image)) {
    const size_t expected = size_t(image.width) * image.height * image.components;
    if (image.pixels.size() != expected || image.components < 1 || image.components > 4) std::abort();
  }
  return 0;
}
