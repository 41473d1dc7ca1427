// Any bytes through the frame compressor and back through zlib give the same bytes. The first
// byte picks how often the rest is repeated, so that short inputs also reach streams of several
// blocks and matches that run across a block's end.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/frame_deflate.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr size_t kLargestInput = 600 * 1024;  // a little over two blocks

std::vector<uint8_t> repeated(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const size_t copies = size > 1 ? 1 + size_t(data[0]) * 64 : 1;
  std::vector<uint8_t> input;
  for (size_t n = 0; n < copies && input.size() + size - 1 <= kLargestInput; ++n) input.insert(input.end(), data + 1, data + size);
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cFrameDeflate deflate;
  static std::vector<uint8_t> stream, back;
  const std::vector<uint8_t> input = repeated(data, size);
  stream.resize(frameDeflateBound(input.size()));
  const size_t packed = frameDeflateZlib(deflate, input.data(), input.size(), stream.data(), stream.size());
  check(packed > 0 && packed <= stream.size());
  back.resize(input.size() + 1);
  uLongf unpacked = uLongf(back.size());
  check(uncompress(back.data(), &unpacked, stream.data(), uLong(packed)) == Z_OK);
  check(unpacked == input.size());
  check(input.empty() || std::memcmp(back.data(), input.data(), input.size()) == 0);
  return 0;
}
