/*
 * Tests an editor document through its public fields and methods: the default scene a new document
 * builds, the title taken from its path, the bounded undo and redo stacks, continuous edits that
 * fold a whole drag into one entry, the dirty flag, and saving and opening scene files. Most
 * checks compare states through their text form from sceneStateText or sceneText, so two states
 * count as equal exactly when their text matches. Small helpers record a rename as one undo entry
 * and list stack labels. Tables of edit owners and mid-edit commands are crossed in nested loops,
 * with SCOPED_TRACE naming each combination, and files are written under a test::TempDir.
 */
#include "document/editor_document.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/scene_file_reader.h"
#include "scene/scene_compare.h"
#include "scene/scene_state_text.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::sceneStateText;
using test::sceneText;

// A small recorded change: an entry under the label, then a visible edit of the live state.
void renameCube(EditorDocument& document, const std::string& label, const std::string& name) {
    // pushUndo is called before the change, so the entry holds the state from before the rename
    // and undoing it brings the old name back.
    document.pushUndo(label);
    // findObject(2) is dereferenced without a check; in a default document id 2 is the "Cube", as
    // the first test fixes.
    document.state.scene.findObject(2)->name = name;
}

// Labels come out in stack order, front to back, so the oldest entry is first, as in {"First",
// "Second"} below.
std::vector<std::string> labelsOf(const std::deque<UndoEntry>& stack) {
    std::vector<std::string> labels;
    for (const UndoEntry& entry : stack) labels.push_back(entry.label);
    return labels;
}

