// The data generator: writes the models (Wavefront OBJ) and images (PNG) that the built-in scene
// and the example scripts load, into the data directory given on the command line. Everything is
// computed from fixed seeds with our own hash, and numbers are printed with a fixed format, so
// every run writes the same bytes. A file whose bytes are already there is left alone; a model
// that changes also loses the engine's converted copy ("<name>.gfx") beside it, which the engine
// would otherwise keep loading in its place.
//
// OBJ rules the engine's importer relies on: one group per file here, whose first face starts
// at vertex 1 (the importer rebases a group's indices by its first corner), and texture
// coordinate i belongs to vertex i; a corner naming another coordinate makes a split vertex.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "font_atlas.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- records ----

struct cVec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

cVec3 operator+(cVec3 a, cVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
cVec3 operator-(cVec3 a, cVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
cVec3 operator*(cVec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(cVec3 a, cVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
cVec3 normalised(cVec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// A triangle corner: 0-based vertex and texture-coordinate numbers.
struct cCorner {
  int vertex = 0;
  int texCoord = 0;
};

struct cMesh {
  std::vector<cVec3> positions;
  std::vector<std::pair<double, double>> texCoords;  // at least one per position, same order
  std::vector<cCorner> corners;                      // 3 per triangle, counter-clockwise outside
};

struct cImage {
  int width = 0;
  int height = 0;
  int channels = 3;             // 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;  // rows top to bottom
};

// ---- deterministic noise ----

// A 32-bit integer hash (finaliser of a well-mixed multiply-xorshift); the same on every machine.
uint32_t hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

double latticeValue(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = hash32(seed ^ hash32(uint32_t(x) ^ hash32(uint32_t(y) ^ hash32(uint32_t(z)))));
  return double(h & 0xffffffU) / double(0x1000000);  // 0 .. 1
}

double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
double mix(double a, double b, double t) { return a + (b - a) * t; }

// Value noise on an integer lattice; a positive period wraps x and y so images tile.
double valueNoise(double x, double y, double z, uint32_t seed, int period = 0) {
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const double tx = smooth(x - fx), ty = smooth(y - fy), tz = smooth(z - fz);
  auto wrap = [period](int32_t v) { return period > 0 ? ((v % period) + period) % period : v; };
  const int32_t x0 = int32_t(fx), y0 = int32_t(fy), z0 = int32_t(fz);
  double corner[2][2][2];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) corner[i][j][k] = latticeValue(wrap(x0 + i), wrap(y0 + j), z0 + k, seed);
    }
  }
  double plane[2];
  for (int k = 0; k < 2; ++k) {
    plane[k] = mix(mix(corner[0][0][k], corner[1][0][k], tx), mix(corner[0][1][k], corner[1][1][k], tx), ty);
  }
  return mix(plane[0], plane[1], tz);
}

// Octaves of value noise, each twice the frequency and half the weight; result about 0 .. 1.
double fractalNoise(double x, double y, double z, uint32_t seed, int octaves, int period = 0) {
  double sum = 0.0, weight = 0.5, total = 0.0;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += weight * valueNoise(x, y, z, seed + uint32_t(octave) * 101U, period);
    total += weight;
    x *= 2.0;
    y *= 2.0;
    z *= 2.0;
    period *= 2;
    weight *= 0.5;
  }
  return sum / total;
}

// A small sequence generator for placing features (craters); fixed seed, fixed order.
struct cSequence {
  uint32_t state;
  double next() {
    state = hash32(state + 0x9e3779b9U);
    return double(state & 0xffffffU) / double(0x1000000);
  }
};

// ---- files ----

bool sameBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old == bytes;
}

// Writes only when the bytes differ; returns false on a write failure.
bool writeIfChanged(const std::filesystem::path& path, const std::string& bytes, bool& changed) {
  changed = !sameBytes(path, bytes);
  if (!changed) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", std::fabs(value) < 0.00005 ? 0.0 : value);
  return text;
}

// Every generated model names its own material library with one light grey material, so that a
// model shows lit as soon as it is loaded; an OBJ without a material loads black.
const char* const kDefaultMaterial = "kalvero_default";

std::string mtlText() {
  return std::string("# the material of a generated model: light grey, lit by the scene's lights\n") +
         "# generated by kalvero_assets\nnewmtl " + kDefaultMaterial + "\nKd 0.8 0.8 0.8\n";
}

