/*
 * Exercises the Mesh editing operations on small hand-built meshes: selection queries, compaction,
 * delete, extrude, normal flipping, both merges and edge splitting. The operations take a
 * per-vertex byte selection by reference, where any nonzero byte counts as selected, and most of
 * them hand it back sized to the new vertex count and renumbered along with the positions. The
 * tests expect revision 1 on an untouched mesh, 2 after one successful change, and still 1 after a
 * refusal. The merge-by-distance tests compare against referenceTargets, a brute-force pairwise
 * form of the claiming rule, on a line of points, random clouds and extreme coordinates.
 */
#include "scene/mesh.h"

#include <gtest/gtest.h>

#include "support/expect_near.h"
#include "support/test_meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace kivo {
namespace {

using test::expectNear;

using Corners = std::vector<uint32_t>;
using Bytes = VertexSelection;

// UV list given to hand-built quads, and also the exact UVs every extrude wall is expected to
// carry, even when its source face has none.
const std::vector<glm::vec2> kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The tests rely on this cube having 8 vertices and 6 faces, lying within -1..1 around the origin,
// with vertices 4..7 forming the top face at y = 1.
Mesh cube() {
    return test::edgeTwoCube(true);
}

// Index of the cube's top face, whose corners walk 4, 7, 6, 5; extrude keeps that index while
// pointing the face at the new vertices.
constexpr uint32_t kTopFace = 1;

// Two quads side by side on the XY plane sharing the edge {1, 4}:
// 0(0,0) 1(1,0) 2(2,0) / 3(0,1) 4(1,1) 5(2,1); faces 0,1,4,3 and 1,2,5,4, both facing +Z.
Mesh twoQuads(bool withUVs = true) {
    Mesh mesh;
    for (float y : {0.0f, 1.0f}) {
        for (float x : {0.0f, 1.0f, 2.0f}) mesh.addVertex({x, y, 0});
    }
    // The third argument sets smooth shading: the left quad is flat and the right one smooth,
    // which lets tests see which face a new face takes its shading from. With withUVs false both
    // faces get an empty UV list.
    mesh.addFace({0, 1, 4, 3}, withUVs ? kUnitSquare : std::vector<glm::vec2>{}, false);
    mesh.addFace({1, 2, 5, 4}, withUVs ? kUnitSquare : std::vector<glm::vec2>{}, true);
    return mesh;
}

// Builds a selection sized to the vertex count with 1 at each listed index; every index given must
// be below the vertex count.
Bytes selectOnly(const Mesh& mesh, std::initializer_list<uint32_t> vertices) {
    Bytes selection(mesh.positions.size(), 0);
    for (uint32_t v : vertices) selection[v] = 1;
    return selection;
}

// Copies each face's corner list in face order, so one comparison checks both the corners and the
// order of the faces.
std::vector<Corners> cornersOf(const Mesh& mesh) {
    std::vector<Corners> result;
    for (const Face& face : mesh.faces) result.emplace_back(face.corners.begin(), face.corners.end());
    return result;
}

// Lists the selected vertex indices in ascending order; any nonzero byte counts.
std::vector<uint32_t> selectedIndices(const Bytes& selection) {
    std::vector<uint32_t> result;
    for (size_t v = 0; v < selection.size(); ++v) {
        if (selection[v]) result.push_back(uint32_t(v));
    }
    return result;
}

// Every face keeps one UV per corner or none, and names existing vertices.
void expectConsistent(const Mesh& mesh, const Bytes& selection) {
    std::string error;
    EXPECT_TRUE(mesh.validate(&error)) << error;
    EXPECT_EQ(selection.size(), mesh.positions.size());
}

// ---- Selection queries ----

TEST(MeshSelection, ResizeAddsZerosAndDropsSurplus) {
    // unitQuad has 4 vertices, so a 2-byte selection is padded with zeros to 4 and a 6-byte one is
    // cut to its first 4; the method works on a const mesh.
    const Mesh mesh = test::unitQuad();
    Bytes shortSelection = {1, 1};
    mesh.resizeSelection(shortSelection);
    EXPECT_EQ(shortSelection, (Bytes{1, 1, 0, 0}));
    Bytes longSelection = {1, 0, 1, 0, 1, 1};
    mesh.resizeSelection(longSelection);
    EXPECT_EQ(longSelection, (Bytes{1, 0, 1, 0}));
}

// An edge counts when both its ends are selected and a face when all its corners are. Edges come
// back with the smaller index first, in the order met while walking each face's corners, and
// without repeats: the right quad adds {1, 2}, {2, 5}, {4, 5} but not {1, 4} again.
TEST(MeshSelection, EdgesAndFacesFollowTheVertexBytes) {
    struct Case {
        const char* name;
        Bytes selection;
        std::vector<EdgeKey> edges;
        std::vector<uint32_t> faces;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"shared edge", {0, 1, 0, 0, 1, 0}, {{1, 4}}, {}},
        {"left quad", {1, 1, 0, 1, 1, 0}, {{0, 1}, {1, 4}, {3, 4}, {0, 3}}, {0}},
        {"everything", {1, 1, 1, 1, 1, 1}, {{0, 1}, {1, 4}, {3, 4}, {0, 3}, {1, 2}, {2, 5}, {4, 5}}, {0, 1}},
        // Bytes other than 1 still count as selected.
        {"non-one bytes", {0, 7, 255, 0, 2, 9}, {{1, 4}, {1, 2}, {2, 5}, {4, 5}}, {1}},
        // A selection shorter than the vertex count leaves the missing vertices unselected.
        {"short selection", {1, 1, 1, 1, 1}, {{0, 1}, {1, 4}, {3, 4}, {0, 3}, {1, 2}}, {0}},
    };
    const Mesh mesh = twoQuads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edge and face lists are compared exactly, so their order is part of what is tested.
        EXPECT_EQ(mesh.selectedEdges(c.selection), c.edges);
        EXPECT_EQ(mesh.selectedFaces(c.selection), c.faces);
    }
}

TEST(MeshSelection, FaceWithoutCornersIsNeverSelected) {
    Mesh mesh = test::unitQuad();
    // The appended face has no corners; with all four vertices selected it still must not be
    // reported, so an empty corner list is not treated as fully selected.
    mesh.faces.edit().push_back(Face{});
    EXPECT_EQ(mesh.selectedFaces(Bytes(4, 1)), (std::vector<uint32_t>{0}));
}

