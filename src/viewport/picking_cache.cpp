/*
 * Keeps, per mesh, its triangles already transformed to world space and answers ray queries
 * against them. pickTriangles fetches or rebuilds an entry through fillTriangles and stamps it
 * with the cache's current pass. nearestTriangleHit scans every triangle. anyTriangleHitBefore
 * first builds a bounding-volume hierarchy, by Morton order and then by halving into a node array,
 * and walks it with padded box tests. Both queries call rayTriangleIntersect, so an occlusion
 * answer agrees with the nearest-hit answer. keepPickEntriesOf raises the pass, re-stamps the
 * entries whose mesh is still in the scene and erases the rest.
 */
#include "viewport/picking_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "scene/render_mesh.h"
#include "scene/scene.h"
#include "viewport/picking.h"

namespace kivo {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kLeafTriangles = 8;

// Compares bit patterns, so any change in a matrix element, even 0.0 to -0.0, counts as a new
// placement and triggers a rebuild.
bool sameMatrix(const glm::mat4& a, const glm::mat4& b) {
    return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0;
}

// Each vertex is transformed once into `placed`, and every triangle then copies its three corners
// from it. triangulateMesh yields corner positions within a face and fills entry.faces, so corner
// slot 3t+k belongs to face entry.faces[t].
void fillTriangles(PickTriangles& entry, const Mesh& mesh, const glm::mat4& world) {
    std::vector<glm::vec3> placed;
    placed.reserve(mesh.positions.size());
    // The same arithmetic as every other picking path, so hits agree to the bit.
    for (const glm::vec3& p : mesh.positions) placed.push_back(glm::vec3(world * glm::vec4(p, 1.0f)));

    std::vector<CornerTriple> triples;
    triangulateMesh(mesh, triples, entry.faces);
    entry.corners.resize(triples.size() * 3);
    for (size_t t = 0; t < triples.size(); ++t) {
        const auto& corners = mesh.faces[entry.faces[t]].corners;
        for (size_t k = 0; k < 3; ++k) entry.corners[3 * t + k] = placed[corners[triples[t][k]]];
    }
    // New triangles invalidate the hierarchy; clearing it makes the next occlusion test rebuild
    // it.
    entry.bvh.clear();
    entry.bvhCorners.clear();
}

// Spreads the low 10 bits of v to every third bit.
uint32_t spreadBits(uint32_t v) {
    // For example, v = 3 (bits 0 and 1) ends as 9 (bits 0 and 3); callers pass at most 1023.
    v = (v | (v << 16)) & 0x030000FFu;
    v = (v | (v << 8)) & 0x0300F00Fu;
    v = (v | (v << 4)) & 0x030C30C3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
}

// Triangle order along a Morton curve through the triangles' centres: a least-significant-digit
// radix sort, linear in the triangle count.
std::vector<uint32_t> mortonOrder(const std::vector<glm::vec3>& centres, const glm::vec3& lo, const glm::vec3& hi) {
    const size_t count = centres.size();
    // One scale for all axes, so that a flat mesh's thin axis does not split the top levels.
    const glm::vec3 extent = hi - lo;
    // The 1e-30 floor keeps the division finite when all centres coincide, and every key is then
    // 0.
    const float span = std::max(std::max(extent.x, extent.y), std::max(extent.z, 1e-30f));
    std::vector<uint32_t> keys(count), order(count), keysOut(count), orderOut(count);
    for (size_t i = 0; i < count; ++i) {
        // Each axis is quantised to 0..1023: with lo = 0 and span = 8, a centre at x = 4 gives
        // 511.5, truncated to 511.
        const glm::vec3 unit = glm::clamp((centres[i] - lo) / span, 0.0f, 1.0f) * 1023.0f;
        // x takes the highest bit of each group of three, then y, then z, giving a 30-bit key.
        keys[i] = (spreadBits(uint32_t(unit.x)) << 2) | (spreadBits(uint32_t(unit.y)) << 1) | spreadBits(uint32_t(unit.z));
        order[i] = uint32_t(i);
    }
    // Three stable counting passes of 10 bits each sort the key from its low digit up, so equal
    // keys keep their original triangle order.
    for (int shift = 0; shift < 30; shift += 10) {
        // offsets[b + 1] counts digit b, and the prefix sum turns offsets[b] into the first output
        // slot for digit b.
        std::vector<uint32_t> offsets(1025, 0);
        for (uint32_t key : keys) ++offsets[((key >> shift) & 1023u) + 1];
        for (size_t b = 1; b < offsets.size(); ++b) offsets[b] += offsets[b - 1];
        for (size_t i = 0; i < count; ++i) {
            const uint32_t slot = offsets[(keys[i] >> shift) & 1023u]++;
            keysOut[slot] = keys[i];
            orderOut[slot] = order[i];
        }
        keys.swap(keysOut);
        order.swap(orderOut);
    }
    return order;
}

// Appends the subtree over the leaf-ordered triangles [begin, end), halving the range at each
// level, and returns its node index. `corners` holds three corners per triangle in leaf order.
uint32_t buildNode(std::vector<PickBvhNode>& nodes, const std::vector<glm::vec3>& corners, uint32_t begin, uint32_t end,
                   float pad) {
    // The node is appended before its children, so the left child always lands at index + 1 and
    // only the right child's index needs storing.
    const uint32_t index = uint32_t(nodes.size());
    nodes.emplace_back();
    // Ranges above 8 are split in half, so when a mesh has more than 8 triangles every leaf holds
    // at least 4 (9 splits into 4 and 5).
    if (end - begin <= kLeafTriangles) {
        glm::vec3 lo(kInfinity), hi(-kInfinity);
        for (size_t c = 3 * size_t(begin); c < 3 * size_t(end); ++c) {
            lo = glm::min(lo, corners[c]);
            hi = glm::max(hi, corners[c]);
        }
        nodes[index].min = lo - glm::vec3(pad);
        nodes[index].max = hi + glm::vec3(pad);
        nodes[index].first = begin;
        nodes[index].count = end - begin;
        return index;
    }
    // With 20 triangles, root 0 splits into [0,10) at node 1 and [10,20) at node 4, and each of
    // those splits into leaves of 5 (nodes 2, 3, 5, 6), giving 7 nodes.
    const uint32_t middle = begin + (end - begin) / 2;
    const uint32_t left = buildNode(nodes, corners, begin, middle, pad);
    const uint32_t right = buildNode(nodes, corners, middle, end, pad);
    nodes[index].min = glm::min(nodes[left].min, nodes[right].min);
    nodes[index].max = glm::max(nodes[left].max, nodes[right].max);
    nodes[index].first = right;
    nodes[index].count = 0;
    return index;
}

// A ray prepared for box tests. Boxes are padded and the parameter range widened, so rounding in
// this test never hides a triangle that the exact triangle test would report.
struct BoxRay {
    glm::vec3 origin;
    glm::vec3 inverse;  // 1 / direction; a huge value of the same sign where the direction is ~0
    float near, far, slack;