std::string objText(const cMesh& mesh, const char* name, const char* comment) {
  std::string text = std::string("# ") + comment + "\n# generated by kalvero_assets\n";
  text += std::string("mtllib ") + name + ".mtl\nusemtl " + kDefaultMaterial + "\n";
  for (const cVec3& p : mesh.positions) {
    text += "v " + formatNumber(p.x) + " " + formatNumber(p.y) + " " + formatNumber(p.z) + "\n";
  }
  for (const auto& t : mesh.texCoords) text += "vt " + formatNumber(t.first) + " " + formatNumber(t.second) + "\n";
  for (size_t c = 0; c < mesh.corners.size(); c += 3) {
    text += "f";
    for (size_t k = 0; k < 3; ++k) {
      const cCorner& corner = mesh.corners[c + k];
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about " " + std::string.
      text += ' ';
      text += std::to_string(corner.vertex + 1);
      text += '/';
      text += std::to_string(corner.texCoord + 1);
    }
    text += "\n";
  }
  return text;
}

bool writeModel(const std::filesystem::path& dir, const char* name, const cMesh& mesh, const char* comment) {
  bool changed = false;
  bool materialChanged = false;
  if (!writeIfChanged(dir / (std::string(name) + ".obj"), objText(mesh, name, comment), changed)) return false;
  if (!writeIfChanged(dir / (std::string(name) + ".mtl"), mtlText(), materialChanged)) return false;
  if (changed || materialChanged) std::filesystem::remove(dir / (std::string(name) + ".gfx"));
  return true;
}

bool writePng(const std::filesystem::path& dir, const char* name, const cImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return false;
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) return false;
  bytes.resize(size);
  bool changed = false;
  return writeIfChanged(dir / (std::string(name) + ".png"), bytes, changed);
}

// ---- models ----

// Corners of one quad (a, b, c, d counter-clockwise seen from outside) as two triangles.
void addQuad(cMesh& mesh, int a, int b, int c, int d) {
  for (int v : {a, b, c, a, c, d}) mesh.corners.push_back({v, v});
}

// A cube from -50 to 50, four vertices per face so each face carries the whole texture. Its size
// matters to the built-in scene: scaled by 200 it becomes a sky box 10,000 units across the
// camera, big enough to hold the light and flare 4,243 units out in front of its walls.
cMesh makeCube() {
  constexpr double kHalf = 50.0;
  struct cFace {
    cVec3 normal, u, v;  // outward normal; u and v span the face, u x v = normal
  };
  const cFace faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  cMesh mesh;
  for (const cFace& face : faces) {
    const int first = int(mesh.positions.size());
    for (const auto& c : corners) {
      mesh.positions.push_back((face.normal + face.u * c[0] + face.v * c[1]) * kHalf);
      mesh.texCoords.push_back({(c[0] + 1.0) * 0.5, (c[1] + 1.0) * 0.5});
    }
    addQuad(mesh, first, first + 1, first + 2, first + 3);
  }
  return mesh;
}

// The cube's faces at another size.
cMesh makeScaledCube(double factor) {
  cMesh mesh = makeCube();
  for (auto& position : mesh.positions) position = position * factor;
  return mesh;
}

// The inside of a box from -100 to 100: the cube's faces wound the other way, so they face into
// the box (the lightmap example's room, which the baker lights from inside). The lightmap example
// and its block get models of their own, at their final size: a bake saves every baked model
// again, and it must neither touch the "cube" other scenes load nor save a mesh scaled by a
// script, which the next run would scale once more.
cMesh makeRoom() {
  cMesh mesh = makeScaledCube(2.0);
  for (size_t i = 0; i + 3 <= mesh.corners.size(); i += 3) std::swap(mesh.corners[i + 1], mesh.corners[i + 2]);
  return mesh;
}

// The floor: a grid over -1000 .. 1000 in x and z at y = 0, facing up, its texture repeating
// every 250 units; under it a plain quad at y = -2, facing down, so the model's box has some
// height (a box shape made from a flat box would have none).
cMesh makeFloor() {
  constexpr int kCells = 16;
  constexpr double kHalf = 1000.0;
  constexpr double kTextureRepeat = 250.0;
  cMesh mesh;
  for (int row = 0; row <= kCells; ++row) {
    for (int column = 0; column <= kCells; ++column) {
      const double x = -kHalf + 2.0 * kHalf * column / kCells;
      const double z = -kHalf + 2.0 * kHalf * row / kCells;
      mesh.positions.push_back({x, 0.0, z});
      mesh.texCoords.push_back({(x + kHalf) / kTextureRepeat, (z + kHalf) / kTextureRepeat});
    }
  }
  auto at = [](int row, int column) { return row * (kCells + 1) + column; };
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      // Counter-clockwise seen from above: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
      addQuad(mesh, at(row, column), at(row + 1, column), at(row + 1, column + 1), at(row, column + 1));
    }
  }
  const int under = int(mesh.positions.size());
  const double corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
  for (const auto& c : corners) {
    mesh.positions.push_back({c[0], -2.0, c[1]});
    mesh.texCoords.push_back({(c[0] + kHalf) / kTextureRepeat, (c[1] + kHalf) / kTextureRepeat});
  }
  addQuad(mesh, under, under + 1, under + 2, under + 3);
  return mesh;
}

