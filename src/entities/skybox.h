// The skybox: the single background cube of six textured faces, drawn around the camera before
// any object with the depth test and depth writes off, so everything else covers it. It turns
// with the camera's rotation, never moves with its position, and takes an extra rotation and a
// tint. This file owns the record, create/delete, the draw and the kind-7 command table with
// the new/delete/status rows.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"
#include "core/texture.h"

struct cSkybox {
  uint8_t active = 0;                          // drawn only while set
  float rotation[3] = {};                      // extra degrees about x, y, z after the camera's
  cEngine* engine = nullptr;
  TexIndex textureBase = 0;                    // first of six entries: top, bottom, left, right, back, front
  int32_t halfSize = 0;                        // half the cube's edge, world units
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // tint of every face
};

// The cube's faces in texture order (top, bottom, left, right, back, front): four unit corners
// each, clockwise seen from inside, scaled by the half size when drawn. The corners take texture
// coordinates (0,1), (1,1), (1,0), (0,0) in this order; a face image made for the box must follow
// them for its faces to meet without seams.
extern const int kSkyboxFaceCorners[6][4][3];

// ---- lifetime ----
// Creates the skybox (inactive, half size int(farClip) / 2) unless one exists: 1 when created, else 0.
int createSkybox(cEngine& engine);
// Frees the skybox if there is one. Returns 1.
int deleteSkybox(cEngine& engine);
cSkybox* skyboxOf(const cEngine& engine);

// ---- per frame ----
// Draws the six faces in the opaque pass, after the lights and before the objects. Leaves the
// depth test and depth writes on and counter-clockwise front faces.
void drawSkybox(cSkybox& skybox);

// ---- commands (dispatcher kind 7): the first value arrives in the record's index ----
int skyboxCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList skyboxCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cSkybox" ----
void newSkybox(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteSkyboxCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void statusSkyboxActive(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