// ---- Compaction ----

TEST(MeshCompact, CleansFacesAndDropsLooseVertices) {
    // Compaction drops adjacent repeated corners, including a repeat across the wrap from last to
    // first, and then drops any face left with fewer than three corners. A repeat that is not
    // adjacent, as in 0, 1, 0, 2, is kept. Vertices no surviving face uses disappear, and the rest
    // keep their relative order when renumbered: in the sixth case {2, 3, 5} becomes {0, 1, 2}.
    struct Case {
        const char* name;
        std::vector<Corners> faces;
        std::vector<Corners> expected;
        size_t vertexCount;
    };
    // Six vertices 0..5; whatever no surviving face uses disappears and the rest are renumbered.
    const std::vector<Case> cases = {
        {"repeated corner", {{0, 0, 1, 2}}, {{0, 1, 2}}, 3},
        {"repeat across the wrap", {{1, 2, 3, 1}}, {{0, 1, 2}}, 3},
        {"back and forth", {{0, 1, 0}}, {}, 0},
        {"all one vertex", {{4, 4, 4}}, {}, 0},
        {"repeat that is not adjacent stays", {{0, 1, 0, 2}}, {{0, 1, 0, 2}}, 3},
        {"two distinct after cleaning", {{0, 0, 1, 1}, {2, 3, 5}}, {{0, 1, 2}}, 3},
        {"loose vertices go", {{3, 4, 5}}, {{0, 1, 2}}, 3},
        {"clean faces untouched", {{0, 1, 2}, {2, 3, 4, 5}}, {{0, 1, 2}, {2, 3, 4, 5}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        for (int v = 0; v < 6; ++v) mesh.addVertex({float(v), 0, 0});
        for (const Corners& corners : c.faces) mesh.addFace(corners, {}, false);
        // An empty selection goes in; compaction resizes it to the surviving vertex count, as the
        // check on its size shows.
        Bytes selection;
        mesh.compact(selection);
        EXPECT_EQ(cornersOf(mesh), c.expected);
        EXPECT_EQ(mesh.positions.size(), c.vertexCount);
        EXPECT_EQ(selection.size(), c.vertexCount);
        // The revision rises even in the last case, where no face or vertex changes.
        EXPECT_EQ(mesh.revision, 2u);
    }
}

TEST(MeshCompact, PositionsUVsSmoothAndSelectionMoveWithTheirVertices) {
    Mesh mesh;
    for (int v = 0; v < 5; ++v) mesh.addVertex({float(v), 0, 0});
    // Corners 4, 4, 2, 3 collapse to 4, 2, 3; only vertices 2, 3 and 4 stay in use and become 0, 1
    // and 2, giving corners {2, 0, 1}. Their selection bytes 0, 1, 1 move with them.
    mesh.addFace({4, 4, 2, 3}, {{0.4f, 0}, {0.5f, 0}, {0.2f, 0}, {0.3f, 0}}, true);
    Bytes selection = {1, 1, 0, 1, 1};
    mesh.compact(selection);

    ASSERT_EQ(mesh.faces.size(), 1u);
    EXPECT_EQ(mesh.faces[0].corners, (Corners{2, 0, 1}));
    // A run shrinks to its last member, so the second UV of the run survives.
    EXPECT_EQ(mesh.faces[0].uvs, (std::vector<glm::vec2>{{0.5f, 0}, {0.2f, 0}, {0.3f, 0}}));
    EXPECT_TRUE(mesh.faces[0].smooth);
    EXPECT_EQ(mesh.positions, (std::vector<glm::vec3>{{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(selection, (Bytes{0, 1, 1}));
}

TEST(MeshCompact, FaceNamingAMissingVertexIsDropped) {
    Mesh mesh = test::unitQuad();
    // Vertex 9 does not exist in the 4-vertex quad, so the whole face is dropped rather than
    // partly kept.
    mesh.addFace({2, 3, 9}, {}, false);
    Bytes selection;
    mesh.compact(selection);
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 2, 3}}));
    EXPECT_EQ(mesh.positions.size(), 4u);
}

// ---- Delete ----

enum class DeleteKind { Vertices, Edges, Faces };

// Picks one of the three delete operations; the final return is only reached for a value outside
// the enum.
bool runDelete(Mesh& mesh, Bytes& selection, DeleteKind kind) {
    switch (kind) {
    case DeleteKind::Vertices: return mesh.deleteVertices(selection);
    case DeleteKind::Edges: return mesh.deleteEdges(selection);
    case DeleteKind::Faces: return mesh.deleteFaces(selection);
    }
    return false;
}

TEST(MeshDelete, RemovesWhatTheSelectionNames) {
    struct Case {
        const char* name;
        DeleteKind kind;
        Bytes selection;
        size_t faces;
        size_t vertices;
    };
    // Selects vertices 4..7, the cube's top face. Deleting vertices removes every face touching
    // one of them, deleting edges removes every face containing a selected edge, and deleting
    // faces removes only fully selected faces. Vertices no remaining face uses then go, so
    // removing the top and its four sides leaves the bottom face and its 4 vertices.
    const Bytes top = {0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<Case> cases = {
        {"one vertex", DeleteKind::Vertices, {1, 0, 0, 0, 0, 0, 0, 0}, 3, 7},
        {"top vertices", DeleteKind::Vertices, top, 1, 4},
        {"top edges", DeleteKind::Edges, top, 1, 4},
        {"top face", DeleteKind::Faces, top, 5, 8},
        {"one edge", DeleteKind::Edges, {1, 1, 0, 0, 0, 0, 0, 0}, 4, 8},
        {"whole mesh by vertices", DeleteKind::Vertices, Bytes(8, 1), 0, 0},
        {"whole mesh by edges", DeleteKind::Edges, Bytes(8, 1), 0, 0},
        {"whole mesh by faces", DeleteKind::Faces, Bytes(8, 1), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = cube();
        // A successful delete resets the selection to all zeros at the new vertex count, which the
        // check on it below requires.
        Bytes selection = c.selection;
        EXPECT_TRUE(runDelete(mesh, selection, c.kind));
        EXPECT_EQ(mesh.faces.size(), c.faces);
        EXPECT_EQ(mesh.positions.size(), c.vertices);
        EXPECT_EQ(selection, Bytes(c.vertices, 0));
        EXPECT_EQ(mesh.revision, 2u);
        expectConsistent(mesh, selection);
    }
}

TEST(MeshDelete, OneCubeVertexLeavesTheOthersInOrder) {
    Mesh mesh = cube();
    // Copies the positions first so the survivors can be compared against the old list minus
    // vertex 0.
    const std::vector<glm::vec3> before = mesh.positions;
    Bytes selection = selectOnly(mesh, {0});
    ASSERT_TRUE(mesh.deleteVertices(selection));
    EXPECT_EQ(mesh.positions, std::vector<glm::vec3>(before.begin() + 1, before.end()));
    // Top, front and right remain, renumbered one down.
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{3, 6, 5, 4}, {2, 1, 5, 6}, {1, 0, 4, 5}}));
}

// A refused delete returns false, leaves the faces and revision alone and only resizes the
// selection. Vertices 0 and 6 share no cube edge, and the single edge {0, 1} is part of no fully
// selected face.
TEST(MeshDelete, NothingOfItsKindSelectedRefusesAndKeepsTheMesh) {
    struct Case {
        const char* name;
        DeleteKind kind;
        Bytes selection;
    };
    const std::vector<Case> cases = {
        {"no vertex", DeleteKind::Vertices, {}},
        {"no edge: two opposite corners", DeleteKind::Edges, {1, 0, 0, 0, 0, 0, 1, 0}},
        {"no face: one edge", DeleteKind::Faces, {1, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = cube();
        Bytes selection = c.selection;
        EXPECT_FALSE(runDelete(mesh, selection, c.kind));
        EXPECT_EQ(mesh.faces.size(), 6u);
        EXPECT_EQ(mesh.revision, 1u);
        // Only the resize to the vertex count happened.
        Bytes expected = c.selection;
        expected.resize(8, 0);
        EXPECT_EQ(selection, expected);
    }
}

// The extra vertex belongs to no face, yet deleting it still counts as success and the quad stays.
TEST(MeshDelete, SelectedLooseVertexGoesEvenThoughNoFaceDoes) {
    Mesh mesh = test::unitQuad();
    mesh.addVertex({5, 5, 5});
    Bytes selection = selectOnly(mesh, {4});
    EXPECT_TRUE(mesh.deleteVertices(selection));
    EXPECT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.faces.size(), 1u);
}

// The lower-level passes each return whether a face was removed. Vertices 0 and 4 are diagonal in
// the left quad, not an edge, so the second call removes nothing. Removing the left quad through
// its edge {0, 3} leaves vertices 1, 2, 4, 5, renumbered 0..3, so the right quad 1, 2, 5, 4
// becomes 0, 1, 3, 2.
TEST(MeshDelete, PassesReportWhetherAFaceWent) {
    Mesh mesh = twoQuads();
    Bytes selection = selectOnly(mesh, {0});
    EXPECT_FALSE(mesh.removeFacesInSet(selection, {7}));
    EXPECT_FALSE(mesh.removeFacesWithEdges(selection, EdgeSet{{0, 4}}));
    EXPECT_EQ(mesh.faces.size(), 2u);
    EXPECT_TRUE(mesh.removeFacesWithEdges(selection, EdgeSet{{0, 3}}));
    // The left quad went with its two vertices of its own; the selected vertex 0 went with it.
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 3, 2}}));
    EXPECT_EQ(selection, Bytes(4, 0));
    // The assignment inside the call selects vertex 3, the old vertex 5, so the right quad
    // touching it goes.
    EXPECT_TRUE(mesh.removeFacesTouching(selection = Bytes{0, 0, 0, 1}));
    EXPECT_TRUE(mesh.faces.empty());
}