// A flat square grid of kSide x kSide vertices over -256 .. 256 in x and z at y = 0, for the water
// and fluid surfaces: vertex (column c, row r) is vertex c + r x kSide, rows running towards -z so
// the quads (k, k + 1, k + kSide + 1, k + kSide) face up. The texture repeats four times across.
cMesh makeGrid() {
  constexpr int kSide = 64;
  constexpr double kHalf = 256.0;
  constexpr double kTextureRepeat = 4.0;
  cMesh mesh;
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      const double u = double(column) / (kSide - 1), v = double(row) / (kSide - 1);
      mesh.positions.push_back({-kHalf + 2.0 * kHalf * u, 0.0, kHalf - 2.0 * kHalf * v});
      mesh.texCoords.push_back({u * kTextureRepeat, v * kTextureRepeat});
    }
  }
  for (int row = 0; row < kSide - 1; ++row) {
    for (int column = 0; column < kSide - 1; ++column) {
      const int k = column + row * kSide;
      addQuad(mesh, k, k + 1, k + kSide + 1, k + kSide);
    }
  }
  return mesh;
}

// An icosahedron subdivided `levels` times onto the unit sphere; corners are vertex numbers.
void makeIcosphere(int levels, std::vector<cVec3>& points, std::vector<int>& triangles) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
            {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (cVec3& p : points) p = normalised(p);
  triangles = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
               3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  for (int level = 0; level < levels; ++level) {
    std::map<std::pair<int, int>, int> middles;
    auto middle = [&](int a, int b) {
      const std::pair<int, int> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
      auto found = middles.find(key);
      if (found != middles.end()) return found->second;
      points.push_back(normalised((points[size_t(a)] + points[size_t(b)]) * 0.5));
      const int index = int(points.size()) - 1;
      middles.emplace(key, index);
      return index;
    };
    std::vector<int> finer;
    for (size_t i = 0; i < triangles.size(); i += 3) {
      const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
      const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    triangles = std::move(finer);
  }
}

// The first face of a file must start at vertex 1 (the importer rebases by it): moves a
// triangle of vertex 0 to the front, turned so that vertex 0 leads (turning keeps the winding).
void leadWithVertexZero(std::vector<int>& triangles) {
  for (size_t i = 0; i < triangles.size(); ++i) {
    if (triangles[i] != 0) continue;
    const size_t first = i - i % 3;
    const size_t k = i % 3;
    const int turned[3] = {triangles[first + k], triangles[first + (k + 1) % 3], triangles[first + (k + 2) % 3]};
    triangles.erase(triangles.begin() + std::ptrdiff_t(first), triangles.begin() + std::ptrdiff_t(first + 3));
    triangles.insert(triangles.begin(), turned, turned + 3);
    return;
  }
}

// Radius factor of the asteroid surface in direction n: a squashed sphere, rolling noise and a
// few bowl-shaped craters.
double asteroidRadius(cVec3 n) {
  constexpr uint32_t kSeed = 1701;
  double r = 1.0 + 0.22 * (fractalNoise(n.x * 1.6 + 7.0, n.y * 1.6 + 3.0, n.z * 1.6 + 5.0, kSeed, 4) - 0.5) * 2.0;
  cSequence craters{kSeed};
  for (int i = 0; i < 7; ++i) {
    const double theta = 2.0 * kPi * craters.next();
    const double y = craters.next() * 2.0 - 1.0;
    const double s = std::sqrt(1.0 - y * y);
    const cVec3 centre{s * std::cos(theta), y, s * std::sin(theta)};
    const double size = 0.25 + 0.25 * craters.next();  // angular radius, radians
    const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, dot(n, centre))));
    if (angle < size) {
      const double d = angle / size;
      r -= 0.12 * size * (1.0 - d * d) * 2.0;  // bowl
    } else if (angle < size * 1.3) {
      const double d = (angle - size) / (0.3 * size);
      r += 0.04 * size * (1.0 - d) * 2.0;  // rim
    }
  }
  return r;
}