    BoxRay(const Ray& ray, float limit)
        : origin(ray.origin), near(-1e-4f * limit - 1e-6f), far(limit * 1.0001f + 1e-6f), slack(1e-6f * far + 1e-6f) {
        for (int axis = 0; axis < 3; ++axis) {
            const float d = ray.direction[axis];
            // A finite 1e30 instead of an infinity keeps (min - origin) * inverse from becoming 0
            // * inf = NaN when the origin lies on a box plane.
            inverse[axis] = std::fabs(d) < 1e-30f ? std::copysign(1e30f, d) : 1.0f / d;
        }
    }

    bool mayEnter(const PickBvhNode& node) const {
        const glm::vec3 a = (node.min - origin) * inverse;
        const glm::vec3 b = (node.max - origin) * inverse;
        const glm::vec3 lo = glm::min(a, b);
        const glm::vec3 hi = glm::max(a, b);
        // The ray meets the box where the three per-axis intervals, clipped to [near, far],
        // overlap.
        const float enter = std::max(std::max(lo.x, lo.y), std::max(lo.z, near));
        const float leave = std::min(std::min(hi.x, hi.y), std::min(hi.z, far));
        // Products are rounded by a few parts in 10^7 of values up to `far`.
        return enter <= leave + slack;
    }
};

// Triangles are sorted by centre along the Morton curve, and their corners are copied into
// bvhCorners in that order; `corners` keeps the face order that `faces` indexes.
void buildHierarchy(PickTriangles& entry) {
    const size_t count = entry.faces.size();
    std::vector<glm::vec3> centres(count);
    glm::vec3 lo(kInfinity), hi(-kInfinity);
    for (size_t t = 0; t < count; ++t) {
        const glm::vec3* c = &entry.corners[3 * t];
        centres[t] = (glm::min(c[0], glm::min(c[1], c[2])) + glm::max(c[0], glm::max(c[1], c[2]))) * 0.5f;
        lo = glm::min(lo, glm::min(c[0], glm::min(c[1], c[2])));
        hi = glm::max(hi, glm::max(c[0], glm::max(c[1], c[2])));
    }
    const std::vector<uint32_t> order = mortonOrder(centres, lo, hi);
    // Frees the centres before bvhCorners grows, lowering peak memory.
    centres = {};
    entry.bvhCorners.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        std::copy_n(entry.corners.begin() + std::ptrdiff_t(3 * size_t(order[i])), 3,
                    entry.bvhCorners.begin() + std::ptrdiff_t(3 * i));
    }
    // The pad grows with both the mesh's diagonal and its largest coordinate magnitude, since
    // float rounding grows with distance from the origin.
    const float size = glm::length(hi - lo) + glm::length(glm::max(glm::abs(lo), glm::abs(hi)));
    // Every leaf holds at least 4 triangles unless the whole mesh is one leaf, so there are at
    // most count/4 leaves and fewer than count/2 nodes, and this reservation avoids regrowth.
    entry.bvh.reserve(count / 2 + 1);
    buildNode(entry.bvh, entry.bvhCorners, 0, uint32_t(count), 1e-4f * size + 1e-6f);
}

