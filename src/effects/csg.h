// Image-space CSG: a cCSG shows two closed objects as their intersection or as the first minus
// the second, counting surfaces in the stencil buffer's lowest bit; the meshes are not changed.
// This file owns the record, the CSG pool's create/delete, the drawing the opaque pass runs after
// the shadows, and the kind-14 command table with the new/delete/status rows. The normal scene
// pass leaves operands out through their `inCsg` flag.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"

struct cCSG {
  int32_t object1 = -1;       // operand A
  int32_t object2 = -1;       // operand B
  uint8_t opmode = 1;         // 1 intersection A and B; 0 difference A minus B
  uint8_t active = 0;
  cEngine* engine = nullptr;
  uint8_t missingLogged = 0;  // the missing-operand line was logged since the last activation
  uint32_t serial1 = 0;       // creation serials of the operands when they were named (heldObject)
  uint32_t serial2 = 0;
};

// ---- lifetime ----
// Lowest free position, inactive with opmode 1; the first object is taken as a signed 16-bit value.
// -1 when the pool is full.
int createCsg(cEngine& engine, int object1, int object2);
// Switches the operation off, clears `inCsg` on each of its operands that still exists (not on
// a new object in an operand's position), frees the record.
// Returns 1.
int deleteCsg(cEngine& engine, int position);
void deleteAllCsgs(cEngine& engine);
cCSG* csgAt(const cEngine& engine, int position);

// True when both operands lie below objectCount and exist (the objects named, not new ones made
// in their positions since): both get `inCsg` and the operation is switched on. Otherwise false
// and nothing changes.
bool activateCsg(cCSG& csg);

// ---- per frame ----
// Draws the combination when active, through the full mesh pass of both operands. Leaves the
// depth test on with GL_LEQUAL, clockwise front faces and back-face culling; the stencil test is
// off. Call inside the frame's tracked span.
void drawCsg(cCSG& csg);
// The opaque pass's CSG step: every operation in slot order.
void drawCsgOperations(cEngine& engine);

// ---- commands (dispatcher kind 14): target.entity is the addressed cCSG ----
int csgCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList csgCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cCSG" ----
void newCsg(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteCsgAt(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void statusCsgActive(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
