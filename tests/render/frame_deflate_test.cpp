// The frame compressor's streams, inflated by zlib: every kind of block it writes (coded,
// stored, empty), matches across block ends, and symbol counts skewed enough that plain Huffman
// codes would be longer than deflate allows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "render/frame_deflate.h"

namespace {

std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t expectedSize) {
  std::vector<uint8_t> out(expectedSize + 1);
  uLongf size = uLongf(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  out.resize(size);
  return out;
}

std::vector<uint8_t> compressed(cFrameDeflate& deflate, const std::vector<uint8_t>& input) {
  std::vector<uint8_t> out(frameDeflateBound(input.size()));
  const size_t size = frameDeflateZlib(deflate, input.data(), input.size(), out.data(), out.size());
  EXPECT_GT(size, 0u);
  out.resize(size);
  return out;
}

// Each byte symbol k (0-24) Fibonacci(k) times, shuffled: an optimal code for these counts
// is 24 bits deep.
std::vector<uint8_t> fibonacciCounts() {
  std::vector<uint8_t> bytes;
  uint32_t a = 1, b = 1;
  for (int symbol = 0; symbol < 25; ++symbol) {
    bytes.insert(bytes.end(), a, uint8_t(symbol * 7));
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  std::shuffle(bytes.begin(), bytes.end(), std::mt19937(5));
  return bytes;
}

struct cCase {
  std::string name;
  std::vector<uint8_t> input;
  double mostRatio;  // compressed size / input size at most
};

std::vector<cCase> cases() {
  std::mt19937 random(3);
  std::vector<cCase> all;
  all.push_back({"empty", {}, 100});
  all.push_back({"one byte", {42}, 20});
  all.push_back({"four bytes", {1, 2, 3, 1}, 5});
  all.push_back({"zeros over several blocks", std::vector<uint8_t>(1 << 20, 0), 0.01});
  std::vector<uint8_t> noise(300000);
  for (auto& byte : noise) byte = uint8_t(random());
  all.push_back({"noise: stored blocks", noise, 1.001});
  // Rows of repeated pixels with a change here and there, as filtered frames are.
  std::vector<uint8_t> pixels(700000);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 3 == 0 ? 1 : i % 3 == 1 ? 0 : 255);
  for (int n = 0; n < 5000; ++n) pixels[random() % pixels.size()] = uint8_t(random());
  all.push_back({"repeated pixels", pixels, 0.1});
  all.push_back({"skewed counts", fibonacciCounts(), 0.6});
  return all;
}

TEST(FrameDeflate, ZlibInflatesEveryStreamToItsInput) {
  cFrameDeflate deflate;
  openFrameDeflate(deflate);
  for (const cCase& c : cases()) {
    const std::vector<uint8_t> stream = compressed(deflate, c.input);
    EXPECT_EQ(inflated(stream, c.input.size()), c.input) << c.name;
    EXPECT_LE(double(stream.size()), c.mostRatio * double(c.input.size()) + 16) << c.name;
  }
}

TEST(FrameDeflate, TheSameInputGivesTheSameStreamAndTooLittleRoomGivesNone) {
  cFrameDeflate deflate;
  const std::vector<uint8_t> input = cases()[5].input;
  const std::vector<uint8_t> first = compressed(deflate, input);  // opens the scratch itself
  compressed(deflate, cases()[4].input);
  EXPECT_EQ(compressed(deflate, input), first);
  std::vector<uint8_t> out(frameDeflateBound(input.size()) - 1);
  EXPECT_EQ(frameDeflateZlib(deflate, input.data(), input.size(), out.data(), out.size()), 0u);
}

}  // namespace
