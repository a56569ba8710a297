/*
 * Unit tests pin down Mesh's identity rules, its face and vertex builders, and its geometric
 * queries, checking each against values worked out by hand. The identity tests follow id and
 * revision through construction, copy, assignment, move and editing, and check that ids stay
 * unique when meshes are built on several threads at once. The remaining tests feed small
 * hand-built meshes to addFace, edges, face centres and normals, area-weighted vertex normals,
 * bounds, hasUVs and validate. Table-driven tests wrap each row in SCOPED_TRACE so that a failure
 * names its case.
 */
#include "scene/mesh.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "support/expect_near.h"
#include "support/test_meshes.h"

namespace kivo {
namespace {

using test::expectNear;

// Two meshes built one after the other are expected to take consecutive ids, so nothing else may
// take an id between them; both start at revision 1 with no positions and no faces.
TEST(MeshIdentity, NewMeshesTakeConsecutiveIdsAndRevisionOne) {
    Mesh a;
    Mesh b;
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(a.revision, 1u);
    EXPECT_TRUE(a.positions.empty());
    EXPECT_TRUE(a.faces.empty());
}

// The two setSmooth calls raise the source to revision 3, which shows that a copy does not inherit
// the revision: it starts again at 1 with a new id, while its positions, corners and UVs match the
// source.
TEST(MeshIdentity, CopyTakesNewIdAndRevisionOne) {
    Mesh source = test::unitQuad();
    source.setSmooth(true);
    source.setSmooth(false);
    ASSERT_EQ(source.revision, 3u);

    Mesh copy(source);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.revision, 1u);
    EXPECT_EQ(copy.positions, source.positions);
    EXPECT_EQ(copy.faces.size(), 1u);
    EXPECT_EQ(copy.faces[0].corners, source.faces[0].corners);
    EXPECT_EQ(copy.faces[0].uvs, source.faces[0].uvs);
}

// The target's revision is raised by setSmooth first, so the test shows that assignment adds one
// to whatever the target had instead of resetting it; the source stays at 1, so being read from
// does not count as an edit.
TEST(MeshIdentity, AssignmentKeepsTargetIdAndRaisesRevision) {
    const Mesh source = test::unitQuad();
    Mesh target;
    target.setSmooth(true);
    const uint64_t targetId = target.id;
    const uint64_t targetRevision = target.revision;

    target = source;
    EXPECT_EQ(target.id, targetId);
    EXPECT_EQ(target.revision, targetRevision + 1);
    EXPECT_EQ(target.positions, source.positions);
    EXPECT_EQ(target.faces[0].corners, source.faces[0].corners);
    EXPECT_EQ(source.revision, 1u);
}

// Assigning a mesh to itself through a reference must leave its id and revision unchanged and keep
// the quad's four vertices.
TEST(MeshIdentity, SelfAssignmentChangesNothing) {
    Mesh mesh = test::unitQuad();
    const uint64_t id = mesh.id;
    const uint64_t revision = mesh.revision;
    Mesh& alias = mesh;
    mesh = alias;
    EXPECT_EQ(mesh.id, id);
    EXPECT_EQ(mesh.revision, revision);
    EXPECT_EQ(mesh.positions.size(), 4u);
}

// Move construction gives the new mesh a fresh id at revision 1, so two meshes never end up with
// one id. The moved-from source keeps its id but must show a higher revision. Move assignment
// keeps the target's id and raises its revision from 1 to 2, as copy assignment does.
TEST(MeshIdentity, MovesNeverLeaveTwoMeshesWithOneId) {
    Mesh source = test::unitQuad();
    const uint64_t sourceId = source.id;
    const uint64_t sourceRevision = source.revision;

    Mesh moved(std::move(source));
    EXPECT_NE(moved.id, sourceId);
    EXPECT_EQ(moved.revision, 1u);
    EXPECT_EQ(moved.positions.size(), 4u);
    // The emptied source must not look unchanged to a cache keyed by its id.
    EXPECT_EQ(source.id, sourceId);
    EXPECT_GT(source.revision, sourceRevision);

    Mesh target;
    const uint64_t targetId = target.id;
    target = std::move(moved);
    EXPECT_EQ(target.id, targetId);
    EXPECT_EQ(target.revision, 2u);
    EXPECT_EQ(target.positions.size(), 4u);
}

// addVertex and addFace leave the revision at 1, while setSmooth and clear each add one whether or
// not there are faces to change: 1, then 2 after setSmooth(true), 3 after clear, and 4 after
// setSmooth(false) on the empty mesh.
TEST(MeshIdentity, EditsRaiseRevisionButFillingDoesNot) {
    Mesh mesh;
    mesh.addVertex({1, 2, 3});
    mesh.addFace({0, 0, 0});
    EXPECT_EQ(mesh.revision, 1u);
    mesh.setSmooth(true);
    EXPECT_EQ(mesh.revision, 2u);
    EXPECT_TRUE(mesh.faces[0].smooth);
    mesh.clear();
    EXPECT_EQ(mesh.revision, 3u);
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.faces.empty());
    mesh.setSmooth(false);  // also on a mesh without faces
    EXPECT_EQ(mesh.revision, 4u);
}

