// Extrude: selected faces move out as one region along their summed normal with side walls on
// the region's boundary; without a selected face, the selected edges grow a wall each.
#include <algorithm>

#include "scene/edge_map.h"
#include "scene/mesh.h"

namespace kivo {

namespace {

constexpr uint32_t kNoVertex = UINT32_MAX;

const SmallVector<glm::vec2, 4> kWallUVs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// Appends a copy of `vertex` moved by `offset` the first time it is asked for; `copyOf` maps old
// vertices to their copies and `added` lists the copies in order of creation.
uint32_t copyVertex(std::vector<glm::vec3>& positions, std::vector<uint32_t>& copyOf, std::vector<uint32_t>& added,
                    uint32_t vertex, const glm::vec3& offset) {
    if (copyOf[vertex] == kNoVertex) {
        copyOf[vertex] = static_cast<uint32_t>(positions.size());
        positions.push_back(positions[vertex] + offset);
        added.push_back(copyOf[vertex]);
    }
    return copyOf[vertex];
}

void selectOnly(VertexSelection& selection, size_t vertexCount, const std::vector<uint32_t>& vertices) {
    selection.assign(vertexCount, 0);
    for (uint32_t vertex : vertices) selection[vertex] = 1;
}

bool extrudeRegion(Mesh& mesh, VertexSelection& selection, const std::vector<uint32_t>& region, float distance) {
    const std::vector<Face>& original = mesh.faces;
    // The walls in order (region faces, then corners), with the original corners they join.
    struct Wall {
        uint32_t from;
        uint32_t to;
        bool smooth;
    };
    std::vector<Wall> walls;
    glm::vec3 normalSum(0.0f);
    {
        // How often each edge is used by the region, counted in one pass over its faces; an edge
        // used once lies on the boundary and gets a wall. The count goes before the copies are
        // made, so their memory can reuse its table's.
        EdgeMap<EdgeMapStorage::kHeap> edgeUses(mesh.positions.size());
        for (uint32_t f : region) {
            const auto& corners = original[f].corners;
            const size_t n = corners.size();
            for (size_t i = 0; i < n; ++i) ++*edgeUses.insert(corners[i], corners[i + 1 == n ? 0 : i + 1], 0).value;
        }
        for (uint32_t f : region) {
            const Face& face = original[f];
            const size_t n = face.corners.size();
            for (size_t i = 0; i < n; ++i) {
                const uint32_t m = face.corners[i];
                const uint32_t o = face.corners[i + 1 == n ? 0 : i + 1];
                if (*edgeUses.find(m, o) == 1) walls.push_back(Wall{m, o, face.smooth});
            }
            normalSum += mesh.faceNormalUnnormalized(f);
        }
    }
    // A closed selection has no boundary to put walls on.
    if (walls.empty()) return false;
    const float length = glm::length(normalSum);
    const glm::vec3 direction = length > 1e-12f ? normalSum / length : glm::vec3(0.0f);
    const glm::vec3 offset = direction * distance;

    // Copies are numbered in order of first use; the region's faces move onto them in the same
    // pass, and the copies are appended in one go after it.
    const auto firstCopy = static_cast<uint32_t>(mesh.positions.size());
    std::vector<uint32_t> copyOf(mesh.positions.size(), kNoVertex);
    std::vector<uint32_t> copied;  // the original of each copy
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : region) {
        for (uint32_t& vertex : faces[f].corners) {
            uint32_t& copy = copyOf[vertex];
            if (copy == kNoVertex) {
                copy = firstCopy + static_cast<uint32_t>(copied.size());
                copied.push_back(vertex);
            }
            vertex = copy;
        }
    }
    std::vector<glm::vec3>& positions = mesh.positions.edit();
    positions.reserve(positions.size() + copied.size());
    for (uint32_t vertex : copied) positions.push_back(positions[vertex] + offset);

    faces.reserve(faces.size() + walls.size());
    for (const Wall& wall : walls) {
        faces.push_back(Face{{wall.from, wall.to, copyOf[wall.to], copyOf[wall.from]}, kWallUVs, wall.smooth});
    }

    selection.assign(positions.size(), 0);
    std::fill(selection.begin() + firstCopy, selection.end(), uint8_t(1));
    mesh.compact(selection);
    return true;
}

bool extrudeEdges(Mesh& mesh, VertexSelection& selection, float distance) {
    // One pass finds the selected edges in order of first appearance (the order of
    // selectedEdges()) with the direction of the first face using each, and sums the normals:
    // each use of a selected edge adds the face's normal to both of its ends, and only the total
    // of those per-vertex sums matters.
    struct Direction {
        uint32_t from;
        uint32_t to;
    };
    std::vector<Direction> directions;  // one per selected edge, in order
    const size_t vertexCount = mesh.positions.size();
    EdgeMap<> seen(vertexCount);
    glm::vec3 normalTotal(0.0f);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& corners = mesh.faces[f].corners;
        const size_t n = corners.size();
        glm::vec3 faceNormal(0.0f);
        bool normalKnown = false;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t from = corners[i];
            const uint32_t to = corners[i + 1 == n ? 0 : i + 1];
            if (from == to || from >= vertexCount || to >= vertexCount || selection[from] == 0 || selection[to] == 0)
                continue;
            if (seen.insert(from, to, 0).added) directions.push_back(Direction{from, to});
            if (!normalKnown) {
                faceNormal = mesh.faceNormalUnnormalized(f);
                normalKnown = true;
            }
            normalTotal += faceNormal;
            normalTotal += faceNormal;
        }
    }
    if (directions.empty()) return false;
    const float length = glm::length(normalTotal);
    const glm::vec3 direction = length > 1e-12f ? normalTotal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 offset = direction * distance;

    std::vector<uint32_t> copyOf(vertexCount, kNoVertex);
    std::vector<uint32_t> added;
    std::vector<glm::vec3>& positions = mesh.positions.edit();
    for (const Direction& edge : directions) {
        copyVertex(positions, copyOf, added, std::min(edge.from, edge.to), offset);
        copyVertex(positions, copyOf, added, std::max(edge.from, edge.to), offset);
    }
    std::vector<Face>& faces = mesh.faces.edit();
    faces.reserve(faces.size() + directions.size());
    for (const Direction& edge : directions) {
        const uint32_t e = edge.from;
        const uint32_t f = edge.to;
        faces.push_back(Face{{f, e, copyOf[e], copyOf[f]}, kWallUVs, false});
    }

    selectOnly(selection, mesh.positions.size(), added);
    ++mesh.revision;
    return true;
}

}  // namespace

bool Mesh::extrude(VertexSelection& selection, float distance) {
    resizeSelection(selection);
    const std::vector<uint32_t> region = selectedFaces(selection);
    if (!region.empty()) return extrudeRegion(*this, selection, region, distance);
    return extrudeEdges(*this, selection, distance);
}

}  // namespace kivo