// ---- Extrude ----

TEST(MeshExtrude, TopFaceOfCube) {
    // Extruding the closed top face: the old top vertices stay because the side faces still use
    // them, the face is moved onto four new ones, and four walls are appended.
    Mesh mesh = cube();
    Bytes selection = selectOnly(mesh, {4, 5, 6, 7});
    ASSERT_TRUE(mesh.extrude(selection, 0.5f));
    expectConsistent(mesh, selection);
    EXPECT_EQ(mesh.positions.size(), 12u);
    EXPECT_EQ(mesh.faces.size(), 10u);
    EXPECT_EQ(mesh.revision, 2u);
    // The new top vertices follow the old ones in first-use order (4, 7, 6, 5).
    EXPECT_EQ(selectedIndices(selection), (std::vector<uint32_t>{8, 9, 10, 11}));
    // Vertex 4 at (-1, 1, -1) moved 0.5 along the top face's +Y normal gives new vertex 8 at (-1,
    // 1.5, -1).
    expectNear(mesh.positions[8], {-1, 1.5f, -1}, 1e-5f);
    expectNear(mesh.positions[9], {-1, 1.5f, 1}, 1e-5f);
    EXPECT_EQ(mesh.faces[kTopFace].corners, (Corners{8, 9, 10, 11}));
    EXPECT_EQ(mesh.faces[kTopFace].uvs, kUnitSquare);
    // Walls come last, one per boundary edge in the top face's corner order, facing outwards.
    const std::vector<Corners> walls = {{4, 7, 9, 8}, {7, 6, 10, 9}, {6, 5, 11, 10}, {5, 4, 8, 11}};
    for (size_t w = 0; w < walls.size(); ++w) {
        const Face& wall = mesh.faces[6 + w];
        EXPECT_EQ(wall.corners, walls[w]);
        EXPECT_EQ(wall.uvs, kUnitSquare);
        // The face centre is projected onto the XZ plane to give a horizontal outward direction;
        // the normal must point along it for the wall to face outwards.
        const glm::vec3 outward = mesh.faceCenter(6 + w) * glm::vec3(1, 0, 1);
        EXPECT_GT(glm::dot(mesh.faceNormal(6 + w), outward), 0.0f);
    }
}

