/*
 * Picks on the CPU in two ways: it projects world points through proj * view into panel points, or
 * it turns a panel point into a world ray and intersects it with the triangulated faces. An Edit
 * Mode element counts as hidden when the ray through its screen position hits the mesh clearly
 * before reaching it. A PickCache, when given, supplies world triangles and a hierarchy for these
 * ray tests. pickObject advances the cache's pass before its lookups and prunes afterwards, so
 * entries it did not touch are dropped.
 */
#include "viewport/picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

glm::vec3 transformPoint(const glm::mat4& m, const glm::vec3& p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

// Transforms each vertex once, so the faces sharing a corner index into this list instead of
// transforming it again.
std::vector<glm::vec3> worldPositions(const Mesh& mesh, const glm::mat4& world) {
    std::vector<glm::vec3> out;
    out.reserve(mesh.positions.size());
    for (const glm::vec3& p : mesh.positions) out.push_back(transformPoint(world, p));
    return out;
}

struct ScreenRect {
    glm::vec2 min, max;
    // Orders the corners, so a drag in any direction gives the same rectangle. Its edges count as
    // inside.
    ScreenRect(const glm::vec2& a, const glm::vec2& b) : min(glm::min(a, b)), max(glm::max(a, b)) {}
    bool contains(const glm::vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

bool projectsInto(const PickContext& context, const ScreenRect& rect, const glm::vec3& world) {
    glm::vec2 screen;
    return context.projectToScreen(world, &screen) && rect.contains(screen);
}

// Ray against already transformed positions; the mesh supplies the faces.
float rayMeshDistanceWorld(const Mesh& mesh, const std::vector<glm::vec3>& world, const Ray& ray, int32_t* faceOut) {
    float best = kInfinity;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& corners = mesh.faces[f].corners;
        auto test = [&](uint32_t i, uint32_t j, uint32_t k) {
            const float t = rayTriangleIntersect(ray, world[corners[i]], world[corners[j]], world[corners[k]]);
            if (t > 0.0f && t < best) {
                best = t;
                if (faceOut) *faceOut = int32_t(f);
            }
        };
        if (corners.size() == 3) {
            test(0, 1, 2);  // a triangle is its own triangulation
        } else if (corners.size() > 3) {
            for (const CornerTriple& tri : mesh.triangulateFace(f)) test(tri[0], tri[1], tri[2]);
        }
    }
    return best;
}

}  // namespace

namespace {

// The projection and the ray of PickContext, with the camera product (and its inverse) passed
// in, so that a loop over many points multiplies and inverts once and gets the same bits.
bool projectWith(const glm::mat4& viewProj, float width, float height, const glm::vec3& world, glm::vec2* screen,
                 float* depth) {
    const glm::vec4 c = viewProj * glm::vec4(world, 1.0f);
    // A w at or below 1e-6 means the point is at or behind the eye, so the function returns before
    // writing any output.
    if (c.w <= 0.000001f) return false;
    const float z = c.z / c.w;
    // NDC maps to panel points with y flipped: with width 800, NDC x 0 gives 400, and NDC y 1
    // gives the top row, 0.
    if (screen) *screen = glm::vec2((c.x / c.w * 0.5f + 0.5f) * width, (0.5f - c.y / c.w * 0.5f) * height);
    if (depth) *depth = z;
    // The outputs are written even when the depth falls outside -1…1, and then the result is
    // false.
    return z >= -1.0f && z <= 1.0f;
}

// Inverts projectWith's mapping. It unprojects the point at NDC depth -1 and 1 and divides by w,
// so the ray starts on the near plane.
Ray rayWith(const glm::mat4& inverse, float width, float height, const glm::vec2& screen) {
    const float x = screen.x / width * 2.0f - 1.0f;
    const float y = 1.0f - screen.y / height * 2.0f;
    glm::vec4 nearPoint = inverse * glm::vec4(x, y, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(x, y, 1.0f, 1.0f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return Ray{glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint) - glm::vec3(nearPoint))};
}

// Whether the mesh leaves the point at `world`, on `ray`, in view (the rule of isPointVisible).
bool visibleAlong(const PickMesh& target, const Ray& ray, const glm::vec3& world, PickCache* cache) {
    // d is the point's distance along the unit ray. The limit pulls back by 0.1% of d, at least
    // 0.0001, so the faces the point lies on do not hide it: for d = 10 the limit is 9.99.
    const float d = glm::dot(world - ray.origin, ray.direction);
    const float limit = d - std::max(0.001f * d, 0.0001f);
    if (cache) return !anyTriangleHitBefore(pickTriangles(*cache, *target.mesh, target.world), ray, limit);
    const float hit = rayMeshDistance(*target.mesh, target.world, ray);
    return !(hit < limit);
}

}  // namespace

bool PickContext::projectToScreen(const glm::vec3& world, glm::vec2* screen, float* depth) const {
    return projectWith(proj * view, width, height, world, screen, depth);
}

Ray PickContext::screenRay(const glm::vec2& screen) const {
    // Inverts the matrix on each call; loops over many points use rayWith with one inverse
    // instead.
    return rayWith(glm::inverse(proj * view), width, height, screen);
}

float rayTriangleIntersect(const Ray& ray, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 e1 = b - a;
    const glm::vec3 e2 = c - a;
    const glm::vec3 h = glm::cross(ray.direction, e2);
    const float det = glm::dot(e1, h);
    // det near zero means the ray runs parallel to the triangle's plane. u and v are barycentric
    // and must stay inside the triangle. Example: a (0,0,0), b (1,0,0), c (0,1,0) and a ray from
    // (0.2,0.2,1) along (0,0,-1) give u = v = 0.2 and t = 1.
    if (std::fabs(det) < 1e-9f) return -1.0f;
    const glm::vec3 s = ray.origin - a;
    const float u = glm::dot(s, h) / det;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(ray.direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    return glm::dot(e2, q) / det;
}

float rayMeshDistance(const Mesh& mesh, const glm::mat4& world, const Ray& ray, int32_t* faceOut) {
    return rayMeshDistanceWorld(mesh, worldPositions(mesh, world), ray, faceOut);
}

bool isPointVisible(const PickMesh& target, const PickContext& context, const glm::vec3& world, PickCache* cache) {
    // X-ray returns before projecting, so even points off the screen count as visible. A point
    // that does not project counts as hidden.
    if (target.xray) return true;
    glm::vec2 screen;
    if (!context.projectToScreen(world, &screen)) return false;
    return visibleAlong(target, context.screenRay(screen), world, cache);
}

std::optional<uint32_t> pickVertex(const PickMesh& target, const PickContext& context, const glm::vec2& mouse,
                                   float radius, PickCache* cache) {
    // Starting best at radius² keeps every vertex outside the radius. Within 0.001 squared points
    // of the best, the vertex with the smaller depth wins, so on-screen coincident vertices pick
    // the one nearer the camera. The ray cast runs only for a vertex that would win.
    float best = radius * radius;
    float bestDepth = kInfinity;
    std::optional<uint32_t> result;
    const Mesh& mesh = *target.mesh;
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 world = transformPoint(target.world, mesh.positions[i]);
        glm::vec2 screen;
        float depth = 0.0f;
        if (!context.projectToScreen(world, &screen, &depth)) continue;
        const glm::vec2 delta = screen - mouse;
        const float d2 = glm::dot(delta, delta);
        const bool nearer = best - 0.001f > d2;
        const bool tieButCloser = std::fabs(d2 - best) <= 0.001f && depth < bestDepth;
        if ((nearer || tieButCloser) && isPointVisible(target, context, world, cache)) {
            result = i;
            best = d2;
            bestDepth = depth;
        }
    }
    return result;
}

std::optional<EdgeKey> pickEdge(const PickMesh& target, const PickContext& context, const glm::vec2& mouse,
                                float radius, PickCache* cache) {
    float best = radius * radius;
    std::optional<EdgeKey> result;
    const Mesh& mesh = *target.mesh;
    for (const EdgeKey& edge : mesh.edges()) {
        const glm::vec3 worldA = transformPoint(target.world, mesh.positions[edge.first]);
        const glm::vec3 worldB = transformPoint(target.world, mesh.positions[edge.second]);
        glm::vec2 screenA, screenB;
        // Both ends must project. Visibility is tested at the world point lying the same fraction
        // t along the edge as the closest screen point.
        if (!context.projectToScreen(worldA, &screenA) || !context.projectToScreen(worldB, &screenB)) continue;
        float t = 0.0f;
        const float d2 = pointSegmentDistanceSq(mouse, screenA, screenB, &t);
        // The strict comparison keeps the first edge in mesh.edges() order on ties.
        if (!(d2 < best)) continue;
        if (!isPointVisible(target, context, worldA * (1.0f - t) + worldB * t, cache)) continue;
        result = edge;
        best = d2;
    }
    return result;
}

std::optional<uint32_t> pickFace(const PickMesh& target, const PickContext& context, const glm::vec2& mouse,
                                 PickCache* cache) {
    int32_t face = -1;
    const Ray ray = context.screenRay(mouse);
    const float t = cache ? nearestTriangleHit(pickTriangles(*cache, *target.mesh, target.world), ray, &face)
                          : rayMeshDistance(*target.mesh, target.world, ray, &face);
    // face stays -1 when nothing is hit, and t is then infinite.
    if (!std::isfinite(t) || face < 0) return std::nullopt;
    return uint32_t(face);
}

int32_t pickObject(const Scene& scene, const PickContext& context, const glm::vec2& mouse, float radius,
                   PickCache* cache) {
    // The pass advances before any lookup, so dropUnusedPickEntries below can tell which entries
    // this call used.
    if (cache) ++cache->pass;
    const Ray ray = context.screenRay(mouse);
    float best = kInfinity;
    int32_t result = 0;
    // worlds is indexed in parallel with scene.objects.
    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject* object = scene.objects[i].get();
        if (!object->visible) continue;
        const glm::mat4& world = worlds[i];
        float value = kInfinity;
        if (object->type != ObjectType::Mesh || !object->mesh) {
            const glm::vec3 origin(world[3]);
            glm::vec2 screen;
            if (context.projectToScreen(origin, &screen) && glm::distance(screen, mouse) <= radius) {
                // The origin's distance along the unit ray is in the same units as a mesh hit
                // distance, so points and meshes compete directly. Strict < lets scene order win
                // ties, and 0 means no object was hit.
                value = glm::dot(origin - ray.origin, ray.direction);
            }
        } else if (cache) {
            value = nearestTriangleHit(pickTriangles(*cache, *object->mesh, world), ray, nullptr);
        } else {
            value = rayMeshDistance(*object->mesh, world, ray);
        }
        if (value < best) {
            best = value;
            result = object->id;
        }
    }
    if (cache) dropUnusedPickEntries(*cache);
    return result;
}

