// Mesh::triangulateFace and Mesh::buildRenderMesh: ear clipping in the face's dominant plane and
// render vertices shared by (mesh vertex, normal, UV).

#include "scene/render_mesh.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <unordered_map>

namespace kivo {
namespace {

// Unit Newell normal, or (0, 1, 0) when the face has no area to speak of.
glm::vec3 unitNormal(const glm::vec3& newell) {
    const float length = glm::length(newell);
    return length > 1e-20f ? newell / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Scratch buffers reused across the faces of one build, so that triangulating a large mesh does
// not allocate per face.
enum class EarState : uint8_t { Unknown, NotConvex, Blocked };

struct TriangulationScratch {
    std::vector<glm::dvec2> points;
    std::vector<uint32_t> remaining;
    std::vector<EarState> state;  // per corner position in the face
};

// 2D cross product of (b - a) and (c - a).
double cross2(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c) {
    const glm::dvec2 ab = b - a;
    const glm::dvec2 ac = c - a;
    return ab.x * ac.y - ab.y * ac.x;
}

// True when p lies in the triangle (a, b, c) or on its border, for a face of the given orientation.
bool inTriangle(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& p, double orientation) {
    return cross2(a, b, p) * orientation >= 0.0 && cross2(b, c, p) * orientation >= 0.0 &&
           cross2(c, a, p) * orientation >= 0.0;
}

// The ear clipping below for four corners, where a single scan decides: the first corner that is
// convex enough and whose triangle does not hold the opposite corner is clipped, and the three left
// make the second triangle; without such a corner the quad becomes a fan from corner 0.
void clipQuad(const glm::dvec2* points, double orientation, double threshold, std::vector<CornerTriple>& out) {
    for (uint32_t cur = 0; cur < 4; ++cur) {
        const uint32_t prev = (cur + 3) & 3;
        const uint32_t next = (cur + 1) & 3;
        const uint32_t opposite = (cur + 2) & 3;
        const glm::dvec2& pa = points[prev];
        const glm::dvec2& pb = points[cur];
        const glm::dvec2& pc = points[next];
        if (!(cross2(pa, pb, pc) * orientation > threshold)) continue;
        if (inTriangle(pa, pb, pc, points[opposite], orientation)) continue;
        out.push_back({prev, cur, next});
        // The three corners left, in list order.
        out.push_back({cur == 0 ? 1u : 0u, cur <= 1 ? 2u : 1u, cur <= 2 ? 3u : 2u});
        return;
    }
    out.push_back({0, 1, 2});
    out.push_back({0, 2, 3});
}

// Ear clipping of one face whose Newell sum is `newell`; appends n - 2 corner triples to `out`.
void triangulate(const Mesh& mesh, const Face& face, const glm::vec3& newell, TriangulationScratch& scratch,
                 std::vector<CornerTriple>& out) {
    const size_t n = face.corners.size();
    if (n < 3) return;
    if (n == 3) {
        out.push_back({0, 1, 2});
        return;
    }

    // Drop the axis the face is most nearly perpendicular to.
    const glm::vec3 a = glm::abs(newell);
    int dropAxis = 2;
    if (a.x >= a.y && a.x >= a.z) {
        dropAxis = 0;
    } else if (a.y >= a.z) {
        dropAxis = 1;
    }
    const int u = dropAxis == 0 ? 1 : 0;
    const int v = dropAxis == 2 ? 1 : 2;

    // Doubles keep the orientation tests meaningful at the 1e-12 relative threshold.
    std::vector<glm::dvec2>& points = scratch.points;
    points.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3& p = mesh.positions[face.corners[i]];
        points[i] = glm::dvec2(p[u], p[v]);
    }

    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2& p = points[i];
        const glm::dvec2& q = points[(i + 1) % n];
        area += p.x * q.y - p.y * q.x;
    }
    const double orientation = area >= 0.0 ? 1.0 : -1.0;
    const double threshold = (std::abs(area) + 1e-30) * 1e-12;
    if (n == 4) {
        clipQuad(points.data(), orientation, threshold, out);
        return;
    }

    std::vector<uint32_t>& remaining = scratch.remaining;
    remaining.resize(n);
    for (size_t i = 0; i < n; ++i) remaining[i] = static_cast<uint32_t>(i);

    // Each scan looks for the first ear in list order. Corners already found wanting keep that
    // verdict until it can change: a corner that is not convex enough until one of its neighbours
    // is clipped, a blocked corner until then or until a clipped corner that lay in its triangle
    // is gone. The result is that of testing every corner afresh on every scan, without the cubic
    // cost on large concave faces.
    std::vector<EarState>& state = scratch.state;
    state.assign(n, EarState::Unknown);

