// The edge queries, split edges and extrude against plain versions of their rules (hash sets and
// ordered maps, no per-vertex tables) on small random meshes: shared and repeated edges, corner
// runs on one vertex, n-gons, faces with and without UVs, partial selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scene/mesh.h"

namespace kivo {
namespace {

bool selectedIn(const VertexSelection& selection, uint32_t vertex) {
    return vertex < selection.size() && selection[vertex] != 0;
}

EdgeKey keyOf(uint32_t a, uint32_t b) { return EdgeKey(std::min(a, b), std::max(a, b)); }

// Lists each undirected edge once, in order of first appearance, and skips sides between equal
// corners. Face {3, 1, 1, 2} gives (1,3), (1,2), (2,3).
std::vector<EdgeKey> plainEdges(const Mesh& mesh) {
    std::vector<EdgeKey> result;
    EdgeSet seen;
    for (const Face& face : mesh.faces) {
        const size_t n = face.corners.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = face.corners[i];
            const uint32_t b = face.corners[(i + 1) % n];
            if (a != b && seen.insert(keyOf(a, b)).second) result.push_back(keyOf(a, b));
        }
    }
    return result;
}

// An edge counts as selected only when both its ends are selected. Ends past a short selection
// count as unselected.
std::vector<EdgeKey> plainSelectedEdges(const Mesh& mesh, const VertexSelection& selection) {
    std::vector<EdgeKey> result;
    for (const EdgeKey& edge : plainEdges(mesh)) {
        if (selectedIn(selection, edge.first) && selectedIn(selection, edge.second)) result.push_back(edge);
    }
    return result;
}

// Appends one midpoint per selected edge, in edge order. Each face side that has a midpoint gets
// it inserted after the side's first corner. For example, face {0, 1, 2} with edge (0,1) split
// into new vertex 3 becomes {0, 3, 1, 2}. Returns the number of edges split.
int32_t plainSplitEdges(Mesh& mesh, VertexSelection& selection) {
    mesh.resizeSelection(selection);
    const std::vector<EdgeKey> selected = plainSelectedEdges(mesh, selection);
    if (selected.empty()) return 0;
    std::map<EdgeKey, uint32_t> midpointOf;
    std::vector<glm::vec3>& positions = mesh.positions.edit();
    for (const EdgeKey& edge : selected) {
        midpointOf[edge] = static_cast<uint32_t>(positions.size());
        positions.push_back((positions[edge.first] + positions[edge.second]) * 0.5f);
    }
    for (Face& face : mesh.faces.edit()) {
        const size_t n = face.corners.size();
        const bool withUVs = face.uvs.size() == n;
        std::vector<uint32_t> corners;
        std::vector<glm::vec2> uvs;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = face.corners[i];
            const uint32_t b = face.corners[(i + 1) % n];
            corners.push_back(a);
            if (withUVs) uvs.push_back(face.uvs[i]);
            const auto found = midpointOf.find(keyOf(a, b));
            if (a == b || found == midpointOf.end()) continue;
            corners.push_back(found->second);
            // The new UV is the mean of the side's two UVs. A UV list of any other length keeps
            // its old value.
            if (withUVs) uvs.push_back((face.uvs[i] + face.uvs[(i + 1) % n]) * 0.5f);
        }
        face.corners = corners;
        if (withUVs) face.uvs = uvs;
    }
    mesh.resizeSelection(selection);
    // The bytes for the new midpoints sit at the end of the resized selection and are set to 1.
    // The bytes before them keep their values.
    std::fill(selection.end() - static_cast<ptrdiff_t>(selected.size()), selection.end(), uint8_t(1));
    ++mesh.revision;
    return static_cast<int32_t>(selected.size());
}

const std::vector<glm::vec2> kWallUVs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

glm::vec3 unitOr(const glm::vec3& sum, const glm::vec3& fallback) {
    const float length = glm::length(sum);
    // Returns the fallback when the sum has length at most 1e-12, as when opposite normals cancel.
    return length > 1e-12f ? sum / length : fallback;
}

