// Copies of a mesh share their positions and faces until one of them changes; these tests hold
// that sharing to "a copy behaves exactly like a deep copy".
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scene/mesh.h"
#include "scene/scene.h"
#include "scene/scene_state_text.h"
#include "scene/uv_mapping.h"
#include "support/test_meshes.h"

namespace kivo {
namespace {

using test::meshText;

// A cube with one extra pentagon fan on top, so one face keeps its lists on the heap.
Mesh cubeWithPentagon() {
    Mesh mesh = test::edgeTwoCube(true);
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (int i = 0; i < 5; ++i) {
        const float a = float(i) * 1.2566f;
        mesh.addVertex({std::cos(a), 3.0f, std::sin(a)});
    }
    mesh.addFace({first, first + 1, first + 2, first + 3, first + 4},
                 {{0, 0}, {1, 0}, {1, 1}, {0.5f, 1.5f}, {0, 1}}, true);
    return mesh;
}

VertexSelection selectAll(const Mesh& mesh) { return VertexSelection(mesh.positions.size(), 1); }

TEST(MeshSharing, CopiesShareUntilOneWrites) {
    const Mesh source = cubeWithPentagon();
    Mesh copy(source);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.revision, 1u);
    EXPECT_TRUE(copy.positions.sharesWith(source.positions));
    EXPECT_TRUE(copy.faces.sharesWith(source.faces));

    Mesh assigned;
    const uint64_t id = assigned.id;
    assigned = source;
    EXPECT_EQ(assigned.id, id);
    EXPECT_EQ(assigned.revision, 2u);
    EXPECT_TRUE(assigned.faces.sharesWith(source.faces));

    // Reading through a non-const mesh never separates the arrays.
    float sum = 0.0f;
    for (const glm::vec3& p : copy.positions) sum += p.x;
    for (const Face& face : copy.faces) sum += float(face.corners.size());
    EXPECT_GT(sum, 0.0f);
    EXPECT_EQ(copy.vertexNormals().size(), source.positions.size());
    EXPECT_TRUE(copy.positions.sharesWith(source.positions));
    EXPECT_TRUE(copy.faces.sharesWith(source.faces));

    // Moving a vertex copies the positions only.
    copy.positions.edit()[0] = glm::vec3(5.0f);
    EXPECT_FALSE(copy.positions.sharesWith(source.positions));
    EXPECT_TRUE(copy.faces.sharesWith(source.faces));
    EXPECT_EQ(source.positions[0], glm::vec3(-1, -1, -1));
    // A second write to an array already owned alone does not copy again.
    const glm::vec3* owned = copy.positions.data();
    copy.positions.edit()[1] = glm::vec3(6.0f);
    EXPECT_EQ(copy.positions.data(), owned);
}

// Each change on a copy must leave the source exactly as it was, and the copy exactly as the
// same change on an unshared mesh leaves it.
TEST(MeshSharing, EveryEditOfACopyLeavesTheSourceAlone) {
    struct Case {
        std::string name;
        std::function<void(Mesh&)> edit;
    };
    const std::vector<Case> cases = {
        {"move the pentagon's corner", [](Mesh& m) { m.positions.edit()[9] += glm::vec3(0, 1, 0); }},
        {"edit the pentagon's corners and UVs",
         [](Mesh& m) {
             Face& face = m.faces.edit()[6];
             face.corners.insert(face.corners.begin() + 2, 0u);
             face.uvs.insert(face.uvs.begin() + 2, glm::vec2(9, 9));
             face.corners.erase(face.corners.begin());
             face.uvs.erase(face.uvs.begin());
         }},
        {"set smooth", [](Mesh& m) { m.setSmooth(true); }},
        {"add a face", [](Mesh& m) { m.addFace({0, 1, 2}); }},
        {"extrude the cube's top",
         [](Mesh& m) {
             VertexSelection s(m.positions.size(), 0);
             for (uint32_t v = 4; v < 8; ++v) s[v] = 1;
             ASSERT_TRUE(m.extrude(s, 0.5f));
         }},
        {"delete a vertex",
         [](Mesh& m) {
             VertexSelection s(m.positions.size(), 0);
             s[9] = 1;
             ASSERT_TRUE(m.deleteVertices(s));
         }},
        {"merge by distance",
         [](Mesh& m) {
             VertexSelection s = selectAll(m);
             ASSERT_GT(m.mergeByDistance(s, 2.5f), 0);
         }},
        {"merge at centre",
         [](Mesh& m) {
             VertexSelection s = selectAll(m);
             ASSERT_TRUE(m.mergeAtCenter(s));
         }},
        {"split edges",
         [](Mesh& m) {
             VertexSelection s = selectAll(m);
             ASSERT_GT(m.splitEdges(s), 0);
         }},
        {"flip normals",
         [](Mesh& m) {
             VertexSelection s = selectAll(m);
             ASSERT_TRUE(m.flipNormals(s));
         }},
        {"box UVs", [](Mesh& m) { uvBoxProject(m, {}, 1.0f, glm::vec3(1.0f)); }},
        {"rotate UVs", [](Mesh& m) { uvTransform(m, {6}, glm::vec2(0), glm::vec2(1), 90.0f); }},
        {"clear", [](Mesh& m) { m.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh source = cubeWithPentagon();
        const std::string before = meshText(source);
        Mesh unshared = cubeWithPentagon();
        c.edit(unshared);

        Mesh copy(source);
        c.edit(copy);
        EXPECT_EQ(meshText(source), before);
        EXPECT_EQ(meshText(copy), meshText(unshared));
        EXPECT_NE(meshText(copy), before);
        EXPECT_TRUE(source.validate(nullptr));
    }
}

TEST(MeshSharing, SceneCopiesShareEveryMeshUntilItChanges) {
    Scene scene;
    test::addMesh(scene, "Cube", test::edgeTwoCube(true));
    test::addMesh(scene, "Fan", cubeWithPentagon());
    const Scene snapshot(scene);
    ASSERT_EQ(snapshot.objects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Mesh& live = *scene.objects[i]->mesh;
        const Mesh& kept = *snapshot.objects[i]->mesh;
        EXPECT_NE(live.id, kept.id);
        EXPECT_TRUE(kept.positions.sharesWith(live.positions));
        EXPECT_TRUE(kept.faces.sharesWith(live.faces));
        // Live mesh, snapshot and nothing else.
        EXPECT_EQ(live.faces.useCount(), 2);
    }
    const std::string keptFan = meshText(*snapshot.objects[1]->mesh);
    VertexSelection all = selectAll(*scene.objects[1]->mesh);
    ASSERT_TRUE(scene.objects[1]->mesh->flipNormals(all));
    EXPECT_EQ(meshText(*snapshot.objects[1]->mesh), keptFan);
    EXPECT_TRUE(snapshot.objects[0]->mesh->faces.sharesWith(scene.objects[0]->mesh->faces));
}

}  // namespace
}  // namespace kivo