    while (remaining.size() > 3) {
        const size_t m = remaining.size();
        size_t ear = m;
        for (size_t j = 0; j < m && ear == m; ++j) {
            const uint32_t cur = remaining[j];
            if (state[cur] != EarState::Unknown) continue;
            const uint32_t prev = remaining[(j + m - 1) % m];
            const uint32_t next = remaining[(j + 1) % m];
            const glm::dvec2& pa = points[prev];
            const glm::dvec2& pb = points[cur];
            const glm::dvec2& pc = points[next];
            // Written as "not above" so that a NaN never passes for a convex corner.
            if (!(cross2(pa, pb, pc) * orientation > threshold)) {
                state[cur] = EarState::NotConvex;
                continue;
            }
            bool blocked = false;
            for (uint32_t other : remaining) {
                if (other == prev || other == cur || other == next) continue;
                if (inTriangle(pa, pb, pc, points[other], orientation)) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) {
                state[cur] = EarState::Blocked;
                continue;
            }
            ear = j;
        }
        if (ear == m) {
            // Self-intersecting or collinear remainder: a fan still covers it with m - 2 triangles.
            for (size_t k = 1; k + 1 < m; ++k) out.push_back({remaining[0], remaining[k], remaining[k + 1]});
            return;
        }

        const uint32_t prev = remaining[(ear + m - 1) % m];
        const uint32_t cur = remaining[ear];
        const uint32_t next = remaining[(ear + 1) % m];
        out.push_back({prev, cur, next});
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(ear));
        state[prev] = EarState::Unknown;
        state[next] = EarState::Unknown;
        const size_t left = remaining.size();
        for (size_t k = 0; k < left; ++k) {
            const uint32_t corner = remaining[k];
            if (state[corner] != EarState::Blocked) continue;
            const glm::dvec2& pa = points[remaining[(k + left - 1) % left]];
            const glm::dvec2& pc = points[remaining[(k + 1) % left]];
            if (inTriangle(pa, points[corner], pc, points[cur], orientation)) state[corner] = EarState::Unknown;
        }
    }
    out.push_back({remaining[0], remaining[1], remaining[2]});
}

// What makes two face corners one render vertex: the mesh vertex and the exact bits of normal
// and UV, with -0 folded into +0.
struct VertexKey {
    uint32_t vertex;
    uint32_t bits[5];

    bool operator==(const VertexKey&) const = default;
};

uint32_t keyBits(float value) {
    return value == 0.0f ? 0u : std::bit_cast<uint32_t>(value);
}

VertexKey makeKey(uint32_t vertex, const glm::vec3& normal, const glm::vec2& uv) {
    return {vertex, {keyBits(normal.x), keyBits(normal.y), keyBits(normal.z), keyBits(uv.x), keyBits(uv.y)}};
}

// Word-wise FNV-1a over the six key words.
struct VertexKeyHash {
    size_t operator()(const VertexKey& key) const noexcept {
        uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](uint32_t word) { h = (h ^ static_cast<uint64_t>(word)) * 1099511628211ull; };
        mix(key.vertex);
        for (uint32_t word : key.bits) mix(word);
        return static_cast<size_t>(h);
    }
};

// Finds or adds the render vertex of a key. The first few render vertices of each mesh vertex form
// a short per-vertex chain, newest first, which follows the mesh's own vertex order and so stays
// cache friendly on large meshes; a vertex with many distinct normals or UVs (a fan of flat faces
// around one apex) continues in a hash map, so no vertex costs more than a constant per corner.
//
// The chain links live in the output's own `sourceVertex` array while the mesh is built, so that
// a large mesh needs no link array beside its output: every render vertex of a chain comes from
// the same mesh vertex, so each entry holds the next older render vertex of its chain, and the
// oldest entry (and any entry kept in the hash map) holds the mesh vertex itself, tagged.
// finish() then replaces every entry by its mesh vertex in one forward pass.
class RenderVertexTable {
public:
    // Mesh vertex and render vertex indices must leave the top bit free (below 2^31 each; a mesh
    // that large would need tens of gigabytes).
    RenderVertexTable(size_t vertexCount, size_t cornerCount, RenderMesh& out)
        : out_(out), chainHead_(vertexCount, kNone) {
        assert(vertexCount <= kTag && cornerCount <= kTag && "indices must leave the top bit free");
        (void)cornerCount;
    }

    uint32_t findOrAdd(uint32_t vertex, const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
        const VertexKey key = makeKey(vertex, normal, uv);
        uint32_t chainLength = 0;
        const uint32_t head = chainHead_[vertex];
        for (uint32_t r = head; r != kNone;) {
            if (makeKey(vertex, out_.normals[r], out_.uvs[r]) == key) return r;
            ++chainLength;
            const uint32_t link = out_.sourceVertex[r];
            r = (link & kTag) ? kNone : link;
        }
        const bool chainFull = chainLength >= kChainLimit;
        if (chainFull) {
            const auto found = overflow_.find(key);
            if (found != overflow_.end()) return found->second;
        }

        const uint32_t index = static_cast<uint32_t>(out_.positions.size());
        out_.positions.push_back(position);
        out_.normals.push_back(normal);
        out_.uvs.push_back(uv);
        if (chainFull) {
            overflow_.emplace(key, index);
            out_.sourceVertex.push_back(vertex | kTag);
        } else {
            // New entries go to the front: the most recent combination is the likeliest next match.
            out_.sourceVertex.push_back(head == kNone ? (vertex | kTag) : head);
            chainHead_[vertex] = index;
        }
        return index;
    }

