// GPU programs: the built-in ARB vertex programs and light-scattering texts, the program-file
// loaders and the ARB parameter helpers. File text is bounded and classified by the pure
// scanProgramText before any of it reaches the driver.
#include "render/programs.h"

#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/data_paths.h"
#include "core/file_bytes.h"
#include "core/log.h"
#include "render/gl_extensions.h"

// ---- built-in texts: kept byte for byte, blanks and tabs included ----

const char kBumpOffsetProgramText[] =
    "!!ARBvp1.0\n"
    "OPTION ARB_position_invariant;\n"
    "ATTRIB iPos   = vertex.position;\n"
    "PARAM mvp[4]  = { state.matrix.mvp };\n"
    "PARAM lPos    = program.local[0];\n"
    "OUTPUT oTex   = result.texcoord[1];\n"
    "TEMP tDist;\n"
    "ADD tDist, lPos, -iPos;\n"
    "DP3 tDist.w, tDist, tDist;\n"
    "RSQ tDist.w, tDist.w;\n"
    "MUL tDist, tDist, tDist.w;\n"
    "TEMP tOfs;\n"
    "MUL tOfs,tDist,lPos.w; \n"
    "ADD oTex,vertex.texcoord,tOfs;\n"
    "MOV oTex.w,1;\n"
    "MOV result.texcoord[0],vertex.texcoord[0];\n"
    "MOV result.color,vertex.color;\n"
    "END";

const char kLightVectorProgramText[] =
    "!!ARBvp1.0\n"
    "ATTRIB iPos = vertex.position ;\n"
    "ATTRIB objS = vertex.texcoord[1];\n"
    "ATTRIB objT = vertex.color.secondary;\n"
    "PARAM mvinv[4] = { state.matrix.modelview.invtrans };\n"
    "PARAM mv[4] = { state.matrix.modelview };\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "PARAM lPosT = state.light[0].position;\t\n"
    "OUTPUT oPos = result.position;\n"
    "TEMP eyeS, eyeT , eyeBinorm, eyePos, L;\n"
    "ATTRIB objN = vertex.normal;\n"
    "DP4 oPos.x, mvp[0], iPos;\n"
    "DP4 oPos.y, mvp[1], iPos;\n"
    "DP4 oPos.z, mvp[2], iPos;\n"
    "DP4 oPos.w, mvp[3], iPos;\n"
    "DP3 eyeS.x, mvinv[0], objS;\n"
    "DP3 eyeS.y, mvinv[1], objS;\n"
    "DP3 eyeS.z, mvinv[2], objS;\n"
    "DP3 eyeT.x, mvinv[0], objT;\n"
    "DP3 eyeT.y, mvinv[1], objT;\n"
    "DP3 eyeT.z, mvinv[2], objT;\n"
    "DP3 eyeBinorm.x, mvinv[0], objN;\n"
    "DP3 eyeBinorm.y, mvinv[1], objN;\n"
    "DP3 eyeBinorm.z, mvinv[2], objN;\n"
    "DP4 eyePos.x, mv[0], iPos;\n"
    "DP4 eyePos.y, mv[1], iPos;\n"
    "DP4 eyePos.z, mv[2], iPos;\n"
    "DP4 eyePos.w, mv[3], iPos;\n"
    "ADD L, lPosT, -eyePos;\n"
    "DP3 L.w, L, L;\n"
    "RSQ L.w, L.w;\n"
    "MUL L, L, L.w;\n"
    "OUTPUT oColor = result.color;\n"
    "TEMP dist;\n"
    "ADD L, lPosT, -eyePos;\n"
    "DP3 L.w, L, L;\n"
    "RSQ L.w, L.w;\n"
    "RCP dist.w, L.w;\n"
    "MUL L, L, L.w;\n"
    "TEMP tangL;\n"
    "DP3 tangL.x, L, eyeS;\n"
    "DP3 tangL.y, L, eyeT;\n"
    "DP3 tangL.z, L, eyeBinorm;\n"
    "MAD oColor, tangL, .5, .5;\n"
    "MOV result.texcoord[0],vertex.texcoord[0];\n"
    "MOV result.texcoord[1],vertex.texcoord[0];\n"
    "END";

