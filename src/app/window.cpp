// Window and context set-up over the platform layer, extension detection, and the projection,
// viewport and fog state. The multisample probe of a classic WGL start-up becomes a retry:
// the platform asks for multisample buffers and falls back to a plain format.
#include "app/window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>

#include "app/camera.h"
#include "app/log.h"
#include "app/text.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "render/programs.h"
#include "render/textures.h"

namespace {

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

// A view without area (a minimised window) has no aspect ratio: the last projection stays until
// the window has a size again.
bool viewHasArea(const cEngine& engine) { return engine.viewWidth > 0 && engine.viewHeight > 0; }

// aspect 0: the view's width over its height.
void loadPerspective(const cEngine& engine, float aspect) {
  if (!viewHasArea(engine)) return;
  if (aspect == 0.0f) aspect = float(engine.viewWidth) / float(engine.viewHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(engine.fov, aspect, engine.nearClip, engine.farClip);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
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
  if (!created.multisample) engine.multisample = 0;

  engine.window = created.window;
  engine.deviceContext = created.window;
  engine.glContext = created.context;
  if (engine.fullscreen) {
    engine.windowTop = 0;
    engine.windowLeft = 0;
    int width = 0, height = 0;
    windowClientSize(engine.window, &width, &height);
    engine.viewWidth = int16_t(width);
    engine.viewHeight = int16_t(height);
  }
  makeContextCurrent(engine.deviceContext, engine.glContext);

  setInitialGlState();
  detectExtensions(engine);
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  applyStencilBits(engine, stencilBits);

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

  engine.frameInterval = 0;
  engine.frameCounter = 0;
  engine.fps = 0;
  checkGlErrors("window and context set-up");
  return 1;
}

void destroyWindowAndContext(cEngine& engine) {
  if (engine.window) makeContextCurrent(engine.window, nullptr);
  deleteContext(engine.glContext);
  destroyWindow(engine.window);
  engine.glContext = nullptr;
  engine.deviceContext = nullptr;
  engine.window = nullptr;
  clearEntryPoints();
}

int detectExtensions(cEngine& engine) {
  makeContextCurrent(engine.deviceContext, engine.glContext);
  const int result = detectExtensionsFrom(engine, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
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
  if (bits > 0) return;
  logMessage("the GL context has no stencil buffer: shadows and CSG are off");
  engine.stencilEffects = 0;
}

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
  if (!engine.anisotropic) engine.anisotropy = 0;

  if (engine.normalMaps) {
    engine.normalMaps = engine.arbPrograms && contains(extensions, "GL_ARB_texture_env_combine") &&
                        contains(extensions, "GL_ARB_texture_env_dot3") &&
                        contains(extensions, "GL_EXT_secondary_color");
    if (engine.normalMaps) resolveEntryPoints(EntryPointGroup::SecondaryColor);
  }

  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  if (engine.textureSizeLimit > maxTextureSize) engine.textureSizeLimit = int16_t(maxTextureSize);
  return 1;
}

void setProjection(cEngine& engine, float nearDistance, float farDistance, float fieldOfView) {
  engine.fov = fieldOfView == 0.0f ? 60.0f : fieldOfView;
  engine.nearClip = nearDistance < 1.0f ? 1.0f : nearDistance;
  engine.farClip = farDistance;
  loadPerspective(engine, 0.0f);
  markViewChanged(engine);
}

void resizeView(cEngine& engine, int width, int height, float aspect) {
  if (!engine.glContext) return;
  makeContextCurrent(engine.deviceContext, engine.glContext);
  if (width >= 0 && height >= 0) {
    engine.viewWidth = int16_t(width > INT16_MAX ? INT16_MAX : width);
    engine.viewHeight = int16_t(height > INT16_MAX ? INT16_MAX : height);
  } else if (!engine.fullscreen) {
    int clientWidth = 0, clientHeight = 0;
    windowClientSize(engine.window, &clientWidth, &clientHeight);
    engine.viewWidth = int16_t(clientWidth);
    engine.viewHeight = int16_t(clientHeight);
  }
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  if (engine.orthoProjection && viewHasArea(engine)) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, engine.viewWidth, engine.viewHeight, 0, engine.nearClip, engine.farClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  } else if (!engine.orthoProjection) {
    loadPerspective(engine, aspect);
  }
  glGetIntegerv(GL_VIEWPORT, engine.viewport);
  markViewChanged(engine);
}

int applyFog(cEngine& engine) {
  setProjection(engine, engine.nearClip, engine.farClip, engine.fov);
  if (engine.fogStart == engine.fogEnd) {
    engine.fogEnabled = 0;
    glDisable(GL_FOG);
  } else {
    engine.fogEnabled = 1;
    const float fogColor[4] = {engine.clearColor[0], engine.clearColor[1], engine.clearColor[2], 0.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, engine.fogStart);
    glFogf(GL_FOG_END, engine.fogEnd);
    glFogf(GL_FOG_DENSITY, 0.035f);
    glFogfv(GL_FOG_COLOR, fogColor);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
  }
  glClearColor(engine.clearColor[0], engine.clearColor[1], engine.clearColor[2], 0.0f);
  glClearStencil(0);
  return 1;
}

void setFogColor(cEngine& engine, float red, float green, float blue) {
  setClearColor(engine, red, green, blue, 0.0f);
}

void setClearColor(cEngine& engine, float red, float green, float blue, float alpha) {
  engine.clearColor[0] = red;
  engine.clearColor[1] = green;
  engine.clearColor[2] = blue;
  engine.clearColor[3] = alpha;
  glDrawBuffer(GL_BACK);
  glClearColor(red, green, blue, alpha);
  if (engine.fogEnabled) applyFog(engine);
}
