// Reading whole files into memory, for the parsers that work on bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// False when the file cannot be read or is larger than maxBytes; `out` is then empty.
bool readFileBytes(const char* path, std::vector<uint8_t>& out, size_t maxBytes = 256u << 20);
