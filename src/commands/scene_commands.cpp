// The scene command table, in matching order. Every command's result is 0.
#include "commands/scene_commands.h"

#include <cstring>

#include "commands/lifecycle_commands.h"
#include "core/number.h"
#include "effects/screen_fade.h"
#include "render/programs.h"
#include "render/screenshot.h"
#include "render/textures.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

using SceneCommand = void (*)(cEngine& engine, const char* name, const cCommandValues& values);

void commandStart(cEngine& engine, const char*, const cCommandValues&) { engine.running = 1; }

// The main loop ends after the current pass.
void commandStop(cEngine& engine, const char*, const cCommandValues&) { engine.running = 0; }

// The mode is written to the engine and to every existing object; positions where objectAt gives
// null are skipped, so gaps in the object list are harmless.
void commandDraw(cEngine& engine, const char*, const cCommandValues& v) {
  engine.drawMode = toFlag(v.index) ? 4 : 1;  // GL_TRIANGLES, else GL_LINES
  for (int i = 0; i < engine.objectCount; ++i) {
    if (cObject* object = objectAt(engine, i)) object->drawMode = GLenum(engine.drawMode);
  }
}

// X is where fog starts and A1 where it ends; both are stored in the engine before applyFog runs.
void commandFogRange(cEngine& engine, const char*, const cCommandValues& v) {
  engine.fogStart = v.index;
  engine.fogEnd = v.args[0];
  applyFog(engine);  // equal values turn fog off
}

void commandFogColor(cEngine& engine, const char*, const cCommandValues& v) {
  setFogColor(engine, v.index, v.args[0], v.args[1]);
}

// fov, clip and camera all call setProjection with near, far and field of view: fov keeps the
// engine's clip planes, clip keeps its field of view, and camera replaces all three.
void commandFov(cEngine& engine, const char*, const cCommandValues& v) {
  setProjection(engine, engine.nearClip, engine.farClip, v.index);
}

void commandClip(cEngine& engine, const char*, const cCommandValues& v) {
  setProjection(engine, v.index, v.args[0], engine.fov);
}

void commandCamera(cEngine& engine, const char*, const cCommandValues& v) {
  setProjection(engine, v.index, v.args[0], v.args[1]);
}

// The fourth component of the clear colour is always 0.
void commandColor(cEngine& engine, const char*, const cCommandValues& v) {
  setClearColor(engine, v.index, v.args[0], v.args[1], 0.0f);
}

// X and A1 to A4 are passed to screenFade unchanged.
void commandFade(cEngine& engine, const char*, const cCommandValues& v) {
  screenFade(engine, v.index, v.args[0], v.args[1], v.args[2], v.args[3]);
}

// A negative size takes the window's client size; the window itself keeps its size.
void commandSize(cEngine& engine, const char*, const cCommandValues& v) {
  // Both sizes are cut to integers first; the third argument is always 0.
  resizeView(engine, toInt(v.index), toInt(v.args[0]), 0.0f);
}

void commandSave(cEngine& engine, const char*, const cCommandValues&) { saveScreenshot(engine); }

// Like "delete all", the script that sends it goes on in the empty scene.
void commandCleanup(cEngine&, const char*, const cCommandValues&) { deleteSceneEntities(); }

void commandSwapTextures(cEngine& engine, const char*, const cCommandValues& v) {
  swapTextureNames(engine, toInt(v.index), toInt(v.args[0]));
}

void commandGeometry(cEngine& engine, const char*, const cCommandValues& v) {
  engine.geometryMode = toInt(v.index);
}

// Pacing restarts from scratch at the new rate.
void commandWantFps(cEngine& engine, const char*, const cCommandValues& v) {
  // Besides the new target, the measured rate, the frame count and the interval all go back to 0,
  // so none of the old rate's values remain.
  engine.wantFps = toInt(v.index);
  engine.frameInterval = 0;
  engine.frameCounter = 0;
  engine.fps = 0;
}

// Each of the four camera commands calls rememberHomeView after its change, so it sees the camera
// as this command left it.
void commandSetSpin(cEngine& engine, const char*, const cCommandValues& v) {
  setOrbit(engine, v.index, v.args[0]);
  rememberHomeView(engine);
}

void commandSpinCam(cEngine& engine, const char*, const cCommandValues& v) {
  spinOrbit(engine, v.index, v.args[0]);
  rememberHomeView(engine);
}

void commandPosition(cEngine& engine, const char*, const cCommandValues& v) {
  setCameraPosition(engine, v.index, v.args[0], v.args[1]);
  rememberHomeView(engine);
}

void commandRotation(cEngine& engine, const char*, const cCommandValues& v) {
  setCameraRotation(engine, v.index, v.args[0], v.args[1]);
  rememberHomeView(engine);
}

