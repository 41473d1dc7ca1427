#include "render/frame_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t kBlockInput = size_t(1) << 18;  // input bytes a block: its own Huffman codes
constexpr size_t kStoredChunk = 65535;           // most bytes a stored block holds
constexpr size_t kDistance = 3;                  // one RGB pixel back
constexpr size_t kMinMatch = 4;                  // shorter matches cost more bits than literals here
constexpr size_t kMaxMatch = 258;
constexpr int kLitLenSymbols = 286;
constexpr int kEndOfBlock = 256;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
// Distance codes 0 and 2 (distances 1 and 3) get one bit each: a complete code of which only
// code 2 is used, so every decoder accepts it whether or not the block has matches.
constexpr int kDistanceCodes = 3;
constexpr uint8_t kDistanceLengths[kDistanceCodes] = {1, 0, 1};
constexpr uint32_t kDistanceCode = 1;  // code 2's bits: canonical order gives code 0 "0", code 2 "1"

// Extra bits of the code-length symbols 16, 17 and 18 (repeat the previous length, short and
// long runs of zeros).
constexpr int kRepeatExtra[3] = {2, 3, 7};
// The order in which a dynamic header lists the code-length code's lengths.
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Length symbols 257-285: the first length of each and its extra bits.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// For each match length 3-258: its symbol's index in the tables above.
struct cLengthCodes {
  uint8_t index[kMaxMatch + 1] = {};
  cLengthCodes() {
    for (int code = 0; code < 29; ++code) {
      const int last = code == 28 ? 258 : kLengthBase[code] + (1 << kLengthExtra[code]) - 1;
      for (int length = kLengthBase[code]; length <= last && length <= 258; ++length) index[length] = uint8_t(code);
    }
    index[258] = 28;  // 258 has a symbol of its own, not 284's last extra value
  }
};
const cLengthCodes kLengthCodes;

struct cHuffman {
  uint8_t lengths[kLitLenSymbols] = {};
  uint16_t codes[kLitLenSymbols] = {};  // bit-reversed: deflate sends codes first bit first
};

uint32_t load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

uint64_t load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// How many bytes from `at` equal those kDistance before them, up to `most`.
size_t matchLength(const uint8_t* at, size_t most) {
  const uint8_t* back = at - kDistance;
  size_t length = 0;
  while (length + 8 <= most) {
    const uint64_t difference = load64(at + length) ^ load64(back + length);
    if (difference) return length + size_t(__builtin_ctzll(difference) >> 3);
    length += 8;
  }
  while (length < most && at[length] == back[length]) ++length;
  return length;
}

// One block's tokens, a literal as its byte and a match as 256 + its length - 3, and how often
// each literal and length symbol occurs. Matches may reach back into the previous block (the
// window spans blocks) but end inside this one.
size_t tokenizeBlock(const uint8_t* in, size_t start, size_t end, uint16_t* tokens, uint32_t* frequencies) {
  size_t count = 0;
  size_t at = start;
  while (at < end) {
    const size_t left = end - at;
    if (at >= kDistance && left >= kMinMatch && load32(in + at) == load32(in + at - kDistance)) {
      const size_t length = matchLength(in + at, std::min(left, kMaxMatch));
      tokens[count++] = uint16_t(256 + length - 3);
      frequencies[257 + kLengthCodes.index[length]] += 1;
      at += length;
    } else {
      tokens[count++] = in[at];
      frequencies[in[at++]] += 1;
    }
  }
  return count;
}

uint16_t reverseBits(uint16_t code, int length) {
  uint16_t reversed = 0;
  for (int i = 0; i < length; ++i) reversed = uint16_t((reversed << 1) | ((code >> i) & 1));
  return reversed;
}

