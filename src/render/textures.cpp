// Texture table operations. Images are decoded by our own readers (PNG, JPEG), rescaled once on
// load with FreeImage's bicubic filter so that plain glTexImage2D and mipmap building can take
// them, and uploaded with the filter mode the engine's settings normalise to.
#include "render/textures.h"

#include <FreeImage.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/data_paths.h"
#include "core/file_bytes.h"
#include "core/log.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxImageFileBytes = 256u << 20;

struct cFilterRow {
  GLint minFilter;
  GLint magFilter;   // 0 = not set
  bool anisotropy;   // set GL_TEXTURE_MAX_ANISOTROPY_EXT
  bool mipmaps;
};

const cFilterRow kFilterModes[7] = {
    {GL_NEAREST, GL_NEAREST, false, false},
    {GL_LINEAR, GL_LINEAR, false, false},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, false, true},
    {GL_LINEAR, 0, true, false},
    {GL_LINEAR_MIPMAP_NEAREST, 0, true, true},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, true},
    {GL_LINEAR_MIPMAP_LINEAR, 0, true, true},
};

void makeCurrent(const cEngine& engine) {
  if (engine.glContext) makeContextCurrent(engine.deviceContext, engine.glContext);
}

int freeEntry(const cEngine& engine) {
  for (int i = 0; i < kTextureTableSize; ++i) {
    if (!engine.textures[i].used) return i;
  }
  return -1;
}

GLenum formatFor(int components) {
  return components == 1 ? GL_LUMINANCE : components == 4 ? GL_RGBA : GL_RGB;
}

void record(cTexture& entry, const char* name, int components, int width, int height) {
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.components = uint8_t(components);
  entry.used = 1;
  entry.width = int16_t(width);
  entry.height = int16_t(height);
}

bool fileReadable(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The exact path, else with ".jpg", else with ".png" appended.
bool findImageFile(char (&path)[kPathSize]) {
  if (fileReadable(path)) return true;
  char base[kPathSize];
  std::snprintf(base, sizeof base, "%s", path);
  for (const char* extension : {"jpg", "png"}) {
    if (std::snprintf(path, kPathSize, "%s.%s", base, extension) >= kPathSize) continue;
    if (fileReadable(path)) return true;
  }
  std::snprintf(path, kPathSize, "%s", base);
  return false;
}

// The image `name` from the first data directory that has it (exact name, .jpg, .png); a damaged
// file there is a failed load, not a reason to take another directory's.
bool loadDataImage(const cEngine& engine, const char* name, cImage& image) {
  const char* dirs[kMaxDataDirectories];
  const int count = dataDirectories(engine, dirs);
  for (int d = 0; d < count; ++d) {
    char path[kPathSize];
    if (!dataFilePath(dirs[d], name, "", path)) continue;
    char probe[kPathSize];
    std::memcpy(probe, path, sizeof probe);
    if (findImageFile(probe) || d + 1 == count) return loadImage(engine, path, image);
  }
  return false;
}

void rescaleImage(cImage& image, int width, int height) {
  const int components = image.components;
  FIBITMAP* source = FreeImage_ConvertFromRawBits(image.pixels.data(), image.width, image.height,
                                                  image.width * components, unsigned(8 * components),
                                                  FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
  if (!source) return;
  FIBITMAP* scaled = FreeImage_Rescale(source, width, height, FILTER_BICUBIC);
  if (scaled && FreeImage_GetBPP(scaled) == unsigned(8 * components)) {
    // FreeImage's scanline 0 is the bottom row, as in our buffers; its rows are padded.
    std::vector<uint8_t> pixels(size_t(width) * height * components);
    for (int y = 0; y < height; ++y) {
      std::memcpy(pixels.data() + size_t(y) * width * components, FreeImage_GetScanLine(scaled, y),
                  size_t(width) * components);
    }
    image.pixels.swap(pixels);
    image.width = width;
    image.height = height;
  }
  if (scaled) FreeImage_Unload(scaled);
  FreeImage_Unload(source);
}

GLuint createTextureObject(GLenum target) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target, name);
  return name;
}