// The asteroid: radius about 40, lumpy, with spherical texture coordinates. Triangles that
// straddle the u = 0/1 seam take extra coordinates past 1 (the texture repeats), which the
// importer turns into split vertices.
cMesh makeAsteroid() {
  constexpr double kRadius = 20.0;  // about 40 units across
  const cVec3 kSquash{1.25, 0.8, 1.0};
  std::vector<cVec3> directions;
  std::vector<int> triangles;
  makeIcosphere(3, directions, triangles);
  cMesh mesh;
  for (const cVec3& n : directions) {
    const double r = kRadius * asteroidRadius(n);
    mesh.positions.push_back({n.x * r * kSquash.x, n.y * r * kSquash.y, n.z * r * kSquash.z});
    const double u = std::atan2(n.z, n.x) / (2.0 * kPi) + 0.5;
    const double v = std::acos(std::fmax(-1.0, std::fmin(1.0, n.y))) / kPi;
    mesh.texCoords.push_back({u, v});
  }
  std::map<int, int> shifted;  // vertex -> its coordinate with u + 1
  auto shiftedCoordinate = [&](int vertex) {
    auto found = shifted.find(vertex);
    if (found != shifted.end()) return found->second;
    const auto& t = mesh.texCoords[size_t(vertex)];
    mesh.texCoords.push_back({t.first + 1.0, t.second});
    const int index = int(mesh.texCoords.size()) - 1;
    shifted.emplace(vertex, index);
    return index;
  };
  leadWithVertexZero(triangles);
  for (size_t i = 0; i < triangles.size(); i += 3) {
    double low = 1.0, high = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double u = mesh.texCoords[size_t(triangles[i + size_t(k)])].first;
      low = std::fmin(low, u);
      high = std::fmax(high, u);
    }
    const bool straddles = high - low > 0.5;
    for (int k = 0; k < 3; ++k) {
      const int vertex = triangles[i + size_t(k)];
      const bool shift = straddles && mesh.texCoords[size_t(vertex)].first < 0.5;
      mesh.corners.push_back({vertex, shift ? shiftedCoordinate(vertex) : vertex});
    }
  }
  return mesh;
}

// ---- shapes for scripts ----
//
// Simple shapes at unit size, each inside the box from -1 to 1, with texture coordinates and
// counter-clockwise front faces seen from outside. Curved surfaces are grids over (u, v) in
// 0 .. 1: u runs once around the y axis starting at +z towards +x, v from bottom to top, and the
// texture follows (u, v). The seam column is doubled so the texture wraps without a jump.

constexpr int kShapeSegments = 32;  // around the y axis
constexpr int kShapeRings = 16;     // sphere latitudes, torus tube sections

struct cShapePoint {
  cVec3 position;
  double u = 0.0, v = 0.0;  // texture coordinate
};

bool samePoint(cVec3 a, cVec3 b) {
  const cVec3 d = a + b * -1.0;
  return dot(d, d) < 1e-18;
}

// A grid of (columns + 1) x (rows + 1) points from at(u, v); cell quads are counter-clockwise
// from the side that the cross product of the u and v directions points to. Triangles with two
// corners at one point (a pole, an apex, a disc's centre) are left out.
template <typename PointAt>
void addGrid(cMesh& mesh, int columns, int rows, PointAt&& at) {
  const int first = int(mesh.positions.size());
  for (int row = 0; row <= rows; ++row) {
    for (int column = 0; column <= columns; ++column) {
      const cShapePoint point = at(double(column) / columns, double(row) / rows);
      mesh.positions.push_back(point.position);
      mesh.texCoords.push_back({point.u, point.v});
    }
  }
  auto index = [&](int row, int column) { return first + row * (columns + 1) + column; };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int a = index(row, column), b = index(row, column + 1);
      const int c = index(row + 1, column + 1), d = index(row + 1, column);
      const int triangles[2][3] = {{a, b, c}, {a, c, d}};
      for (const auto& t : triangles) {
        const cVec3& p0 = mesh.positions[size_t(t[0])];
        const cVec3& p1 = mesh.positions[size_t(t[1])];
        const cVec3& p2 = mesh.positions[size_t(t[2])];
        if (samePoint(p0, p1) || samePoint(p1, p2) || samePoint(p2, p0)) continue;
        for (int k = 0; k < 3; ++k) mesh.corners.push_back({t[k], t[k]});
      }
    }
  }
}

// A point on the circle of radius r about the y axis at height y, u of the way around.
cVec3 aroundY(double u, double r, double y) {
  const double angle = 2.0 * kPi * u;
  return {r * std::sin(angle), y, r * std::cos(angle)};
}

// A flat disc of radius 1 at height y facing up (or down), textured by its x and z.
void addDisc(cMesh& mesh, double y, bool facingUp) {
  addGrid(mesh, kShapeSegments, 1, [&](double u, double v) {
    const double r = facingUp ? 1.0 - v : v;
    const cVec3 p = aroundY(u, r, y);
    return cShapePoint{p, 0.5 + 0.5 * p.x, 0.5 - 0.5 * p.z};
  });
}

// Radius 1 about the origin; v from the south pole (0) to the north pole (1).
cMesh makeSphere() {
  cMesh mesh;
  addGrid(mesh, kShapeSegments, kShapeRings, [](double u, double v) {
    const double latitude = kPi * (v - 0.5);
    // Exactly on the axis at the poles, so that their degenerate triangles are recognised.
    const double r = (v == 0.0 || v == 1.0) ? 0.0 : std::cos(latitude);
    return cShapePoint{aroundY(u, r, std::sin(latitude)), u, v};
  });
  return mesh;
}

