// Turns one assimp mesh (the faces of one node that share one material) into the flat mesh form
// the reader sends. Internal to the model reader; with model_reader.cpp the only file that sees
// assimp types.
#pragma once

#include <glm/glm.hpp>

#include "io/imported_model.h"

struct aiMesh;

namespace kivo {

// Faces keep their corner order and corner count; faces with fewer than 3 corners, or with a
// corner naming no vertex, are dropped. The loader gives every corner its own vertex, so
// corners are welded back by exact position (after `conversion`): faces of the part that meet
// at a point share that vertex, and two distinct file vertices at one position become one.
// UVs come from the first UV channel, unchanged. A face is smooth when one of its corner
// normals from the file differs from the face normal (dot below 0.996); without normals every
// face is flat. `conversion` is applied to positions, and its cofactor matrix to normals.
ImportedMesh convertMeshPart(const aiMesh& source, const glm::mat4& conversion);

}  // namespace kivo