// The walls copy the smooth flag from the extruded faces and get kUnitSquare UVs although those
// faces have none.
TEST(MeshExtrude, SharedEdgeGetsNoWallAndInnerVerticesGo) {
    // A 3 x 1 strip of quads: extruding all three keeps walls only on the outline.
    Mesh mesh;
    for (float y : {0.0f, 1.0f}) {
        for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) mesh.addVertex({x, y, 0});
    }
    mesh.addFace({0, 1, 5, 4}, {}, true);
    mesh.addFace({1, 2, 6, 5}, {}, true);
    mesh.addFace({2, 3, 7, 6}, {}, true);
    Bytes selection(8, 1);
    ASSERT_TRUE(mesh.extrude(selection, 2.0f));
    expectConsistent(mesh, selection);
    // Every old vertex is on the outline, so all 8 stay and 8 new ones join them.
    EXPECT_EQ(mesh.positions.size(), 16u);
    // The strip's outline has 3 edges along each long side and 1 at each end, giving 8 walls after
    // the 3 moved faces.
    EXPECT_EQ(mesh.faces.size(), 3u + 8u);
    for (size_t f = 3; f < mesh.faces.size(); ++f) {
        EXPECT_EQ(mesh.faces[f].uvs, kUnitSquare);
        EXPECT_TRUE(mesh.faces[f].smooth);
    }
    // The moved faces keep their empty UV lists and sit at z = 2.
    EXPECT_TRUE(mesh.faces[0].uvs.empty());
    for (uint32_t v : mesh.faces[1].corners) EXPECT_FLOAT_EQ(mesh.positions[v].z, 2.0f);
    EXPECT_EQ(selectedIndices(selection).size(), 8u);
}

// Faces walk a, a + 3, a + 4, a + 1 in the XZ plane, so they face +Y and the new vertices sit at y
// = 1.
TEST(MeshExtrude, InnerVertexOfRegionDisappears) {
    // A 2 x 2 grid: its centre vertex is used only by the selected region.
    Mesh mesh;
    for (float z : {0.0f, 1.0f, 2.0f}) {
        for (float x : {0.0f, 1.0f, 2.0f}) mesh.addVertex({x, 0, z});
    }
    for (uint32_t r = 0; r < 2; ++r) {
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t a = r * 3 + c;
            mesh.addFace({a, a + 3, a + 4, a + 1}, kUnitSquare, false);
        }
    }
    Bytes selection(9, 1);
    ASSERT_TRUE(mesh.extrude(selection, 1.0f));
    expectConsistent(mesh, selection);
    // Of the 9 old vertices only the centre goes, because after the move no face uses it: 8 old
    // plus 9 new. The outline has 8 edges, hence 8 walls.
    EXPECT_EQ(mesh.positions.size(), 8u + 9u);
    EXPECT_EQ(mesh.faces.size(), 4u + 8u);
    EXPECT_EQ(selectedIndices(selection).size(), 9u);
    for (uint32_t v : selectedIndices(selection)) EXPECT_FLOAT_EQ(mesh.positions[v].y, 1.0f);
}

// Shows extrusion is not limited to quads: the pentagon keeps its 5 corners after being moved.
TEST(MeshExtrude, NGonAndTriangleRegion) {
    // A pentagon and a triangle sharing the edge {0, 1}, both facing +Z.
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addVertex({1.5f, 1, 0});
    mesh.addVertex({0.5f, 2, 0});
    mesh.addVertex({-0.5f, 1, 0});
    mesh.addVertex({0.5f, -1, 0});
    mesh.addFace({0, 1, 2, 3, 4}, {}, false);
    mesh.addFace({1, 0, 5}, {}, false);
    Bytes selection(6, 1);
    ASSERT_TRUE(mesh.extrude(selection, 1.0f));
    expectConsistent(mesh, selection);
    // 4 + 2 boundary edges make 6 walls.
    EXPECT_EQ(mesh.faces.size(), 8u);
    EXPECT_EQ(mesh.faces[0].corners.size(), 5u);
    for (uint32_t v : mesh.faces[0].corners) EXPECT_FLOAT_EQ(mesh.positions[v].z, 1.0f);
}

// On a closed selection every edge is shared by two selected faces, so there is no boundary to
// wall; the call refuses and changes nothing, not even the selection.
TEST(MeshExtrude, ClosedSelectionRefuses) {
    Mesh mesh = cube();
    Bytes selection(8, 1);
    EXPECT_FALSE(mesh.extrude(selection, 0.5f));
    EXPECT_EQ(mesh.positions.size(), 8u);
    EXPECT_EQ(mesh.faces.size(), 6u);
    EXPECT_EQ(mesh.revision, 1u);
    EXPECT_EQ(selection, Bytes(8, 1));
}

TEST(MeshExtrude, RegionWithZeroNormalSumStaysInPlace) {
    // Two opposite faces of a flat sandwich: their normals cancel, so the new vertices coincide
    // with the old ones and the walls are flat.
    Mesh mesh = test::unitQuad();
    // The added face reverses the quad's corner order, so the two faces are back to back over the
    // same four vertices.
    mesh.addFace({3, 2, 1, 0}, {}, false);
    Bytes selection(4, 1);
    // The two faces share all four edges twice over: closed, nothing to extrude.
    EXPECT_FALSE(mesh.extrude(selection, 1.0f));

    Mesh open;
    open.addVertex({0, 0, 0});
    open.addVertex({1, 0, 0});
    open.addVertex({0, 1, 0});
    open.addVertex({2, 0, 0});
    open.addVertex({3, 0, 0});
    open.addVertex({2, 1, 0});
    open.addFace({0, 1, 2}, {}, false);
    open.addFace({3, 5, 4}, {}, false);
    Bytes both(6, 1);
    // The two triangles are disjoint and equal in area, one facing +Z and one facing -Z. The new
    // vertices stay at z = 0, so one offset direction is taken from the sum over the whole
    // selection, not per triangle, and a zero sum does not move them.
    ASSERT_TRUE(open.extrude(both, 1.0f));
    for (uint32_t v : selectedIndices(both)) EXPECT_FLOAT_EQ(open.positions[v].z, 0.0f);
    EXPECT_EQ(open.faces.size(), 2u + 6u);
}