struct cFilterSettings {
  int32_t mode;
  uint8_t anisotropic;
  uint8_t trilinear;
};

// Forces plain linear filtering for a render target or cube map; returns the settings to restore.
cFilterSettings forceLinearFilter(cEngine& engine) {
  const cFilterSettings saved{engine.textureFilter, engine.anisotropic, engine.trilinear};
  engine.textureFilter = 1;
  engine.anisotropic = 0;
  engine.trilinear = 0;
  return saved;
}

// Puts back exactly what was saved. Going through setTextureFilter would derive the flags from
// the mode number and switch anisotropic filtering back on where start-up turned it off (no
// extension, or a rasteriser it slows down).
void restoreFilter(cEngine& engine, const cFilterSettings& saved) {
  engine.textureFilter = saved.mode;
  engine.anisotropic = saved.anisotropic;
  engine.trilinear = saved.trilinear;
}

// Entries the engine names itself (render targets, cube maps) come from no file of that name.
bool generatedTextureName(const char* name) {
  for (const char* prefix : {"BUF", "CUBEMAP"}) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) == 0 && name[length] >= '0' && name[length] <= '9') return true;
  }
  return false;
}

bool sameTextureName(const cEngine& engine, int index, const char* name) {
  const cTexture& entry = engine.textures[index];
  return entry.used && std::strcmp(entry.name, name) == 0;
}

}  // namespace

int pow2Floor(int n) {
  int size = 64;
  for (int candidate = 128; candidate <= 4096 && candidate <= n; candidate *= 2) size = candidate;
  return size;
}

bool fitTextureSize(int& size) {
  if (size > 4096) return false;
  int fitted = 64;
  while (fitted < size) fitted *= 2;
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
  if (maximum > 0 && fitted > maximum) {
    size = maximum;
    return false;
  }
  size = fitted;
  return true;
}

void flipRows(cImage& image) {
  const size_t stride = size_t(image.width) * image.components;
  for (int r = 0; r < image.height / 2; ++r) {
    std::swap_ranges(image.pixels.begin() + ptrdiff_t(r * stride), image.pixels.begin() + ptrdiff_t((r + 1) * stride),
                     image.pixels.begin() + ptrdiff_t((image.height - 1 - r) * stride));
  }
}

void mirrorRows(cImage& image) {
  const int c = image.components;
  for (int r = 0; r < image.height; ++r) {
    uint8_t* row = image.pixels.data() + size_t(r) * image.width * c;
    for (int left = 0, right = image.width - 1; left < right; ++left, --right) {
      std::swap_ranges(row + left * c, row + left * c + c, row + right * c);
    }
  }
}

bool loadImage(const cEngine& engine, char (&path)[kPathSize], cImage& image) {
  image = cImage{};
  if (!findImageFile(path)) return false;
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, kMaxImageFileBytes)) {
    logMessage("image %s: cannot be read", path);
    return false;
  }
  if (!decodeImage(bytes.data(), bytes.size(), image)) {
    if (isPng(bytes.data(), bytes.size()) || isJpeg(bytes.data(), bytes.size())) {
      logMessage("image %s: damaged or too large", path);
    } else {
      logMessage("image %s: not a PNG or JPEG file", path);
    }
    return false;
  }
  const int limit = engine.textureSizeLimit;
  int width = pow2Floor(image.width);
  int height = pow2Floor(image.height);
  if (limit > 0) {
    width = std::min(width, limit);
    height = std::min(height, limit);
  }
  if (width != image.width || height != image.height) rescaleImage(image, width, height);
  return true;
}

void setTextureFilter(cEngine& engine, int mode) {
  const unsigned m = unsigned(mode);
  const bool known = m <= 6;
  engine.textureFilter = known ? int(m) : 2;
  engine.anisotropic = known && (m == 3 || m == 4 || m == 6);
  engine.trilinear = known && (m == 5 || m == 6);
}