const char kHalfVectorProgramText[] =
    "!!ARBvp1.0\n"
    "ATTRIB iPos = vertex.position;\n"
    "ATTRIB objS = vertex.texcoord[1];\n"
    "ATTRIB objT = vertex.color.secondary;\n"
    "PARAM mvinv[4] = { state.matrix.modelview.invtrans };\n"
    "PARAM mv[4] = { state.matrix.modelview };\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "PARAM lPosT = state.light[0].position;\n"
    "OUTPUT oPos = result.position;\n"
    "TEMP eyeS, eyeT , eyeBinorm, eyePos, L;\n"
    "ATTRIB objN = vertex.normal;\n"
    "DP4 oPos.x, mvp[0], iPos;\n"
    "DP4 oPos.y, mvp[1], iPos;\n"
    "DP4 oPos.z, mvp[2], iPos;\n"
    "DP4 oPos.w, mvp[3], iPos;\n"
    "DP3 eyeS.x, mvinv[0], objS;\n"
    "DP3 eyeS.y, mvinv[1], objS;\n"
    "DP3 eyeS.z, mvinv[2], objS;\n"
    "DP3 eyeT.x, mvinv[0], objT;\n"
    "DP3 eyeT.y, mvinv[1], objT;\n"
    "DP3 eyeT.z, mvinv[2], objT;\n"
    "DP3 eyeBinorm.x, mvinv[0], objN;\n"
    "DP3 eyeBinorm.y, mvinv[1], objN;\n"
    "DP3 eyeBinorm.z, mvinv[2], objN;\n"
    "DP4 eyePos.x, mv[0], iPos;\t\n"
    "DP4 eyePos.y, mv[1], iPos;\t\n"
    "DP4 eyePos.z, mv[2], iPos;\t\n"
    "DP4 eyePos.w, mv[3], iPos;\t\n"
    "OUTPUT oColor = result.color;\n"
    "DP4 eyePos.x, mv[0], iPos;\t\n"
    "DP4 eyePos.y, mv[1], iPos;\t\n"
    "DP4 eyePos.z, mv[2], iPos;\t\n"
    "DP4 eyePos.w, mv[3], iPos;\t\n"
    "ADD L, lPosT, -eyePos;\t\n"
    "DP3 L.w, L, L;\t\n"
    "RSQ L.w, L.w;\t\n"
    "MUL L, L, L.w;\t\n"
    "TEMP V, H;\t\t\n"
    "ADD V, 0, -eyePos;\t\n"
    "DP3 V.w, V, V;\t\n"
    "RSQ V.w, V.w;\t\n"
    "MUL V, V, V.w;\t\n"
    "ADD H, L, V;\t\n"
    "DP3 H.w, H, H;\t\n"
    "RSQ H.w, H.w;\t\n"
    "MUL H, H, H.w;\t\n"
    "TEMP tangH;\t\n"
    "DP3 tangH.x, H, eyeS;\t\t\n"
    "DP3 tangH.y, H, eyeT;\t\t\n"
    "DP3 tangH.z, H, eyeBinorm;\t\n"
    "MAD oColor, tangH, .5, .5;\t\n"
    "MOV result.texcoord[0],vertex.texcoord[0];\t\n"
    "MOV result.texcoord[1],vertex.texcoord[0];\t\n"
    "END";

const char kLightScatterVertexText[] =
    "void main() \n"
    "{\t\n"
    "\tgl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "\tgl_Position = ftransform();\n"
    "} \n";