std::vector<int32_t> boxSelectObjects(const Scene& scene, const PickContext& context, const glm::vec2& a,
                                      const glm::vec2& b) {
    const ScreenRect rect(a, b);
    std::vector<int32_t> ids;
    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject* object = scene.objects[i].get();
        if (!object->visible) continue;
        const glm::mat4& world = worlds[i];
        bool inside = false;
        if (object->type != ObjectType::Mesh || !object->mesh) {
            // No occlusion test is made. A mesh counts as inside as soon as one vertex projects
            // into the rectangle.
            inside = projectsInto(context, rect, glm::vec3(world[3]));
        } else {
            for (const glm::vec3& p : object->mesh->positions) {
                if (projectsInto(context, rect, transformPoint(world, p))) {
                    inside = true;
                    break;
                }
            }
        }
        if (inside) ids.push_back(object->id);
    }
    return ids;
}

std::vector<uint32_t> boxSelectVertices(const PickMesh& target, const PickContext& context, const glm::vec2& a,
                                        const glm::vec2& b, PickCache* cache) {
    const ScreenRect rect(a, b);
    const Mesh& mesh = *target.mesh;
    PickCache local;
    // Without a cache, a local one serves this call's occlusion tests; x-ray needs none.
    if (!cache && !target.xray) cache = &local;
    // proj * view and its inverse are computed once for the loop and give the same values as
    // PickContext's methods.
    const glm::mat4 viewProj = context.proj * context.view;
    const glm::mat4 inverse = glm::inverse(viewProj);
    std::vector<uint32_t> result;
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 world = transformPoint(target.world, mesh.positions[i]);
        glm::vec2 screen;
        if (!projectWith(viewProj, context.width, context.height, world, &screen, nullptr) || !rect.contains(screen)) {
            continue;
        }
        // isPointVisible would project the point again to the same screen position.
        if (target.xray || visibleAlong(target, rayWith(inverse, context.width, context.height, screen), world, cache)) {
            result.push_back(i);
        }
    }
    return result;
}

float pointSegmentDistanceSq(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, float* t) {
    const glm::vec2 ab = b - a;
    const float lengthSq = glm::dot(ab, ab);
    // A zero-length segment uses parameter 0, so the distance is to a. Example: a (0,0), b (10,0),
    // p (4,3) gives 0.4 and 9; p (15,0) clamps 1.5 to 1 and gives 25.
    float param = lengthSq > 0.0f ? glm::dot(p - a, ab) / lengthSq : 0.0f;
    param = std::clamp(param, 0.0f, 1.0f);
    if (t) *t = param;
    const glm::vec2 d = p - (a + param * ab);
    return glm::dot(d, d);
}

}  // namespace kivo