void uploadImage(cEngine& engine, const uint8_t* pixels, int components, GLenum format, int& width, int& height,
                 GLenum target) {
  if (!pixels) return;
  int mode = engine.textureFilter;
  if (engine.trilinear) mode = engine.anisotropic ? 6 : 5;
  if (engine.anisotropic) {
    mode = mode == 1 ? 3 : mode == 2 ? 4 : mode == 5 ? 6 : mode;
  } else {
    mode = mode == 3 ? 1 : mode == 4 ? 2 : mode == 6 ? 5 : mode;
  }
  if (mode < 0 || mode > 6) mode = 2;
  engine.textureFilter = mode;

  const GLenum parameterTarget = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
  const cFilterRow& filter = kFilterModes[mode];
  glTexParameteri(parameterTarget, GL_TEXTURE_MIN_FILTER, filter.minFilter);
  if (filter.magFilter) glTexParameteri(parameterTarget, GL_TEXTURE_MAG_FILTER, filter.magFilter);
  if (filter.anisotropy) {
    glTexParameterf(parameterTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT, mode == 3 ? 2.0f : float(engine.anisotropy));
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, width % 2 == 0 ? 2 : 1);

  auto send = [&](const void* data, int w, int h) {
    if (filter.mipmaps) {
      gluBuild2DMipmaps(target, components, w, h, format, GL_UNSIGNED_BYTE, data);
    } else {
      glTexImage2D(target, 0, components, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    }
  };
  const int limit = engine.textureSizeLimit;
  if (limit == 0 || (width <= limit && height <= limit)) {
    send(pixels, width, height);
    return;
  }
  std::vector<uint8_t> scaled(size_t(limit) * limit * components);
  gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, pixels, limit, limit, GL_UNSIGNED_BYTE, scaled.data());
  send(scaled.data(), limit, limit);
  width = height = limit;
}

TexIndex findTexture(const cEngine& engine, const char* name) {
  for (int i = 0; i < kTextureTableSize; ++i) {
    const cTexture& entry = engine.textures[i];
    if (entry.used && std::strcmp(entry.name, name) == 0) return TexIndex(i);
  }
  return -1;
}