const char kLightScatterFragmentText[] =
    "uniform sampler2D firstPass;\n"
    "uniform float exposure;\n"
    "uniform float decay;\n"
    "uniform float density;\n"
    "uniform float weight;\n"
    "uniform vec2 lightPositionOnScreen;\n"
    "uniform sampler2D myTexture;\n"
    "const int NUM_SAMPLES = 100 ;\n"
    "void main()\n"
    "\t\t\t{\t\n"
    "           gl_FragColor = texture2D(firstPass, vec2(gl_TexCoord[0])); \n"
    "\t\t\tvec2 deltaTextCoord = vec2( gl_TexCoord[0].st - lightPositionOnScreen.xy );\n"
    "\t\t\tvec2 textCoo = gl_TexCoord[0].st;\n"
    "\t\t\tdeltaTextCoord *= 1.0 /  float(NUM_SAMPLES) * density;\n"
    "\t\t\tfloat illuminationDecay = 1.0;\n"
    "\t\t\tfor(int i=0; i < NUM_SAMPLES ; i++)\n"
    "\t\t\t{\n"
    "\t\t\t\t\ttextCoo -= deltaTextCoord;\n"
    "\t\t\t\t\tvec4 sample = texture2D(myTexture, textCoo );\n"
    "\t\t\t\t\tsample *= illuminationDecay * weight;\n"
    "\t\t\t\t\tgl_FragColor += sample;\n"
    "\t\t\t\t\tilluminationDecay *= decay;\n"
    "\t\t\t}\n"
    "\t\t\tgl_FragColor *= exposure;\n"
    "\t\t}\n";

namespace {

constexpr char kVertexMarker[] = "!!ARBvp";
constexpr char kFragmentMarker[] = "!!ARBfp";
constexpr char kScatterName[] = "lightscatter";
constexpr size_t kInfoLogSize = 1024;  // the log line keeps less than this anyway

enum class FileStatus : uint8_t { Missing, Unreadable, Read };

// "<dir><name>.<extension>" from the first data directory that has it, else the built-in
// directory's path (which then reads as missing); false for a name that is not a plain base name
// or a path that does not fit (a cut path would name another file).
bool programPath(const cEngine& engine, const char* name, const char* extension, char (&path)[kPathSize]) {
  if (!isSafeBaseName(name)) return false;
  return findDataFile(engine, name, extension, path) || dataFilePath(engine.dataPath, name, extension, path);
}

bool fileExists(const char* path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The file's text, bounded by scanProgramText. A file that exists but cannot be read within
// kMaxProgramFileBytes is Unreadable, so that callers can tell it from a missing one.
FileStatus readProgramFile(const char* path, std::string& text, ArbProgramKind* kind = nullptr) {
  text.clear();
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, kMaxProgramFileBytes)) {
    return fileExists(path) ? FileStatus::Unreadable : FileStatus::Missing;
  }
  const cProgramText scanned = scanProgramText(bytes.data(), bytes.size());
  text.assign(reinterpret_cast<const char*>(bytes.data()), scanned.length);
  if (kind) *kind = scanned.kind;
  return FileStatus::Read;
}

void logUnreadable(const char* path) {
  logMessage("program file %s cannot be read or is larger than %zu bytes", path, kMaxProgramFileBytes);
}

GLenum arbTarget(bool isVertex) { return isVertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB; }

// Loads ARB program text into a program name. Returns false when the driver rejects it (the
// name is kept bound either way). The error position tells rejection apart from stale errors.
bool submitArbProgram(GLenum target, GLuint program, const char* text, size_t length) {
  ext::glBindProgramARB(target, program);
  ext::glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(length), text);
  GLint errorPosition = -1;
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
  const GLenum error = glGetError();
  return error != GL_INVALID_OPERATION && errorPosition == -1;
}

int32_t createBuiltinProgram(const char* text) {
  GLuint program = 0;
  ext::glGenProgramsARB(1, &program);
  if (submitArbProgram(GL_VERTEX_PROGRAM_ARB, program, text, std::strlen(text))) return int32_t(program);
  logMessage("built-in vertex program refused: %s",
             reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)));
  ext::glDeleteProgramsARB(1, &program);
  return -1;
}

void deleteArbProgram(int32_t& program) {
  if (program != -1) {
    const GLuint name = GLuint(program);
    ext::glDeleteProgramsARB(1, &name);
  }
  program = -1;
}

// The driver's info log of a shader or program object without its trailing line feeds.
void readInfoLog(GLuint object, char (&text)[kInfoLogSize]) {
  text[0] = '\0';
  GLsizei length = 0;
  ext::glGetInfoLogARB(object, GLsizei(sizeof text), &length, text);
  size_t end = strnlen(text, sizeof text - 1);
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  text[end] = '\0';
}