// Copies `vertex` moved by `offset` on first request; `added` lists the copies in order.
uint32_t plainCopy(Mesh& mesh, std::map<uint32_t, uint32_t>& copyOf, std::vector<uint32_t>& added, uint32_t vertex,
                   const glm::vec3& offset) {
    const auto found = copyOf.find(vertex);
    if (found != copyOf.end()) return found->second;
    std::vector<glm::vec3>& positions = mesh.positions.edit();
    const auto copy = static_cast<uint32_t>(positions.size());
    positions.push_back(positions[vertex] + offset);
    copyOf[vertex] = copy;
    added.push_back(copy);
    return copy;
}

// Resets the selection to the vertex count, with only the given vertices set.
void selectOnly(Mesh& mesh, VertexSelection& selection, const std::vector<uint32_t>& vertices) {
    selection.assign(mesh.positions.size(), 0);
    for (uint32_t vertex : vertices) selection[vertex] = 1;
}

// With selected faces, sides used exactly once within the region are boundary sides and grow walls
// {m, o, copy of o, copy of m}. The region's faces move onto copies of their corners, and the
// originals left unused go in the compaction. Without selected faces, each selected edge grows a
// wall instead. For two triangles {0,1,2} and {2,1,3}, side (1,2) is used twice and gets no wall,
// while the four other sides do.
bool plainExtrude(Mesh& mesh, VertexSelection& selection, float distance) {
    mesh.resizeSelection(selection);
    const std::vector<uint32_t> region = mesh.selectedFaces(selection);
    std::map<uint32_t, uint32_t> copyOf;
    std::vector<uint32_t> added;
    if (!region.empty()) {
        std::map<EdgeKey, int> uses;
        glm::vec3 normalSum(0.0f);
        for (uint32_t f : region) {
            const auto& corners = mesh.faces[f].corners;
            for (size_t i = 0; i < corners.size(); ++i) ++uses[keyOf(corners[i], corners[(i + 1) % corners.size()])];
            normalSum += mesh.faceNormalUnnormalized(f);
        }
        std::vector<Face> walls;
        for (uint32_t f : region) {
            const Face& face = mesh.faces[f];
            const size_t n = face.corners.size();
            for (size_t i = 0; i < n; ++i) {
                const uint32_t m = face.corners[i];
                const uint32_t o = face.corners[(i + 1) % n];
                if (uses[keyOf(m, o)] == 1) walls.push_back(Face{{m, o, o, m}, kWallUVs, face.smooth});
            }
        }
        // A region with no side used exactly once returns false before any edit.
        if (walls.empty()) return false;
        // The offset is the unit sum of the region's unnormalised face normals, times distance. A
        // sum near zero gives no offset.
        const glm::vec3 offset = unitOr(normalSum, glm::vec3(0.0f)) * distance;
        // Copies are made in face order, then corner order, which fixes the numbering of the new
        // vertices.
        for (uint32_t f : region) {
            for (uint32_t vertex : mesh.faces[f].corners) plainCopy(mesh, copyOf, added, vertex, offset);
        }
        for (Face& wall : walls) {
            wall.corners[2] = copyOf[wall.corners[2]];
            wall.corners[3] = copyOf[wall.corners[3]];
        }
        std::vector<Face>& faces = mesh.faces.edit();
        for (uint32_t f : region) {
            for (uint32_t& vertex : faces[f].corners) vertex = copyOf[vertex];
        }
        faces.insert(faces.end(), walls.begin(), walls.end());
        selectOnly(mesh, selection, added);
        // Drops original vertices that no face uses any more, and compacts the selection along
        // with them.
        mesh.compact(selection);
        return true;
    }
    const std::vector<EdgeKey> selected = plainSelectedEdges(mesh, selection);
    if (selected.empty()) return false;
    // Keeps the direction in which the first face to use an edge runs it. Every selected edge gets
    // an entry, because both come from face sides between two different selected corners.
    std::map<EdgeKey, EdgeKey> direction;  // as first used by a face
    glm::vec3 normalTotal(0.0f);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& corners = mesh.faces[f].corners;
        const size_t n = corners.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t from = corners[i];
            const uint32_t to = corners[(i + 1) % n];
            if (from == to || !selectedIn(selection, from) || !selectedIn(selection, to)) continue;
            direction.emplace(keyOf(from, to), EdgeKey(from, to));
            normalTotal += mesh.faceNormalUnnormalized(f);
            normalTotal += mesh.faceNormalUnnormalized(f);
        }
    }
    // The offset falls back to the +Y axis when the normals cancel.
    const glm::vec3 offset = unitOr(normalTotal, glm::vec3(0.0f, 1.0f, 0.0f)) * distance;
    for (const EdgeKey& edge : selected) {
        plainCopy(mesh, copyOf, added, edge.first, offset);
        plainCopy(mesh, copyOf, added, edge.second, offset);
    }
    for (const EdgeKey& edge : selected) {
        const auto [e, f] = direction.at(edge);
        // The wall {to, from, copy of from, copy of to} runs against the face's direction, and it
        // is never smooth.
        mesh.faces.edit().push_back(Face{{f, e, copyOf[e], copyOf[f]}, kWallUVs, false});
    }
    selectOnly(mesh, selection, added);
    // No vertex falls out of use, so the revision is bumped directly without compaction.
    ++mesh.revision;
    return true;
}

