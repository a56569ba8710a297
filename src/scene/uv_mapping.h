// UV mapping choices offered by the editor and the face-list rule of the UV operations.
// The operations themselves are members of kivo::Mesh (mesh.h) and live in uv_mapping.cpp;
// choosing faces from the Edit Mode selection is left to the document.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/mesh.h"

namespace kivo {

enum class UvMappingOp : int32_t {
    Box = 0,
    PlanarX = 1,
    PlanarY = 2,
    PlanarZ = 3,
    Cylindrical = 4,
    Spherical = 5,
    PerFace = 6,
    Fit = 7,
    FlipU = 8,
    FlipV = 9,
    Rotate90 = 10,
};

// The menu text of a mapping; "" for a value outside the enumeration.
const char* uvMappingOpLabel(UvMappingOp op);

// The faces a UV operation works on: a copy of `faceList`, or every face index in order when the
// list is empty.
std::vector<uint32_t> uvTargetFaces(const Mesh& mesh, const std::vector<uint32_t>& faceList);

}  // namespace kivo