    // Turns the chain links in `sourceVertex` into mesh vertices. A link always names an older
    // render vertex of the same mesh vertex, which this pass has already resolved.
    void finish() {
        auto& source = out_.sourceVertex;
        for (uint32_t& entry : source) entry = (entry & kTag) ? (entry & ~kTag) : source[entry];
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kTag = 0x80000000u;
    static constexpr uint32_t kChainLimit = 8;

    RenderMesh& out_;
    std::vector<uint32_t> chainHead_;  // per mesh vertex: newest render vertex of its chain
    std::unordered_map<VertexKey, uint32_t, VertexKeyHash> overflow_;
};

}  // namespace

std::vector<CornerTriple> Mesh::triangulateFace(size_t face) const {
    std::vector<CornerTriple> triples;
    const Face& f = faces[face];
    if (f.corners.size() < 3) return triples;
    triples.reserve(f.corners.size() - 2);
    TriangulationScratch scratch;
    triangulate(*this, f, faceNormalUnnormalized(face), scratch, triples);
    return triples;
}

void triangulateMesh(const Mesh& mesh, std::vector<CornerTriple>& triples, std::vector<uint32_t>& triangleFace) {
    size_t triangleCount = 0;
    for (const Face& face : mesh.faces) triangleCount += face.corners.size() >= 3 ? face.corners.size() - 2 : 0;
    triples.clear();
    triangleFace.clear();
    triples.reserve(triangleCount);
    triangleFace.reserve(triangleCount);
    TriangulationScratch scratch;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (mesh.faces[f].corners.size() >= 3) {
            triangulate(mesh, mesh.faces[f], mesh.faceNormalUnnormalized(f), scratch, triples);
        }
        triangleFace.resize(triples.size(), static_cast<uint32_t>(f));
    }
}

RenderMesh Mesh::buildRenderMesh() const {
    RenderMesh out;
    // One pass over the faces for the sizes and whether any face is smooth: a large mesh's face
    // array does not fit in the cache, so each pass over it costs a full read from memory.
    size_t triangleCount = 0;
    size_t cornerCount = 0;
    bool anySmooth = false;
    for (const Face& face : faces) {
        if (face.corners.size() < 3) continue;
        triangleCount += face.corners.size() - 2;
        cornerCount += face.corners.size();
        anySmooth |= face.smooth;
    }
    // Only smooth faces read the vertex normals; a mesh of flat faces skips that pass and its array.
    const std::vector<glm::vec3> smoothNormals = anySmooth ? vertexNormals() : std::vector<glm::vec3>();
    out.indices.reserve(triangleCount * 3);
    out.triangleFace.reserve(triangleCount);
    // At most one render vertex per corner. Reserving that much touches no memory beyond what is
    // filled, and spares the copies of a growing array on large meshes.
    out.positions.reserve(cornerCount);
    out.normals.reserve(cornerCount);
    out.uvs.reserve(cornerCount);
    out.sourceVertex.reserve(cornerCount);

    RenderVertexTable table(positions.size(), cornerCount, out);
    TriangulationScratch scratch;
    std::vector<uint32_t> cornerVertices;
    std::vector<CornerTriple> triples;

    for (size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        const size_t n = face.corners.size();
        if (n < 3) continue;

        const glm::vec3 newell = faceNormalUnnormalized(f);
        const glm::vec3 flatNormal = unitNormal(newell);
        const bool useUVs = face.uvs.size() == n;

        cornerVertices.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = face.corners[i];
            assert(v < positions.size() && "face corners must name existing vertices");
            const glm::vec3& normal = face.smooth ? smoothNormals[v] : flatNormal;
            const glm::vec2 uv = useUVs ? face.uvs[i] : glm::vec2(0.0f);
            cornerVertices[i] = table.findOrAdd(v, positions[v], normal, uv);
        }

        triples.clear();
        triangulate(*this, face, newell, scratch, triples);
        for (const CornerTriple& triple : triples) {
            out.indices.push_back(cornerVertices[triple[0]]);
            out.indices.push_back(cornerVertices[triple[1]]);
            out.indices.push_back(cornerVertices[triple[2]]);
            out.triangleFace.push_back(static_cast<uint32_t>(f));
        }
    }
    table.finish();
    return out;
}

}  // namespace kivo