// The info log in one log call (the log adds its own line feed). Returns its first line, for
// callers that show the error elsewhere too.
std::string logInfoLog(GLuint object) {
  char text[kInfoLogSize];
  readInfoLog(object, text);
  if (text[0]) logMessage("%s", text);
  return std::string(text, std::strcspn(text, "\r\n"));
}

bool objectStatus(GLuint object, GLenum which) {
  GLint status = 0;
  ext::glGetObjectParameterivARB(object, which, &status);
  return status != 0;
}

// One shader of a GLSL pair. 0 with no file (`missing` set) or on failure (logged; the first
// failure's "PATH: message" goes to `message` when one is asked for).
GLuint compileGlslShader(GLenum type, const char* path, bool& missing, bool& failed,
                         std::string* message = nullptr) {
  std::string text;
  const FileStatus status = readProgramFile(path, text);
  missing = status == FileStatus::Missing;
  if (status == FileStatus::Unreadable) {
    logUnreadable(path);
    if (message && message->empty()) *message = std::string(path) + ": cannot be read or is too large";
  }
  if (status != FileStatus::Read) {
    failed = failed || !missing;
    return 0;
  }
  const GLuint shader = ext::glCreateShader(type);
  const GLchar* source = text.c_str();
  const GLint length = GLint(text.size());
  ext::glShaderSource(shader, 1, &source, &length);
  ext::glCompileShader(shader);
  if (objectStatus(shader, GL_OBJECT_COMPILE_STATUS_ARB)) return shader;
  logMessage("Shader '%s' failed compilation", path);
  const std::string first = logInfoLog(shader);
  if (message && message->empty()) *message = std::string(path) + ": " + first;
  ext::glDeleteShader(shader);
  failed = true;
  return 0;
}

const char* builtinScatterText(const char* path) {
  if (std::strstr(path, "lightscatter.vert")) return kLightScatterVertexText;
  if (std::strstr(path, "lightscatter.frag")) return kLightScatterFragmentText;
  return nullptr;
}

// ---- the files of the programs loaded by name, for --watch ----

// One program loaded by name and the files it came from. Nothing here is read per frame.
struct cRememberedProgram {
  int32_t handle = -1;  // the GL name the scene holds; -1 = free row
  uint8_t glsl = 0;     // a GLSL pair (paths: vertex, fragment) or one ARB file (paths[0])
  ArbProgramKind kind = ArbProgramKind::None;  // an ARB program's target, fixed at its first load
  char paths[2][kPathSize] = {};
};

cRememberedProgram gRemembered[kMaxRememberedPrograms];
uint8_t gRememberedFullWarned = 0;

bool stillAProgram(const cRememberedProgram& row) {
  const GLuint name = GLuint(row.handle);
  if (row.glsl) return !ext::glIsProgram || ext::glIsProgram(name);
  return !ext::glIsProgramARB || ext::glIsProgramARB(name);
}

void rememberProgram(int32_t handle, bool glsl, ArbProgramKind kind, const char* first, const char* second) {
  cRememberedProgram* row = nullptr;
  // A GL name that comes back after its program was deleted belongs to the newest load.
  for (cRememberedProgram& r : gRemembered) {
    if (r.handle == handle && r.glsl == glsl) row = &r;
  }
  for (int pass = 0; pass < 2 && !row; ++pass) {
    for (cRememberedProgram& r : gRemembered) {
      if (pass == 1 && r.handle >= 0 && !stillAProgram(r)) r.handle = -1;  // deleted with its object
      if (r.handle < 0) {
        row = &r;
        break;
      }
    }
  }
  if (!row) {
    if (!gRememberedFullWarned) {
      logMessage("more than %d programs loaded: later ones are not reloaded when their files change",
                 kMaxRememberedPrograms);
    }
    gRememberedFullWarned = 1;
    return;
  }
  row->handle = handle;
  row->glsl = glsl;
  row->kind = kind;
  std::snprintf(row->paths[0], kPathSize, "%s", first);
  std::snprintf(row->paths[1], kPathSize, "%s", second);
}

const char* fileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// "PATH: message" with the first line of the driver's error string, which names the place.
std::string arbError(const char* path) {
  const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
  const std::string first = message ? std::string(message, std::strcspn(message, "\r\n")) : "";
  return std::string(path) + ": " + (first.empty() ? "refused by the driver" : first);
}