// Huffman code lengths of at most `limit` bits for `count` symbols, a complete code: the
// lengths of an optimal code, and when some exceed the limit the leaves below it are moved up
// (each step takes a leaf off the deepest level and splits a shallower one, keeping the code
// complete) before the lengths go back to the symbols, shortest to the most frequent.
void buildLengths(const uint32_t* frequencies, int count, int limit, uint8_t* lengths) {
  std::array<uint32_t, kLitLenSymbols> sorted{};  // frequency << 9 | symbol, ascending
  int used = 0;
  for (int symbol = 0; symbol < count; ++symbol) {
    lengths[symbol] = 0;
    if (frequencies[symbol] > 0) sorted[size_t(used++)] = std::min(frequencies[symbol], 0x7fffffu) << 9 | uint32_t(symbol);
  }
  // A code needs two symbols to be complete: unused ones stand in.
  for (int symbol = 0; used < 2; ++symbol) {
    if (frequencies[symbol] == 0) sorted[size_t(used++)] = uint32_t(symbol);
  }
  std::sort(sorted.begin(), sorted.begin() + used);

  // Two-queue Huffman: leaves 0..used-1 in ascending weight, inner nodes after them as made.
  std::array<uint32_t, 2 * kLitLenSymbols> weight{};
  std::array<uint16_t, 2 * kLitLenSymbols> parent{};
  for (int i = 0; i < used; ++i) weight[size_t(i)] = sorted[size_t(i)] >> 9;
  int leaf = 0;
  int inner = used;
  for (int next = used; next < 2 * used - 1; ++next) {
    for (int pick = 0; pick < 2; ++pick) {
      const bool takeLeaf = leaf < used && (inner >= next || weight[size_t(leaf)] <= weight[size_t(inner)]);
      const int node = takeLeaf ? leaf++ : inner++;
      weight[size_t(next)] += weight[size_t(node)];
      parent[size_t(node)] = uint16_t(next);
    }
  }
  std::array<uint8_t, 2 * kLitLenSymbols> depth{};
  std::array<int, kMaxCodeBits + 1> perLength{};
  for (int node = 2 * used - 3; node >= 0; --node) {
    depth[size_t(node)] = uint8_t(depth[parent[size_t(node)]] + 1);
    if (node < used) perLength[size_t(std::min<int>(depth[size_t(node)], limit))] += 1;
  }
  uint32_t kraft = 0;  // in units of 2^-limit: a complete code sums to 2^limit
  for (int length = 1; length <= limit; ++length) kraft += uint32_t(perLength[size_t(length)]) << (limit - length);
  while (kraft > (1u << limit)) {
    perLength[size_t(limit)] -= 1;
    for (int length = limit - 1; length > 0; --length) {
      if (perLength[size_t(length)] == 0) continue;
      perLength[size_t(length)] -= 1;
      perLength[size_t(length + 1)] += 2;
      break;
    }
    kraft -= 1;
  }
  int next = 0;  // the rarest symbols take the longest codes
  for (int length = limit; length > 0; --length) {
    for (int n = perLength[size_t(length)]; n > 0; --n) lengths[sorted[size_t(next++)] & 511] = uint8_t(length);
  }
}

void assignCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  std::array<uint16_t, kMaxCodeBits + 2> next{};
  std::array<uint16_t, kMaxCodeBits + 1> perLength{};
  for (int symbol = 0; symbol < count; ++symbol) perLength[lengths[symbol]] += 1;
  perLength[0] = 0;
  uint16_t code = 0;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    code = uint16_t((code + perLength[size_t(length - 1)]) << 1);
    next[size_t(length)] = code;
  }
  for (int symbol = 0; symbol < count; ++symbol) {
    const int length = lengths[symbol];
    codes[symbol] = length ? reverseBits(next[size_t(length)]++, length) : 0;
  }
}

// Bits go out first bit first. Every put stores the whole 64-bit buffer and moves on by the
// bytes it completed, so a put has no branch; the store runs up to 7 bytes past the data, which
// frameDeflateBound leaves room for.
struct cBitWriter {
  uint8_t* out;
  size_t at = 0;
  uint64_t bits = 0;
  int count = 0;  // bits held that are not whole bytes yet: 0-7 between puts
};

// At most 32 bits a put.
void putBits(cBitWriter& writer, uint32_t value, int count) {
  writer.bits |= uint64_t(value) << writer.count;
  writer.count += count;
  std::memcpy(writer.out + writer.at, &writer.bits, 8);  // little-endian machines only, as the rest
  writer.at += size_t(writer.count >> 3);
  writer.bits >>= writer.count & ~7;
  writer.count &= 7;
}

