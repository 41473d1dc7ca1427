// GPU programs: the three built-in ARB vertex programs of the bump and normal-map passes, ARB
// program files and GLSL pairs loaded by name, the light-scattering GLSL program and the ARB
// local parameters. Which object uses which program, and when, belongs to the mesh passes.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/engine.h"

// Program files larger than this are refused rather than read (and never truncated).
constexpr size_t kMaxProgramFileBytes = 400000;

// ---- program file text (pure: no GL, no files) ----

enum class ArbProgramKind : uint8_t { None, Vertex, Fragment };

struct cProgramText {
  size_t length = 0;                        // bytes of text: up to the first NUL or the end
  ArbProgramKind kind = ArbProgramKind::None;  // from the text's "!!ARBvp" / "!!ARBfp" marker
};

// Bounds a program file's text and finds its ARB kind. The kind comes from the text, not from
// the file's extension: "!!ARBvp" anywhere in the text wins over "!!ARBfp".
cProgramText scanProgramText(const uint8_t* bytes, size_t size);

// ---- built-in texts ----

extern const char kLightVectorProgramText[];   // tangent-space light vector as a colour
extern const char kHalfVectorProgramText[];    // tangent-space half vector as a colour
extern const char kBumpOffsetProgramText[];    // texcoord 1 shifted towards program.local[0]
extern const char kLightScatterVertexText[];
extern const char kLightScatterFragmentText[];

// ---- built-in programs (GL context current) ----

// Creates lightVectorProgram, halfVectorProgram and bumpOffsetProgram (each -1 when the driver
// refuses it); switches normalMaps off without the light-vector program and bumpMaps off without
// the bump-offset program. Called once after the extensions are resolved.
void createBuiltinPrograms(cEngine& engine);
// Deletes the built-in programs that exist and sets the fields back to -1 (shutdown).
void deleteBuiltinPrograms(cEngine& engine);

// ---- loading by name (names are base names inside the data directory) ----

// "<name>.vp", else "<name>.fp"; the text decides vertex or fragment. Returns the ARB program
// name, or -1 (no such file, no marker, no ARB programs). A program the driver rejects is still
// returned, with both ARB program targets disabled and one log line.
int32_t loadArbProgram(cEngine& engine, const char* name);

// Both loaders remember which files each program they return came from (see reloading below).

// "<name>.vert" and "<name>.frag", compiled, linked and made current. Returns the program name,
// or -1 when nothing usable results: no ARB programs, a shader that does not compile, a program
// that does not link (each logged with the driver's message).
int32_t loadGlslProgram(cEngine& engine, const char* name);

// A shader object of `type` (GL_VERTEX_SHADER / GL_FRAGMENT_SHADER) from the file at `path`, or
// from the built-in light-scattering text when the path names "lightscatter.vert" or
// "lightscatter.frag". Returns 0 when the file cannot be read or the shader-object entry points
// are missing; a compile failure is logged with the info log and the object is still returned.
GLuint compileShaderObject(const char* path, GLenum type);

// The light-scattering program (built-in texts, linked, not made current); 0 without ARB
// programs.
GLuint buildLightScatterProgram(cEngine& engine);

// Makes GLSL program `program` current; 0 or a negative handle (none) returns to fixed-function
// drawing. Nothing happens without ARB programs.
void useGlslProgram(const cEngine& engine, int32_t program);

// ---- parameters ----

// Binds the program to its target and sets local parameter 0; the target is not enabled.
// Nothing happens without ARB programs or for a negative program (none).
void setArbProgramParameter(const cEngine& engine, bool isVertex, int32_t program, float x, float y,
                            float z, float w);
// Enables the target, binds the program and sets local parameter 0; nothing for a negative
// program (none) or without the ARB entry points.
void enableArbProgram(bool isVertex, int32_t program, float x, float y, float z, float w);

// ---- reloading (--watch) ----

// Programs loaded by name whose files are remembered; a program loaded beyond this is not
// reloaded (one log line).
constexpr int kMaxRememberedPrograms = 64;

struct cProgramReload {
  int reloaded = 0;  // programs compiled again into their own GL name
  int refused = 0;   // programs whose new text did not compile or link: they keep the old code
};

// Compiles every program that was loaded from a file called `fileName` (a name inside a data
// directory, such as "glow.fp" or "glow.frag") again, into the same GL name, so that the objects
// holding it draw with the new code. A GLSL pair reads both of its files again. Text that the
// driver refuses changes nothing; `error` then holds "PATH: message", the first line of the
// driver's error (which names the line). Programs deleted since their load are
// forgotten. GL context current.
cProgramReload reloadProgramFile(cEngine& engine, const char* fileName, std::string& error);