// Four threads each construct 2000 temporary meshes and record their ids. Each thread writes only
// its own inner vector, so no locking is needed. The set must end up with all 8000 ids, so no id
// may be handed out twice while meshes are being built concurrently.
TEST(MeshIdentity, IdsStayUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i) ids[t].push_back(Mesh().id);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<uint64_t> unique;
    for (const auto& list : ids) unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kPerThread));
}

// One row per case: the corners, how many UVs are passed in, and how many addFace is expected to
// keep.
struct AddFaceCase {
    const char* label;
    std::vector<uint32_t> corners;
    size_t uvCount;
    size_t storedUvs;
};

// UVs are kept only when their count equals the corner count. The quad keeps 4 UVs, but 3 or 5 are
// dropped to an empty list. Two corners with two UVs are stored unchanged, so addFace does not
// reject faces too short to be valid. Each face lands at index 0, and adding it leaves the
// revision at 1.
TEST(MeshAddFace, KeepsUvsOnlyWhenOnePerCorner) {
    const std::vector<AddFaceCase> cases = {
        {"quad with 3 uvs", {0, 1, 2, 3}, 3, 0},
        {"quad without uvs", {0, 1, 2, 3}, 0, 0},
        {"quad with 4 uvs", {0, 1, 2, 3}, 4, 4},
        {"quad with 5 uvs", {0, 1, 2, 3}, 5, 0},
        {"two corners stored unchanged", {0, 1}, 2, 2},
    };
    for (const AddFaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        Mesh mesh;
        const uint32_t index = mesh.addFace(c.corners, std::vector<glm::vec2>(c.uvCount, glm::vec2(0.5f)), true);
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(mesh.faces[0].corners, c.corners);
        EXPECT_EQ(mesh.faces[0].uvs.size(), c.storedUvs);
        EXPECT_TRUE(mesh.faces[0].smooth);
        EXPECT_EQ(mesh.revision, 1u);
    }
}

TEST(MeshAddVertex, ReturnsIndexOfNewVertex) {
    Mesh mesh;
    EXPECT_EQ(mesh.addVertex({1, 2, 3}), 0u);
    EXPECT_EQ(mesh.addVertex({4, 5, 6}), 1u);
    EXPECT_EQ(mesh.positions[1], glm::vec3(4, 5, 6));
}

struct EdgesCase {
    const char* label;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<EdgeKey> expected;
};

// edges stores each key with the smaller index first and lists each undirected edge once, in the
// order it is first met while walking each face's loop, including the closing edge. For example,
// quad 0,1,2,3 gives 0-1, 1-2, 2-3, then the closing 3-0 stored as 0-3. In 0,0,1 the 0-0 step is
// dropped and 1-0 repeats 0-1, leaving one edge. Faces with fewer than two distinct corners give
// no edges.
TEST(MeshEdges, ListsEachUndirectedEdgeOnceInFirstAppearanceOrder) {
    const std::vector<EdgesCase> cases = {
        {"single quad", {{0, 1, 2, 3}}, {{0, 1}, {1, 2}, {2, 3}, {0, 3}}},
        {"two quads sharing 1-2",
         {{0, 1, 2, 3}, {1, 4, 5, 2}},
         {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {1, 4}, {4, 5}, {2, 5}}},
        {"repeated corner", {{0, 0, 1}}, {{0, 1}}},
        {"reversed winding gives the same keys", {{3, 2, 1, 0}}, {{2, 3}, {1, 2}, {0, 1}, {0, 3}}},
        {"face without corners", {{}}, {}},
        {"single corner", {{5}}, {}},
        {"corner naming a missing vertex", {{0, 1, 9}, {9, 1, 2}}, {{0, 1}, {1, 9}, {0, 9}, {1, 2}, {2, 9}}},
        {"many faces around one vertex",
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 1}},
         {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}, {3, 4}, {0, 4}, {4, 5}, {0, 5}, {1, 5}}},
    };
    for (const EdgesCase& c : cases) {
        SCOPED_TRACE(c.label);
        Mesh mesh;
        // Six vertices exist, so index 9 names no position; it still appears in the expected
        // edges, showing that edges never consults positions.
        for (int i = 0; i < 6; ++i) mesh.addVertex(glm::vec3(static_cast<float>(i)));
        for (const auto& corners : c.faces) mesh.addFace(corners);
        EXPECT_EQ(mesh.edges(), c.expected);
    }
}

