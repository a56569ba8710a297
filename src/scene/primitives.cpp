/*
 * Builds the primitive meshes (cube, plane, cylinder, cone and UV sphere) by adding vertices and
 * faces to a fresh Mesh. Round shapes are made of vertex rings from addVertexRing, joined by quads
 * or triangles, then closed with flat caps from addCapFace. The cylinder, cone and sphere each end
 * with fixOutwardWinding, which reverses every face whose normal points back towards the centre of
 * the mesh's bounds. makePrimitive maps each PrimitiveType to one of the builders with fixed
 * sizes, and primitiveName gives that type's display name.
 */
#include "scene/primitives.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "scene/numbers.h"

namespace kivo {
namespace {

// i / n in single precision, the fraction of the way round a ring.
float fraction(int i, int n) {
    return static_cast<float>(i) / static_cast<float>(n);
}

// Only i from 0 to n is passed, so i + 1 == n wraps to 0 and the last segment closes the ring. n
// must be non-zero; every caller clamps n to at least 3.
uint32_t wrap(int i, int n) {
    return static_cast<uint32_t>(i % n);
}

// Appends one flat polygon over `count` consecutive vertices starting at `firstVertex`, with UVs
// from the XZ positions scaled to the unit square.
void addCapFace(Mesh& mesh, uint32_t firstVertex, int count, float radius) {
    // Fewer than three corners would make a face that fails validation.
    if (count < 3) return;
    // The corners are the ring's vertices in ring order, so the cap's winding follows the ring's,
    // and the callers correct it afterwards with fixOutwardWinding.
    std::vector<uint32_t> corners(static_cast<size_t>(count));
    std::vector<glm::vec2> uvs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t vertex = firstVertex + static_cast<uint32_t>(i);
        corners[i] = vertex;
        // UV is the XZ position mapped from -radius ... radius onto 0 ... 1; with radius 1, the
        // vertex at (1, y, 0) gets UV (1, 0.5).
        const glm::vec3& p = mesh.positions[vertex];
        // A zero radius would put NaN into the UVs, which the scene file cannot store.
        uvs[i] = radius != 0.0f ? glm::vec2(p.x * 0.5f / radius + 0.5f, p.z * 0.5f / radius + 0.5f)
                                : glm::vec2(0.5f, 0.5f);
    }
    mesh.addFace(std::move(corners), std::move(uvs), false);
}

// Reverses the faces that point towards the centre of the mesh's bounds.
void fixOutwardWinding(Mesh& mesh) {
    const Bounds3 box = mesh.bounds();
    const glm::vec3 center = (box.min + box.max) * 0.5f;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        // The face centre, taken relative to the box centre, is dotted with the face normal; a
        // negative result means the face looks inward. Corners and UVs are reversed together so
        // that each UV stays with its corner, and edit() is only called on a face that needs
        // flipping.
        if (glm::dot(mesh.faceCenter(f) - center, mesh.faceNormalUnnormalized(f)) < 0.0f) {
            Face& face = mesh.faces.edit()[f];
            std::reverse(face.corners.begin(), face.corners.end());
            std::reverse(face.uvs.begin(), face.uvs.end());
        }
    }
}

}  // namespace

uint32_t addVertexRing(Mesh& mesh, float radius, float y, int count) {
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (int i = 0; i < count; ++i) {
        // Angle 0 lies on +Z and grows towards +X: with count 4, the vertices sit at (0, y, r),
        // (r, y, 0), (0, y, -r) and (-r, y, 0). The ring occupies first ... first + count - 1.
        const float angle = static_cast<float>(i) * kTwoPi / static_cast<float>(count);
        mesh.addVertex(glm::vec3(std::sin(angle) * radius, y, std::cos(angle) * radius));
    }
    return first;
}

const char* primitiveName(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cone: return "Cone";
    }
    // Reached only for a value outside the listed enumerators.
    return "Mesh";
}

Mesh makePrimitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube: return makeCube(2.0f);
    case PrimitiveType::Plane: return makePlane(2.0f);
    case PrimitiveType::Sphere: return makeSphere(1.0f, 32, 16);
    case PrimitiveType::Cylinder: return makeCylinder(1.0f, 2.0f, 32);
    case PrimitiveType::Cone: return makeCone(1.0f, 2.0f, 32);
    }
    return Mesh();
}

Mesh makeCube(float size) {
    Mesh mesh;
    // The cube spans -h ... h on each axis, so size 2 gives corners at ±1.
    const float h = size * 0.5f;
    mesh.addVertex({-h, -h, -h});
    mesh.addVertex({h, -h, -h});
    mesh.addVertex({h, h, -h});
    mesh.addVertex({-h, h, -h});
    mesh.addVertex({-h, -h, h});
    mesh.addVertex({h, -h, h});
    mesh.addVertex({h, h, h});
    mesh.addVertex({-h, h, h});
    const std::vector<glm::vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.addFace({4, 5, 6, 7}, uvs);  // +Z
    mesh.addFace({1, 0, 3, 2}, uvs);  // -Z
    mesh.addFace({5, 1, 2, 6}, uvs);  // +X
    mesh.addFace({0, 4, 7, 3}, uvs);  // -X
    mesh.addFace({7, 6, 2, 3}, uvs);  // +Y
    mesh.addFace({0, 1, 5, 4}, uvs);  // -Y
    return mesh;
}

