// The kind table: which command table serves each dispatcher kind and what its records address.
// A kind whose entities do not exist yet has no table here; its target rule still holds, and
// since nothing can fill its slots yet, every record of it is ignored as addressed to an empty slot.
// Every table is handed the record also when its target is empty (entity null): it reports a word
// it does not have and ignores one it has.
#include "commands/dispatcher.h"

#include "bake/radiosity.h"
#include "commands/journal.h"
#include "commands/lifecycle_commands.h"
#include "commands/scene_commands.h"
#include "commands/script_runner.h"
#include "core/number.h"
#include "core/pools.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/glow.h"
#include "effects/shadows.h"
#include "effects/texgfx.h"
#include "entities/deform.h"
#include "entities/flares.h"
#include "entities/fluid.h"
#include "entities/keyframer.h"
#include "entities/particles.h"
#include "entities/skybox.h"
#include "entities/water.h"
#include "scene/lights.h"
#include "scene/object_commands.h"

namespace {

enum class TargetRule : uint8_t {
  None,    // no target: X is the first value
  Pooled,  // X is a position in the kind's pool range
  Single,  // the kind's single-instance slot
};

struct cKindRow {
  uint8_t kind;
  const char* className;
  TargetRule target;
  PoolKind pool;          // for Pooled
  int slot;               // for Single
  KindCommands commands;  // null: the kind's table is not built yet
};

constexpr PoolKind kNoPool = PoolKind::Object;  // placeholder where the rule is not Pooled

const cKindRow kKinds[] = {
    {0, "scene", TargetRule::None, kNoPool, 0, sceneCommands},
    {1, "cObject", TargetRule::Pooled, PoolKind::Object, 0, objectCommands},
    {2, "cTexgfx", TargetRule::Pooled, PoolKind::Texgfx, 0, texgfxCommands},
    {3, "cWater", TargetRule::Pooled, PoolKind::Water, 0, waterCommands},
    {4, "cParticle", TargetRule::Pooled, PoolKind::Particle, 0, particleCommands},
    {5, "cFlare", TargetRule::Pooled, PoolKind::Flare, 0, flareCommands},
    {6, "cLight", TargetRule::Pooled, PoolKind::Light, 0, lightCommands},
    {7, "cSkybox", TargetRule::Single, kNoPool, kSkyboxSlot, skyboxCommands},
    {8, "cFramer", TargetRule::Pooled, PoolKind::Framer, 0, framerCommands},
    {9, "cDeform", TargetRule::Pooled, PoolKind::Deform, 0, deformCommands},
    {10, "cRad", TargetRule::Single, kNoPool, kBakerSlot, radiosityCommands},
    {11, "cBloom", TargetRule::Single, kNoPool, kBloomSlot, bloomCommands},
    {12, "cBlur", TargetRule::Single, kNoPool, kBlurSlot, blurCommands},
    {13, "cShadow", TargetRule::Pooled, PoolKind::Shadow, 0, shadowCommands},
    {14, "cCSG", TargetRule::Pooled, PoolKind::Csg, 0, csgCommands},
    {15, "cFluide", TargetRule::Pooled, PoolKind::Fluid, 0, fluidCommands},
    {16, "cGlow", TargetRule::Single, kNoPool, kGlowSlot, glowCommands},
    {50, "load", TargetRule::None, kNoPool, 0, loadCommands},
    {51, "delete", TargetRule::None, kNoPool, 0, deleteCommands},
    {52, "new", TargetRule::None, kNoPool, 0, newCommands},
    {53, "status", TargetRule::None, kNoPool, 0, statusCommands},
};

const cKindRow* findKind(int kind) {
  for (const cKindRow& row : kKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// The entity the record addresses; null means the record is ignored.
void* resolveTarget(const cEngine& engine, const cKindRow& row, float index) {
  switch (row.target) {
    case TargetRule::Pooled: return slotEntity(engine, row.pool, toInt(index));
    case TargetRule::Single: return engine.slots[row.slot];
    case TargetRule::None: break;
  }
  return nullptr;
}

}  // namespace

bool isCommandKind(int kind) { return findKind(kind) != nullptr; }

int dispatchCommand(cScriptRunner& runner, int kind, const char* name, const cCommandValues& values,
                    int32_t& result) {
  result = 0;
  const cKindRow* row = findKind(kind);
  if (!row) return 0;  // not a kind of this engine: ignored
  journalCommand(kind, name, values);  // before it runs: a command that crashes is on record
  cCommandTarget target;
  target.engine = runner.engine;
  if (row->target != TargetRule::None) target.entity = resolveTarget(*runner.engine, *row, values.index);
  const bool addressed = row->target == TargetRule::None || target.entity;
  // An entity whose kind has no table yet cannot match any word.
  if (!row->commands) return addressed ? 1 : 0;
  // Out of range or empty, the table still checks the word and ignores the command: whether a
  // word exists does not depend on what the record addresses.
  return row->commands(target, name, values, result);
}