// The new text goes into the program only once a scratch name has taken it: a driver may leave a
// name whose new text it refused with no code at all.
bool reloadArbFile(const cRememberedProgram& row, std::string& error) {
  const char* path = row.paths[0];
  std::string text;
  ArbProgramKind kind = ArbProgramKind::None;
  const FileStatus status = readProgramFile(path, text, &kind);
  if (status != FileStatus::Read) {
    error = std::string(path) + (status == FileStatus::Missing ? ": missing" : ": cannot be read or is too large");
    return false;
  }
  if (kind != row.kind) {
    const char* marker = row.kind == ArbProgramKind::Vertex ? kVertexMarker : kFragmentMarker;
    error = std::string(path) + ": the program must stay a " + marker + " program";
    return false;
  }
  const GLenum target = arbTarget(kind == ArbProgramKind::Vertex);
  GLuint scratch = 0;
  ext::glGenProgramsARB(1, &scratch);
  const bool accepted = submitArbProgram(target, scratch, text.data(), text.size());
  if (!accepted) error = arbError(path);
  ext::glDeleteProgramsARB(1, &scratch);
  if (!accepted) return false;
  return submitArbProgram(target, GLuint(row.handle), text.data(), text.size());
}

bool linked(GLuint vertex, GLuint fragment, GLuint program) {
  if (vertex) ext::glAttachShader(program, vertex);
  if (fragment) ext::glAttachShader(program, fragment);
  ext::glLinkProgram(program);
  return objectStatus(program, GL_OBJECT_LINK_STATUS_ARB);
}

// Both files are compiled and linked into a scratch program first; only a pair that links
// replaces the shaders of the scene's program, whose old code a failed link would lose.
bool reloadGlslPair(const cRememberedProgram& row, std::string& error) {
  if (!ext::glDetachShader || !ext::glGetAttachedShaders) {
    error = std::string(row.paths[1]) + ": this driver cannot change a linked program's shaders";
    return false;
  }
  bool vertexMissing = false, fragmentMissing = false, failed = false;
  const GLuint vertex = compileGlslShader(GL_VERTEX_SHADER, row.paths[0], vertexMissing, failed, &error);
  const GLuint fragment = compileGlslShader(GL_FRAGMENT_SHADER, row.paths[1], fragmentMissing, failed, &error);
  bool ok = !failed && !(vertexMissing && fragmentMissing);
  if (!ok && error.empty()) error = std::string(row.paths[1]) + ": missing, and so is " + row.paths[0];
  if (ok) {
    const GLuint trial = ext::glCreateProgram();
    ok = linked(vertex, fragment, trial);
    if (!ok) {
      logMessage("Program '%s' failed to link", row.paths[1]);
      error = std::string(row.paths[1]) + ": " + logInfoLog(trial);
    }
    ext::glDeleteProgram(trial);
  }
  if (ok) {
    const GLuint program = GLuint(row.handle);
    GLuint attached[2] = {};
    GLsizei count = 0;
    ext::glGetAttachedShaders(program, 2, &count, attached);
    for (GLsizei i = 0; i < count; ++i) ext::glDetachShader(program, attached[i]);
    ok = linked(vertex, fragment, program);
  }
  // Attached shaders live on with the program; flag them so they go when it goes.
  if (vertex) ext::glDeleteShader(vertex);
  if (fragment) ext::glDeleteShader(fragment);
  return ok;
}

}  // namespace

// ---- program file text ----

cProgramText scanProgramText(const uint8_t* bytes, size_t size) {
  cProgramText result;
  if (!bytes) return result;
  const void* nul = std::memchr(bytes, 0, size);
  result.length = nul ? size_t(static_cast<const uint8_t*>(nul) - bytes) : size;
  const std::string_view text(reinterpret_cast<const char*>(bytes), result.length);
  if (text.find(kVertexMarker) != std::string_view::npos) {
    result.kind = ArbProgramKind::Vertex;
  } else if (text.find(kFragmentMarker) != std::string_view::npos) {
    result.kind = ArbProgramKind::Fragment;
  }
  return result;
}

// ---- built-in programs ----