// The mode applies to textures uploaded from now on.
void commandTextureFilter(cEngine& engine, const char*, const cCommandValues& v) {
  setTextureFilter(engine, toInt(v.index));
}

void commandTransparency(cEngine& engine, const char*, const cCommandValues& v) {
  engine.alphaCutoff = v.index;
}

void commandKeyboard(cEngine& engine, const char*, const cCommandValues& v) {
  // Like collide, X is reduced to 0 or 1 through toFlag.
  engine.keyboardEnabled = toFlag(v.index) ? 1 : 0;
}

void commandSpeed(cEngine& engine, const char*, const cCommandValues& v) {
  engine.moveSpeed = v.index;
  engine.turnSpeed = v.args[0];
}

void commandFocus(cEngine& engine, const char*, const cCommandValues& v) { engine.focus = toInt(v.index); }

void commandCollide(cEngine& engine, const char*, const cCommandValues& v) {
  engine.cameraCollision = toFlag(v.index) ? 1 : 0;
}

void commandCubeMap(cEngine& engine, const char*, const cCommandValues&) {
  // X and all arguments are ignored: the base name is fixed.
  loadCubeMap(engine, "CUBEMAP", true);
}

// "glsl" makes GLSL program A1 current (0: fixed function); otherwise object X gets vertex
// program A1 ("shader", "vprog") or fragment program A1 ("fprog").
void commandBindProgram(cEngine& engine, const char* name, const cCommandValues& v) {
  // Substring tests on the name choose the path, and glsl is tested first; on that path X is not
  // read.
  if (std::strstr(name, "glsl")) {
    useGlslProgram(engine, toInt(v.args[0]));
    return;
  }
  const int position = toInt(v.index);
  const int program = toInt(v.args[0]);
  // Positions outside 0 to 998 and a program of -1, the value load returns when it found no file,
  // leave the object as it was; e.g. binding the result of a failed load does nothing.
  if (position < 0 || position > 998 || program == -1) return;
  // Only a name containing fprog selects the fragment program, so shader and vprog both bind a
  // vertex program; e.g. fprog with X 3 and A1 7 gives object 3 fragment program 7.
  if (cObject* object = objectAt(engine, position)) setArbProgram(*object, std::strstr(name, "fprog") != nullptr, program);
}

// A1..A4 become local parameter 0 of program X: the fragment target for "fpparm", else vertex.
void commandProgramParameter(cEngine& engine, const char* name, const cCommandValues& v) {
  // The flag is true unless the name contains fpparm, so shadparm and vpparm both set the vertex
  // target; X, cut to an integer, picks the program.
  setArbProgramParameter(engine, !std::strstr(name, "fpparm"), toInt(v.index), v.args[0], v.args[1], v.args[2],
                         v.args[3]);
}

// Several words share one handler, which tells them apart by the record's name.
const cCommandWord<SceneCommand> kSceneCommands[] = {
    {"start", commandStart},
    {"stop", commandStop},
    {"draw", commandDraw},
    {"fogrange", commandFogRange},
    {"fogcolor", commandFogColor},
    {"fov", commandFov},
    {"clip", commandClip},
    {"camera", commandCamera},
    {"color", commandColor},
    {"fade", commandFade},
    {"size", commandSize},
    {"save", commandSave},
    {"cleanup", commandCleanup},
    {"swaptex", commandSwapTextures},
    {"geometry", commandGeometry},
    {"wantfps", commandWantFps},
    {"setspin", commandSetSpin},
    {"spincam", commandSpinCam},
    {"position", commandPosition},
    {"rotation", commandRotation},
    {"tfilter", commandTextureFilter},
    {"transp", commandTransparency},
    {"keybd", commandKeyboard},
    {"speed", commandSpeed},
    {"focus", commandFocus},
    {"collide", commandCollide},
    {"cubemap", commandCubeMap},
    {"shader", commandBindProgram},
    {"vprog", commandBindProgram},
    {"fprog", commandBindProgram},
    {"glsl", commandBindProgram},
    {"shadparm", commandProgramParameter},
    {"vpparm", commandProgramParameter},
    {"fpparm", commandProgramParameter},
};

}  // namespace

int sceneCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                  int32_t& result) {
  // The result is set to 0 before the lookup, so an unknown name also hands back 0, while the 1
  // returned tells the caller the name is not in this table.
  result = 0;
  const cCommandWord<SceneCommand>* row = findCommandWord(kSceneCommands, name);
  if (!row) return 1;
  row->handler(*target.engine, name, values);
  return 0;
}

// Reads the same table that sceneCommands searches.
cCommandWordList sceneCommandWords() { return commandWordList(kSceneCommands); }