// 2 x 2 in x and z at y = 0, facing up (+y; seen from below it is culled); eight cells a side so
// vertex lighting has points to work with. u along +x, v along -z.
cMesh makePlane() {
  constexpr int kCells = 8;
  cMesh mesh;
  addGrid(mesh, kCells, kCells, [](double u, double v) {
    return cShapePoint{{-1.0 + 2.0 * u, 0.0, 1.0 - 2.0 * v}, u, v};
  });
  return mesh;
}

// Radius 1, from y = -1 to 1, closed by two discs.
cMesh makeCylinder() {
  cMesh mesh;
  addGrid(mesh, kShapeSegments, 1, [](double u, double v) { return cShapePoint{aroundY(u, 1.0, -1.0 + 2.0 * v), u, v}; });
  addDisc(mesh, 1.0, true);
  addDisc(mesh, -1.0, false);
  return mesh;
}

// Base of radius 1 at y = -1, apex at y = 1, closed by the base disc.
cMesh makeCone() {
  cMesh mesh;
  addGrid(mesh, kShapeSegments, 1, [](double u, double v) {
    return cShapePoint{aroundY(u, v == 1.0 ? 0.0 : 1.0 - v, -1.0 + 2.0 * v), u, v};
  });
  addDisc(mesh, -1.0, false);
  return mesh;
}

// A ring about the y axis: tube centre 0.75 from the axis, tube radius 0.25, so 2 across and
// 0.5 high. v runs once around the tube, starting outside and going up.
cMesh makeTorus() {
  constexpr double kRing = 0.75, kTube = 0.25;
  cMesh mesh;
  addGrid(mesh, kShapeSegments, kShapeRings, [](double u, double v) {
    const double angle = 2.0 * kPi * v;
    return cShapePoint{aroundY(u, kRing + kTube * std::cos(angle), kTube * std::sin(angle)), u, v};
  });
  return mesh;
}

// ---- images ----

void setPixel(cImage& image, int x, int y, double r, double g, double b, double a = 1.0) {
  auto byte = [](double v) { return uint8_t(std::lround(std::fmax(0.0, std::fmin(1.0, v)) * 255.0)); };
  uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
  p[0] = byte(r);
  p[1] = byte(g);
  p[2] = byte(b);
  if (image.channels == 4) p[3] = byte(a);
}

cImage blankImage(int width, int height, int channels) {
  cImage image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.pixels.assign(size_t(width) * size_t(height) * size_t(channels), 0);
  return image;
}

// 256 x 256, eight by eight squares of warm and cool grey with a faint grain and darker joints.
cImage makeChecker() {
  constexpr int kSize = 256, kSquare = 32;
  cImage image = blankImage(kSize, kSize, 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool light = ((x / kSquare) + (y / kSquare)) % 2 == 0;
      const double grain = 0.06 * (fractalNoise(x / 8.0, y / 8.0, 0.0, 77, 3, kSize / 8) - 0.5);
      const bool joint = x % kSquare == 0 || y % kSquare == 0;
      const double shade = (joint ? 0.8 : 1.0) + grain;
      if (light) {
        setPixel(image, x, y, 0.86 * shade, 0.84 * shade, 0.80 * shade);
      } else {
        setPixel(image, x, y, 0.30 * shade, 0.34 * shade, 0.40 * shade);
      }
    }
  }
  return image;
}

// 512 x 512 deep-space backdrop that tiles, for a cube seen from inside: a dim blue and violet
// nebula with darker dust lanes, a sparse field of faint stars and a few bright ones with a halo.
// A pixel for a star at `unit` (0 to 1) across an image of `size`, kept `margin` pixels in.
int starPlace(double unit, int size, int margin) { return margin + int(unit * (size - 2 * margin)); }