void flushToByte(cBitWriter& writer) {
  if (writer.count > 0) writer.out[writer.at++] = uint8_t(writer.bits);
  writer.bits = 0;
  writer.count = 0;
}

// A dynamic block's header: the code lengths of both codes, run-length coded (16 repeats the
// previous length 3-6 times, 17 and 18 give 3-10 and 11-138 zeros) through a code of their own.
struct cHeader {
  std::array<uint8_t, kLitLenSymbols + kDistanceCodes> symbols{};
  std::array<uint8_t, kLitLenSymbols + kDistanceCodes> extras{};
  int count = 0;
  int litLenCount = 0;
  cHuffman lengthCode;
  int lengthCodeCount = 0;  // HCLEN
  size_t bits = 0;
};

void runLengthCode(cHeader& header, const uint8_t* lengths, int count) {
  auto put = [&](int symbol, int extra) {
    header.symbols[size_t(header.count)] = uint8_t(symbol);
    header.extras[size_t(header.count++)] = uint8_t(extra);
  };
  for (int at = 0; at < count;) {
    const uint8_t value = lengths[at];
    int run = 1;
    while (at + run < count && lengths[at + run] == value) ++run;
    at += run;
    if (value == 0) {
      for (; run >= 11; run -= std::min(run, 138)) put(18, std::min(run, 138) - 11);
      if (run >= 3) {
        put(17, run - 3);
        run = 0;
      }
    } else {
      put(value, 0);
      run -= 1;
      for (; run >= 3; run -= std::min(run, 6)) put(16, std::min(run, 6) - 3);
    }
    for (; run > 0; --run) put(value, 0);
  }
}

void buildHeader(cHeader& header, const cHuffman& litLen) {
  header.litLenCount = kLitLenSymbols;
  while (header.litLenCount > 257 && litLen.lengths[header.litLenCount - 1] == 0) --header.litLenCount;
  std::array<uint8_t, kLitLenSymbols + kDistanceCodes> all{};
  std::memcpy(all.data(), litLen.lengths, size_t(header.litLenCount));
  std::memcpy(all.data() + header.litLenCount, kDistanceLengths, kDistanceCodes);
  header.count = 0;
  runLengthCode(header, all.data(), header.litLenCount + kDistanceCodes);

  uint32_t frequencies[kCodeLengthSymbols] = {};
  for (int i = 0; i < header.count; ++i) frequencies[header.symbols[size_t(i)]] += 1;
  buildLengths(frequencies, kCodeLengthSymbols, kMaxCodeLengthBits, header.lengthCode.lengths);
  assignCodes(header.lengthCode.lengths, kCodeLengthSymbols, header.lengthCode.codes);
  header.lengthCodeCount = kCodeLengthSymbols;
  while (header.lengthCodeCount > 4 && header.lengthCode.lengths[kCodeLengthOrder[header.lengthCodeCount - 1]] == 0) {
    --header.lengthCodeCount;
  }
  header.bits = 3 + 5 + 5 + 4 + 3 * size_t(header.lengthCodeCount);
  for (int i = 0; i < header.count; ++i) {
    const int symbol = header.symbols[size_t(i)];
    header.bits += header.lengthCode.lengths[symbol] + (symbol >= 16 ? kRepeatExtra[symbol - 16] : 0);
  }
}

void writeHeader(cBitWriter& writer, const cHeader& header, bool last) {
  putBits(writer, last ? 1 : 0, 1);
  putBits(writer, 2, 2);  // dynamic Huffman codes
  putBits(writer, uint32_t(header.litLenCount - 257), 5);
  putBits(writer, kDistanceCodes - 1, 5);
  putBits(writer, uint32_t(header.lengthCodeCount - 4), 4);
  for (int i = 0; i < header.lengthCodeCount; ++i) putBits(writer, header.lengthCode.lengths[kCodeLengthOrder[i]], 3);
  for (int i = 0; i < header.count; ++i) {
    const int symbol = header.symbols[size_t(i)];
    putBits(writer, header.lengthCode.codes[symbol], header.lengthCode.lengths[symbol]);
    if (symbol >= 16) putBits(writer, header.extras[size_t(i)], kRepeatExtra[symbol - 16]);
  }
}