// Binds the entry's GL texture, made here with the wrap mode when the entry has none (a texture
// loaded again keeps its own object and wrap mode).
static void bindEntryTexture(cTexture& entry, GLint wrap) {
  if (entry.glName != 0) {
    glBindTexture(GL_TEXTURE_2D, entry.glName);
    return;
  }
  entry.glName = createTextureObject(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Sends the image to entry `index`'s GL texture (made here when the entry has none, with the
// wrap mode; an existing one keeps its own) and records it under `name`.
static void uploadEntryImage(cEngine& engine, int index, const char* name, cImage& image, GLint wrap) {
  cTexture& entry = engine.textures[index];
  bindEntryTexture(entry, wrap);
  int width = image.width, height = image.height;
  uploadImage(engine, image.pixels.data(), image.components, formatFor(image.components), width, height,
              GL_TEXTURE_2D);
  record(entry, name, image.components, width, height);
}

// Loads image `name` into free entry `index`; false (entry left free) when there is no image.
static bool loadTextureInto(cEngine& engine, int index, const char* name, GLint wrap) {
  cImage image;
  if (!loadDataImage(engine, name, image)) return false;
  uploadEntryImage(engine, index, name, image, wrap);
  return true;
}

// The emboss pair in entries index and index + 1: the image at half intensity, then its inverse.
// Entries that hold GL textures already keep them.
static void uploadBumpPair(cEngine& engine, int index, const char* name, cImage& image) {
  const GLenum format = formatFor(image.components);
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  glPixelTransferf(GL_GREEN_SCALE, 0.5f);
  glPixelTransferf(GL_BLUE_SCALE, 0.5f);
  for (int half = 0; half < 2; ++half) {
    if (half == 1) {
      for (uint8_t& byte : image.pixels) byte = uint8_t(255 - byte);
    }
    cTexture& entry = engine.textures[index + half];
    bindEntryTexture(entry, GL_REPEAT);
    int width = image.width, height = image.height;
    uploadImage(engine, image.pixels.data(), image.components, format, width, height, GL_TEXTURE_2D);
    record(entry, name, 1, width, height);
  }
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  glPixelTransferf(GL_GREEN_SCALE, 1.0f);
  glPixelTransferf(GL_BLUE_SCALE, 1.0f);
}

TexIndex loadTexture(cEngine& engine, const char* name, GLint wrap) {
  makeCurrent(engine);
  const TexIndex existing = findTexture(engine, name);
  if (existing >= 0) return existing;
  const int index = freeEntry(engine);
  if (index < 0) return 0;
  return loadTextureInto(engine, index, name, wrap) ? TexIndex(index) : 0;
}

TexIndex loadFaceTextures(cEngine& engine, const char* baseName) {
  static const char* const kFaces[6] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};
  char names[6][kTextureNameSize];
  for (int face = 0; face < 6; ++face) std::snprintf(names[face], kTextureNameSize, "%s%s", baseName, kFaces[face]);
  // A set named before is still in the table (textures outlive the sky box): hand out its run.
  for (int first = 1; first + 6 <= kTextureTableSize; ++first) {
    int face = 0;
    while (face < 6 && engine.textures[first + face].used &&
           std::strcmp(engine.textures[first + face].name, names[face]) == 0) {
      ++face;
    }
    if (face == 6) return TexIndex(first);
  }
  // The faces are bound as six consecutive entries: the first run of six free ones, never one
  // that includes someone else's texture. Entry 0 is left out: 0 is the failure result.
  int first = -1;
  for (int i = 1, run = 0; i < kTextureTableSize && first < 0; ++i) {
    run = engine.textures[i].used ? 0 : run + 1;
    if (run == 6) first = i - 5;
  }
  if (first < 0) return 0;
  makeCurrent(engine);
  for (int face = 0; face < 6; ++face) {
    if (!loadTextureInto(engine, first + face, names[face], GL_CLAMP_TO_EDGE)) {
      // A missing face would break the run: undo this call.
      for (int i = first; i < first + face; ++i) deleteTexture(engine, i);
      return 0;
    }
  }
  return TexIndex(first);
}

namespace {

// Reads the six faces of cube map `baseName`, turned the way GL's faces take them. False when a
// face is missing, or not square, or not of the first face's size: GL would leave such a map
// incomplete and sample it black.
bool loadCubeFaces(const cEngine& engine, const char* baseName, cImage (&faces)[6]) {
  for (int face = 0; face < 6; ++face) {
    char faceName[kPathSize];
    cImage& image = faces[face];
    if (std::snprintf(faceName, sizeof faceName, "%s%s", baseName, kCubeMapFaces[face]) >= kPathSize ||
        !loadDataImage(engine, faceName, image)) {
      return false;
    }
    if (image.width != image.height || image.width != faces[0].width) return false;
    if (face == 2 || face == 3) {
      flipRows(image);
    } else {
      mirrorRows(image);
    }
  }
  return true;
}

// Sends the six faces to the bound cube map with plain linear filtering; returns the side as
// uploaded (the size limit may shrink it).
int uploadCubeFaces(cEngine& engine, cImage (&faces)[6]) {
  const cFilterSettings savedFilter = forceLinearFilter(engine);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  int side = faces[0].width;
  for (int face = 0; face < 6; ++face) {
    cImage& image = faces[face];
    int width = image.width, height = image.height;
    uploadImage(engine, image.pixels.data(), image.components, formatFor(image.components), width, height,
                GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face));
    side = width;
  }
  restoreFilter(engine, savedFilter);
  return side;
}

}  // namespace

