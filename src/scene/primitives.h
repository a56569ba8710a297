// The built-in mesh shapes offered by the "Add" commands, with their display names.
// Each builder returns a new mesh (fresh id, revision 1) with fixed vertex and face order,
// outward counter-clockwise winding, one UV per face corner and fixed smooth flags.
#pragma once

#include <cstdint>

#include "scene/mesh.h"

namespace kivo {

// Listed in menus in this order.
enum class PrimitiveType : int32_t {
    Cube = 0,
    Plane = 1,
    Sphere = 2,
    Cylinder = 3,
    Cone = 4,
};

// The shape with its default size; any value outside the enumeration gives an empty mesh.
Mesh makePrimitive(PrimitiveType type);
// "Cube", "Plane", "Sphere", "Cylinder", "Cone"; "Mesh" for any other value.
const char* primitiveName(PrimitiveType type);

// Centred on the origin; `size` is the edge length. 8 vertices, 6 flat quads.
Mesh makeCube(float size);
// A square on the XZ plane facing +Y; `size` is the edge length. 4 vertices, 1 flat quad.
Mesh makePlane(float size);
// UV sphere, smooth; at least 3 segments and 2 rings are used.
Mesh makeSphere(float radius, int segments, int rings);
// Smooth sides with flat caps, centred on the origin; at least 3 segments are used.
Mesh makeCylinder(float radius, float height, int segments);
// Smooth sides to an apex at +height/2 with a flat base; at least 3 segments are used.
Mesh makeCone(float radius, float height, int segments);

// The ring the round shapes are built from: appends `count` vertices at height `y` on a circle of
// `radius` around the Y axis, the first on +Z, turning towards +X. Returns the index of the first.
uint32_t addVertexRing(Mesh& mesh, float radius, float y, int count);

}  // namespace kivo