struct RandomMeshShape {
    const char* name;
    uint32_t vertices;
    uint32_t faces;
    uint32_t maxCorners;    // corner counts run from 3 to this
    int repeatPercent;      // chance that a corner repeats the one before it
    int selectedPercent;    // chance that a vertex is selected
};

// Faces drawn from a small vertex pool, so that edges are shared by several faces in either
// direction; some faces have UVs, some are smooth.
Mesh randomMesh(std::mt19937& random, const RandomMeshShape& shape) {
    Mesh mesh;
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    for (uint32_t v = 0; v < shape.vertices; ++v) {
        mesh.addVertex({coordinate(random), coordinate(random), coordinate(random)});
    }
    for (uint32_t f = 0; f < shape.faces; ++f) {
        // n runs from 3 to maxCorners. With maxCorners 4, random() % 2 gives 3 or 4.
        const uint32_t n = 3 + random() % (shape.maxCorners - 2);
        SmallVector<uint32_t, 4> corners;
        SmallVector<glm::vec2, 4> uvs;
        for (uint32_t i = 0; i < n; ++i) {
            // A repeated corner builds a run on one vertex. The first corner never repeats.
            const bool repeat = i > 0 && int(random() % 100) < shape.repeatPercent;
            corners.push_back(repeat ? corners.back() : uint32_t(random() % shape.vertices));
            uvs.push_back({coordinate(random), coordinate(random)});
        }
        // One face in three loses its UVs. The rest keep one UV per corner.
        if (random() % 3 == 0) uvs.clear();
        mesh.addFace(corners, uvs, random() % 2 == 0);
    }
    return mesh;
}

VertexSelection randomSelection(std::mt19937& random, size_t count, int selectedPercent) {
    VertexSelection selection(count);
    // Selected bytes are 1 to 3, so any nonzero byte must count as selected.
    for (uint8_t& byte : selection) byte = int(random() % 100) < selectedPercent ? uint8_t(1 + random() % 3) : 0;
    return selection;
}

void expectSameMesh(const Mesh& actual, const Mesh& expected) {
    ASSERT_EQ(actual.positions.size(), expected.positions.size());
    for (size_t v = 0; v < actual.positions.size(); ++v) EXPECT_EQ(actual.positions[v], expected.positions[v]) << v;
    ASSERT_EQ(actual.faces.size(), expected.faces.size());
    for (size_t f = 0; f < actual.faces.size(); ++f) {
        EXPECT_EQ(actual.faces[f].corners, expected.faces[f].corners) << "face " << f;
        EXPECT_EQ(actual.faces[f].uvs, expected.faces[f].uvs) << "face " << f;
        EXPECT_EQ(actual.faces[f].smooth, expected.faces[f].smooth) << "face " << f;
    }
    EXPECT_EQ(actual.revision, expected.revision);
}