// The sky cube is drawn at low opacity over the clear colour, so the stars are kept bright. The
// cube shows the whole image on each face, turned every way, so the image's border is the same
// dark sky all round: the clouds fade out before it and no star touches it, and faces meet
// without seams.
cImage makeSky() {
  constexpr int kSize = 512;
  constexpr int kStarMargin = 6;     // a star's glow reaches 4 pixels
  constexpr double kCloudFade = 64;  // pixels over which the clouds fade out towards the border
  cImage image = blankImage(kSize, kSize, 3);
  std::vector<double> light(size_t(kSize) * kSize * 3, 0.0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int toBorder = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
      const double fade = smooth(std::fmin(1.0, toBorder / kCloudFade));
      const double cloud = fractalNoise(x / 64.0, y / 64.0, 0.5, 901, 5, kSize / 64);
      const double dust = fractalNoise(x / 32.0, y / 32.0, 3.5, 917, 4, kSize / 32);
      const double glow = fade * std::pow(std::fmax(0.0, cloud - 0.35) / 0.65, 1.6) * (0.55 + 0.45 * dust);
      const double tint = fractalNoise(x / 128.0, y / 128.0, 9.0, 933, 2, kSize / 128);
      double* p = &light[(size_t(y) * kSize + size_t(x)) * 3];
      p[0] = 0.02 + glow * (0.25 + 0.35 * tint);
      p[1] = 0.02 + glow * 0.22;
      p[2] = 0.05 + glow * (0.55 - 0.15 * tint);
    }
  }
  cSequence stars{4242};
  auto addLight = [&](int x, int y, double r, double g, double b) {
    double* p = &light[(size_t(y) * kSize + size_t(x)) * 3];
    p[0] += r;
    p[1] += g;
    p[2] += b;
  };
  for (int i = 0; i < 1400; ++i) {
    const int x = starPlace(stars.next(), kSize, kStarMargin), y = starPlace(stars.next(), kSize, kStarMargin);
    const double brightness = 0.25 + 0.75 * std::pow(stars.next(), 3.0);
    const double warmth = stars.next();
    addLight(x, y, brightness * (0.8 + 0.2 * warmth), brightness * 0.85, brightness * (1.0 - 0.2 * warmth));
  }
  for (int i = 0; i < 24; ++i) {
    const int cx = starPlace(stars.next(), kSize, kStarMargin), cy = starPlace(stars.next(), kSize, kStarMargin);
    const double brightness = 0.6 + 0.4 * stars.next();
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const double fall = std::exp(-(dx * dx + dy * dy) / 2.5) + ((dx == 0 || dy == 0) ? 0.15 / (1 + dx * dx + dy * dy) : 0.0);
        addLight(cx + dx, cy + dy, brightness * fall, brightness * fall * 0.95, brightness * fall);
      }
    }
  }
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double* p = &light[(size_t(y) * kSize + size_t(x)) * 3];
      setPixel(image, x, y, p[0], p[1], p[2]);
    }
  }
  return image;
}

// The skybox's faces as it draws them, in its texture order (top, bottom, left, right, back,
// front): four unit corners each, textured (0,1) (1,1) (1,0) (0,0) in corner order.
constexpr int kSkyboxCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
    {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},     {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
};

// The direction from the box's centre through texture point (s, t) of a face.
cVec3 skyboxDirection(int face, double s, double t) {
  const int(&c)[4][3] = kSkyboxCorners[face];
  cVec3 p{};
  double* out[3] = {&p.x, &p.y, &p.z};
  for (int axis = 0; axis < 3; ++axis) {
    *out[axis] = c[3][axis] + s * (c[2][axis] - c[3][axis]) + t * (c[0][axis] - c[3][axis]);
  }
  return normalised(p);
}

// The dusk sky seen along direction d: a warm horizon whose hue turns with the compass (one hue
// towards each side face, blended between them), deep blue overhead, a dark plain below. A
// function of the direction alone, so faces that share an edge have the same colours along it.
cVec3 duskColour(cVec3 d) {
  static const cVec3 kHorizonAt[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};  // left right back front
  static const cVec3 kHorizon[4] = {{0.95, 0.55, 0.30}, {0.80, 0.45, 0.55}, {0.95, 0.75, 0.40}, {0.55, 0.50, 0.75}};
  const cVec3 zenith{0.05, 0.08, 0.25};
  const cVec3 ground{0.12, 0.09, 0.06};
  const double across = std::sqrt(d.x * d.x + d.z * d.z);
  cVec3 horizon{};
  double total = 0.0;
  for (int side = 0; side < 4; ++side) {
    const double facing = across > 1e-9 ? std::fmax(0.0, (d.x * kHorizonAt[side].x + d.z * kHorizonAt[side].z) / across) : 0.5;
    const double weight = facing * facing;
    horizon = horizon + kHorizon[side] * weight;
    total += weight;
  }
  horizon = horizon * (1.0 / total);
  cVec3 colour{};
  if (d.y >= 0.0) {
    colour = zenith + (horizon - zenith) * std::pow(1.0 - d.y, 4.0);
  } else {
    const double below = smooth(std::fmin(1.0, -d.y / 0.2));
    colour = horizon + (ground - horizon) * below;
  }
  const double grain = 0.9 + 0.1 * fractalNoise(d.x * 6.0 + 8.0, d.y * 6.0 + 8.0, d.z * 6.0 + 8.0, 951, 3);
  return colour * grain;
}

