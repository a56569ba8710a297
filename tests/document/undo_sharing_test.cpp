// Undo entries share the geometry of meshes that a command did not change; a command that does
// change a mesh still restores exactly the old data on undo and the new data on redo.
#include <gtest/gtest.h>

#include <string>

#include "document/editor_document.h"
#include "scene/scene_state_text.h"

namespace kivo {
namespace {

constexpr int32_t kPlane = 1;
constexpr int32_t kCube = 2;

const Mesh& liveMesh(const EditorDocument& document, int32_t id) {
    return *const_cast<EditorDocument&>(document).state.scene.findObject(id)->mesh;
}

const Mesh& entryMesh(const UndoEntry& entry, int32_t id) {
    for (const auto& object : entry.state.scene.objects) {
        if (object->id == id) return *object->mesh;
    }
    ADD_FAILURE() << "no object " << id << " in the entry";
    static const Mesh none;
    return none;
}

TEST(UndoSharing, TransformEntriesShareEveryMesh) {
    EditorDocument document;
    for (int i = 0; i < 3; ++i) {
        document.pushUndo("Move");
        document.state.scene.findObject(kCube)->transform.position.x += 1.0f;
    }
    ASSERT_EQ(document.history.undoStack.size(), 3u);
    for (const UndoEntry& entry : document.history.undoStack) {
        for (const int32_t id : {kPlane, kCube}) {
            EXPECT_TRUE(entryMesh(entry, id).positions.sharesWith(liveMesh(document, id).positions));
            EXPECT_TRUE(entryMesh(entry, id).faces.sharesWith(liveMesh(document, id).faces));
        }
    }
    // The live mesh and three entries hold the one array.
    EXPECT_EQ(liveMesh(document, kCube).faces.useCount(), 4);

    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.state.scene.findObject(kCube)->transform.position.x, 2.0f);
    EXPECT_TRUE(document.history.redoStack.back().state.scene.objects[1]->mesh->faces.sharesWith(
        liveMesh(document, kCube).faces));
}

TEST(UndoSharing, MeshEditsUndoAndRedoExactly) {
    EditorDocument document;
    document.selectObjects({kCube}, SelectOp::Replace);
    ASSERT_TRUE(document.enterEditMode());
    // Extrude the top face: positions and faces both change.
    document.selectVertices({4, 5, 6, 7}, SelectOp::Replace);
    const std::string before = test::sceneStateText(document.state);
    const std::string planeBefore = test::meshText(liveMesh(document, kPlane));
    std::string error;
    ASSERT_TRUE(document.extrudeSelection(0.5f, &error)) << error;
    const std::string extruded = test::sceneStateText(document.state);
    ASSERT_NE(extruded, before);
    const UndoEntry& entry = document.history.undoStack.back();
    EXPECT_FALSE(entryMesh(entry, kCube).faces.sharesWith(liveMesh(document, kCube).faces));
    EXPECT_TRUE(entryMesh(entry, kPlane).faces.sharesWith(liveMesh(document, kPlane).faces));

    // A vertex move as the gizmo does it: one entry, then the positions change in place.
    document.beginContinuousEdit();
    Mesh* mesh = document.editMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->positions.edit()[0] += glm::vec3(0.0f, -3.0f, 0.0f);
    ++mesh->revision;
    document.endContinuousEdit("Move Vertices");
    const std::string moved = test::sceneStateText(document.state);
    const UndoEntry& moveEntry = document.history.undoStack.back();
    EXPECT_TRUE(entryMesh(moveEntry, kCube).faces.sharesWith(liveMesh(document, kCube).faces));
    EXPECT_FALSE(entryMesh(moveEntry, kCube).positions.sharesWith(liveMesh(document, kCube).positions));

    ASSERT_TRUE(document.undo());
    EXPECT_EQ(test::sceneStateText(document.state), extruded);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(test::sceneStateText(document.state), before);
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(test::sceneStateText(document.state), extruded);
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(test::sceneStateText(document.state), moved);
    EXPECT_EQ(test::meshText(liveMesh(document, kPlane)), planeBefore);
}

}  // namespace
}  // namespace kivo