const RandomMeshShape kShapes[] = {
    {"triangles and quads, dense", 6, 8, 4, 0, 80},
    {"n-gons over few vertices", 5, 6, 8, 0, 70},
    {"corner runs on one vertex", 8, 10, 6, 30, 75},
    {"sparse selection", 30, 25, 5, 5, 35},
    {"everything selected", 12, 14, 4, 10, 100},
    {"larger soup", 60, 80, 6, 5, 60},
};

TEST(MeshEdgeOpsReference, EdgeQueriesMatchThePlainRule) {
    std::mt19937 random(11);
    for (const RandomMeshShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 40; ++round) {
            Mesh mesh = randomMesh(random, shape);
            // Selections of the right length, too short and too long (bytes past the vertices set).
            const size_t lengths[] = {shape.vertices, shape.vertices / 2, shape.vertices + 5};
            const VertexSelection selection = randomSelection(random, lengths[round % 3], shape.selectedPercent);
            ASSERT_EQ(mesh.edges(), plainEdges(mesh));
            ASSERT_EQ(mesh.selectedEdges(selection), plainSelectedEdges(mesh, selection));
            // Corners naming vertices the mesh lacks: a selection long enough to select them.
            mesh.faces.edit()[0].corners.push_back(shape.vertices + 2);
            const VertexSelection all(shape.vertices + 5, 1);
            ASSERT_EQ(mesh.edges(), plainEdges(mesh));
            ASSERT_EQ(mesh.selectedEdges(all), plainSelectedEdges(mesh, all));
        }
    }
}

TEST(MeshEdgeOpsReference, SplitEdgesMatchesThePlainRule) {
    std::mt19937 random(23);
    for (const RandomMeshShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 40; ++round) {
            Mesh mesh = randomMesh(random, shape);
            // Some faces with more corners than their list has room for inline, others at the limit.
            if (round % 2 == 0) mesh.faces.edit()[0].corners.reserve(16);
            VertexSelection selection = randomSelection(random, shape.vertices, shape.selectedPercent);
            Mesh expected = mesh;
            expected.revision = mesh.revision;
            VertexSelection expectedSelection = selection;
            const int32_t expectedSplits = plainSplitEdges(expected, expectedSelection);
            // Both sides start from the same mesh and selection. They must agree on the split
            // count, the mesh and the selection.
            ASSERT_EQ(mesh.splitEdges(selection), expectedSplits);
            expectSameMesh(mesh, expected);
            EXPECT_EQ(selection, expectedSelection);
        }
    }
}

TEST(MeshEdgeOpsReference, ExtrudeMatchesThePlainRule) {
    std::mt19937 random(37);
    for (const RandomMeshShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 40; ++round) {
            Mesh mesh = randomMesh(random, shape);
            VertexSelection selection = randomSelection(random, shape.vertices, shape.selectedPercent);
            // Every third round without selected faces, so that the selected edges grow walls.
            if (round % 3 == 0) {
                // Clears the first corner of each fully selected face, so that no face is
                // selected. Later faces see the bytes already cleared for earlier ones.
                for (size_t f = 0; f < mesh.faces.size(); ++f) {
                    bool all = true;
                    for (uint32_t corner : mesh.faces[f].corners) all = all && selection[corner] != 0;
                    if (all) selection[mesh.faces[f].corners[0]] = 0;
                }
            }
            Mesh expected = mesh;
            expected.revision = mesh.revision;
            VertexSelection expectedSelection = selection;
            // Both sides extrude by the same distance of 0.75, and their results must match.
            const bool expectedDone = plainExtrude(expected, expectedSelection, 0.75f);
            ASSERT_EQ(mesh.extrude(selection, 0.75f), expectedDone);
            expectSameMesh(mesh, expected);
            EXPECT_EQ(selection, expectedSelection);
        }
    }
}

}  // namespace
}  // namespace kivo