void createBuiltinPrograms(cEngine& engine) {
  deleteBuiltinPrograms(engine);
  if (engine.arbPrograms && ext::glGenProgramsARB) {
    engine.lightVectorProgram = createBuiltinProgram(kLightVectorProgramText);
    engine.halfVectorProgram = createBuiltinProgram(kHalfVectorProgramText);
    engine.bumpOffsetProgram = createBuiltinProgram(kBumpOffsetProgramText);
  }
  if (engine.lightVectorProgram == -1) engine.normalMaps = 0;
  if (engine.arbPrograms && engine.bumpOffsetProgram == -1) engine.bumpMaps = 0;
}

void deleteBuiltinPrograms(cEngine& engine) {
  if (!ext::glDeleteProgramsARB) {
    // No entry point means no program was ever created through it.
    engine.lightVectorProgram = engine.halfVectorProgram = engine.bumpOffsetProgram = -1;
    return;
  }
  deleteArbProgram(engine.lightVectorProgram);
  deleteArbProgram(engine.halfVectorProgram);
  deleteArbProgram(engine.bumpOffsetProgram);
}

// ---- loading by name ----

int32_t loadArbProgram(cEngine& engine, const char* name) {
  char path[kPathSize];
  std::string text;
  ArbProgramKind kind = ArbProgramKind::None;
  FileStatus status = FileStatus::Missing;
  for (const char* extension : {"vp", "fp"}) {
    if (!programPath(engine, name, extension, path)) return -1;
    status = readProgramFile(path, text, &kind);
    if (status != FileStatus::Missing) break;
  }
  if (status == FileStatus::Unreadable) logUnreadable(path);
  if (status != FileStatus::Read || kind == ArbProgramKind::None) return -1;
  if (!engine.arbPrograms || !ext::glGenProgramsARB) return -1;

  const GLenum target = arbTarget(kind == ArbProgramKind::Vertex);
  GLuint program = 0;
  ext::glGenProgramsARB(1, &program);
  if (!submitArbProgram(target, program, text.data(), text.size())) {
    // A broken program must not stay enabled for whatever draws next.
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    logMessage("program %s refused: %s", path,
               reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)));
  }
  rememberProgram(int32_t(program), false, kind, path, "");
  return int32_t(program);
}

int32_t loadGlslProgram(cEngine& engine, const char* name) {
  if (!engine.arbPrograms || !ext::glCreateProgram) return -1;
  char vertexPath[kPathSize];
  char fragmentPath[kPathSize];
  if (!programPath(engine, name, "vert", vertexPath) || !programPath(engine, name, "frag", fragmentPath)) {
    logMessage("shader %s doesnt exists!!", name);
    return -1;
  }
  bool vertexMissing = false, fragmentMissing = false, failed = false;
  const GLuint vertex = compileGlslShader(GL_VERTEX_SHADER, vertexPath, vertexMissing, failed);
  const GLuint fragment = compileGlslShader(GL_FRAGMENT_SHADER, fragmentPath, fragmentMissing, failed);
  if (fragmentMissing) logMessage("shader %s doesnt exists!!", fragmentPath);
  if (failed || (vertexMissing && fragmentMissing)) {
    if (vertex) ext::glDeleteShader(vertex);
    if (fragment) ext::glDeleteShader(fragment);
    return -1;
  }

  const GLuint program = ext::glCreateProgram();
  if (vertex) ext::glAttachShader(program, vertex);
  if (fragment) ext::glAttachShader(program, fragment);
  ext::glLinkProgram(program);
  // Attached shaders live on with the program; flag them so they go when it goes.
  if (vertex) ext::glDeleteShader(vertex);
  if (fragment) ext::glDeleteShader(fragment);
  if (!objectStatus(program, GL_OBJECT_LINK_STATUS_ARB)) {
    logMessage("Program '%s' failed to link", name);
    logInfoLog(program);
    ext::glDeleteProgram(program);
    return -1;
  }
  ext::glUseProgram(program);
  rememberProgram(int32_t(program), true, ArbProgramKind::None, vertexPath, fragmentPath);
  return int32_t(program);
}

