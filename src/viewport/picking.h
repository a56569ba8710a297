// Finds what the viewport selects with the mouse, on the CPU from the scene and the camera
// matrices: objects, Edit Mode vertices, edges and faces under a point, and objects or vertices
// inside a screen rectangle. Screen points are panel coordinates, origin at the top-left.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "scene/mesh.h"
#include "scene/scene.h"
#include "viewport/picking_cache.h"

namespace kivo {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
};

// The frame's camera matrices with the panel's aspect, and the panel size in points.
struct PickContext {
    glm::mat4 view{1.0f};
    glm::mat4 proj{1.0f};
    float width = 1.0f;
    float height = 1.0f;

    // False (outputs untouched) when the point is at or behind the eye; otherwise writes the
    // screen point and depth and tells whether the depth lies within -1 … 1.
    bool projectToScreen(const glm::vec3& world, glm::vec2* screen, float* depth = nullptr) const;
    Ray screenRay(const glm::vec2& screen) const;
};

// The Edit Mode target: the edited mesh, its object's world matrix and the x-ray setting.
struct PickMesh {
    const Mesh* mesh = nullptr;
    glm::mat4 world{1.0f};
    bool xray = false;
};

// Möller–Trumbore: the ray parameter of the hit (may be negative), -1 when none.
float rayTriangleIntersect(const Ray& ray, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
// Nearest positive hit over all faces (the first face wins ties), +infinity when none.
float rayMeshDistance(const Mesh& mesh, const glm::mat4& world, const Ray& ray, int32_t* faceOut = nullptr);
// Whether an Edit Mode element at `world` is in view (not hidden by the mesh, or x-ray).
bool isPointVisible(const PickMesh& target, const PickContext& context, const glm::vec3& world,
                    PickCache* cache = nullptr);

// Every function taking a PickCache gives the same answer with or without one; with one, the
// world-space triangles (and the hierarchy for occlusion) are kept for the next call.
std::optional<uint32_t> pickVertex(const PickMesh& target, const PickContext& context, const glm::vec2& mouse,
                                   float radius, PickCache* cache = nullptr);
std::optional<EdgeKey> pickEdge(const PickMesh& target, const PickContext& context, const glm::vec2& mouse,
                                float radius, PickCache* cache = nullptr);
std::optional<uint32_t> pickFace(const PickMesh& target, const PickContext& context, const glm::vec2& mouse,
                                 PickCache* cache = nullptr);
// Id of the visible object nearest along the mouse ray, 0 for none. Objects without a mesh are
// points at their origin, hit within `radius` points on screen. With a cache, entries of meshes
// this call did not look at are dropped.
int32_t pickObject(const Scene& scene, const PickContext& context, const glm::vec2& mouse, float radius,
                   PickCache* cache = nullptr);

// Visible objects with their origin (or, for meshes, any vertex) inside the rectangle, in scene order.
std::vector<int32_t> boxSelectObjects(const Scene& scene, const PickContext& context, const glm::vec2& a,
                                      const glm::vec2& b);
// Vertices inside the rectangle that are in view, ascending. Occlusion goes through the cache's
// hierarchy (a temporary one without a cache).
std::vector<uint32_t> boxSelectVertices(const PickMesh& target, const PickContext& context, const glm::vec2& a,
                                        const glm::vec2& b, PickCache* cache = nullptr);

// Squared distance from p to the segment a–b; the clamped segment parameter goes to `t`.
float pointSegmentDistanceSq(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, float* t = nullptr);

}  // namespace kivo
