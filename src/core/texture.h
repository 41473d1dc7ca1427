// The texture table's entry. Textures are shared by name; everything else refers to one by its
// index in the engine's table (TexIndex), where 0 means "no texture".
#pragma once

#include <cstdint>

using TexIndex = int16_t;

constexpr int kTextureTableSize = 255;
constexpr int kTextureNameSize = 255;

struct cTexture {
  uint32_t glName = 0;                 // GL texture object; 0 = entry empty
  char name[kTextureNameSize] = {};    // requested name, without data path or extension
  uint8_t components = 0;              // bytes per pixel of the stored image: 1, 3 or 4
  uint8_t used = 0;                    // 1 while the entry holds a texture
  int16_t height = 0;                  // texels as uploaded
  int16_t width = 0;
};