TEST(MeshExtrude, OpenEdgeOfLoneQuad) {
    Mesh mesh = test::unitQuad();
    // With the UVs cleared, the wall checked below still gets kUnitSquare.
    mesh.faces.edit()[0].uvs.clear();
    // Only the edge {0, 1} is selected; no face is, so only a wall is added and the quad itself
    // does not move.
    Bytes selection = selectOnly(mesh, {0, 1});
    ASSERT_TRUE(mesh.extrude(selection, 2.0f));
    expectConsistent(mesh, selection);
    EXPECT_EQ(mesh.revision, 2u);
    ASSERT_EQ(mesh.positions.size(), 6u);
    // The offset follows the quad's normal (+Z).
    expectNear(mesh.positions[4], {0, 0, 2}, 1e-5f);
    expectNear(mesh.positions[5], {1, 0, 2}, 1e-5f);
    ASSERT_EQ(mesh.faces.size(), 2u);
    // The quad runs 0 -> 1 along the edge; the wall runs 1 -> 0 and carries unit UVs.
    EXPECT_EQ(mesh.faces[1].corners, (Corners{1, 0, 4, 5}));
    EXPECT_EQ(mesh.faces[1].uvs, kUnitSquare);
    EXPECT_FALSE(mesh.faces[1].smooth);
    EXPECT_EQ(selectedIndices(selection), (std::vector<uint32_t>{4, 5}));
}

// All four vertices lie on the X axis, so the face has no usable normal and the offset falls back
// to +Y: 0.5 up from (1, 0, 0) gives (1, 0.5, 0).
TEST(MeshExtrude, EdgesWithoutNormalGoUp) {
    // A quad folded flat onto a line has a zero Newell sum.
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addVertex({2, 0, 0});
    mesh.addVertex({3, 0, 0});
    mesh.addFace({0, 1, 2, 3}, {}, false);
    Bytes selection = selectOnly(mesh, {1, 2});
    ASSERT_TRUE(mesh.extrude(selection, 0.5f));
    expectNear(mesh.positions[4], {1, 0.5f, 0}, 1e-5f);
    expectNear(mesh.positions[5], {2, 0.5f, 0}, 1e-5f);
}

// Face 0 walks 1 -> 4 and face 1 walks 4 -> 1 across the shared edge; the wall follows face 0, the
// first face, and the offset follows its +Z normal, so vertex 1 copied becomes 6 at (1, 0, 1).
TEST(MeshExtrude, SharedEdgeTakesTheFirstFacesDirection) {
    Mesh mesh = twoQuads();
    Bytes selection = selectOnly(mesh, {1, 4});
    ASSERT_TRUE(mesh.extrude(selection, 1.0f));
    ASSERT_EQ(mesh.faces.size(), 3u);
    // Face 0 walks 1 -> 4, so the wall runs 4 -> 1.
    EXPECT_EQ(mesh.faces[2].corners, (Corners{4, 1, 6, 7}));
    expectNear(mesh.positions[6], {1, 0, 1}, 1e-5f);
}

TEST(MeshExtrude, SeveralEdgesWallsInEdgeOrder) {
    Mesh mesh = test::unitQuad();
    Bytes selection = selectOnly(mesh, {0, 1, 2});
    // The quad is not fully selected, so it stays put; vertex 1 gets a single copy, 5, shared by
    // both walls.
    ASSERT_TRUE(mesh.extrude(selection, 1.0f));
    // Edges (0,1) then (1,2): new vertices for 0, 1, then 2.
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 2, 3}, {1, 0, 4, 5}, {2, 1, 5, 6}}));
    EXPECT_EQ(selectedIndices(selection), (std::vector<uint32_t>{4, 5, 6}));
}

TEST(MeshExtrude, NothingSelectedRefuses) {
    // Both an empty selection and the diagonal pair 0, 2, which names no edge, make extrude
    // refuse; the selection is still resized to 4.
    for (const Bytes& start : {Bytes{}, Bytes{1, 0, 1, 0}}) {
        Mesh mesh = test::unitQuad();
        Bytes selection = start;
        EXPECT_FALSE(mesh.extrude(selection, 1.0f));
        EXPECT_EQ(mesh.revision, 1u);
        EXPECT_EQ(mesh.positions.size(), 4u);
        EXPECT_EQ(selection.size(), 4u);
    }
}

// ---- Flip ----

TEST(MeshFlip, ReversesCornersAndUVsTogether) {
    Mesh mesh = twoQuads();
    // Distinct UVs make it visible that each UV stays with its corner when the order is reversed.
    mesh.faces.edit()[0].uvs = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
    Bytes selection = selectOnly(mesh, {0, 1, 3, 4});
    // Only face 0 has all its corners selected; face 1 also uses 2 and 5, which are unselected,
    // and is left as it was.
    ASSERT_TRUE(mesh.flipNormals(selection));
    // The whole corner list is reversed: 0, 1, 4, 3 becomes 3, 4, 1, 0, turning the normal from +Z
    // to -Z.
    EXPECT_EQ(mesh.faces[0].corners, (Corners{3, 4, 1, 0}));
    EXPECT_EQ(mesh.faces[0].uvs, (std::vector<glm::vec2>{{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}}));
    expectNear(mesh.faceNormal(0), {0, 0, -1}, 1e-5f);
    EXPECT_EQ(mesh.faces[1].corners, (Corners{1, 2, 5, 4}));
    EXPECT_EQ(mesh.revision, 2u);
}

TEST(MeshFlip, FaceWithoutUVsAndShortSelection) {
    Mesh mesh = twoQuads(false);
    // The selection is neither resized nor changed.
    Bytes selection = {1, 1, 0, 1, 1};
    // Vertex 5 lies past the end of the 5-byte selection and counts as unselected, so only the
    // left quad flips.
    ASSERT_TRUE(mesh.flipNormals(selection));
    EXPECT_EQ(selection, (Bytes{1, 1, 0, 1, 1}));
    EXPECT_TRUE(mesh.faces[0].uvs.empty());
    EXPECT_EQ(mesh.faces[0].corners, (Corners{3, 4, 1, 0}));
}

TEST(MeshFlip, WholeCubeTurnsInsideOut) {
    Mesh mesh = cube();
    Bytes selection(8, 1);
    ASSERT_TRUE(mesh.flipNormals(selection));
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        // The cube is centred on the origin, so a negative dot product between a face's normal and
        // its centre means the face now points inwards.
        EXPECT_LT(glm::dot(mesh.faceNormal(f), mesh.faceCenter(f)), 0.0f) << "face " << f;
    }
    EXPECT_EQ(mesh.revision, 2u);
}

TEST(MeshFlip, NoSelectedFaceRefuses) {
    Mesh mesh = twoQuads();
    Bytes selection = selectOnly(mesh, {1, 4});
    // Vertices 1 and 4 form only an edge, with no face fully selected, so nothing flips and the
    // call refuses.
    EXPECT_FALSE(mesh.flipNormals(selection));
    EXPECT_EQ(mesh.revision, 1u);
    EXPECT_EQ(mesh.faces[0].corners, (Corners{0, 1, 4, 3}));
}