// The block's tokens in the codes; a match is its length symbol, its extra bits and the one
// distance code.
void writeTokens(cBitWriter& writer, const uint16_t* tokens, size_t count, const cHuffman& litLen) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t token = tokens[i];
    if (token < 256) {
      putBits(writer, litLen.codes[token], litLen.lengths[token]);
      continue;
    }
    const int length = token - 256 + 3;
    const int code = kLengthCodes.index[length];
    const int symbol = 257 + code;
    const uint32_t extra = uint32_t(length - kLengthBase[code]);
    putBits(writer, litLen.codes[symbol] | extra << litLen.lengths[symbol], litLen.lengths[symbol] + kLengthExtra[code]);
    putBits(writer, kDistanceCode, 1);
  }
  putBits(writer, litLen.codes[kEndOfBlock], litLen.lengths[kEndOfBlock]);
}

size_t storedBits(size_t size) {
  const size_t chunks = size / kStoredChunk + 1;
  return chunks * (3 + 7 + 32) + 8 * size;  // header, at most 7 bits of padding, LEN and NLEN
}

void writeStored(cBitWriter& writer, const uint8_t* in, size_t size, bool last) {
  size_t at = 0;
  do {
    const size_t chunk = std::min(size - at, kStoredChunk);
    const bool final = last && at + chunk == size;
    putBits(writer, final ? 1 : 0, 1);
    putBits(writer, 0, 2);  // stored
    flushToByte(writer);
    const uint16_t length = uint16_t(chunk);
    const uint8_t lengths[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)};
    std::memcpy(writer.out + writer.at, lengths, 4);
    if (chunk > 0) std::memcpy(writer.out + writer.at + 4, in + at, chunk);  // empty input: `in` may be null
    writer.at += 4 + chunk;
    at += chunk;
  } while (at < size);
}

void compressBlock(cFrameDeflate& deflate, cBitWriter& writer, const uint8_t* in, size_t start, size_t end, bool last) {
  uint32_t frequencies[kLitLenSymbols] = {};
  const size_t count = tokenizeBlock(in, start, end, deflate.tokens.data(), frequencies);
  frequencies[kEndOfBlock] = 1;
  cHuffman litLen;
  buildLengths(frequencies, kLitLenSymbols, kMaxCodeBits, litLen.lengths);
  assignCodes(litLen.lengths, kLitLenSymbols, litLen.codes);
  cHeader header;
  buildHeader(header, litLen);

  size_t bits = header.bits;
  size_t matches = 0;
  for (int symbol = 0; symbol < kLitLenSymbols; ++symbol) {
    bits += size_t(frequencies[symbol]) * litLen.lengths[symbol];
    if (symbol > 256) {
      bits += size_t(frequencies[symbol]) * kLengthExtra[symbol - 257];
      matches += frequencies[symbol];
    }
  }
  bits += matches;  // the distance code
  if (bits >= storedBits(end - start)) {
    writeStored(writer, in + start, end - start, last);
    return;
  }
  writeHeader(writer, header, last);
  writeTokens(writer, deflate.tokens.data(), count, litLen);
}

}  // namespace

size_t frameDeflateBound(size_t size) {
  const size_t blocks = size / kBlockInput + 1;
  // zlib header and Adler-32, every block stored, and room for the last word the writer stores.
  return 2 + 4 + storedBits(size) / 8 + blocks * 8 + 8;
}

void openFrameDeflate(cFrameDeflate& deflate) { deflate.tokens.assign(kBlockInput, 0); }

size_t frameDeflateZlib(cFrameDeflate& deflate, const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  if (capacity < frameDeflateBound(size)) return 0;
  if (deflate.tokens.size() < kBlockInput) openFrameDeflate(deflate);
  out[0] = 0x78;  // deflate, 32 KiB window
  out[1] = 0x01;  // fastest; makes the header a multiple of 31
  cBitWriter writer{out};
  writer.at = 2;
  size_t start = 0;
  do {
    const size_t end = std::min(size, start + kBlockInput);
    compressBlock(deflate, writer, in, start, end, end == size);
    start = end;
  } while (start < size);
  flushToByte(writer);
  const uint32_t adler = libdeflate_adler32(1, in, size);
  const uint8_t check[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
  std::memcpy(out + writer.at, check, 4);
  return writer.at + 4;
}