// The expected hash of {1,2} is std::hash of one 64-bit value, with the first index in the high 32
// bits and the second in the low bits. The order therefore matters, and {2,1} hashes differently.
TEST(MeshEdgeKeyHash, CombinesBothIndices) {
    EdgeKeyHash hash;
    EXPECT_EQ(hash({1, 2}), std::hash<uint64_t>{}((uint64_t{1} << 32) | 2));
    EXPECT_NE(hash({1, 2}), hash({2, 1}));
}

TEST(MeshFaceQueries, CenterAndNewellNormal) {
    Mesh mesh = test::unitQuad();  // unit square in the XY plane, counter-clockwise seen from +Z
    expectNear(mesh.faceCenter(0), {0.5f, 0.5f, 0}, 1e-6f);
    expectNear(mesh.faceNormalUnnormalized(0), {0, 0, 2}, 1e-6f);  // twice the area
    expectNear(mesh.faceNormal(0), {0, 0, 1}, 1e-6f);

    // Listing the same four corners in reverse flips the Newell normal to -Z.
    mesh.addFace({3, 2, 1, 0});
    expectNear(mesh.faceNormal(1), {0, 0, -1}, 1e-6f);

    mesh.addVertex({2, 0, 0});
    mesh.addFace({0, 1, 4});  // all corners on one line
    expectNear(mesh.faceNormalUnnormalized(2), {0, 0, 0}, 1e-6f);
    // With a zero Newell sum, faceNormal falls back to +Y rather than normalizing a zero vector.
    expectNear(mesh.faceNormal(2), {0, 1, 0}, 1e-6f);

    // A default Face with no corners is pushed through edit(), bypassing addFace. Its centre is
    // the origin, and its normal takes the same +Y fallback.
    mesh.faces.edit().push_back(Face{});
    expectNear(mesh.faceCenter(3), {0, 0, 0}, 1e-6f);
    expectNear(mesh.faceNormalUnnormalized(3), {0, 0, 0}, 1e-6f);
    expectNear(mesh.faceNormal(3), {0, 1, 0}, 1e-6f);
}

// vertexNormals adds the unnormalized Newell normal of every smooth face at each of its corners,
// so a larger face weighs more, and then normalizes the sum. Vertex 1 lies only on the quad and
// the flat triangle, so it gets +Z. Vertex 4 lies only on the small triangle, so it gets +X.
// Vertex 6 lies on no face and gets the +Y fallback.
TEST(MeshVertexNormals, AreaWeightedOverSmoothFacesOnly) {
    Mesh mesh;
    // A large quad facing +Z and a small triangle facing +X share vertex 0.
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({2, 0, 0});
    mesh.addVertex({2, 2, 0});
    mesh.addVertex({0, 2, 0});
    mesh.addVertex({0, 1, 0});
    mesh.addVertex({0, 0, 1});
    mesh.addVertex({5, 5, 5});  // used by no face
    mesh.addFace({0, 1, 2, 3}, {}, true);
    mesh.addFace({0, 4, 5}, {}, true);
    mesh.addFace({1, 2, 3}, {}, false);  // flat: contributes nothing

    const std::vector<glm::vec3> normals = mesh.vertexNormals();
    ASSERT_EQ(normals.size(), 7u);
    // Quad Newell sum (0, 0, 8), triangle (1, 0, 0): the big face dominates.
    expectNear(normals[0], glm::normalize(glm::vec3(1, 0, 8)), 1e-6f);
    expectNear(normals[1], {0, 0, 1}, 1e-6f);
    expectNear(normals[4], {1, 0, 0}, 1e-6f);
    expectNear(normals[6], {0, 1, 0}, 1e-6f);
}

// The unit quad's face is expected to be flat, so every vertex falls back to +Y. After that, two
// opposite smooth faces cancel to a zero sum and take the same fallback.
TEST(MeshVertexNormals, FlatOnlyAndCancellingVerticesPointUp) {
    Mesh mesh = test::unitQuad();
    EXPECT_EQ(mesh.vertexNormals(), std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));

    mesh.faces.clear();
    mesh.addFace({0, 1, 2, 3}, {}, true);
    mesh.addFace({3, 2, 1, 0}, {}, true);  // opposite faces cancel
    EXPECT_EQ(mesh.vertexNormals(), std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));
}

// Vertex 0 appears twice in the first face, so that face's normal is added twice at vertex 0; the
// expected value is twice face A plus face B, normalized.
TEST(MeshVertexNormals, RepeatedCornerCountsTwice) {
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addVertex({0, 1, 0});
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({0, 0, -1});
    mesh.addFace({0, 1, 2, 0}, {}, true);   // Newell (0, 0, 1), listed twice at vertex 0
    mesh.addFace({0, 4, 1}, {}, true);
    const glm::vec3 faceB = mesh.faceNormalUnnormalized(1);
    expectNear(mesh.vertexNormals()[0], glm::normalize(2.0f * mesh.faceNormalUnnormalized(0) + faceB), 1e-6f);
}