TexIndex loadCubeMap(cEngine& engine, const char* baseName, bool makeEnvironment) {
  makeCurrent(engine);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!engine.envMaps || !extensions || !std::strstr(extensions, "GL_ARB_texture_cube_map")) return 0;
  const int index = freeEntry(engine);
  if (index < 0) return 0;
  cImage faces[6];
  if (!loadCubeFaces(engine, baseName, faces)) return 0;
  cTexture& entry = engine.textures[index];
  entry.glName = createTextureObject(GL_TEXTURE_CUBE_MAP);
  const int side = uploadCubeFaces(engine, faces);
  char entryName[kTextureNameSize];
  std::snprintf(entryName, sizeof entryName, "CUBEMAP%d", index);
  record(entry, entryName, faces[0].components, side, side);
  std::snprintf(engine.cubeMapBases[index], kTextureNameSize, "%s", baseName);
  if (makeEnvironment) {
    // The scene has one environment cube map: the one it replaces is released (when the entry
    // still holds a cube map, not a texture loaded there since).
    const int previous = engine.envCubeMap;
    if (previous > 0 && previous != index && previous < kTextureTableSize &&
        std::strncmp(engine.textures[previous].name, "CUBEMAP", 7) == 0) {
      deleteTexture(engine, previous);
    }
    engine.envCubeMap = index;
  }
  return TexIndex(index);
}

TexIndex loadBumpPair(cEngine& engine, const char* name) {
  makeCurrent(engine);
  const TexIndex existing = findTexture(engine, name);
  if (existing >= 0) return existing;
  const int index = freeEntry(engine);
  // The inverted image goes into the next entry, which must be free too.
  if (index < 0 || index + 1 >= kTextureTableSize || engine.textures[index + 1].used) return 0;
  cImage image;
  if (!loadDataImage(engine, name, image)) return 0;
  uploadBumpPair(engine, index, name, image);
  return TexIndex(index);
}

bool reloadTexture(cEngine& engine, int index) {
  if (index < 0 || index >= kTextureTableSize) return false;
  cTexture& entry = engine.textures[index];
  if (!entry.used || entry.glName == 0 || !entry.name[0] || generatedTextureName(entry.name)) return false;
  const bool pairFirst = index + 1 < kTextureTableSize && sameTextureName(engine, index + 1, entry.name);
  const bool pairSecond = index > 0 && sameTextureName(engine, index - 1, entry.name);
  if (pairSecond) return false;  // the first half of the pair loads both
  makeCurrent(engine);
  cImage image;
  if (!loadDataImage(engine, entry.name, image)) return false;  // the old image stays
  char name[kTextureNameSize];
  std::memcpy(name, entry.name, sizeof name);
  if (pairFirst) {
    uploadBumpPair(engine, index, name, image);
  } else {
    uploadEntryImage(engine, index, name, image, GL_REPEAT);
  }
  return true;
}

bool reloadCubeMap(cEngine& engine, int index) {
  if (index < 0 || index >= kTextureTableSize) return false;
  cTexture& entry = engine.textures[index];
  const char* base = engine.cubeMapBases[index];
  if (!entry.used || entry.glName == 0 || !base[0]) return false;
  makeCurrent(engine);
  cImage faces[6];
  if (!loadCubeFaces(engine, base, faces)) return false;  // the old faces stay
  glBindTexture(GL_TEXTURE_CUBE_MAP, entry.glName);
  const int side = uploadCubeFaces(engine, faces);
  entry.components = faces[0].components;
  entry.width = int16_t(side);
  return true;
}

