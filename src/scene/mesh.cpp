/*
 * Implements the mesh record's copy and move rules and its basic queries. Every constructor takes
 * a fresh id from a process-wide atomic counter, while assignments keep the id and raise the
 * revision; a moved-from source is emptied and its revision raised. Builders append through edit()
 * without touching the revision, whereas clear and setSmooth raise it. Normals come from the
 * Newell sum: faceNormal scales it to unit length, and vertexNormals adds up the raw sums of
 * smooth faces. edges() walks an EdgeMap when every corner is in range and falls back to a hash
 * set otherwise.
 */
#include "scene/mesh.h"

#include <algorithm>
#include <atomic>

#include "scene/edge_map.h"

namespace kivo {

namespace {

// Starting at 1 keeps every taken id apart from the id field's default of 0.
std::atomic<uint64_t> nextMeshId{1};

// fetch_add returns the value before the increment, so the first mesh gets 1 and the next gets 2.
// Concurrent constructions still receive distinct ids.
uint64_t takeMeshId() { return nextMeshId.fetch_add(1); }

}  // namespace

Mesh::Mesh() : id(takeMeshId()) {}

// The copy keeps the member default revision of 1 rather than the source's revision.
Mesh::Mesh(const Mesh& other) : positions(other.positions), faces(other.faces), id(takeMeshId()) {}

Mesh::Mesh(Mesh&& other) noexcept
    : positions(std::move(other.positions)), faces(std::move(other.faces)), id(takeMeshId()) {
    // The source lost its content, so anything cached for it is stale.
    other.positions.clear();
    other.faces.clear();
    ++other.revision;
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    positions = other.positions;
    faces = other.faces;
    ++revision;
    return *this;
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    // Without this guard, the clears below would empty this mesh right after it took over its own
    // arrays.
    if (this == &other) return *this;
    positions = std::move(other.positions);
    faces = std::move(other.faces);
    ++revision;
    other.positions.clear();
    other.faces.clear();
    ++other.revision;
    return *this;
}

uint32_t Mesh::addVertex(const glm::vec3& position) {
    positions.edit().push_back(position);
    // The index is size - 1 after the push: a mesh with 3 vertices returns 3 for the fourth one.
    return static_cast<uint32_t>(positions.size() - 1);
}

uint32_t Mesh::addFace(SmallVector<uint32_t, 4> corners, SmallVector<glm::vec2, 4> uvs, bool smooth) {
    Face face;
    // For example, 4 corners with 3 UVs leaves the face with no texture coordinates at all.
    if (!uvs.empty() && uvs.size() != corners.size()) uvs.clear();
    face.corners = std::move(corners);
    face.uvs = std::move(uvs);
    face.smooth = smooth;
    faces.edit().push_back(std::move(face));
    return static_cast<uint32_t>(faces.size() - 1);
}

void Mesh::clear() {
    positions.clear();
    faces.clear();
    ++revision;
}

void Mesh::setSmooth(bool smooth) {
    for (Face& face : faces.edit()) face.smooth = smooth;
    ++revision;
}

std::vector<EdgeKey> Mesh::edges() const {
    // One pass over the face lists through an EdgeMap (no list of every edge use first);
    // linear in the corners and read in order.
    const size_t vertexCount = positions.size();
    bool missingVertex = false;
    // The callback rejects edges whose two ends are the same vertex and flags any end past
    // vertexCount. A flagged result is discarded below.
    std::vector<EdgeKey> result = keptEdgesInOrder(faces, vertexCount, [&](uint32_t a, uint32_t b) {
        if (a == b) return false;
        if (std::max(a, b) < vertexCount) return true;
        missingVertex = true;
        return false;
    });
    if (!missingVertex) return result;
    // Corners naming missing vertices: no per-vertex table for those, a hash set instead.
    result.clear();
    EdgeSet seen;
    forEachOutlineEdge(faces, [&](uint32_t a, uint32_t b) {
        if (a == b) return;
        const EdgeKey key(std::min(a, b), std::max(a, b));
        // insert reports true only on the first sighting, so the fallback keeps the same
        // first-appearance order as the fast path.
        if (seen.insert(key).second) result.push_back(key);
    });
    return result;
}

glm::vec3 Mesh::faceCenter(size_t face) const {
    const auto& corners = faces[face].corners;
    if (corners.empty()) return glm::vec3(0.0f);
    glm::vec3 sum(0.0f);
    for (uint32_t corner : corners) sum += positions[corner];
    return sum / static_cast<float>(corners.size());
}

glm::vec3 newellSum(const glm::vec3* positions, const uint32_t* corners, size_t count) {
    glm::vec3 normal(0.0f);
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3& p = positions[corners[i]];
        // The modulo wraps the last corner back to the first: in a triangle, i = 2 pairs corner 2
        // with corner 0.
        const glm::vec3& q = positions[corners[(i + 1) % count]];
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    return normal;
}

glm::vec3 unitNormalOrUp(const glm::vec3& newell) {
    const float length = glm::length(newell);
    // Collinear corners give a zero sum, so such a face reports (0, 1, 0).
    return length > 1e-20f ? newell / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

glm::vec3 Mesh::faceNormalUnnormalized(size_t face) const {
    const auto& corners = faces[face].corners;
    return newellSum(positions.data(), corners.data(), corners.size());
}

glm::vec3 Mesh::faceNormal(size_t face) const { return unitNormalOrUp(faceNormalUnnormalized(face)); }

std::vector<glm::vec3> Mesh::vertexNormals() const {
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (size_t f = 0; f < faces.size(); ++f) {
        // Flat faces add nothing, so a vertex used only by flat faces keeps a zero sum and gets
        // (0, 1, 0) below.
        if (!faces[f].smooth) continue;
        const glm::vec3 sum = faceNormalUnnormalized(f);
        // The unscaled sums are added, so a larger planar face pulls the vertex normal harder.
        for (uint32_t corner : faces[f].corners) normals[corner] += sum;
    }
    for (glm::vec3& normal : normals) {
        const float length = glm::length(normal);
        normal = length > 1e-20f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return normals;
}

Bounds3 Mesh::bounds() const {
    Bounds3 box;
    for (const glm::vec3& position : positions) box.extend(position);
    return box;
}

bool Mesh::hasUVs() const {
    for (const Face& face : faces) {
        // A partial UV list does not count here.
        if (!face.uvs.empty() && face.uvs.size() == face.corners.size()) return true;
    }
    return false;
}

bool Mesh::validate(std::string* error) const {
    for (size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        std::string problem;
        // Only the first problem of the first bad face is reported, e.g. "face 2 has fewer than 3
        // vertices".
        if (face.corners.size() < 3) {
            problem = " has fewer than 3 vertices";
        } else if (!face.uvs.empty() && face.uvs.size() != face.corners.size()) {
            problem = " has mismatched UV count";
        } else {
            for (uint32_t corner : face.corners) {
                if (corner >= positions.size()) {
                    problem = " references missing vertex " + std::to_string(corner);
                    break;
                }
            }
        }
        if (!problem.empty()) {
            if (error) *error = "face " + std::to_string(f) + problem;
            return false;
        }
    }
    return true;
}

}  // namespace kivo