// ---- Merge at centre ----

TEST(MeshMergeAtCenter, LowestVertexTakesTheCentre) {
    Mesh mesh = twoQuads();
    Bytes selection = selectOnly(mesh, {2, 4, 5});
    // The selected points (2, 0), (1, 1) and (2, 1) average to (5/3, 2/3), which vertex 2, the
    // lowest selected index, takes.
    ASSERT_TRUE(mesh.mergeAtCenter(selection));
    expectConsistent(mesh, selection);
    // 4 and 5 merge into 2; the right quad collapses to 1, 2, 2, 2 and goes.
    EXPECT_EQ(mesh.positions.size(), 4u);
    expectNear(mesh.positions[2], {5.0f / 3.0f, 2.0f / 3.0f, 0}, 1e-5f);
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 2, 3}}));
    // Vertices 4 and 5 go; the left quad 0, 1, 4, 3 becomes 0, 1, 2, 3 and the merged vertex stays
    // selected.
    EXPECT_EQ(selection, (Bytes{0, 0, 1, 0}));
    EXPECT_EQ(mesh.revision, 2u);
}

TEST(MeshMergeAtCenter, TwoCornersOfTriangleRemoveIt) {
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({2, 0, 0});
    mesh.addVertex({0, 2, 0});
    mesh.addFace({0, 1, 2}, {}, false);
    Bytes selection = selectOnly(mesh, {0, 1});
    // The triangle becomes 0, 0, 2, too few distinct corners, and goes; every vertex is then
    // unused, so the positions and the selection end up empty.
    ASSERT_TRUE(mesh.mergeAtCenter(selection));
    EXPECT_TRUE(mesh.faces.empty());
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(selection.empty());
}

TEST(MeshMergeAtCenter, FewerThanTwoRefuses) {
    for (const Bytes& start : {Bytes{}, Bytes{0, 0, 1}}) {
        Mesh mesh = test::unitQuad();
        Bytes selection = start;
        // An empty selection and a single selected vertex both refuse, leaving positions and
        // revision unchanged.
        EXPECT_FALSE(mesh.mergeAtCenter(selection));
        EXPECT_EQ(mesh.revision, 1u);
        EXPECT_EQ(mesh.positions, test::unitQuad().positions);
    }
}

TEST(MeshMerge, FaceNamingAMissingVertexIsDroppedNotRead) {
    // Both merges rewrite every corner through a per-vertex table; a corner past the vertex table
    // must not index it, and compaction then drops its face as it does for any such face.
    for (bool byDistance : {false, true}) {
        SCOPED_TRACE(byDistance ? "by distance" : "at centre");
        Mesh mesh = test::unitQuad();
        // Placing vertex 1 on vertex 0 lets the distance merge, with its tiny distance, join the
        // same pair that the centre merge joins.
        mesh.positions.edit()[1] = mesh.positions[0];
        // Vertex 40 lies far past the quad's 4 vertices.
        mesh.addFace({0, 2, 40}, {}, false);
        Bytes selection = selectOnly(mesh, {0, 1});
        if (byDistance) {
            EXPECT_EQ(mesh.mergeByDistance(selection, 0.001f), 1);
        } else {
            EXPECT_TRUE(mesh.mergeAtCenter(selection));
        }
        EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 2}}));
        expectConsistent(mesh, selection);
    }
}

// ---- Merge by distance ----

// The plain rule: each selected vertex, in order, that is still its own target claims every later
// selected one still its own target within the distance.
std::vector<uint32_t> referenceTargets(const std::vector<glm::vec3>& points, const Bytes& selection,
                                       float distance) {
    // Every vertex starts as its own target. A selected vertex that is still its own target claims
    // each later selected one also still its own target whose squared distance is at most distance
    // squared. Squaring means a negative distance acts like its absolute value, a NaN never
    // compares true, and distance 0 still joins exact duplicates. The selection must be at least
    // as long as points.
    std::vector<uint32_t> target(points.size());
    for (size_t v = 0; v < points.size(); ++v) target[v] = uint32_t(v);
    for (size_t j = 0; j < points.size(); ++j) {
        if (!selection[j] || target[j] != j) continue;
        for (size_t k = j + 1; k < points.size(); ++k) {
            if (!selection[k] || target[k] != k) continue;
            const glm::vec3 d = points[j] - points[k];
            if (d.x * d.x + d.y * d.y + d.z * d.z <= distance * distance) target[k] = uint32_t(j);
        }
    }
    return target;
}

// One triangle per point, so every point is used and survives exactly when it is not merged.
Mesh triangleFan(const std::vector<glm::vec3>& points) {
    // The two shared vertices 0 and 1 sit well away from the points; point i becomes vertex 2 + i
    // and the third corner of face i, so after a merge that corner names the point's survivor.
    Mesh mesh;
    const uint32_t a = mesh.addVertex({100, 100, 100});
    const uint32_t b = mesh.addVertex({100, 101, 100});
    for (const glm::vec3& p : points) mesh.addFace({a, b, mesh.addVertex(p)}, {}, false);
    return mesh;
}

