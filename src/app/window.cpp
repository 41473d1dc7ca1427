// Window and context set-up over the platform layer and extension detection; the projection,
// viewport and fog it starts with are scene/view.h. The multisample probe of a classic WGL start-up becomes a retry:
// the platform asks for multisample buffers and falls back to a plain format.
#include "app/window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>

#include "core/log.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "render/programs.h"
#include "render/text.h"
#include "render/textures.h"
#include "scene/view.h"

namespace {

// A null extension string counts as naming nothing. The match is by substring, so a name that
// begins a longer name also matches.
bool contains(const char* haystack, const char* needle) {
  return haystack && std::strstr(haystack, needle) != nullptr;
}

void setInitialGlState() {
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT, GL_FILL);
  glCullFace(GL_BACK);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1.0);
  glClearStencil(0);
  glShadeModel(GL_FLAT);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glLineWidth(1.0f);
}

}  // namespace

int createWindowAndContext(cEngine& engine, const cWindowGeometry& geometry) {
  engine.windowTop = geometry.top;
  engine.windowLeft = geometry.left;
  engine.viewHeight = geometry.height;
  engine.viewWidth = geometry.width;

  cWindowRequest request;
  request.left = engine.windowLeft;
  request.top = engine.windowTop;
  request.width = engine.viewWidth;
  request.height = engine.viewHeight;
  request.fullscreen = engine.fullscreen != 0;
  request.multisample = engine.multisample != 0;
  request.samples = engine.samples;
  cPlatformWindow created;
  if (!createMainWindow(request, &created)) return 0;
  // When the platform fell back to a plain pixel format, the engine records no multisampling, and
  // detectExtensionsFrom then leaves GL_MULTISAMPLE_ARB disabled.
  if (!created.multisample) engine.multisample = 0;

  engine.window = created.window;
  engine.deviceContext = created.window;
  engine.glContext = created.context;
  // In fullscreen the requested size may not hold, so the view takes the client area's actual
  // size.
  if (engine.fullscreen) {
    engine.windowTop = 0;
    engine.windowLeft = 0;
    int width = 0, height = 0;
    windowClientSize(engine.window, &width, &height);
    engine.viewWidth = int16_t(width);
    engine.viewHeight = int16_t(height);
  }
  // Every GL call below needs this context current.
  makeContextCurrent(engine.deviceContext, engine.glContext);

  setInitialGlState();
  detectExtensions(engine);
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  // The stencil size is read from the context that was actually made, since the format obtained
  // may have no stencil buffer.
  applyStencilBits(engine, stencilBits);

  // Reduces vsync to 0 or 1 before it becomes the swap interval.
  engine.vsync = engine.vsync ? 1 : 0;
  if (ext::wglSwapIntervalEXT) {
    ext::wglSwapIntervalEXT(engine.vsync);
    ext::wglGetSwapIntervalEXT();
  }
  applyFog(engine);
  resizeView(engine, -1, -1, 0.0f);
  deleteAllTextures(engine);
  loadFont(engine);  // first after the emptied table: the font image takes entry 0
  createBuiltinPrograms(engine);

  // With an interval of 0 every pass is due until updateFramePacing adjusts it from measured frame
  // times.
  engine.frameInterval = 0;
  engine.frameCounter = 0;
  engine.fps = 0;
  checkGlErrors("window and context set-up");
  return 1;
}

// The context is released from the window before it is deleted, and the resolved entry points are
// cleared because they belong to that context.
void destroyWindowAndContext(cEngine& engine) {
  if (engine.window) makeContextCurrent(engine.window, nullptr);
  deleteContext(engine.glContext);
  destroyWindow(engine.window);
  engine.glContext = nullptr;
  engine.deviceContext = nullptr;
  engine.window = nullptr;
  clearEntryPoints();
}

// glGetString needs a current context, hence the makeContextCurrent first.
int detectExtensions(cEngine& engine) {
  makeContextCurrent(engine.deviceContext, engine.glContext);
  const int result = detectExtensionsFrom(engine, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Only a run that wanted anisotropic filtering and got it from detectExtensionsFrom is switched
  // off here.
  if (engine.anisotropic && anisotropyTooCostlyOn(renderer)) {
    // Start with trilinear filtering instead; the "filter" command can still ask for it.
    engine.anisotropic = 0;
    logNote("anisotropic filtering is off on %s", renderer);
  }
  return result;
}

bool anisotropyTooCostlyOn(const char* renderer) {
  // Mesa's software rasteriser samples anisotropically at twice the cost of every textured
  // pixel, and in long runs of the built-in scene its rasteriser threads have spun for minutes
  // inside such sampling.
  return renderer && std::strstr(renderer, "llvmpipe") != nullptr;
}

void applyStencilBits(cEngine& engine, int bits) {
  // A context with stencil bits keeps stencilEffects as it was; this call only ever switches
  // effects off.
  if (bits > 0) return;
  logMessage("the GL context has no stencil buffer: shadows and CSG are off");
  engine.stencilEffects = 0;
}

// Each feature flag can only be lowered here: a flag that is 0 on entry stays 0, and a flag that
// is 1 stays 1 only when the extension string names what it needs. The buffer, swap control and
// framebuffer entry points are resolved whatever the string says.
int detectExtensionsFrom(cEngine& engine, const char* extensions) {
  if (engine.arbPrograms) {
    engine.arbPrograms =
        contains(extensions, "GL_ARB_fragment_program") && contains(extensions, "GL_ARB_vertex_program");
  }

  resolveEntryPoints(EntryPointGroup::Buffers);
  resolveEntryPoints(EntryPointGroup::SwapControl);
  if (contains(extensions, "GL_ARB_multitexture")) resolveEntryPoints(EntryPointGroup::Multitexture);
  if (engine.arbPrograms) resolveEntryPoints(EntryPointGroup::Programs);
  resolveEntryPoints(EntryPointGroup::Framebuffers);

  if (!contains(extensions, "GL_ARB_depth_texture")) {
    logMessage("ShadowMap: GL_ARB_depth_texture not supported");
  }

  // Multisampling is either enabled or explicitly disabled, so the GL state always matches the
  // engine flag.
  if (engine.multisample) engine.multisample = contains(extensions, "GL_ARB_multisample");
  if (engine.multisample) {
    glEnable(GL_MULTISAMPLE_ARB);
    if (contains(extensions, "GL_NV_multisample_filter_hint")) {
      glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_FASTEST);
    }
  } else {
    glDisable(GL_MULTISAMPLE_ARB);
  }

  if (engine.anisotropic) engine.anisotropic = contains(extensions, "GL_EXT_texture_filter_anisotropic");
  // The anisotropy level is zeroed whenever anisotropic filtering is unavailable, so no texture
  // asks for it.
  if (!engine.anisotropic) engine.anisotropy = 0;

  if (engine.normalMaps) {
    // This test depends on arbPrograms as already lowered above, so it must come after that check.
    engine.normalMaps = engine.arbPrograms && contains(extensions, "GL_ARB_texture_env_combine") &&
                        contains(extensions, "GL_ARB_texture_env_dot3") &&
                        contains(extensions, "GL_EXT_secondary_color");
    if (engine.normalMaps) resolveEntryPoints(EntryPointGroup::SecondaryColor);
  }

  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  // Clamps the limit to the driver's maximum: a limit of 4096 on a driver reporting 2048 becomes
  // 2048, while a smaller limit stays as it is.
  if (engine.textureSizeLimit > maxTextureSize) engine.textureSizeLimit = int16_t(maxTextureSize);
  return 1;
}