// Face `face` of the dusk sky box ("dusk_top" .. "dusk_front"), 256 x 256. The edge pixels lie
// on the cube's edges (s and t run 0 to 1 over the pixel centres), so the two faces of an edge
// hold the same pixels there, and the sky box, which clamps its faces, shows no seam.
cImage makeSkyboxFace(int face) {
  constexpr int kSize = 256;
  cImage image = blankImage(kSize, kSize, 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double s = double(x) / (kSize - 1), t = 1.0 - double(y) / (kSize - 1);  // rows top to bottom
      const cVec3 rgb = duskColour(skyboxDirection(face, s, t));
      setPixel(image, x, y, rgb.x, rgb.y, rgb.z);
    }
  }
  return image;
}

// 128 x 128 star glow: a white-hot core fading through warm yellow, soft rays on the axes and
// diagonals; the alpha carries the shape, for additive billboards.
cImage makeStar() {
  constexpr int kSize = 128;
  cImage image = blankImage(kSize, kSize, 4);
  const double centre = (kSize - 1) / 2.0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = (x - centre) / centre, dy = (y - centre) / centre;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double edge = std::fmax(0.0, 1.0 - r);  // nothing reaches the border
      const double core = std::exp(-r * r * 60.0);
      const double halo = std::exp(-r * 4.5) * edge;
      const double angle = std::atan2(dy, dx);
      const double rays = std::pow(std::fabs(std::cos(2.0 * angle)), 40.0) * std::exp(-r * 3.0) * edge * 0.6 +
                          std::pow(std::fabs(std::cos(2.0 * angle + kPi / 2)), 60.0) * std::exp(-r * 5.0) * edge * 0.3;
      const double a = std::fmin(1.0, core + halo + rays);
      setPixel(image, x, y, 1.0, 0.85 + 0.15 * core, 0.6 + 0.4 * core, a);
    }
  }
  return image;
}

// 128 x 128 smoke puff: soft, lumpy, white with a noisy alpha that falls to 0 well inside the
// border so that billboards never show their edges.
cImage makeSmoke() {
  constexpr int kSize = 128;
  cImage image = blankImage(kSize, kSize, 4);
  const double centre = (kSize - 1) / 2.0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = (x - centre) / centre, dy = (y - centre) / centre;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double lumps = fractalNoise(x / 16.0, y / 16.0, 1.5, 555, 4);
      const double falloff = std::fmax(0.0, 1.0 - r * (1.05 + 0.35 * (lumps - 0.5) * 2.0));
      const double a = std::pow(falloff, 1.8) * (0.55 + 0.45 * lumps);
      const double shade = 0.85 + 0.15 * lumps;
      setPixel(image, x, y, shade, shade, shade, a);
    }
  }
  return image;
}

// 64 x 64 weighting mask for the lightmap baker's sample views, laid over each view with
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) blending: black, with alpha 1 - w, so the view keeps w of its
// colour. w is the cosine of the angle from the view axis for a disc that stands for the
// hemisphere seen from above (r = sin angle, w = sqrt(1 - r^2)); corners outside the disc are
// masked off completely.
cImage makeLambert() {
  constexpr int kSize = 64;
  cImage image = blankImage(kSize, kSize, 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = (x + 0.5) / (kSize / 2.0) - 1.0, dy = (y + 0.5) / (kSize / 2.0) - 1.0;
      const double r2 = dx * dx + dy * dy;
      const double w = r2 < 1.0 ? std::sqrt(1.0 - r2) : 0.0;
      setPixel(image, x, y, 0.0, 0.0, 0.0, 1.0 - w);
    }
  }
  return image;
}

// 256 x 256 rock that tiles in both directions: brown-grey noise with pale speckles and dark
// crater spots.
// Tileable water: pale blue with faint lighter streaks, so that lighting shows the waves.
cImage makeWaterTexture() {
  constexpr int kSize = 256;
  cImage image = blankImage(kSize, kSize, 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double n = fractalNoise(x / 32.0, y / 16.0, 0.0, 4242, 4, kSize / 32);
      const double streak = std::pow(std::fabs(std::sin((x / 32.0 + 2.0 * n) * 3.14159265)), 6.0);
      setPixel(image, x, y, 0.45 + 0.12 * n + 0.10 * streak, 0.62 + 0.12 * n + 0.10 * streak,
               0.80 + 0.10 * n + 0.08 * streak);
    }
  }
  return image;
}

