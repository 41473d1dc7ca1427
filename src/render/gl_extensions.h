// Process-wide extension entry points, resolved by name once a context exists. A pointer stays
// null while its group is not resolved; callers test the engine's capability flags first.
// They live in namespace ext so that they never interpose the GL library's own symbols.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#define KALVERO_BUFFER_ENTRY_POINTS(X)                \
  X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)          \
  X(PFNGLBINDBUFFERARBPROC, glBindBufferARB)          \
  X(PFNGLBUFFERDATAARBPROC, glBufferDataARB)          \
  X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB)    \
  X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)    \
  X(PFNGLMAPBUFFERARBPROC, glMapBufferARB)            \
  X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)

#define KALVERO_MULTITEXTURE_ENTRY_POINTS(X)                   \
  X(PFNGLMULTITEXCOORD1FVARBPROC, glMultiTexCoord1fvARB)       \
  X(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB)       \
  X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)         \
  X(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB)       \
  X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)             \
  X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)

// The last program entry points, from glDeleteProgram on, are ours: objects release their GLSL
// programs, and --watch compiles changed program files again into the names the scene holds.
#define KALVERO_PROGRAM_ENTRY_POINTS(X)                                  \
  X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                           \
  X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                           \
  X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                       \
  X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB)   \
  X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                     \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                               \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                             \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                             \
  X(PFNGLCREATESHADERPROC, glCreateShader)                               \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                               \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                 \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                               \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                   \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                   \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                     \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                                     \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                                     \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                                     \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                                     \
  X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB)           \
  X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB)                 \
  X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB)             \
  X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB)                         \
  X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB)                       \
  X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB)         \
  X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB)                         \
  X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB)                             \
  X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB)                           \
  X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB)             \
  X(PFNGLUNIFORM1IARBPROC, glUniform1iARB)                               \
  X(PFNGLUNIFORM1FARBPROC, glUniform1fARB)                               \
  X(PFNGLUNIFORM2FARBPROC, glUniform2fARB)                               \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                             \
  X(PFNGLISPROGRAMARBPROC, glIsProgramARB)                               \
  X(PFNGLISPROGRAMPROC, glIsProgram)                                     \
  X(PFNGLDETACHSHADERPROC, glDetachShader)                               \
  X(PFNGLGETATTACHEDSHADERSPROC, glGetAttachedShaders)

#define KALVERO_FRAMEBUFFER_ENTRY_POINTS(X)                           \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)            \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                      \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                      \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                    \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                    \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)              \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)      \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)              \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)        \
  X(PFNGLPOINTPARAMETERFVPROC, glPointParameterfv)                    \
  X(PFNGLPOINTPARAMETERFPROC, glPointParameterf)

#define KALVERO_SECONDARY_COLOR_ENTRY_POINTS(X)                   \
  X(PFNGLSECONDARYCOLOR3FVPROC, glSecondaryColor3fv)              \
  X(PFNGLSECONDARYCOLORPOINTEREXTPROC, glSecondaryColorPointerEXT)

namespace ext {

#define KALVERO_DECLARE_ENTRY_POINT(type, name) extern type name;
KALVERO_BUFFER_ENTRY_POINTS(KALVERO_DECLARE_ENTRY_POINT)
KALVERO_MULTITEXTURE_ENTRY_POINTS(KALVERO_DECLARE_ENTRY_POINT)
KALVERO_PROGRAM_ENTRY_POINTS(KALVERO_DECLARE_ENTRY_POINT)
KALVERO_FRAMEBUFFER_ENTRY_POINTS(KALVERO_DECLARE_ENTRY_POINT)
KALVERO_SECONDARY_COLOR_ENTRY_POINTS(KALVERO_DECLARE_ENTRY_POINT)
#undef KALVERO_DECLARE_ENTRY_POINT

// Swap control comes from the platform layer rather than a GL extension string.
extern int (*wglSwapIntervalEXT)(int interval);
extern int (*wglGetSwapIntervalEXT)();

}  // namespace ext

enum class EntryPointGroup { Buffers, SwapControl, Multitexture, Programs, Framebuffers, SecondaryColor };

// Resolves every entry point of the group by name; returns how many the driver provided.
int resolveEntryPoints(EntryPointGroup group);

// Nulls every entry point (shutdown, so that nothing calls into a destroyed context).
void clearEntryPoints();

// Logs and clears pending GL errors in builds with KALVERO_GL_CHECKS; nothing otherwise.
void checkGlErrors(const char* where);
