// The deletes, merge at centre and compact walk the faces once (from the back for the faces after
// the last survivor) and renumber through a bitmap. These tests hold them to the plain rules,
// written out below step by step, on random meshes: short, long and odd selections, repeated
// corners, faces of up to seven corners, partial UV lists and corners naming missing vertices.
#include "scene/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>

namespace kivo {
namespace {

// ---- The plain rules ----

void plainCompact(Mesh& mesh, VertexSelection& selection) {
    // The reads of selection[v] further down assume that this call leaves the selection at least
    // as long as the position list.
    mesh.resizeSelection(selection);
    std::vector<Face>& faceList = mesh.faces.edit();
    std::vector<glm::vec3>& positionList = mesh.positions.edit();
    std::vector<Face> kept;
    for (Face face : faceList) {
        const size_t n = face.corners.size();
        // UVs follow the corners only when there is exactly one UV per corner. A UV list of any
        // other length is copied through unchanged by the line after the loop.
        const bool withUVs = face.uvs.size() == n;
        Face shrunk = face;
        shrunk.corners.clear();
        shrunk.uvs.clear();
        for (size_t i = 0; i < n; ++i) {
            // A corner equal to the next one, wrapping round from the last corner to the first, is
            // dropped. Corners {4, 4, 5, 6} become {4, 5, 6}, and corners {2, 2, 2} lose every
            // corner.
            if (face.corners[i] == face.corners[(i + 1) % n]) continue;
            shrunk.corners.push_back(face.corners[i]);
            if (withUVs) shrunk.uvs.push_back(face.uvs[i]);
        }
        if (!withUVs) shrunk.uvs = face.uvs;
        std::unordered_set<uint32_t> distinct(shrunk.corners.begin(), shrunk.corners.end());
        const bool missing = std::any_of(shrunk.corners.begin(), shrunk.corners.end(),
                                         [&](uint32_t v) { return v >= positionList.size(); });
        // A face survives only with at least three distinct corners and none past the position
        // list. For example, {1, 2, 1} shrinks to {1, 2} and is dropped, while {1, 2, 1, 3} is
        // kept whole.
        if (distinct.size() >= 3 && !missing) kept.push_back(shrunk);
    }
    // UINT32_MAX marks a vertex as unused. The next loop stamps 0 on every vertex that a kept face
    // names, and the loop after it turns each stamp into a new index in the old order.
    std::vector<uint32_t> newIndex(positionList.size(), UINT32_MAX);
    for (const Face& face : kept) {
        for (uint32_t v : face.corners) newIndex[v] = 0;
    }
    std::vector<glm::vec3> positions;
    VertexSelection bytes;
    // Unused vertices vanish together with their selection bytes. If only vertices 1 and 4 of five
    // are used, 1 becomes 0 and 4 becomes 1.
    for (size_t v = 0; v < positionList.size(); ++v) {
        if (newIndex[v] == UINT32_MAX) continue;
        newIndex[v] = static_cast<uint32_t>(positions.size());
        positions.push_back(positionList[v]);
        bytes.push_back(selection[v]);
    }
    for (Face& face : kept) {
        for (uint32_t& v : face.corners) v = newIndex[v];
    }
    faceList = kept;
    positionList = positions;
    selection = bytes;
    // The revision rises once per call, even when nothing moved, and the operation being checked
    // must match it.
    ++mesh.revision;
}

// Bytes past the end of a short selection count as unselected. Any nonzero byte counts as
// selected.
bool selectedIn(const VertexSelection& selection, uint32_t v) {
    return v < selection.size() && selection[v] != 0;
}

// Removes the faces `remove` names (by their index before the call); true when one went.
template <typename Remove>
bool plainRemoveThenCompact(Mesh& mesh, VertexSelection& selection, Remove remove) {
    std::vector<Face> kept;
    const std::vector<Face>& faceList = mesh.faces.read();
    for (size_t f = 0; f < faceList.size(); ++f) {
        if (!remove(faceList[f], f)) kept.push_back(faceList[f]);
    }
    const bool removed = kept.size() != faceList.size();
    mesh.faces.edit() = kept;
    // Compaction runs even when no face was removed, so the revision still rises and the selection
    // is still trimmed.
    plainCompact(mesh, selection);
    return removed;
}

bool plainDeleteFaces(Mesh& mesh, VertexSelection& selection) {
    mesh.resizeSelection(selection);
    const std::vector<uint32_t> selected = mesh.selectedFaces(selection);
    // Returns false when no face is selected, before any edit of the face or position arrays.
    if (selected.empty()) return false;
    const std::unordered_set<uint32_t> faceSet(selected.begin(), selected.end());
    plainRemoveThenCompact(mesh, selection, [&](const Face&, size_t f) { return faceSet.count(uint32_t(f)) != 0; });
    // plainCompact has already trimmed the selection to the surviving vertices. Every byte is then
    // cleared.
    selection.assign(selection.size(), 0);
    return true;
}

bool touchesSelection(const Face& face, const VertexSelection& selection) {
    return std::any_of(face.corners.begin(), face.corners.end(), [&](uint32_t v) { return selectedIn(selection, v); });
}

bool plainDeleteVertices(Mesh& mesh, VertexSelection& selection) {
    mesh.resizeSelection(selection);
    // Returns false when every byte is zero, including when the selection is empty.
    if (std::count(selection.begin(), selection.end(), uint8_t(0)) == std::ptrdiff_t(selection.size())) return false;
    plainRemoveThenCompact(mesh, selection, [&](const Face& face, size_t) { return touchesSelection(face, selection); });
    selection.assign(selection.size(), 0);
    return true;
}

bool hasEdgeIn(const Face& face, const EdgeSet& edges) {
    const size_t n = face.corners.size();
    for (size_t i = 0; i < n; ++i) {
        // Each side, including the closing one from the last corner back to the first, is looked
        // up with its smaller index first. Direction therefore does not matter.
        const uint32_t a = face.corners[i], b = face.corners[(i + 1) % n];
        if (edges.count(EdgeKey(std::min(a, b), std::max(a, b))) != 0) return true;
    }
    return false;
}

bool plainDeleteEdges(Mesh& mesh, VertexSelection& selection) {
    mesh.resizeSelection(selection);
    const std::vector<EdgeKey> selected = mesh.selectedEdges(selection);
    if (selected.empty()) return false;
    const EdgeSet edges(selected.begin(), selected.end());
    plainRemoveThenCompact(mesh, selection, [&](const Face& face, size_t) { return hasEdgeIn(face, edges); });
    selection.assign(selection.size(), 0);
    return true;
}

// The keeper is the lowest selected index and takes the mean position. Every corner on a selected
// vertex is renamed to the keeper, and plainCompact then collapses the resulting runs. With 2 at
// (0,0,0) and 5 at (2,0,0) selected, vertex 2 moves to (1,0,0). Face {2, 5, 7} becomes {2, 2, 7},
// shrinks to {2, 7} and is dropped.
bool plainMergeAtCenter(Mesh& mesh, VertexSelection& selection) {
    mesh.resizeSelection(selection);
    std::vector<uint32_t> selected;
    for (uint32_t v = 0; v < selection.size(); ++v) {
        if (selection[v] != 0) selected.push_back(v);
    }
    if (selected.size() < 2) return false;
    glm::vec3 sum(0.0f);
    for (uint32_t v : selected) sum += mesh.positions[v];
    const uint32_t keeper = selected.front();
    mesh.positions.edit()[keeper] = sum / float(selected.size());
    for (Face& face : mesh.faces.edit()) {
        for (uint32_t& v : face.corners) {
            if (selectedIn(selection, v)) v = keeper;
        }
    }
    // Only the keeper stays selected. If no surviving face uses the keeper, compaction removes it,
    // and the selection can end up empty.
    selection.assign(mesh.positions.size(), 0);
    selection[keeper] = 1;
    plainCompact(mesh, selection);
    return true;
}

// ---- Random meshes ----

struct MeshShape {
    uint32_t maxVertices;
    uint32_t maxFaces;
    bool missingCorners;  // some corners name vertices past the table
};

Mesh randomMesh(std::mt19937& random, const MeshShape& shape) {
    Mesh mesh;
    const uint32_t vertexCount = std::uniform_int_distribution<uint32_t>(0, shape.maxVertices)(random);
    for (uint32_t v = 0; v < vertexCount; ++v) mesh.addVertex({float(v), float(v % 7) * 0.5f, -float(v % 3)});
    const uint32_t faceCount = std::uniform_int_distribution<uint32_t>(0, shape.maxFaces)(random);
    // When missingCorners is set, reach runs two indices past the last vertex, so some corners can
    // name vertices that do not exist.
    const uint32_t reach = vertexCount + (shape.missingCorners ? 2 : 0);
    if (reach == 0) return mesh;
    // Corners come from a window, so that some vertices stay unused and runs repeat.
    const uint32_t window = std::min<uint32_t>(reach, 9);
    std::vector<Face>& faceList = mesh.faces.edit();
    for (uint32_t f = 0; f < faceCount; ++f) {
        Face face;
        const uint32_t base = std::uniform_int_distribution<uint32_t>(0, reach - window)(random);
        // A face gets zero to seven corners, so faces with none, one or two corners also occur and
        // must be dropped.
        const uint32_t n = std::uniform_int_distribution<uint32_t>(0, 7)(random);
        for (uint32_t i = 0; i < n; ++i) {
            face.corners.push_back(base + std::uniform_int_distribution<uint32_t>(0, window - 1)(random));
        }
        // Mostly a full UV list; sometimes none or one of the wrong length.
        const uint32_t uvKind = std::uniform_int_distribution<uint32_t>(0, 5)(random);
        // uvKind 0 to 2 gives one UV per corner and 3 gives none. 4 and 5 give n/2+1 UVs, which
        // matches n only when n is 1 or 2.
        const uint32_t uvCount = uvKind < 3 ? n : uvKind == 3 ? 0 : n / 2 + 1;
        for (uint32_t i = 0; i < uvCount; ++i) face.uvs.push_back({float(f), float(i)});
        face.smooth = (f % 3) == 0;
        faceList.push_back(face);
    }
    return mesh;
}

VertexSelection randomSelection(std::mt19937& random, size_t vertexCount) {
    // Shorter than, as long as or longer than the vertex list; sparse or dense; bytes other than 1.
    const size_t length = std::uniform_int_distribution<size_t>(vertexCount / 2, vertexCount + 3)(random);
    const uint32_t percent = std::uniform_int_distribution<uint32_t>(0, 100)(random);
    VertexSelection selection(length, 0);
    for (uint8_t& byte : selection) {
        if (std::uniform_int_distribution<uint32_t>(0, 99)(random) < percent) {
            byte = uint8_t(std::uniform_int_distribution<uint32_t>(1, 3)(random));
        }
    }
    return selection;
}

// Writes the failing input in compact form for the failure message.
std::string describe(const Mesh& mesh, const VertexSelection& selection) {
    std::ostringstream text;
    text << mesh.positions.size() << " positions\nfaces";
    for (const Face& face : mesh.faces) {
        text << " [";
        for (uint32_t v : face.corners) text << v << ' ';
        text << "uv" << face.uvs.size() << (face.smooth ? " s" : "") << ']';
    }
    text << "\nselection";
    for (uint8_t byte : selection) text << ' ' << int(byte);
    return text.str();
}

void expectSameResult(const Mesh& expected, const Mesh& actual, const VertexSelection& expectedSelection,
                      const VertexSelection& actualSelection) {
    ASSERT_EQ(expected.positions.size(), actual.positions.size());
    // Bit for bit, including the merged centre.
    for (size_t v = 0; v < expected.positions.size(); ++v) {
        // memcmp compares bits, so a centre summed in a different order, or a zero of the other
        // sign, counts as a mismatch.
        EXPECT_EQ(0, std::memcmp(&expected.positions[v], &actual.positions[v], sizeof(glm::vec3))) << "vertex " << v;
    }
    ASSERT_EQ(expected.faces.size(), actual.faces.size());
    for (size_t f = 0; f < expected.faces.size(); ++f) {
        EXPECT_TRUE(expected.faces[f].corners == actual.faces[f].corners) << "face " << f;
        EXPECT_TRUE(expected.faces[f].uvs == actual.faces[f].uvs) << "face " << f;
        EXPECT_EQ(expected.faces[f].smooth, actual.faces[f].smooth) << "face " << f;
    }
    EXPECT_EQ(expectedSelection, actualSelection);
    // The revision must match too, so the operation must bump it exactly as often as the plain
    // rule does.
    EXPECT_EQ(expected.revision, actual.revision);
}

using Operation = bool (*)(Mesh&, VertexSelection&);

struct OperationCase {
    const char* name;
    Operation fast;
    Operation plain;
    bool falseLeavesMesh;  // false means nothing changed, not even a private copy of the arrays
};

// Keeps each edge with a chance of one in three. The seed comes from the selection length, and
// both sides read it before either side edits anything. The fast and plain sides of one case
// therefore draw the same set from identical meshes.
EdgeSet randomEdgeSet(const Mesh& mesh, uint32_t seed) {
    EdgeSet edges;
    std::mt19937 random(seed);
    for (const EdgeKey& edge : mesh.edges()) {
        if (random() % 3 == 0) edges.insert(edge);
    }
    return edges;
}

std::unordered_set<uint32_t> randomFaceSet(const Mesh& mesh, uint32_t seed) {
    std::unordered_set<uint32_t> faceSet;
    std::mt19937 random(seed);
    // Indices run two past the face count, so the set can name faces that do not exist.
    for (uint32_t f = 0; f < mesh.faces.size() + 2; ++f) {
        if (random() % 3 == 0) faceSet.insert(f);
    }
    return faceSet;
}

// Each entry pairs a Mesh operation with its plain rule. compact always reports true. The three
// remove entries pass the selection exactly as given, with no resize beforehand.
const OperationCase kOperations[] = {
    {"compact", [](Mesh& m, VertexSelection& s) { m.compact(s); return true; },
     [](Mesh& m, VertexSelection& s) { plainCompact(m, s); return true; }, false},
    {"deleteFaces", [](Mesh& m, VertexSelection& s) { return m.deleteFaces(s); }, plainDeleteFaces, true},
    {"deleteVertices", [](Mesh& m, VertexSelection& s) { return m.deleteVertices(s); }, plainDeleteVertices, true},
    {"deleteEdges", [](Mesh& m, VertexSelection& s) { return m.deleteEdges(s); }, plainDeleteEdges, true},
    {"mergeAtCenter", [](Mesh& m, VertexSelection& s) { return m.mergeAtCenter(s); }, plainMergeAtCenter, true},
    // The building blocks read the selection as given, also when it is longer than the vertex list.
    {"removeFacesTouching", [](Mesh& m, VertexSelection& s) { return m.removeFacesTouching(s); },
     [](Mesh& m, VertexSelection& s) {
         return plainRemoveThenCompact(m, s, [&](const Face& face, size_t) { return touchesSelection(face, s); });
     },
     false},
    {"removeFacesWithEdges",
     [](Mesh& m, VertexSelection& s) { return m.removeFacesWithEdges(s, randomEdgeSet(m, uint32_t(s.size()))); },
     [](Mesh& m, VertexSelection& s) {
         const EdgeSet edges = randomEdgeSet(m, uint32_t(s.size()));
         return plainRemoveThenCompact(m, s, [&](const Face& face, size_t) { return hasEdgeIn(face, edges); });
     },
     false},
    {"removeFacesInSet",
     [](Mesh& m, VertexSelection& s) { return m.removeFacesInSet(s, randomFaceSet(m, uint32_t(s.size()))); },
     [](Mesh& m, VertexSelection& s) {
         const std::unordered_set<uint32_t> faceSet = randomFaceSet(m, uint32_t(s.size()));
         return plainRemoveThenCompact(m, s, [&](const Face&, size_t f) { return faceSet.count(uint32_t(f)) != 0; });
     },
     false},
};

const MeshShape kShapes[] = {
    {6, 6, false},
    {12, 16, true},
    // Past one 64-bit word of the used-vertex map, so renumbering crosses word boundaries.
    {300, 120, false},
    {300, 120, true},
};

TEST(MeshCompaction, EveryOperationMatchesThePlainRuleOnRandomMeshes) {
    for (const OperationCase& operation : kOperations) {
        for (const MeshShape& shape : kShapes) {
            // Every operation and shape restarts from the same seed, so all operations see the
            // same 300 meshes of each shape.
            std::mt19937 random(12345);
            for (int round = 0; round < 300; ++round) {
                const Mesh original = randomMesh(random, shape);
                const VertexSelection selection = randomSelection(random, original.positions.size());
                Mesh expected = original;
                Mesh actual = original;  // shares the arrays with `original` until it writes
                VertexSelection expectedSelection = selection;
                VertexSelection actualSelection = selection;
                const bool expectedResult = operation.plain(expected, expectedSelection);
                const bool actualResult = operation.fast(actual, actualSelection);
                EXPECT_EQ(expectedResult, actualResult);
                expectSameResult(expected, actual, expectedSelection, actualSelection);
                // A false result from a delete or merge must leave every nonempty face and
                // position array sharing storage with the original, so no copy was made.
                if (!actualResult && operation.falseLeavesMesh) {
                    EXPECT_TRUE(actual.faces.empty() || actual.faces.sharesWith(original.faces));
                    EXPECT_TRUE(actual.positions.empty() || actual.positions.sharesWith(original.positions));
                }
                // Stops at the first failing round and prints the operation, the round and the
                // input, so the case can be rebuilt.
                if (HasFailure()) {
                    ADD_FAILURE() << operation.name << ", round " << round << ", on\n" << describe(original, selection);
                    return;
                }
            }
        }
    }
}

// Everything selected: delete faces and merge at centre leave nothing (the whole-mesh case the
// backward walk takes alone), while a single survivor at the front keeps its place.
TEST(MeshCompaction, WholeSelectionEmptiesTheMeshAndOneUnselectedFaceSurvives) {
    Mesh grid;
    for (uint32_t v = 0; v < 200; ++v) grid.addVertex({float(v), 0, 0});
    // f runs 0, 2, …, 196, which gives 99 quads. Each quad shares vertices f+2 and f+3 with the
    // next one.
    for (uint32_t f = 0; f + 3 < 200; f += 2) grid.addFace({f, f + 1, f + 3, f + 2});

    Mesh all = grid;
    VertexSelection selection(200, 1);
    ASSERT_TRUE(all.deleteFaces(selection));
    EXPECT_TRUE(all.faces.empty());
    EXPECT_TRUE(all.positions.empty());
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(grid.faces.size(), 99u);  // the shared original is untouched

    Mesh merged = grid;
    selection.assign(200, 1);
    ASSERT_TRUE(merged.mergeAtCenter(selection));
    EXPECT_TRUE(merged.faces.empty());
    EXPECT_TRUE(merged.positions.empty());
    EXPECT_TRUE(selection.empty());

    Mesh front = grid;
    selection.assign(200, 1);
    // With vertex 0 unselected, face 0 ({0, 1, 3, 2}) is the only face with an unselected corner,
    // so it alone survives. Vertices 0 to 3 keep their order, so vertex 3 is still at (3, 0, 0).
    selection[0] = 0;
    ASSERT_TRUE(front.deleteFaces(selection));
    ASSERT_EQ(front.faces.size(), 1u);
    EXPECT_TRUE(front.faces[0].corners == std::vector<uint32_t>({0, 1, 3, 2}));
    EXPECT_EQ(front.positions.size(), 4u);
    EXPECT_EQ(front.positions[3], glm::vec3(3, 0, 0));
    EXPECT_EQ(selection, VertexSelection(4, 0));
}

}  // namespace
}  // namespace kivo