cImage makeRock() {
  constexpr int kSize = 256;
  constexpr int kCells = 8;  // noise lattice cells across the image at the first octave
  cImage image = blankImage(kSize, kSize, 3);
  std::vector<double> height(size_t(kSize) * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double u = double(x) * kCells / kSize, v = double(y) * kCells / kSize;
      height[size_t(y) * kSize + size_t(x)] = fractalNoise(u, v, 0.5, 4242, 5, kCells);
    }
  }
  cSequence craters{99};
  struct cCrater {
    double x, y, radius;
  };
  std::vector<cCrater> spots;
  for (int i = 0; i < 24; ++i) spots.push_back({craters.next() * kSize, craters.next() * kSize, 4.0 + 14.0 * craters.next()});
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double h = height[size_t(y) * kSize + size_t(x)];
      for (const cCrater& c : spots) {
        // Distance on the torus, so craters wrap across the edges.
        double dx = std::fabs(x - c.x), dy = std::fabs(y - c.y);
        dx = std::fmin(dx, kSize - dx);
        dy = std::fmin(dy, kSize - dy);
        const double d = std::sqrt(dx * dx + dy * dy) / c.radius;
        if (d < 1.0) h -= 0.22 * (1.0 - d * d);
        else if (d < 1.25) h += 0.12 * (1.0 - (d - 1.0) / 0.25);
      }
      const double fine = fractalNoise(x / 2.0, y / 2.0, 9.5, 515, 2, kSize / 2);
      const double shade = 0.35 + 0.9 * h + 0.15 * (fine - 0.5);
      setPixel(image, x, y, shade * 0.78, shade * 0.70, shade * 0.62);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalvero_assets DATA_DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "kalvero_assets: cannot create %s\n", dir.string().c_str());
    return 1;
  }
  bool ok = true;
  ok = ok && writeModel(dir, "cube", makeCube(), "cube from -50 to 50, one texture per face");
  ok = ok && writeModel(dir, "room", makeRoom(), "the inside of a box from -100 to 100, faces turned inward");
  ok = ok && writeModel(dir, "block", makeScaledCube(0.6), "cube from -30 to 30, for the lightmap example");
  ok = ok && writeModel(dir, "floor", makeFloor(), "floor grid over -1000 .. 1000, texture every 250 units");
  ok = ok && writeModel(dir, "ast1", makeAsteroid(), "asteroid, about 40 units across");
  ok = ok && writeModel(dir, "sphere", makeSphere(), "sphere of radius 1");
  ok = ok && writeModel(dir, "plane", makePlane(), "plane 2 x 2 at y = 0, facing up");
  ok = ok && writeModel(dir, "cylinder", makeCylinder(), "cylinder of radius 1 from y = -1 to 1, closed");
  ok = ok && writeModel(dir, "cone", makeCone(), "cone, base radius 1 at y = -1, apex at y = 1");
  ok = ok && writeModel(dir, "torus", makeTorus(), "torus about the y axis, ring 0.75, tube 0.25");
  ok = ok && writeModel(dir, "grid", makeGrid(), "64 x 64 vertex grid over -256 .. 256, for water and fluid");
  ok = ok && writePng(dir, "checker", makeChecker());
  ok = ok && writePng(dir, "water", makeWaterTexture());
  const cImage rock = makeRock();
  ok = ok && writePng(dir, "ast1", rock);
  // The same rock under a name no model has: "load" probes models before images, so scripts
  // asking for "ast1" get an asteroid object, never this image.
  ok = ok && writePng(dir, "rock", rock);
  ok = ok && writePng(dir, "sky", makeSky());
  static const char* const kSkyboxFaces[6] = {"top", "bottom", "left", "right", "back", "front"};
  for (int face = 0; face < 6; ++face) {
    const std::string name = std::string("dusk_") + kSkyboxFaces[face];
    ok = ok && writePng(dir, name.c_str(), makeSkyboxFace(face));
  }
  // The same dusk as the environment cube map that "scene.cubemap" loads and live cube maps
  // render into: reflective objects show it until a live cube map replaces it.
  static const struct {
    const char* suffix;
    int face;
  } kCubeFaces[6] = {{"right", 3}, {"left", 2}, {"top", 0}, {"bottom", 1}, {"back", 4}, {"front", 5}};
  for (const auto& face : kCubeFaces) {
    const std::string name = std::string("CUBEMAP_") + face.suffix;
    ok = ok && writePng(dir, name.c_str(), makeSkyboxFace(face.face));
  }
  ok = ok && writePng(dir, "star", makeStar());
  ok = ok && writePng(dir, "smoke", makeSmoke());
  ok = ok && writePng(dir, "lambert", makeLambert());
  // The HUD draws it at 0.6 scale: 32 pixels per em keep that about 19 pixels high on screen.
  cFontAtlas font;
  ok = ok && buildFontAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 32, font);
  bool fontChanged = false;
  ok = ok && writePng(dir, "font", cImage{font.width, font.height, 4, font.rgba}) &&
       writeIfChanged(dir / "font.fnt", font.description, fontChanged);
  if (!ok) {
    std::fprintf(stderr, "kalvero_assets: cannot write into %s\n", dir.string().c_str());
    return 1;
  }
  return 0;
}