Mesh makePlane(float size) {
    Mesh mesh;
    const float h = size * 0.5f;
    mesh.addVertex({-h, 0, h});
    mesh.addVertex({h, 0, h});
    mesh.addVertex({h, 0, -h});
    mesh.addVertex({-h, 0, -h});
    mesh.addFace({0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return mesh;
}

Mesh makeCylinder(float radius, float height, int segments) {
    Mesh mesh;
    // At least 3 segments, so each ring is a polygon and wrap never takes a remainder by zero.
    const int n = std::max(segments, 3);
    const float h = height * 0.5f;
    const uint32_t bottom = addVertexRing(mesh, radius, -h, n);
    const uint32_t top = addVertexRing(mesh, radius, h, n);
    for (int i = 0; i < n; ++i) {
        // The next vertex around the ring; for i = n - 1 it is 0, which closes the side.
        const uint32_t j = wrap(i + 1, n);
        const uint32_t ui = static_cast<uint32_t>(i);
        // The seam shares vertices: the last quad ends at U = 1, not back at 0.
        const float u0 = fraction(i, n);
        const float u1 = fraction(i + 1, n);
        mesh.addFace({bottom + ui, bottom + j, top + j, top + ui}, {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}}, true);
    }
    addCapFace(mesh, top, n, radius);
    addCapFace(mesh, bottom, n, radius);
    fixOutwardWinding(mesh);
    return mesh;
}

Mesh makeCone(float radius, float height, int segments) {
    Mesh mesh;
    const int n = std::max(segments, 3);
    const float h = height * 0.5f;
    const uint32_t base = addVertexRing(mesh, radius, -h, n);
    // addVertex returns the new vertex's number, which follows the n base-ring vertices.
    const uint32_t apex = mesh.addVertex({0, h, 0});
    for (int i = 0; i < n; ++i) {
        const float u0 = fraction(i, n);
        const float u1 = fraction(i + 1, n);
        mesh.addFace({base + static_cast<uint32_t>(i), base + wrap(i + 1, n), apex},
                     {{u0, 0}, {u1, 0}, {(u0 + u1) * 0.5f, 1}}, true);
    }
    addCapFace(mesh, base, n, radius);
    fixOutwardWinding(mesh);
    return mesh;
}

Mesh makeSphere(float radius, int segments, int rings) {
    Mesh mesh;
    const int s = std::max(segments, 3);
    // Rings counts latitude bands: r - 1 vertex rings lie between the poles, at phi = k·π/r. With
    // 16 rings, there are 15 vertex rings at steps of π/16.
    const int r = std::max(rings, 2);

    const uint32_t north = mesh.addVertex({0, radius, 0});
    std::vector<uint32_t> ring(static_cast<size_t>(r - 1));
    for (int k = 1; k < r; ++k) {
        const float phi = static_cast<float>(k) * kPi / static_cast<float>(r);
        ring[k - 1] = addVertexRing(mesh, std::sin(phi) * radius, std::cos(phi) * radius, s);
    }
    const uint32_t south = mesh.addVertex({0, -radius, 0});

    // V runs from 1 at the north pole down to 0 at the south pole; the first ring sits at 1 - 1/r.
    const float vNorth = 1.0f - 1.0f / static_cast<float>(r);
    for (int i = 0; i < s; ++i) {
        const float uMid = (static_cast<float>(i) + 0.5f) / static_cast<float>(s);
        mesh.addFace({north, ring[0] + static_cast<uint32_t>(i), ring[0] + wrap(i + 1, s)},
                     {{uMid, 1}, {fraction(i, s), vNorth}, {fraction(i + 1, s), vNorth}}, true);
    }

    // Joins ring k to ring k + 1 for k = 0 ... r - 3, giving r - 2 quad bands; with r = 2 there is
    // a single ring and only the two pole fans are made.
    for (int k = 0; k + 3 <= r; ++k) {
        const float vHigh = 1.0f - fraction(k + 1, r);
        const float vLow = 1.0f - fraction(k + 2, r);
        for (int i = 0; i < s; ++i) {
            const uint32_t ui = static_cast<uint32_t>(i);
            const uint32_t uj = wrap(i + 1, s);
            const float u0 = fraction(i, s);
            const float u1 = fraction(i + 1, s);
            mesh.addFace({ring[k] + ui, ring[k + 1] + ui, ring[k + 1] + uj, ring[k] + uj},
                         {{u0, vHigh}, {u0, vLow}, {u1, vLow}, {u1, vHigh}}, true);
        }
    }

    // The southernmost ring is at index r - 2. Its fan lists corners in the opposite order to the
    // north fan, so both wind the same way as seen from outside.
    const uint32_t last = ring[static_cast<size_t>(r - 2)];
    const float vSouth = 1.0f - fraction(r - 1, r);
    for (int i = 0; i < s; ++i) {
        const float uMid = (static_cast<float>(i) + 0.5f) / static_cast<float>(s);
        mesh.addFace({south, last + wrap(i + 1, s), last + static_cast<uint32_t>(i)},
                     {{uMid, 0}, {fraction(i + 1, s), vSouth}, {fraction(i, s), vSouth}}, true);
    }

    fixOutwardWinding(mesh);
    return mesh;
}

}  // namespace kivo
