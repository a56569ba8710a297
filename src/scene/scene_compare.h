// Whether two scenes hold the same content: materials, textures, objects and the next object id,
// with every number compared bit for bit (a NaN equals the same NaN, 0 differs from -0). Mesh ids
// and revisions are left out, since every copy of a mesh takes a new id; texture images compare
// by content (type, size and bytes), so the record holding them and its id do not count.
#pragma once

#include "scene/scene.h"

namespace kivo {

bool sameMesh(const Mesh& a, const Mesh& b);
// Geometry shared between the two (an undo snapshot and the live scene) is not read again, so
// comparing a scene with its own copy costs the number of objects and materials, not the meshes.
bool sameScene(const Scene& a, const Scene& b);

}  // namespace kivo
