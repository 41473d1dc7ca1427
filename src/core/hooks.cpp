// The hook records, empty until their layers install them.
#include "core/hooks.h"

cScenePassHooks gScenePassHooks;
cRigidBodyHooks gRigidBodyHooks;

void drawScenePasses(cEngine& engine) {
  if (gScenePassHooks.drawOpaquePass) gScenePassHooks.drawOpaquePass(engine);
  if (gScenePassHooks.drawTransparentPass) gScenePassHooks.drawTransparentPass(engine);
}