bool allFinite(const std::vector<glm::vec3>& points) {
    return std::all_of(points.begin(), points.end(), [](const glm::vec3& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

bool anyHitLinear(const std::vector<glm::vec3>& corners, const Ray& ray, float limit) {
    for (size_t i = 0; i < corners.size(); i += 3) {
        const float t = rayTriangleIntersect(ray, corners[i], corners[i + 1], corners[i + 2]);
        if (t > 0.0f && t < limit) return true;
    }
    return false;
}

}  // namespace

PickTriangles& pickTriangles(PickCache& cache, const Mesh& mesh, const glm::mat4& world) {
    // A missing id default-constructs an entry with revision 0, which fails the checks below and
    // is filled at once; an entry whose revision is 0 is rebuilt on every call.
    PickTriangles& entry = cache.meshes[mesh.id];
    if (entry.meshId != mesh.id || entry.revision != mesh.revision || !sameMatrix(entry.world, world) ||
        entry.revision == 0) {
        entry.meshId = mesh.id;
        entry.revision = mesh.revision;
        entry.world = world;
        fillTriangles(entry, mesh, world);
        ++cache.builds;
    }
    // Stamping the current pass marks the entry as used, which dropUnusedPickEntries checks.
    entry.lastPass = cache.pass;
    return entry;
}

float nearestTriangleHit(const PickTriangles& triangles, const Ray& ray, int32_t* faceOut) {
    float best = kInfinity;
    size_t bestTriangle = 0;
    const std::vector<glm::vec3>& corners = triangles.corners;
    for (size_t i = 0; i < corners.size(); i += 3) {
        const float t = rayTriangleIntersect(ray, corners[i], corners[i + 1], corners[i + 2]);
        // The strict < keeps the earlier triangle when t is equal; faceOut is left unchanged when
        // nothing is hit.
        if (t > 0.0f && t < best) {
            best = t;
            bestTriangle = i / 3;
        }
    }
    if (faceOut && best < kInfinity) *faceOut = int32_t(triangles.faces[bestTriangle]);
    return best;
}

bool anyTriangleHitBefore(PickTriangles& triangles, const Ray& ray, float limit) {
    // !(limit > 0) also rejects a NaN limit.
    if (!(limit > 0.0f) || triangles.faces.empty()) return false;
    if (triangles.bvh.empty()) {
        // Non-finite corners would poison the box bounds, so such meshes are scanned linearly, and
        // bvh stays empty, which repeats this check on each call.
        if (!allFinite(triangles.corners)) return anyHitLinear(triangles.corners, ray, limit);
        buildHierarchy(triangles);
    }
    // With an infinite limit, far and slack would be infinite and no box could be rejected, so the
    // linear scan gives the same answer without the walk.
    if (!std::isfinite(limit)) return anyHitLinear(triangles.corners, ray, limit);
    const BoxRay boxRay(ray, limit);
    // Each inner node pops one entry and pushes two, so the stack grows by at most one per level,
    // and halving a 32-bit count gives at most about 32 levels.
    uint32_t stack[64];
    int depth = 0;
    stack[depth++] = 0;
    const std::vector<glm::vec3>& corners = triangles.bvhCorners;
    while (depth > 0) {
        const uint32_t index = stack[--depth];
        const PickBvhNode& node = triangles.bvh[index];
        if (!boxRay.mayEnter(node)) continue;
        if (node.count > 0) {
            for (uint32_t t = node.first; t < node.first + node.count; ++t) {
                const float hit = rayTriangleIntersect(ray, corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
                if (hit > 0.0f && hit < limit) return true;
            }
            continue;
        }
        // The right child is pushed first so the left child, earlier along the Morton curve, is
        // tested first.
        stack[depth++] = node.first;
        stack[depth++] = index + 1;
    }
    return false;
}

void dropUnusedPickEntries(PickCache& cache) {
    std::erase_if(cache.meshes, [&cache](const auto& entry) { return entry.second.lastPass != cache.pass; });
}

void keepPickEntriesOf(PickCache& cache, const Scene& scene) {
    // An empty cache returns before raising the pass, so nothing changes.
    if (cache.meshes.empty()) return;
    // Raising the pass makes every entry stale until the scene's objects re-stamp the ones they
    // still hold.
    ++cache.pass;
    for (const auto& object : scene.objects) {
        if (!object || !object->mesh) continue;
        const auto found = cache.meshes.find(object->mesh->id);
        if (found != cache.meshes.end()) found->second.lastPass = cache.pass;
    }
    dropUnusedPickEntries(cache);
}

}  // namespace kivo