// A, B and C are vertices 2, 3 and 4. At distance 1 B joins A, and C stays because B is no longer
// its own target and A lies 2 away. At distance 2, A claims both. NaN merges nothing and infinity
// merges all three.
TEST(MeshMergeByDistance, ChainMergesOnlyIntoSurvivors) {
    struct Case {
        const char* name;
        float distance;
        int32_t merged;
        size_t vertices;
    };
    // A(0), B(1), C(2) on a line, all selected.
    const std::vector<Case> cases = {
        {"gap exactly the distance", 1.0f, 1, 4},
        {"smaller than every gap", 0.999f, 0, 5},
        {"reaches C from A", 2.0f, 2, 3},
        {"negative distance counts by its square", -1.0f, 1, 4},
        {"zero", 0.0f, 0, 5},
        {"NaN", NAN, 0, 5},
        {"infinite", INFINITY, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = triangleFan({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        Bytes selection = {0, 0, 1, 1, 1};
        EXPECT_EQ(mesh.mergeByDistance(selection, c.distance), c.merged);
        EXPECT_EQ(mesh.positions.size(), c.vertices);
        // The revision rises only when something was merged.
        EXPECT_EQ(mesh.revision, c.merged > 0 ? 2u : 1u);
        expectConsistent(mesh, selection);
    }
    Mesh mesh = triangleFan({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Bytes selection = {0, 0, 1, 1, 1};
    ASSERT_EQ(mesh.mergeByDistance(selection, 1.0f), 1);
    // B went into A; A kept its position and C stayed; the survivors keep their bytes.
    expectNear(mesh.positions[2], {0, 0, 0}, 1e-5f);
    expectNear(mesh.positions[3], {2, 0, 0}, 1e-5f);
    EXPECT_EQ(selection, (Bytes{0, 0, 1, 1}));
    // B's triangle collapsed into A's and survives as a second copy.
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 2}, {0, 1, 2}, {0, 1, 3}}));
}

TEST(MeshMergeByDistance, UnselectedVerticesStayApart) {
    // All three points coincide but only vertices 2 and 4 are selected, so 4 joins 2 and vertex 3
    // stays: 4 vertices remain.
    Mesh mesh = triangleFan({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    Bytes selection = {0, 0, 1, 0, 1};
    EXPECT_EQ(mesh.mergeByDistance(selection, 0.001f), 1);
    EXPECT_EQ(mesh.positions.size(), 4u);

    Mesh untouched = triangleFan({{0, 0, 0}, {0, 0, 0}});
    Bytes nothing;
    // Nothing selected returns 0 and leaves the revision at 1, but the empty selection is still
    // resized to 4 zeros.
    EXPECT_EQ(untouched.mergeByDistance(nothing, 1.0f), 0);
    EXPECT_EQ(untouched.positions.size(), 4u);
    EXPECT_EQ(untouched.revision, 1u);
    EXPECT_EQ(nothing, Bytes(4, 0));
}

TEST(MeshMergeByDistance, NonFinitePositionsNeverMerge) {
    // A NaN coordinate makes every gap NaN, infinity minus infinity is NaN, and infinity against 0
    // is infinite, so no pair is within distance 1.
    Mesh mesh = triangleFan({{NAN, 0, 0}, {NAN, 0, 0}, {INFINITY, 0, 0}, {INFINITY, 0, 0}, {0, 0, 0}});
    Bytes selection(7, 1);
    selection[0] = selection[1] = 0;
    EXPECT_EQ(mesh.mergeByDistance(selection, 1.0f), 0);
    EXPECT_EQ(mesh.positions.size(), 7u);
}

// Vertices 4 and 7 lie 0.0005 from 1 and 2, so both merge, giving 2. The sliver 1, 4, 7, 2 becomes
// 1, 1, 2, 2 and goes, and the right quad becomes 1, 5, 6, 2, renumbered to 1, 4, 5, 2.
TEST(MeshMergeByDistance, MergedFacesCollapse) {
    // Two quads with their shared edge doubled; welding makes them share it, and a sliver quad
    // between them collapses and goes.
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addVertex({1, 1, 0});
    mesh.addVertex({0, 1, 0});
    mesh.addVertex({1.0005f, 0, 0});
    mesh.addVertex({2, 0, 0});
    mesh.addVertex({2, 1, 0});
    mesh.addVertex({1.0005f, 1, 0});
    mesh.addFace({0, 1, 2, 3}, kUnitSquare, false);
    mesh.addFace({4, 5, 6, 7}, kUnitSquare, false);
    mesh.addFace({1, 4, 7, 2}, kUnitSquare, false);
    Bytes selection(8, 1);
    EXPECT_EQ(mesh.mergeByDistance(selection, 0.001f), 2);
    expectConsistent(mesh, selection);
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 2, 3}, {1, 4, 5, 2}}));
    EXPECT_EQ(mesh.faces[1].uvs, kUnitSquare);
}

TEST(MeshMergeByDistance, MatchesThePlainRuleOnRandomClouds) {
    // A fixed seed keeps the clouds the same on every run. Distance 0 is included because the
    // lattice-snapped points give exact duplicates that still merge at that distance.
    std::mt19937 random(7);
    for (float distance : {0.0f, 0.05f, 0.2f, 0.7f, 3.0f}) {
        for (float spread : {0.5f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "distance " << distance << " spread " << spread);
            std::uniform_real_distribution<float> coordinate(-spread, spread);
            std::vector<glm::vec3> points;
            for (int i = 0; i < 300; ++i) {
                // Snap some points to a coarse lattice so that exact duplicates occur too.
                glm::vec3 p(coordinate(random), coordinate(random), coordinate(random));
                if (i % 3 == 0) p = glm::round(p * 2.0f) * 0.5f;
                points.push_back(p);
            }
            Bytes pointSelection(points.size());
            // About three in four points are selected, so unselected points are mixed among the
            // selected ones.
            for (auto& byte : pointSelection) byte = random() % 4 != 0;
            const std::vector<uint32_t> expected = referenceTargets(points, pointSelection, distance);
            int32_t expectedMerged = 0;
            for (size_t v = 0; v < expected.size(); ++v) expectedMerged += expected[v] != v;

            Mesh mesh = triangleFan(points);
            // The fan's two first vertices unselected, then the points' bytes.
            Bytes selection(2 + pointSelection.size(), 0);
            std::copy(pointSelection.begin(), pointSelection.end(), selection.begin() + 2);
            ASSERT_EQ(mesh.mergeByDistance(selection, distance), expectedMerged);
            // Each fan triangle now names its point's survivor.
            std::vector<glm::vec3> survivors;
            for (size_t v = 0; v < points.size(); ++v) {
                if (expected[v] == v) survivors.push_back(points[v]);
            }
            ASSERT_EQ(mesh.positions.size(), 2 + survivors.size());
            for (size_t i = 0; i < points.size(); ++i) {
                // Exact equality checks that each survivor keeps its own original position.
                EXPECT_EQ(mesh.positions[mesh.faces[i].corners[2]], points[expected[i]]);
            }
        }
    }
}