cTextureSet loadTextureSet(cEngine& engine, const char* baseName) {
  cTextureSet set;
  if (!baseName || !*baseName) return set;
  char name[kTextureNameSize];
  auto companion = [&](const char* suffix) {
    std::snprintf(name, sizeof name, "%s%s", baseName, suffix);
    return name;
  };
  set.baseTexture = loadTexture(engine, baseName, GL_REPEAT);
  if (set.baseTexture != 0 && engine.textures[set.baseTexture].components == 4) set.transparent = true;
  if (engine.lightMaps) set.lightmapTexture = loadTexture(engine, companion("_LITE"), GL_REPEAT);
  if (engine.envMaps) set.envTexture = loadTexture(engine, companion("_ENV"), GL_REPEAT);
  if (engine.normalMaps) {
    set.normalMap = loadTexture(engine, companion("_NORMAL"), GL_REPEAT);
    set.specularMap = loadTexture(engine, companion("_SPECULAR"), GL_REPEAT);
    set.hasNormalMaps = set.normalMap != 0 || set.specularMap != 0;
  }
  if (engine.bumpMaps && set.normalMap == 0) {
    set.bumpTexture = loadBumpPair(engine, companion("_BUMP"));
    if (set.bumpTexture != 0) set.bumpTexture2 = TexIndex(set.bumpTexture + 1);
  }
  return set;
}

TexIndex createRenderTexture(cEngine& engine, const uint8_t* pixels, int width, int height, GLint wrap) {
  makeCurrent(engine);
  const int index = freeEntry(engine);
  if (index < 0) return 0;
  cTexture& entry = engine.textures[index];
  entry.glName = createTextureObject(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // GL allocates uninitialised storage when no pixels are given.
  const int components = 3;
  const GLenum format = GL_RGB;
  if (pixels) {
    uploadImage(engine, pixels, components, format, width, height, GL_TEXTURE_2D);
  } else {
    std::vector<uint8_t> blank(size_t(width) * height * components);
    uploadImage(engine, blank.data(), components, format, width, height, GL_TEXTURE_2D);
  }
  char name[kTextureNameSize];
  std::snprintf(name, sizeof name, "BUF%d", index);
  record(entry, name, components, width, height);
  return TexIndex(index);
}

bool resetRenderTexture(cEngine& engine, TexIndex index, bool cube) {
  if (index < 0 || index >= kTextureTableSize) return false;
  makeCurrent(engine);
  deleteTexture(engine, index);
  const int size = pow2Floor(std::min(engine.viewWidth, engine.viewHeight));
  glEnable(GL_TEXTURE_2D);
  cTexture& entry = engine.textures[index];
  std::vector<uint8_t> blank(size_t(size) * size * 3);
  const cFilterSettings savedFilter = forceLinearFilter(engine);
  int width = size, height = size;
  if (cube) {
    entry.glName = createTextureObject(GL_TEXTURE_CUBE_MAP);
    for (int face = 0; face < 6; ++face) {
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
      width = height = size;
      uploadImage(engine, blank.data(), 3, GL_RGB, width, height, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face));
    }
  } else {
    entry.glName = createTextureObject(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    uploadImage(engine, blank.data(), 3, GL_RGB, width, height, GL_TEXTURE_2D);
  }
  char name[kTextureNameSize];
  std::snprintf(name, sizeof name, "BUF%d", int(index));
  record(entry, name, 3, width, height);
  restoreFilter(engine, savedFilter);
  return true;
}

void swapTextureNames(cEngine& engine, int a, int b) {
  if (a < 0 || a >= kTextureTableSize || b < 0 || b >= kTextureTableSize) return;
  cTexture& first = engine.textures[a];
  cTexture& second = engine.textures[b];
  if (!first.used || !second.used) return;
  std::swap(first.name, second.name);
  std::swap(first.components, second.components);
}

void deleteTexture(cEngine& engine, int index) {
  if (index < 0 || index >= kTextureTableSize) return;
  cTexture& entry = engine.textures[index];
  if (entry.used && entry.glName) glDeleteTextures(1, &entry.glName);
  entry = cTexture{};
  engine.cubeMapBases[index][0] = '\0';
}

void deleteAllTextures(cEngine& engine) {
  for (int i = 0; i < kTextureTableSize; ++i) deleteTexture(engine, i);
}