GLuint compileShaderObject(const char* path, GLenum type) {
  if (!ext::glCreateShaderObjectARB) return 0;
  std::string text;
  if (const char* builtin = builtinScatterText(path)) {
    text = builtin;
  } else {
    const FileStatus status = readProgramFile(path, text);
    if (status == FileStatus::Missing) logMessage("Sorry, can't open file: '%s'", path);
    if (status == FileStatus::Unreadable) logUnreadable(path);
    if (status != FileStatus::Read) return 0;
  }
  const GLhandleARB object = ext::glCreateShaderObjectARB(type);
  if (object == 0) {
    logMessage("Failed creating vertex shader object from file: %s", path);
    return 0;
  }
  const GLcharARB* source = text.c_str();
  ext::glShaderSourceARB(object, 1, &source, nullptr);
  ext::glCompileShaderARB(object);
  if (!objectStatus(object, GL_OBJECT_COMPILE_STATUS_ARB)) {
    logMessage("Shader '%s' failed compilation", path);
    logInfoLog(object);
  }
  return object;
}

GLuint buildLightScatterProgram(cEngine& engine) {
  if (!engine.arbPrograms || !ext::glCreateProgramObjectARB) return 0;
  char vertexPath[kPathSize];
  char fragmentPath[kPathSize];
  // Only the names select the built-in texts, so a data path too long for them is left out.
  if (!programPath(engine, kScatterName, "vert", vertexPath)) {
    std::snprintf(vertexPath, kPathSize, "%s.vert", kScatterName);
  }
  if (!programPath(engine, kScatterName, "frag", fragmentPath)) {
    std::snprintf(fragmentPath, kPathSize, "%s.frag", kScatterName);
  }
  const GLuint vertex = compileShaderObject(vertexPath, GL_VERTEX_SHADER);
  const GLuint fragment = compileShaderObject(fragmentPath, GL_FRAGMENT_SHADER);
  const GLhandleARB program = ext::glCreateProgramObjectARB();
  if (vertex) ext::glAttachObjectARB(program, vertex);
  if (fragment) ext::glAttachObjectARB(program, fragment);
  ext::glLinkProgramARB(program);
  // Marked for deletion, the shaders go with the program instead of outliving it.
  if (ext::glDeleteShader) {
    if (vertex) ext::glDeleteShader(vertex);
    if (fragment) ext::glDeleteShader(fragment);
  }
  return program;
}

void useGlslProgram(const cEngine& engine, int32_t program) {
  if (!engine.arbPrograms || !ext::glUseProgram) return;
  ext::glUseProgram(program > 0 ? GLuint(program) : 0);
}

// ---- parameters ----

void setArbProgramParameter(const cEngine& engine, bool isVertex, int32_t program, float x, float y,
                            float z, float w) {
  if (!engine.arbPrograms || program < 0 || !ext::glBindProgramARB) return;
  const GLenum target = arbTarget(isVertex);
  ext::glBindProgramARB(target, GLuint(program));
  ext::glProgramLocalParameter4fARB(target, 0, x, y, z, w);
}

void enableArbProgram(bool isVertex, int32_t program, float x, float y, float z, float w) {
  if (program < 0 || !ext::glBindProgramARB) return;
  const GLenum target = arbTarget(isVertex);
  glEnable(target);
  ext::glBindProgramARB(target, GLuint(program));
  ext::glProgramLocalParameter4fARB(target, 0, x, y, z, w);
}

// ---- reloading ----

cProgramReload reloadProgramFile(cEngine& engine, const char* fileName, std::string& error) {
  cProgramReload result;
  if (!engine.arbPrograms || !fileName || !ext::glGenProgramsARB || !ext::glCreateProgram) return result;
  for (cRememberedProgram& row : gRemembered) {
    if (row.handle < 0) continue;
    const bool named = std::strcmp(fileNameOf(row.paths[0]), fileName) == 0 ||
                       (row.glsl && std::strcmp(fileNameOf(row.paths[1]), fileName) == 0);
    if (!named) continue;
    if (!stillAProgram(row)) {
      row.handle = -1;  // deleted with the object that held it
      continue;
    }
    std::string message;
    if (row.glsl ? reloadGlslPair(row, message) : reloadArbFile(row, message)) {
      ++result.reloaded;
    } else {
      ++result.refused;
      if (error.empty()) error = message;
    }
  }
  return result;
}
