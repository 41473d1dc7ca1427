// The single engine state: settings, camera, timing, GL handles, texture table and the entity
// pools. One instance exists between start-up and shutdown, reached through `gEngine`.
// Start-up and shutdown live in app/startup.h, delete-all with the lifecycle commands, the pool
// rules in pools.h.
#pragma once

#include <cstdint>

#include "core/texture.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
struct cGlyph;
struct cKerning;

constexpr int kSlotCount = 10006;
constexpr int kPathSize = 260;

// The camera as the scene (a script's camera words or the built-in scene) placed it last, kept
// so that the home key can bring a camera the keys and the pointer lost back to it.
struct cHomeView {
  float translate[3] = {};
  float rotate[3] = {};
  float orbitPitch = 0.0f;
  float orbitYaw = 90.0f;
  float orbitDistance = 0.0f;
};

struct cEngine {
  btDiscreteDynamicsWorld* dynamicsWorld = nullptr;             // physics world handles
  btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btBroadphaseInterface* broadphase = nullptr;
  btSequentialImpulseConstraintSolver* solver = nullptr;
  int32_t pointerState = 0;      // 0 none, -1 left held, -2 right held, else last key code
  int16_t lastPointerY = 0;      // pointer at the last press or processed drag step
  int16_t lastPointerX = 0;
  int16_t pointerY = 0;          // current pointer position, client pixels
  int16_t pointerX = 0;
  int16_t viewHeight = 0;        // drawing area in pixels; every viewport and projection uses it
  int16_t viewWidth = 0;
  int16_t windowTop = 140;       // window position, screen pixels
  int16_t windowLeft = 360;
  int32_t wantFps = 1000;        // 100 or more switches pacing off
  int32_t frameInterval = 0;     // ms, minimum time between frames
  int32_t fps = 0;               // frames presented in the last full second
  int32_t frameCounter = 0;      // frames presented in the current second
  int32_t slowFrameMs = 0;       // under one frame a second: ms the last frame took; else 0
  int32_t fullscreen = 0;
  int16_t textureSizeLimit = 0;  // 0 = no limit, else the largest texture side
  float moveSpeed = 10.0f;       // world units per movement key
  float turnSpeed = 1.0f;        // degrees per turning key and per dragged pixel
  float eyeAngle = 0.3f;         // stereo: degrees each eye turns about the vertical axis
  float eyeSeparation = 0.4f;    // stereo: shift of each eye along x
  int32_t textureFilter = 6;     // 0..6
  uint8_t stereo = 0;            // side-by-side stereo
  uint8_t anisotropic = 1;
  int32_t anisotropy = 2;
  uint8_t trilinear = 1;
  uint8_t vsync = 1;             // swap interval wanted
  uint8_t multisample = 1;       // cleared when the context has none
  int32_t samples = 2;
  uint8_t envMaps = 1;
  uint8_t stencilEffects = 1;    // shadow volumes and CSG are drawn
  uint8_t fogEnabled = 0;
  uint8_t arbPrograms = 1;       // ARB vertex and fragment programs available
  uint8_t bumpMaps = 1;
  uint8_t normalMaps = 1;
  uint8_t flareDepthRead = 1;    // flares may use depth-read occlusion
  uint8_t offscreenPass = 0;     // set while the scene is drawn off screen
  float alphaCutoff = 0.0f;      // transparent pass alpha-test reference; 0 = none
  uint8_t showInfo = 0;          // information line drawn
  int32_t geometryMode = 0;      // debug overlay 0..4, 0 = off
  uint8_t lightMaps = 1;
  int32_t cameraCollision = 0;
  int32_t keyboardEnabled = 1;
  uint8_t orthoProjection = 0;   // projection in pixels, origin top left
  int32_t focus = -1;            // -1 free look, -2 orbit, else the dragged object's position
  int32_t keyBack = 40;          // key bindings: virtual-key codes
  int32_t keyForward = 38;
  int32_t keyTurnLeft = 37;
  int32_t keyTurnRight = 39;
  int32_t keyScreenshot = 71;
  int32_t keyQuit = 27;
  int32_t keyStereo = 83;
  int32_t keyEyeAngleDown = 49;
  int32_t keyEyeAngleUp = 50;
  int32_t keyEyeSeparationDown = 51;
  int32_t keyEyeSeparationUp = 52;
  int32_t keyFocus = 67;
  int32_t keyDrawMode = 68;
  int32_t keyGeometry = 73;
  int32_t keyInfo = 70;
  int32_t keyHomeView = 36;      // Home: back to the view the scene set last
  int32_t keyLightScatter = 76;  // L: light scattering (god rays) on and off
  void* slots[kSlotCount] = {};  // entity pools, see pools.h; null = free
  float fov = 60.0f;             // vertical field of view, degrees
  float viewTranslate[3] = {};   // applied last; negated camera position in x and y
  float viewRotate[3] = {};      // degrees about x, y, z
  float orbitPitch = 0.0f;
  float orbitYaw = 90.0f;
  float orbitDistance = 0.0f;
  float viewScale[3] = {1.0f, 1.0f, 1.0f};  // applied first
  cHomeView homeView;            // the view the scene set last (see scene/camera.h)
  char dataPath[kPathSize] = "/";  // data directory, ends in '/'
  char exeDir[kPathSize] = "/";    // executable's directory, ends in '/'
  char userDataPath[kPathSize] = "";  // --data DIR, ends in '/': searched first, written to; "" = none
  char scriptDataPath[kPathSize] = "";  // the script's own directory, ends in '/': searched next; "" = none
  int32_t halfVectorProgram = -1;  // built-in ARB vertex programs, -1 = none
  int32_t lightVectorProgram = -1;
  int32_t bumpOffsetProgram = -1;
  uint32_t nowTick = 0;          // tick taken at the start of each main-loop pass
  uint32_t fpsTick = 0;          // start of the current frame-rate second
  uint32_t lastFrameTick = 0;    // last paced frame
  int32_t drawMode = 4;          // GL primitive for meshes: 4 triangles, 1 lines
  float fogStart = 1.0f;         // equal start and end: no fog
  float fogEnd = 1.0f;
  float clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // rgb doubles as the fog colour
  float farClip = 80000.0f;
  float nearClip = 1.0f;
  int32_t viewport[4] = {};      // as GL reports it after each view set-up
  uint8_t running = 0;
  cTexture textures[kTextureTableSize];
  // Per texture entry: the base name of the six face images a cube map was made from ("" for
  // every other entry), so that a changed face can be loaded again into the same entry.
  char cubeMapBases[kTextureTableSize][kTextureNameSize] = {};
  uint8_t viewChanged = 1;
  float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float frustum[24] = {};        // six planes (a, b, c, d): right, left, bottom, top, far, near
  int32_t primitiveCount = 0;    // reset each frame; draw routines add what they submit
  int32_t objectCount = 0;       // pool high-water counters, in their declared order
  int32_t shadowCount = 0;
  int32_t csgCount = 0;
  int32_t lightCount = 0;
  int32_t unusedCount = 0;       // no kind uses it; always 0
  int32_t flareCount = 0;
  int32_t waterCount = 0;
  int32_t fluidCount = 0;
  int32_t texgfxCount = 0;
  int32_t particleCount = 0;
  int32_t deformCount = 0;
  int32_t framerCount = 0;
  void* glContext = nullptr;
  void* window = nullptr;
  void* deviceContext = nullptr; // the drawable the context renders to (the window here)
  int32_t fontTexture = 0;
  cGlyph* fontGlyphs = nullptr;
  cKerning* fontKerning = nullptr;
  int32_t glyphCount = 0;
  int32_t kerningCount = 0;
  int32_t envCubeMap = 0;
  float fadeColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t fadeTick = 0;         // tick after which the fade next advances
  float fadeStep = 0.0f;         // alpha change per fade step
  uint8_t fadeActive = 0;
};

extern cEngine* gEngine;