// An empty mesh returns the inverted box, min 1e30 and max -1e30, so extending it with any first
// point sets both ends. The two vertices then give the per-axis minimum and maximum.
TEST(MeshBounds, EmptyBoxAndExtent) {
    Mesh mesh;
    const Bounds3 empty = mesh.bounds();
    EXPECT_EQ(empty.min, glm::vec3(1e30f));
    EXPECT_EQ(empty.max, glm::vec3(-1e30f));

    mesh.addVertex({1, -2, 3});
    mesh.addVertex({-4, 5, 0});
    const Bounds3 box = mesh.bounds();
    EXPECT_EQ(box.min, glm::vec3(-4, -2, 0));
    EXPECT_EQ(box.max, glm::vec3(1, 5, 3));
}

// hasUVs is true only when some face has exactly as many UVs as corners. No faces, a face without
// UVs, and a face with one UV for three corners all give false. That last face is pushed directly,
// because addFace would drop its UVs.
TEST(MeshHasUVs, TrueWhenAnyFaceHasFullList) {
    Mesh mesh;
    EXPECT_FALSE(mesh.hasUVs());
    mesh.addFace({0, 1, 2});
    EXPECT_FALSE(mesh.hasUVs());
    Face mismatched;
    mismatched.corners = {0, 1, 2};
    mismatched.uvs = {{0, 0}};
    mesh.faces.edit().push_back(mismatched);
    EXPECT_FALSE(mesh.hasUVs());
    mesh.addFace({0, 1, 2}, {{0, 0}, {1, 0}, {1, 1}});
    EXPECT_TRUE(mesh.hasUVs());
}

struct ValidateCase {
    const char* label;
    size_t positionCount;
    std::vector<Face> faces;
    const char* message;  // null: valid
};

// Builds a Face directly with uvCount zero UVs. addFace would drop a mismatched list, so this is
// how validate gets to see bad UV counts.
Face face(std::vector<uint32_t> corners, size_t uvCount = 0) {
    Face f;
    f.corners = std::move(corners);
    f.uvs.assign(uvCount, glm::vec2(0));
    return f;
}

// validate walks the faces in order and reports only the first failure. Within one face, fewer
// than 3 corners is checked before the UV count, and the UV count before any corner index at or
// past the number of positions. With 8 positions, index 8 is already missing, and the largest
// uint32 is printed in full.
TEST(MeshValidate, ReportsFirstProblemInFaceOrder) {
    const std::vector<ValidateCase> cases = {
        {"valid mixed faces", 8, {face({0, 1, 2}), face({4, 5, 6, 7}, 4)}, nullptr},
        {"no faces", 0, {}, nullptr},
        {"two corners", 8, {face({0, 1, 2}), face({0, 1})}, "face 1 has fewer than 3 vertices"},
        {"no corners", 8, {face({})}, "face 0 has fewer than 3 vertices"},
        {"uv count", 8, {face({0, 1, 2, 3}, 3)}, "face 0 has mismatched UV count"},
        {"corner count wins over uv count", 8, {face({0, 1}, 1)}, "face 0 has fewer than 3 vertices"},
        {"uv count wins over missing vertex", 8, {face({0, 1, 9}, 2)}, "face 0 has mismatched UV count"},
        {"missing vertex 8 of 8", 8, {face({0, 1, 2}), face({7, 8, 0})}, "face 1 references missing vertex 8"},
        {"largest index", 8, {face({0, 1, 4294967295u})}, "face 0 references missing vertex 4294967295"},
        {"first failing face reported", 3, {face({0, 1, 5}), face({0})}, "face 0 references missing vertex 5"},
    };
    for (const ValidateCase& c : cases) {
        SCOPED_TRACE(c.label);
        Mesh mesh;
        // Only the count of positions matters to validate, so resizing is enough.
        mesh.positions.edit().resize(c.positionCount);
        // Assigning the vector directly skips addFace, so mismatched UV lists reach validate
        // unchanged.
        mesh.faces = c.faces;
        // The sentinel shows that validate writes the message only on failure, and the third check
        // shows that a null error pointer is accepted.
        std::string error = "untouched";
        EXPECT_EQ(mesh.validate(&error), c.message == nullptr);
        EXPECT_EQ(error, c.message ? c.message : "untouched");
        EXPECT_EQ(mesh.validate(nullptr), c.message == nullptr);
    }
}

}  // namespace
}  // namespace kivo
