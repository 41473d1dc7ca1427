// The texture table: 255 entries inside the engine, shared by name, no reference counts. Loads
// images from the data directory, rescales them to power-of-two sizes, uploads them with the
// engine's filter mode, and makes six-face sets, cube maps, bump pairs and render targets.
// Index 0 means "no texture" to every user; name lookups answer -1 for "not found".
#pragma once

#include <GL/gl.h>

#include "core/engine.h"
#include "core/texture.h"
#include "render/image_decode.h"

// The seven texture layers of a material and the flags loading them sets.
struct cTextureSet {
  TexIndex baseTexture = 0;
  TexIndex bumpTexture = 0;
  TexIndex bumpTexture2 = 0;
  TexIndex normalMap = 0;
  TexIndex specularMap = 0;
  TexIndex envTexture = 0;
  TexIndex lightmapTexture = 0;
  bool transparent = false;     // the base image has alpha
  bool hasNormalMaps = false;   // a normal or specular map was found
};

TexIndex findTexture(const cEngine& engine, const char* name);
TexIndex loadTexture(cEngine& engine, const char* name, GLint wrap);
TexIndex loadFaceTextures(cEngine& engine, const char* baseName);
// The suffixes of a cube map's six face images after its base name, in GL's face order
// (POSITIVE_X first).
inline constexpr const char* kCubeMapFaces[6] = {"_right", "_left", "_top", "_bottom", "_back", "_front"};
TexIndex loadCubeMap(cEngine& engine, const char* baseName, bool makeEnvironment);
TexIndex loadBumpPair(cEngine& engine, const char* name);
cTextureSet loadTextureSet(cEngine& engine, const char* baseName);
// Reads the image of entry `index` again by its name into the same entry and GL texture (both
// halves of an emboss pair through its first entry). False, leaving the entry as it was, when
// the entry is empty, is a render target or cube map, is a pair's second half, or the image
// cannot be read.
bool reloadTexture(cEngine& engine, int index);
// Reads the six face images of cube-map entry `index` again (by the base name it was made from)
// into the same entry and GL texture. All six are read and checked before any is sent: false,
// leaving the map as it was, when the entry holds no cube map or a face is missing, not square or
// of another size than the others.
bool reloadCubeMap(cEngine& engine, int index);
TexIndex createRenderTexture(cEngine& engine, const uint8_t* pixels, int width, int height, GLint wrap);
bool resetRenderTexture(cEngine& engine, TexIndex index, bool cube);

// Uploads to the bound texture with the normalised filter mode. width and height come back as
// uploaded (the size limit may shrink them).
void uploadImage(cEngine& engine, const uint8_t* pixels, int components, GLenum format, int& width, int& height,
                 GLenum target);
void setTextureFilter(cEngine& engine, int mode);
void swapTextureNames(cEngine& engine, int a, int b);
void deleteTexture(cEngine& engine, int index);
void deleteAllTextures(cEngine& engine);

// Reads the image at path (trying path.jpg, then path.png, rewriting path to the one found),
// rescaled to power-of-two sides within the size limit. False when nothing readable is there.
bool loadImage(const cEngine& engine, char (&path)[kPathSize], cImage& image);

int pow2Floor(int n);
bool fitTextureSize(int& size);

// Row helpers on tightly packed images.
void flipRows(cImage& image);
void mirrorRows(cImage& image);