TEST(MeshMergeByDistance, HugeCoordinatesFollowThePlainRule) {
    // Cell numbers this large cannot differ by one, so a point's neighbouring cells are its own.
    const float huge = 1e30f;
    const std::vector<glm::vec3> points = {{huge, 0, 0},       {huge, 0, 0},  {std::nextafter(huge, 0.0f), 0, 0},
                                           {-huge, huge, 0},   {huge, 0, 0},  {-huge, huge, 0},
                                           {huge, 0, 1e-30f}, {0, 0, 0}};
    for (float distance : {0.0f, 1e-20f, 1.0f, 1e20f}) {
        SCOPED_TRACE(testing::Message() << "distance " << distance);
        const Bytes pointSelection(points.size(), 1);
        const std::vector<uint32_t> expected = referenceTargets(points, pointSelection, distance);
        int32_t expectedMerged = 0;
        for (size_t v = 0; v < expected.size(); ++v) expectedMerged += expected[v] != v;
        Mesh mesh = triangleFan(points);
        Bytes selection(2 + points.size(), 1);
        selection[0] = selection[1] = 0;
        ASSERT_EQ(mesh.mergeByDistance(selection, distance), expectedMerged);
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(mesh.positions[mesh.faces[i].corners[2]], points[expected[i]]);
    }
}

TEST(MeshMergeByDistance, WeldsALargeGridOfLooseQuads) {
    // Large enough that the lookup table no longer comes from the ordinary heap. Every quad has
    // its own four corners; welding keeps the first copy of each lattice point, in order.
    constexpr uint32_t kSide = 280;
    Mesh mesh;
    std::vector<glm::vec3> firstSeen;
    std::vector<std::array<glm::vec3, 4>> quads;
    for (uint32_t r = 0; r < kSide; ++r) {
        for (uint32_t c = 0; c < kSide; ++c) {
            const std::array<glm::vec3, 4> corners = {glm::vec3(c, 0, r), glm::vec3(c, 0, r + 1), glm::vec3(c + 1, 0, r + 1),
                                                      glm::vec3(c + 1, 0, r)};
            std::array<uint32_t, 4> ids{};
            for (int i = 0; i < 4; ++i) ids[i] = mesh.addVertex(corners[i]);
            mesh.addFace({ids[0], ids[1], ids[2], ids[3]}, kUnitSquare, false);
            quads.push_back(corners);
        }
    }
    Bytes selection(mesh.positions.size(), 1);
    const size_t lattice = size_t(kSide + 1) * (kSide + 1);
    // The merge count is every vertex beyond one per lattice point.
    ASSERT_EQ(mesh.mergeByDistance(selection, 0.25f), int32_t(mesh.positions.size() - lattice));
    ASSERT_EQ(mesh.positions.size(), lattice);
    ASSERT_EQ(mesh.faces.size(), quads.size());
    std::vector<uint8_t> seen(lattice, 0);
    uint32_t nextNew = 0;
    // Faces and corners are walked in creation order, which is the order the first copy of each
    // lattice point was added, so numbering survivors in first-met order checks that they keep
    // their relative order.
    for (size_t f = 0; f < quads.size(); ++f) {
        ASSERT_EQ(mesh.faces[f].corners.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const uint32_t vertex = mesh.faces[f].corners[i];
            ASSERT_EQ(mesh.positions[vertex], quads[f][i]);
            // Survivors keep their order, so each lattice point first met is the next number.
            if (!seen[vertex]) {
                ASSERT_EQ(vertex, nextNew++);
                seen[vertex] = 1;
            }
        }
    }
}

// ---- Split edges ----

TEST(MeshSplitEdges, SharedEdgeMakesTwoPentagons) {
    Mesh mesh = twoQuads();
    // Different UVs on the two faces show that the midpoint UV is interpolated per face, not
    // shared.
    mesh.faces.edit()[0].uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.faces.edit()[1].uvs = {{2, 0}, {3, 0}, {3, 1}, {2, 1}};
    Bytes selection = selectOnly(mesh, {1, 4});
    // Returns the number of edges split: the shared edge {1, 4} gets a midpoint vertex 6 at (1,
    // 0.5, 0).
    EXPECT_EQ(mesh.splitEdges(selection), 1);
    expectConsistent(mesh, selection);
    ASSERT_EQ(mesh.positions.size(), 7u);
    expectNear(mesh.positions[6], {1, 0.5f, 0}, 1e-5f);
    // The midpoint goes between the edge's ends in each face: after 1 in face 0, and at the wrap
    // from 4 back to 1 in face 1, where it is appended.
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 1, 6, 4, 3}, {1, 2, 5, 4, 6}}));
    // Face 0 has (1, 0) at vertex 1 and (1, 1) at vertex 4, averaging to (1, 0.5); face 1 has (2,
    // 1) and (2, 0), giving (2, 0.5).
    EXPECT_EQ(mesh.faces[0].uvs[2], glm::vec2(1, 0.5f));
    EXPECT_EQ(mesh.faces[1].uvs[4], glm::vec2(2, 0.5f));
    EXPECT_TRUE(mesh.faces[1].smooth);
    // The new vertex is selected alongside the ends of its edge.
    EXPECT_EQ(selectedIndices(selection), (std::vector<uint32_t>{1, 4, 6}));
    EXPECT_EQ(mesh.revision, 2u);
}

TEST(MeshSplitEdges, EveryEdgeOfATriangleAndFacesWithoutUVs) {
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({2, 0, 0});
    mesh.addVertex({0, 2, 0});
    mesh.addFace({0, 1, 2}, {}, false);
    Bytes selection(3, 1);
    // The wrap edge 2 -> 0 is keyed as (0, 2), the third in the edge order, so its midpoint 5 is
    // numbered last while it is placed after 2 in the face.
    EXPECT_EQ(mesh.splitEdges(selection), 3);
    // Edges (0,1), (1,2), (0,2) get midpoints 3, 4, 5.
    EXPECT_EQ(cornersOf(mesh), (std::vector<Corners>{{0, 3, 1, 4, 2, 5}}));
    EXPECT_TRUE(mesh.faces[0].uvs.empty());
    EXPECT_EQ(selection, Bytes(6, 1));
}

TEST(MeshSplitEdges, NoSelectedEdgeRefuses) {
    Mesh mesh = twoQuads();
    Bytes selection = selectOnly(mesh, {0, 2});
    // Vertices 0 and 2 share no edge, so nothing is split, 0 is returned and the mesh keeps its
    // revision.
    EXPECT_EQ(mesh.splitEdges(selection), 0);
    EXPECT_EQ(mesh.positions.size(), 6u);
    EXPECT_EQ(mesh.revision, 1u);
}

}  // namespace
}  // namespace kivo