// Pins down every default a freshly constructed document has; other tests rely on these ids, names
// and positions.
TEST(EditorDocumentNewScene, DefaultContentSelectionAndCamera) {
    // Constructing the document is enough to get the default scene; newScene is not called.
    const EditorDocument document;
    const Scene& scene = document.state.scene;

    ASSERT_EQ(scene.materials.size(), 2u);
    EXPECT_EQ(scene.materials[0].name, "Material");
    // Compared through its text form because 0.8f is not exactly 0.8 and prints as 0.800000012.
    EXPECT_EQ(test::vecText(scene.materials[0].baseColor), "(0.800000012,0.800000012,0.800000012,1)");
    EXPECT_EQ(scene.materials[1].name, "Ground");
    EXPECT_EQ(scene.materials[1].baseColor, glm::vec4(0.2f, 0.26f, 0.18f, 1.0f));
    EXPECT_EQ(scene.materials[1].roughness, 0.9f);
    EXPECT_EQ(scene.materials[1].metallic, 0.0f);
    // -1 is the value for no base color texture.
    EXPECT_EQ(scene.materials[1].baseColorTexture, -1);

    // Objects are expected in this order, each with id equal to its index plus one, and
    // nextObjectId one past the last id, 6.
    const std::vector<std::string> names = {"Plane", "Cube", "Spawn Point", "Camera", "Light"};
    const std::vector<ObjectType> types = {ObjectType::Mesh, ObjectType::Mesh, ObjectType::SpawnPoint,
                                           ObjectType::Camera, ObjectType::Light};
    ASSERT_EQ(scene.objects.size(), 5u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(scene.objects[i]->id, static_cast<int32_t>(i + 1));
        EXPECT_EQ(scene.objects[i]->name, names[i]);
        EXPECT_EQ(scene.objects[i]->type, types[i]);
    }
    EXPECT_EQ(scene.nextObjectId, 6);

    const SceneObject& plane = *scene.objects[0];
    EXPECT_EQ(plane.mesh->positions.size(), 4u);
    EXPECT_EQ(plane.mesh->bounds().max.x, 10.0f);
    // Material index 1 is the "Ground" entry checked above and index 0 is "Material".
    EXPECT_EQ(plane.material, 1);
    EXPECT_EQ(plane.transform.position, glm::vec3(0.0f));
    const SceneObject& cube = *scene.objects[1];
    EXPECT_EQ(cube.mesh->positions.size(), 8u);
    EXPECT_EQ(cube.mesh->faces.size(), 6u);
    EXPECT_EQ(cube.mesh->bounds().max, glm::vec3(1.0f));
    EXPECT_EQ(cube.material, 0);
    EXPECT_EQ(cube.transform.position, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(scene.objects[2]->transform.position, glm::vec3(0.0f, 0.0f, 7.0f));
    EXPECT_EQ(scene.objects[2]->transform.rotationEulerDeg, glm::vec3(0.0f));
    // The expected pose is built with the same lookAtTransform call rather than written as Euler
    // angles; its target (0,1,0) is the cube's position.
    const Transform cameraPose = lookAtTransform(glm::vec3(7.36f, 5.96f, 6.93f), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(scene.objects[3]->transform.position, cameraPose.position);
    EXPECT_EQ(scene.objects[3]->transform.rotationEulerDeg, cameraPose.rotationEulerDeg);
    EXPECT_EQ(scene.objects[3]->yfovDeg, 50.0f);
    const SceneObject& light = *scene.objects[4];
    EXPECT_EQ(light.lightType, LightType::Point);
    EXPECT_EQ(light.transform.position, glm::vec3(4.08f, 5.9f, -1.0f));
    EXPECT_EQ(light.intensity, 80.0f);
    EXPECT_EQ(light.range, 0.0f);

    // The cube starts selected and active, which the accessor test later relies on when it expects
    // activeObject() to be object 2.
    EXPECT_EQ(document.state.selection.selectedIds, std::vector<int32_t>{2});
    EXPECT_EQ(document.state.selection.activeId, 2);
    EXPECT_EQ(document.state.mode, EditorMode::Object);
    EXPECT_EQ(document.state.edit.selectMode, ElementSelectMode::Vertex);

    // The view camera orbits the cube's position (0,1,0) at distance 16.
    EXPECT_EQ(document.camera.target, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(document.camera.distance, 16.0f);
    EXPECT_EQ(document.camera.yawDeg, 40.0f);
    EXPECT_EQ(document.camera.pitchDeg, 26.0f);
    EXPECT_EQ(document.camera.fovDeg, 50.0f);
    EXPECT_FALSE(document.camera.orthographic);

    EXPECT_FALSE(document.dirty);
    EXPECT_FALSE(document.continuousEditOpen);
    EXPECT_TRUE(document.history.undoStack.empty());
    EXPECT_EQ(document.sceneTitle(), "Untitled");
}

// newScene must reset everything at once: history, path, dirty flag, view camera and an open
// continuous edit.
TEST(EditorDocumentNewScene, ResetsHistoryPathFlagsAndOpenDrag) {
    EditorDocument document;
    renameCube(document, "Rename", "Box");
    // After this undo the redo stack holds "Rename", so the empty redoStack check below shows
    // newScene clears it too.
    document.undo();
    document.scenePath = "/tmp/level.kivo";
    document.camera.distance = 3.0f;
    document.beginContinuousEdit();

    document.newScene();

    EXPECT_TRUE(document.history.undoStack.empty());
    EXPECT_TRUE(document.history.redoStack.empty());
    EXPECT_TRUE(document.scenePath.empty());
    EXPECT_FALSE(document.dirty);
    EXPECT_FALSE(document.continuousEditOpen);
    EXPECT_EQ(document.camera.distance, 16.0f);
    // The reset state must match a freshly constructed document's state text for text.
    EXPECT_EQ(sceneStateText(document.state), sceneStateText(EditorDocument().state));
}

// The title is the part after the last slash of scenePath, and "Untitled" when the path is empty.
TEST(EditorDocumentTitle, FileNameOfPathOrUntitled) {
    EditorDocument document;
    EXPECT_EQ(document.sceneTitle(), "Untitled");
    document.scenePath = "C:/Games/Level1.kivo";
    EXPECT_EQ(document.sceneTitle(), "Level1.kivo");
    document.scenePath = "/home/me/Scenes/Start.kivo";
    EXPECT_EQ(document.sceneTitle(), "Start.kivo");
}

// Trace: three renames give undo [First, Second, Third]; two undos move Third, then Second, to
// redo; one redo moves Second back, leaving undo [First, Second] and redo [Third].
TEST(UndoHistory, UndoUndoRedoThenNewCommandEndsRedoChain) {
    EditorDocument document;
    renameCube(document, "First", "A");
    renameCube(document, "Second", "B");
    const std::string afterSecond = sceneStateText(document.state);
    renameCube(document, "Third", "C");

    ASSERT_TRUE(document.undo());
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.history.redoLabel(), "Second");
    ASSERT_TRUE(document.redo());

    EXPECT_EQ(labelsOf(document.history.undoStack), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(labelsOf(document.history.redoStack), std::vector<std::string>{"Third"});
    EXPECT_EQ(sceneStateText(document.state), afterSecond);
    EXPECT_EQ(document.history.undoLabel(), "Second");
    EXPECT_EQ(document.history.redoLabel(), "Third");

    // Recording a new entry drops everything on the redo stack, so redo then returns false and its
    // label is empty.
    renameCube(document, "Fourth", "D");
    EXPECT_TRUE(document.history.redoStack.empty());
    EXPECT_EQ(document.history.redoLabel(), "");
    EXPECT_FALSE(document.redo());
}

// An entry restores not only the scene but the mode, the element select mode and the vertex
// selection captured at pushUndo; redo brings back the Object Mode state from after.
TEST(UndoHistory, RestoresSelectionModeAndEditSelection) {
    EditorDocument document;
    ASSERT_TRUE(document.enterEditMode());
    document.setElementSelectMode(ElementSelectMode::Face);
    // Vertices 0 and 3 of the cube's mesh, which is the edited object because the cube is active
    // by default.
    document.selectVertices({0, 3}, SelectOp::Replace);
    const std::string before = sceneStateText(document.state);

    document.pushUndo("Change");
    document.exitEditMode();
    document.selectObjects({1, 4}, SelectOp::Replace);
    document.state.scene.findObject(1)->transform.position.x = 5.0f;
    const std::string after = sceneStateText(document.state);

    // The snapshot was taken in Edit Mode, so undo returns to Edit Mode even though the change
    // ended in Object Mode.
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(sceneStateText(document.state), before);
    EXPECT_EQ(document.state.mode, EditorMode::Edit);
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(sceneStateText(document.state), after);
}

// Undo must hand back the mesh under a different id from the live one, so anything keyed by mesh
// id sees a new key after undo.
TEST(UndoHistory, UndoGivesMeshesNewIdsSoCachesRebuild) {
    EditorDocument document;
    const uint64_t liveId = document.state.scene.findObject(2)->mesh->id;
    document.pushUndo("Change");
    ASSERT_TRUE(document.undo());
    EXPECT_NE(document.state.scene.findObject(2)->mesh->id, liveId);
}

// With 101 renames the stack keeps only 100: the oldest entry, "Step 1", is dropped and "Step 2"
// becomes the front.
TEST(UndoHistory, KeepsAtMostOneHundredEntries) {
    EditorDocument document;
    for (int i = 1; i <= 101; ++i) renameCube(document, "Step " + std::to_string(i), "Cube " + std::to_string(i));
    EXPECT_EQ(document.history.undoStack.size(), 100u);
    EXPECT_EQ(document.history.undoStack.front().label, "Step 2");

    int undone = 0;
    while (document.undo()) ++undone;
    EXPECT_EQ(undone, 100);
    // The first command can no longer be undone.
    EXPECT_EQ(document.state.scene.findObject(2)->name, "Cube 1");
    // Every undone entry moved to the redo stack, so it holds all 100.
    EXPECT_EQ(document.history.redoStack.size(), 100u);
}

// On empty stacks undo and redo return false without touching dirty, and an empty stack's label is
// an empty string.
TEST(UndoHistory, EmptyStacksRefuseAndLeaveDirtyAlone) {
    EditorDocument document;
    EXPECT_FALSE(document.undo());
    EXPECT_FALSE(document.redo());
    EXPECT_FALSE(document.dirty);
    EXPECT_EQ(document.history.undoLabel(), "");
}

// Adding records an entry whose snapshot includes nextObjectId, so undo puts it back to 6 and the
// next add of any type reuses id 6.
TEST(UndoHistory, UndoingAnAddHandsTheSameIdOutAgain) {
    EditorDocument document;
    ASSERT_EQ(document.addSpawnPoint()->id, 6);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.state.scene.nextObjectId, 6);
    EXPECT_EQ(document.addCamera()->id, 6);
}

// While a continuous edit is open, changes neither record entries nor set dirty; ending it records
// one entry that restores the snapshot from the first begin.
TEST(ContinuousEdit, OneEntryForTheWholeDrag) {
    EditorDocument document;
    const std::string beforeDrag = sceneStateText(document.state);
    document.beginContinuousEdit();
    document.state.scene.findObject(2)->transform.position.x = 1.0f;
    document.beginContinuousEdit();  // a second begin keeps the first snapshot
    document.state.scene.findObject(2)->transform.position.x = 2.0f;
    EXPECT_FALSE(document.dirty);
    EXPECT_TRUE(document.history.undoStack.empty());

    // Undo and redo wait for the drag to end.
    EXPECT_FALSE(document.undo());
    EXPECT_FALSE(document.redo());
    // The refused undo left the live value from the second change in place.
    EXPECT_EQ(document.state.scene.findObject(2)->transform.position.x, 2.0f);

    document.endContinuousEdit("Move");
    EXPECT_FALSE(document.continuousEditOpen);
    EXPECT_TRUE(document.dirty);
    ASSERT_EQ(document.history.undoStack.size(), 1u);
    EXPECT_EQ(document.history.undoLabel(), "Move");
    // After the end the snapshot field is reset and matches a default SceneState.
    EXPECT_EQ(sceneStateText(document.editSnapshot), sceneStateText(SceneState()));

    ASSERT_TRUE(document.undo());
    EXPECT_EQ(sceneStateText(document.state), beforeDrag);
}

// end records only when the scene really differs from the snapshot: restoring a value counts as no
// change and a selection change alone is not recorded.
TEST(ContinuousEdit, RecordsExactlyWhenTheSceneChanged) {
    // What the drag did to the live state, and whether that is an entry.
    const struct {
        const char* name;
        // Run between begin and end on a fresh document.
        void (*edit)(EditorDocument&);
        // Whether end must record one entry and set dirty.
        bool recorded;
    } cases[] = {
        {"nothing", [](EditorDocument&) {}, false},
        {"a value changed and put back", [](EditorDocument& d) {
             float& x = d.state.scene.findObject(2)->transform.position.x;
             const float was = x;
             x = 4.0f;
             x = was;
         }, false},
        {"only the selection", [](EditorDocument& d) { d.selectObjects({1, 3}, SelectOp::Replace); }, false},
        {"an object moved", [](EditorDocument& d) { d.state.scene.findObject(2)->transform.position.x = 4.0f; }, true},
        {"zero became minus zero", [](EditorDocument& d) { d.state.scene.findObject(2)->transform.position.x = -0.0f; },
         true},
        {"a material value", [](EditorDocument& d) { d.state.scene.materials[0].metallic = 0.5f; }, true},
        {"a vertex of a shared mesh", [](EditorDocument& d) {
             // The vertex is changed in place through edit(); the change must still show against
             // the snapshot taken at begin.
             d.state.scene.findObject(2)->mesh->positions.edit()[0].y += 1.0f;
         }, true},
        {"a face's UV", [](EditorDocument& d) {
             Face& face = d.state.scene.findObject(2)->mesh->faces.edit()[0];
             // ensureUVs comes first so that uvs[0] exists before it is written.
             face.ensureUVs();
             face.uvs[0].x += 0.25f;
         }, true},
    };
    // Each case uses a new document so stacks and flags start empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDocument document;
        const std::string before = sceneStateText(document.state);
        document.beginContinuousEdit();
        c.edit(document);
        const std::string after = sceneStateText(document.state);
        document.endContinuousEdit("Move");
        EXPECT_FALSE(document.continuousEditOpen);
        EXPECT_EQ(document.dirty, c.recorded);
        EXPECT_EQ(document.history.undoStack.size(), c.recorded ? 1u : 0u);
        // end never reverts the live state, whether it records an entry or not.
        EXPECT_EQ(sceneStateText(document.state), after) << "the live changes stay";
        if (c.recorded) {
            ASSERT_TRUE(document.undo());
            EXPECT_EQ(sceneStateText(document.state), before);
        }
    }

    // Ending when nothing is open does nothing.
    EditorDocument document;
    // The rename is made with no edit open and no pushUndo, so nothing records it; ending must
    // still not record or mark dirty.
    document.state.scene.findObject(2)->name = "Box";
    document.endContinuousEdit("Move");
    EXPECT_TRUE(document.history.undoStack.empty());
    EXPECT_FALSE(document.dirty);
}

// What a continuous edit's owner does to the live state at each point of a drag.
struct EditOwner {
    const char* label;
    bool editMode;  // the owner edits the mesh in Edit Mode
    // Sets one value of the cube to the given number; the tests call it with 5 and later with 12,
    // so each call differs from the last.
    void (*change)(EditorDocument&, float value);
};

// The gizmo moving the cube, a Properties drag of its location, and a UV move on it.
const EditOwner kEditOwners[] = {
    {"Move", false, [](EditorDocument& d, float value) { d.state.scene.findObject(2)->transform.position.x = value; }},
    {"Edit Location", false,
     [](EditorDocument& d, float value) { d.state.scene.findObject(2)->transform.position.y = value; }},
    {"Move UVs", true, [](EditorDocument& d, float value) {
         // The cube's mesh itself: an add during the move has left Edit Mode.
         Face& face = d.state.scene.findObject(2)->mesh->faces.edit()[0];
         face.ensureUVs();
         // The UV written is the first of face 0, so repeated calls overwrite the same value.
         face.uvs[0].x = value;
     }},
};

// A command that records its own entry, run in the middle of a drag.
struct MidEditCommand {
    const char* label;
    // Returns whether the command took effect; the test asserts it did.
    bool (*run)(EditorDocument&);
};

// Adding an object leaves Edit Mode and records from Object Mode; shading and extruding (Edit
// Mode only) change the mesh in place.
const MidEditCommand kMidEditCommands[] = {
    {"Add Camera", [](EditorDocument& d) { return d.addCamera() != nullptr; }},
    {"Shade Smooth", [](EditorDocument& d) { return d.setShadeSmooth(true); }},
    {"Extrude", [](EditorDocument& d) { return d.extrudeSelection(0.5f, nullptr); }},
};

// Covers every owner with every command, Extrude only for the Edit Mode owner, and each on/off
// pair of changes before and after: 7 pairings times 4, 28 runs.
TEST(ContinuousEdit, CommandInTheMiddleKeepsTheEditOpenAndGivesEachPartItsEntry) {
    // begin; change A; command; change B; end: the edit before the command, the command, and
    // the edit after it are three entries, and undo stays refused until the edit ends.
    for (const EditOwner& owner : kEditOwners) {
        for (const MidEditCommand& command : kMidEditCommands) {
            // Extrude changes the mesh only in Edit Mode, so it is skipped for the owners that
            // stay in Object Mode.
            if (!owner.editMode && std::string(command.label) == "Extrude") continue;
            for (const bool changedBefore : {true, false}) {
                for (const bool changedAfter : {true, false}) {
                    SCOPED_TRACE(std::string(owner.label) + " with " + command.label +
                                 (changedBefore ? "" : ", nothing before it") +
                                 (changedAfter ? "" : ", nothing after it"));
                    EditorDocument document;
                    if (owner.editMode) {
                        ASSERT_TRUE(document.enterEditMode());
                        document.setElementSelectMode(ElementSelectMode::Face);
                        document.selectVertices({4, 5, 6, 7}, SelectOp::Replace);  // the top face
                    }
                    const std::string start = sceneStateText(document.state);
                    // begin takes the owner's label here, while end later gets the same label for
                    // the parts it records.
                    document.beginContinuousEdit(owner.label);
                    if (changedBefore) owner.change(document, 5.0f);
                    // What undoing the command gives back: the command's own snapshot, which an
                    // add takes in Object Mode.
                    SceneState beforeCommand = document.state;
                    if (std::string(command.label) == "Add Camera") leaveEditMode(beforeCommand);
                    const std::string beforeCommandText = sceneStateText(beforeCommand);
                    // The command records its own entry even though the continuous edit is open.
                    ASSERT_TRUE(command.run(document));
                    const std::string afterCommand = sceneStateText(document.state);

                    EXPECT_TRUE(document.continuousEditOpen);
                    EXPECT_FALSE(document.undo());
                    EXPECT_FALSE(document.redo());
                    // A refused undo must not apply any part of the history to the live state.
                    EXPECT_EQ(sceneStateText(document.state), afterCommand) << "a refused undo changed the scene";

                    if (changedAfter) owner.change(document, 12.0f);
                    const std::string end = sceneStateText(document.state);
                    document.endContinuousEdit(owner.label);
                    EXPECT_FALSE(document.continuousEditOpen);

                    // Each entry with the state it gives back, newest last.
                    std::vector<std::pair<std::string, std::string>> entries;
                    // The part before the command undoes back to the start, and gets no entry when
                    // nothing changed.
                    if (changedBefore) entries.push_back({owner.label, start});
                    entries.push_back({command.label, beforeCommandText});
                    // The part after the command undoes to the state right after it.
                    if (changedAfter) entries.push_back({owner.label, afterCommand});
                    std::vector<std::string> labels;
                    for (const auto& entry : entries) labels.push_back(entry.first);
                    ASSERT_EQ(labelsOf(document.history.undoStack), labels);

                    // i-- > 0 walks from the newest entry down to index 0 without the unsigned
                    // index wrapping.
                    for (size_t i = entries.size(); i-- > 0;) {
                        ASSERT_TRUE(document.undo());
                        EXPECT_EQ(sceneStateText(document.state), entries[i].second) << "undo of " << entries[i].first;
                    }
                    EXPECT_FALSE(document.undo());
                    // Redoing every entry in turn must land on the state at the end of the edit.
                    for (size_t i = 0; i < entries.size(); ++i) ASSERT_TRUE(document.redo());
                    EXPECT_EQ(sceneStateText(document.state), end);
                    EXPECT_TRUE(document.dirty);
                }
            }
        }
    }
}

// The rename pushes an entry mid-edit; afterwards the stack holds two "Move" entries and no
// "Rename", the first from start to moved, the second covering the rename and the last move.
TEST(ContinuousEdit, PushUndoInTheMiddleLeavesNoEmptyEntry) {
    // A change recorded before it is made cannot be told apart from the drag that goes on after
    // it: the edit so far is one entry, the change and the rest of the edit the next.
    EditorDocument document;
    const std::string start = sceneStateText(document.state);
    document.beginContinuousEdit("Move");
    document.state.scene.findObject(2)->transform.position.x = 3.0f;
    const std::string moved = sceneStateText(document.state);
    renameCube(document, "Rename", "Box");
    EXPECT_TRUE(document.continuousEditOpen);
    EXPECT_FALSE(document.undo());
    document.state.scene.findObject(2)->transform.position.x = 4.0f;
    const std::string end = sceneStateText(document.state);
    document.endContinuousEdit("Move");

    EXPECT_EQ(labelsOf(document.history.undoStack), (std::vector<std::string>{"Move", "Move"}));
    ASSERT_TRUE(document.undo());
    // Undoing the second entry returns to the moved cube with its old name.
    EXPECT_EQ(sceneStateText(document.state), moved);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(sceneStateText(document.state), start);
    ASSERT_TRUE(document.redo());
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(sceneStateText(document.state), end);
}

// Whether the live scene differs from the one its file holds, read back from the file.
bool differsFromFile(const EditorDocument& document) {
    SceneFileData loaded;
    std::string error;
    EXPECT_TRUE(loadSceneFile(document.scenePath, &loaded, &error, nullptr)) << error;
    // The loaded scene is compared against the live scene only; selection and mode are not part of
    // this check.
    return !sameScene(loaded.scene, document.state.scene);
}

TEST(ContinuousEdit, SaveInTheMiddleLeavesTheDirtyFlagTrueToTheFile) {
    // An edit moves the cube, is saved there, then ends: moved on, back at its start, or where
    // it was saved; with unsaved changes from before the edit or none, and with a command after
    // the save or not. Before, during and after, the document says it differs from its file
    // exactly when it does, and every entry it records undoes a change.
    enum class Ending { Elsewhere, AtStart, WhereSaved };
    const std::pair<Ending, const char*> endings[] = {
        {Ending::Elsewhere, "ends elsewhere"}, {Ending::AtStart, "goes back to its start"},
        {Ending::WhereSaved, "ends where it was saved"}};
    // One folder is shared; every combination writes over the same scene.kivo.
    test::TempDir dir;
    for (const EditOwner& owner : kEditOwners) {
        for (const auto& [ending, endingName] : endings) {
            for (const bool dirtyBefore : {false, true}) {
                for (const bool commandAfterSave : {false, true}) {
                    SCOPED_TRACE(std::string(owner.label) + " " + endingName + (dirtyBefore ? ", dirty before" : "") +
                                 (commandAfterSave ? ", Add Camera after the save" : ""));
                    EditorDocument document;
                    if (owner.editMode) {
                        ASSERT_TRUE(document.enterEditMode());
                    }
                    // The first save makes the file match the start, so dirtyBefore alone decides
                    // unsaved changes at begin.
                    ASSERT_TRUE(document.saveSceneAs(dir.file("scene.kivo"), nullptr));
                    if (dirtyBefore) renameCube(document, "Rename", "Box");
                    const size_t entriesBefore = document.history.undoStack.size();
                    const std::string start = sceneText(document.state.scene);
                    // A full copy of the cube object, assigned back later to undo whatever the
                    // owner changed.
                    const SceneObject cubeAtStart = *document.state.scene.findObject(2);

                    document.beginContinuousEdit(owner.label);
                    // During an open edit, hasUnsavedChanges must report only the changes made
                    // before begin.
                    EXPECT_EQ(document.hasUnsavedChanges(), dirtyBefore);
                    owner.change(document, 5.0f);
                    EXPECT_TRUE(document.hasUnsavedChanges()) << "the edit's change is not in the file";
                    // Saving to the same path in the middle of the edit; the file then holds the
                    // value 5.
                    ASSERT_TRUE(document.saveSceneAs(document.scenePath, nullptr));
                    EXPECT_TRUE(document.continuousEditOpen) << "the save ended the edit";
                    EXPECT_FALSE(document.hasUnsavedChanges());
                    if (commandAfterSave) {
                        ASSERT_NE(document.addCamera(), nullptr);
                        EXPECT_TRUE(document.hasUnsavedChanges());
                        EXPECT_FALSE(document.undo()) << "undo in the middle of the edit";
                    }
                    if (ending == Ending::Elsewhere) owner.change(document, 12.0f);
                    // Putting the cube back at its start now differs from the file, which holds
                    // the saved value 5.
                    if (ending == Ending::AtStart) *document.state.scene.findObject(2) = cubeAtStart;
                    EXPECT_EQ(document.hasUnsavedChanges(), differsFromFile(document)) << "before the end";
                    document.endContinuousEdit(owner.label);
                    EXPECT_FALSE(document.continuousEditOpen);
                    // After the end, dirty must equal the file comparison, so ending where it was
                    // saved leaves the document clean.
                    EXPECT_EQ(document.dirty, differsFromFile(document)) << "after the end";
                    EXPECT_EQ(document.hasUnsavedChanges(), document.dirty);

                    std::string previous = sceneText(document.state.scene);
                    // Only the entries added from begin onward are undone, and each must change
                    // the scene text, so no entry is empty.
                    while (document.history.undoStack.size() > entriesBefore) {
                        ASSERT_TRUE(document.undo());
                        const std::string now = sceneText(document.state.scene);
                        EXPECT_NE(now, previous) << "an entry undoes to nothing";
                        previous = now;
                    }
                    // Walking the new entries back must arrive at the scene from before begin.
                    EXPECT_EQ(previous, start) << "the entries do not lead back to the start";
                }
            }
        }
    }
}

// Committing a continuous edit records a new entry, and like pushUndo it empties the redo stack.
TEST(ContinuousEdit, CommitEndsTheRedoChain) {
    EditorDocument document;
    renameCube(document, "Rename", "Box");
    ASSERT_TRUE(document.undo());
    document.beginContinuousEdit();
    document.state.scene.findObject(2)->transform.position.y = 3.0f;
    document.endContinuousEdit("Move");
    EXPECT_TRUE(document.history.redoStack.empty());
}

// Selection, mode and camera changes are outside the recorded state and must leave dirty false
// with no entries.
TEST(DirtyFlag, SetByRecordsUndoAndRedoOnlyNotBySelectionModeOrCamera) {
    EditorDocument document;
    document.selectObjects({1, 3}, SelectOp::Replace);
    document.selectAllObjects();
    document.selectObjects({2}, SelectOp::Replace);
    ASSERT_TRUE(document.enterEditMode());
    document.selectVertices({1}, SelectOp::Add);
    document.setAllVerticesSelected(true);
    document.invertVertexSelection();
    document.setElementSelectMode(ElementSelectMode::Edge);
    document.exitEditMode();
    // The view camera is not part of the undo state, so orbiting and zooming record nothing.
    document.camera.orbit(10.0f, 5.0f);
    document.camera.zoom(2.0f);
    EXPECT_FALSE(document.dirty);
    EXPECT_TRUE(document.history.undoStack.empty());

    document.pushUndo("Change");
    EXPECT_TRUE(document.dirty);
    document.dirty = false;  // as after a save
    // Undo and redo each set dirty again after it was cleared.
    ASSERT_TRUE(document.undo());
    EXPECT_TRUE(document.dirty);
    document.dirty = false;
    ASSERT_TRUE(document.redo());
    EXPECT_TRUE(document.dirty);
}

// activeObject follows the selection's active id, while editedObject and editMesh are null outside
// Edit Mode.
TEST(EditorDocumentAccessors, ActiveAndEditedObjects) {
    EditorDocument document;
    EXPECT_EQ(document.activeObject(), document.state.scene.findObject(2));
    EXPECT_TRUE(document.hasActiveMesh());
    EXPECT_EQ(document.editedObject(), nullptr);
    EXPECT_EQ(document.editMesh(), nullptr);

    document.selectObjects({5}, SelectOp::Replace);
    EXPECT_EQ(document.activeObject()->name, "Light");
    EXPECT_FALSE(document.hasActiveMesh());
    // An empty selection leaves no active object.
    document.selectObjects({}, SelectOp::Replace);
    EXPECT_EQ(document.activeObject(), nullptr);
    EXPECT_FALSE(document.hasActiveMesh());

    document.selectObjects({2}, SelectOp::Replace);
    ASSERT_TRUE(document.enterEditMode());
    EXPECT_EQ(document.editedObject(), document.state.scene.findObject(2));
    // The selection follows the mesh when it grew or shrank behind the document's back.
    document.state.scene.findObject(2)->mesh->addVertex(glm::vec3(5.0f));
    Mesh* mesh = document.editMesh();
    ASSERT_EQ(mesh, document.state.scene.findObject(2)->mesh.get());
    EXPECT_EQ(document.state.edit.vertexSelected.size(), 9u);
}

// A save clears dirty and sets the path and title but keeps the undo entries.
TEST(EditorDocumentFiles, SaveClearsDirtyAndKeepsTheHistory) {
    test::TempDir folder;
    EditorDocument document;
    renameCube(document, "Rename", "Box");
    const std::string path = folder.file("Level1.kivo");
    std::string error;
    ASSERT_TRUE(document.saveSceneAs(path, &error)) << error;
    EXPECT_FALSE(document.dirty);
    EXPECT_EQ(document.scenePath, path);
    EXPECT_EQ(document.sceneTitle(), "Level1.kivo");
    EXPECT_TRUE(test::fileExists(path));
    ASSERT_EQ(document.history.undoStack.size(), 1u);

    // Undoing after the save makes the document dirty again.
    ASSERT_TRUE(document.undo());
    EXPECT_TRUE(document.dirty);
}

// The "missing" folder does not exist inside the temp folder, so the write fails and the error
// text is filled in.
TEST(EditorDocumentFiles, FailedSaveChangesNothing) {
    test::TempDir folder;
    EditorDocument document;
    document.scenePath = folder.file("Old.kivo");
    renameCube(document, "Rename", "Box");
    std::string error;
    EXPECT_FALSE(document.saveSceneAs(folder.file("missing/Level.kivo"), &error));
    EXPECT_FALSE(error.empty());
    // The old path and the dirty flag stay as they were when the save fails.
    EXPECT_EQ(document.scenePath, folder.file("Old.kivo"));
    EXPECT_TRUE(document.dirty);
}

TEST(EditorDocumentFiles, OpenReplacesStateCameraPathAndHistory) {
    test::TempDir folder;
    const std::string path = folder.file("Saved.kivo");
    EditorDocument saved;
    // The sphere gets id 6 and becomes the sixth object, which the checks after opening expect.
    saved.addPrimitive(PrimitiveType::Sphere);
    saved.camera.target = glm::vec3(1.0f, 2.0f, 3.0f);
    saved.camera.distance = 7.0f;
    ASSERT_TRUE(saved.saveSceneAs(path, nullptr));

    EditorDocument document;
    renameCube(document, "Rename", "Box");
    ASSERT_TRUE(document.enterEditMode());
    // Edit Mode and an open continuous edit are set up so the open can be seen to clear both.
    document.beginContinuousEdit();
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(document.openScene(path, &error, &warnings)) << error;

    EXPECT_EQ(document.state.scene.objects.size(), 6u);
    EXPECT_EQ(document.state.scene.findObject(6)->name, "Sphere");
    // Opening clears the selection and active id rather than keeping the default cube selection.
    EXPECT_TRUE(document.state.selection.selectedIds.empty());
    EXPECT_EQ(document.state.selection.activeId, 0);
    EXPECT_EQ(document.state.mode, EditorMode::Object);
    EXPECT_EQ(document.state.edit.objectId, 0);
    EXPECT_EQ(document.state.edit.selectMode, ElementSelectMode::Vertex);
    EXPECT_TRUE(document.history.undoStack.empty());
    EXPECT_TRUE(document.history.redoStack.empty());
    EXPECT_FALSE(document.continuousEditOpen);
    EXPECT_FALSE(document.dirty);
    EXPECT_EQ(document.scenePath, path);
    // The view camera is restored from the file as it was saved.
    EXPECT_EQ(document.camera.target, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(document.camera.distance, 7.0f);
    EXPECT_TRUE(warnings.empty());
}

TEST(EditorDocumentFiles, FailedOpenKeepsTheDocument) {
    test::TempDir folder;
    const std::string broken = folder.file("Broken.kivo");
    test::writeText(broken, "{ not json");
    // Malformed content and a path with no file behind it must both fail.
    for (const std::string& path : {broken, folder.file("Missing.kivo")}) {
        SCOPED_TRACE(path);
        EditorDocument document;
        document.scenePath = "/games/Current.kivo";
        document.camera.distance = 5.0f;
        renameCube(document, "Rename", "Box");
        const std::string before = sceneStateText(document.state);
        std::string error;
        EXPECT_FALSE(document.openScene(path, &error, nullptr));
        EXPECT_FALSE(error.empty());
        // A failed open leaves the state, path, camera, history and dirty flag exactly as they
        // were.
        EXPECT_EQ(sceneStateText(document.state), before);
        EXPECT_EQ(document.scenePath, "/games/Current.kivo");
        EXPECT_EQ(document.camera.distance, 5.0f);
        EXPECT_EQ(document.history.undoLabel(), "Rename");
        EXPECT_TRUE(document.dirty);
    }
}

}  // namespace
}  // namespace kivo
