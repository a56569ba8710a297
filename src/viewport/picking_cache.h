// What picking keeps between calls: each mesh's triangles already in world space, and, built on
// the first occlusion test, a bounding-volume hierarchy over them. The caller owns the cache and
// passes it to the picking functions; an entry is rebuilt when its mesh's id, revision or world
// matrix differ from the ones it was built from. Nothing here decides what is picked.
// An editor keeps one cache for as long as it shows scenes and sweeps it against the scene it
// shows (keepPickEntriesOf), so entries of meshes that left the scene do not hold memory.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "scene/mesh.h"

namespace kivo {

struct Ray;  // picking.h
class Scene;

struct PickBvhNode {
    glm::vec3 min{0.0f};
    uint32_t first = 0;  // leaf: first triangle in PickTriangles::bvhCorners; inner: right child
    glm::vec3 max{0.0f};
    uint32_t count = 0;  // triangles in the leaf; 0 for an inner node, whose left child follows it
};

struct PickTriangles {
    uint64_t meshId = 0;
    uint64_t revision = 0;
    glm::mat4 world{1.0f};
    uint64_t lastPass = 0;
    // Three world-space corners per triangle, faces in order and each face's triangles in the
    // order of its triangulation; `faces` names the face of every triangle.
    std::vector<glm::vec3> corners;
    std::vector<uint32_t> faces;
    // Empty until an occlusion test needs it; the leaves' triangles are copied in leaf order.
    std::vector<PickBvhNode> bvh;
    std::vector<glm::vec3> bvhCorners;
};

struct PickCache {
    std::unordered_map<uint64_t, PickTriangles> meshes;  // by mesh id
    uint64_t pass = 0;  // raised by every scene-wide pick, which drops entries it did not use
    uint64_t builds = 0;  // entries (re)built so far: vertices transformed and faces triangulated
};

// The entry for `mesh` placed by `world`, rebuilt when stale.
PickTriangles& pickTriangles(PickCache& cache, const Mesh& mesh, const glm::mat4& world);
// Nearest positive hit, the first triangle winning ties; +infinity when none.
float nearestTriangleHit(const PickTriangles& triangles, const Ray& ray, int32_t* faceOut);
// Whether any triangle is hit at a ray parameter t with 0 < t < limit, by the same test as
// nearestTriangleHit (so the answer is "nearest hit < limit"). Builds the hierarchy if missing.
bool anyTriangleHitBefore(PickTriangles& triangles, const Ray& ray, float limit);
// Drops the entries no call has used since the last one.
void dropUnusedPickEntries(PickCache& cache);
// Drops the entries of meshes no object of the scene holds; linear in the objects, allocates nothing.
void keepPickEntriesOf(PickCache& cache, const Scene& scene);

}  // namespace kivo
