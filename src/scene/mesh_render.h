// Drawing scene objects: the object transform, the full mesh pass of the scene (pass 0 opaque,
// pass 1 transparent) with its frustum test and standard multitexture path, and the reduced
// pass effects use for silhouettes and single texture layers. Everything draws from the
// objects' buffer objects; nothing is uploaded per frame.
#pragma once

#include "scene/object.h"

// Pushes the modelview and applies the object's placement; the caller pops.
void beginObjectTransform(const cObject& object);

// Sets `visible` of the object and its groups from the engine's frustum.
void frustumTestObject(cObject& object);

// 1 when drawn, 0 when inactive or culled.
int drawObjectFull(cObject& object, int pass);

// Layer selector -1 draws an untextured silhouette (black, or in its diffuse colour); 0..4 draw
// that texture layer. 1 when drawn, 0 otherwise.
int drawObjectReduced(cObject& object, int layer, bool black);

// Draws one surface through the path its material needs; returns the triangles submitted.
int drawSurface(cObject& object, cMeshGroup& group, cSurface& surface);

// The blend function of a group's blend mode; the reduced pass knows fewer modes.
void blendFunctionFor(int mode, bool reducedPass, GLenum& source, GLenum& destination);

// Shared by the mesh passes and the material passes.
// Draws the surface's triangles from its element buffer and counts them.
void drawSurfaceElements(cObject& object, const cSurface& surface);
// Makes a texture unit both the active and the client-active one.
void selectTextureUnit(GLenum unit);
// The GL name of a texture-table entry; 0 for index 0 or outside the table.
GLuint textureName(const cEngine& engine, TexIndex index);

// Light slot 0's position when that light exists and is on; false otherwise.
bool lightZeroPosition(const cEngine& engine, float position[3]);

// Light slot 0's position moved into the object's model space (the model matrix's rotation
// undone); zero when there is no light 0.
void lightInModelSpace(const cObject& object, float out[3]);
