// The UV operations on a mesh's faces (projections, a whole texture per face, fitting, flipping and
// rotating) and the mapping choices the editor offers. Choosing faces from the Edit Mode selection
// is left to the document.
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

// Common rules of the operations below: they work on the faces of `faceList` (every face when it
// is empty; indices past the last face are skipped), whose corners must name existing vertices.
// Each target face ends with one UV per corner (a face without a full list gets one first);
// other faces, the positions and the corner order stay as they are. The Edit Mode selection is
// not involved. Every call raises the revision by 1, also when no face was a target.

// Each face is projected along the dominant axis of its normal (the normal mirrored by the signs
// of `objectScale`), from the positions scaled by `objectScale`, one texture per `tile` units
// (tiles below 1e-6 and NaN count as 1e-6).
void uvBoxProject(Mesh& mesh, const std::vector<uint32_t>& faceList, float tile, const glm::vec3& objectScale);
// As the box projection, but every face along `axis` (0 X, 1 Y, otherwise Z), seen from its
// positive side.
void uvPlanarProject(Mesh& mesh, const std::vector<uint32_t>& faceList, int32_t axis, float tile,
                     const glm::vec3& objectScale);
// U is the angle around the Y axis through the centre of the targets' corners, V the height
// within their extent; a face crossing the seam is moved to cover a narrow strip past U = 1.
void uvCylinderProject(Mesh& mesh, const std::vector<uint32_t>& faceList);
// U is the angle around Y and V the latitude as seen from the centre of the targets' corners;
// the seam is repaired as for the cylinder.
void uvSphereProject(Mesh& mesh, const std::vector<uint32_t>& faceList);
// Every face gets the whole texture: a quad the unit square in corner order, any other face its
// own box projection scaled to fit the unit square with its aspect kept.
void uvFaceProject(Mesh& mesh, const std::vector<uint32_t>& faceList);
// Scales and moves the targets' UVs together so that their bounds fill the unit square.
void uvFitToUnit(Mesh& mesh, const std::vector<uint32_t>& faceList);
// About the centre of the targets' UV bounds: scales by `scale`, then rotates by `rotationDeg`
// counter-clockwise, then moves by `offset`.
void uvTransform(Mesh& mesh, const std::vector<uint32_t>& faceList, const glm::vec2& offset, const glm::vec2& scale,
                 float rotationDeg);

}  // namespace kivo
