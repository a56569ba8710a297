/*
 * Exercises EditorDocument's commands and selection rules, starting from a default scene whose
 * five objects have the ids 1 to 5. A table of CommandCase entries pairs a setup with a command
 * wrapped to return success, plus the expected undo label or refusal message. One test runs every
 * case in a fresh document, comparing undo history, the dirty flag and a text dump of the scene
 * state before and after, then undoing and redoing. Focused tests follow for object and vertex
 * selection, Edit Mode, adding, duplicating, deleting, parenting, materials, shading, import and
 * UV mapping. Setups are std::function values so the table and the focused tests share them.
 */
#include "document/editor_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/model_import.h"
#include "scene/image.h"
#include "scene/scene_state_text.h"
#include "support/expect_near.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::expectNear;
using test::sceneStateText;

// Ids of the default scene.
constexpr int32_t kPlane = 1;
constexpr int32_t kCube = 2;
constexpr int32_t kSpawn = 3;
constexpr int32_t kCamera = 4;
// SelectAllKeepsTheActiveObjectOrTakesTheLast expects exactly these five ids, in this order, after
// selecting all.
constexpr int32_t kLight = 5;

// Vertices of the default cube's +Y face.
const std::vector<uint32_t> kTopFace = {7, 6, 2, 3};

// Returns ids in scene order, which the duplicate and delete tests use to check where objects were
// inserted or removed.
std::vector<int32_t> objectIds(const Scene& scene) {
    std::vector<int32_t> ids;
    for (const auto& object : scene.objects) ids.push_back(object->id);
    return ids;
}

// ---- Setups shared by the table and the focused tests ----

void nothing(EditorDocument&) {}

// Captures the ids by value so one setup can run against many fresh documents. Replace with an
// empty list clears the selection.
std::function<void(EditorDocument&)> selecting(std::vector<int32_t> ids) {
    return [ids](EditorDocument& document) { document.selectObjects(ids, SelectOp::Replace); };
}

// Edit Mode on the cube with the given vertices selected and the given element mode.
std::function<void(EditorDocument&)> editingCube(std::vector<uint32_t> vertices,
                                                 ElementSelectMode mode = ElementSelectMode::Vertex) {
    // The cube must be selected before enterEditMode, which needs an active mesh. The element mode
    // is set before the vertices are selected. Inside this void lambda, a failed ASSERT_TRUE ends
    // only the lambda, not the test.
    return [vertices, mode](EditorDocument& document) {
        document.selectObjects({kCube}, SelectOp::Replace);
        ASSERT_TRUE(document.enterEditMode());
        document.setElementSelectMode(mode);
        document.selectVertices(vertices, SelectOp::Replace);
    };
}

std::function<void(EditorDocument&)> parenting(int32_t child, int32_t parent) {
    // setParent records its own undo entry. The table test counts entries only after setup, so
    // this entry is never mistaken for the command's.
    return [child, parent](EditorDocument& document) { ASSERT_TRUE(document.setParent(child, parent)); };
}

// A material index of -1 leaves the cube with none, so ensureActiveMaterial(true) has to create
// one.
void cubeWithoutMaterial(EditorDocument& document) { document.state.scene.findObject(kCube)->material = -1; }

void materialWithTexture(EditorDocument& document) {
    // Gives material 0 a texture so that "remove texture" has something to take away.
    ASSERT_TRUE(document.setMaterialTexture(0, makeCheckerTexture(8, 2), "Checker"));
}

// ---- One rule for every command: one entry under its label, or a refusal that changes nothing ----

struct CommandCase {
    const char* name;
    // Runs on a fresh default document before the snapshot, so its changes belong to the "before"
    // state.
    std::function<void(EditorDocument&)> setup;
    // Runs the command; true when it reports success.
    std::function<bool(EditorDocument&, std::string*)> run;
    // What run must return. A case can succeed with an empty label when it changes nothing, as
    // "existing material" does.
    bool succeeds;
    std::string label;    // the entry's label; empty when nothing may be recorded
    std::string message;  // the error text of a refusal; empty when none is written
    // The command leaves Edit Mode before its entry, so undo returns to Object Mode.
    bool leavesEditMode = false;
};

template <typename Command>
std::function<bool(EditorDocument&, std::string*)> object(Command command) {
    // Adapts commands that return the new object: non-null counts as success. The error pointer is
    // dropped because these commands take none.
    return [command](EditorDocument& document, std::string*) { return command(document) != nullptr; };
}

template <typename Command>
std::function<bool(EditorDocument&, std::string*)> count(Command command) {
    // Adapts commands that return how many objects they affected; zero counts as a refusal.
    return [command](EditorDocument& document, std::string*) { return command(document) > 0; };
}

template <typename Command>
std::function<bool(EditorDocument&, std::string*)> flag(Command command) {
    // Adapts commands that already report success as a bool.
    return [command](EditorDocument& document, std::string*) { return command(document); };
}

std::function<bool(EditorDocument&, std::string*)> uvMapping(UvMappingOp op) {
    // Always uses a scale of 1.0 and forwards the error pointer, so refusal messages can be
    // compared.
    return [op](EditorDocument& document, std::string* error) { return document.applyUvMapping(op, 1.0f, error); };
}

// Built once into a function-local static and returned by reference. The lambdas capture nothing,
// so the entries stay valid across calls. The two message strings are copied into the entries
// while the table is built.
const std::vector<CommandCase>& commandCases() {
    using D = EditorDocument;
    using E = std::string*;
    // Edit Mode commands already take the error pointer, so these lambdas fit the run signature
    // without an adapter.
    const auto deleteElements = [](D& d, E e) { return d.deleteSelectedElements(e); };
    const auto extrude = [](D& d, E e) { return d.extrudeSelection(0.5f, e); };
    const auto flip = [](D& d, E e) { return d.flipSelectedNormals(e); };
    const auto mergeCenter = [](D& d, E e) { return d.mergeAtCenter(e); };
    const auto split = [](D& d, E e) { return d.splitSelectedEdges(e); };
    const std::string notInEditMode = "Not in Edit Mode.";
    const std::string noTarget = "Select a mesh object (or faces in Edit Mode) first.";
    // Values cast from out-of-range numbers test the fallbacks. An unknown primitive is labelled
    // "Add Mesh", and an unknown light "Add Unknown Light". An unknown transform part and an
    // unknown UV mapping are refused. An unknown element mode behaves like Face mode, giving "No
    // faces selected.". Id 42 names no object in the default scene. Entries with a trailing true
    // start in Edit Mode and expect undo to land in Object Mode.
    static const std::vector<CommandCase> cases = {
        // Adding objects.
        {"add cube", nothing, object([](D& d) { return d.addPrimitive(PrimitiveType::Cube); }), true, "Add Cube", ""},
        {"add cone", nothing, object([](D& d) { return d.addPrimitive(PrimitiveType::Cone); }), true, "Add Cone", ""},
        {"add unknown primitive", nothing, object([](D& d) { return d.addPrimitive(static_cast<PrimitiveType>(9)); }),
         true, "Add Mesh", ""},
        {"add sphere in Edit Mode", editingCube({1}),
         object([](D& d) { return d.addPrimitive(PrimitiveType::Sphere); }), true, "Add Sphere", "", true},
        {"add camera", nothing, object([](D& d) { return d.addCamera(); }), true, "Add Camera", ""},
        {"add point light", nothing, object([](D& d) { return d.addLight(LightType::Point); }), true,
         "Add Point Light", ""},
        {"add directional light", nothing, object([](D& d) { return d.addLight(LightType::Directional); }), true,
         "Add Directional Light", ""},
        {"add spot light", editingCube({}), object([](D& d) { return d.addLight(LightType::Spot); }), true,
         "Add Spot Light", "", true},
        {"add unknown light", nothing, object([](D& d) { return d.addLight(static_cast<LightType>(7)); }), true,
         "Add Unknown Light", ""},
        {"add spawn point", nothing, object([](D& d) { return d.addSpawnPoint(); }), true, "Add Spawn Point", ""},
        // Deleting and duplicating objects.
        {"delete selection", selecting({kCube, kLight}), count([](D& d) { return d.deleteSelectedObjects(); }), true,
         "Delete", ""},
        {"delete in Edit Mode", editingCube({0}), count([](D& d) { return d.deleteSelectedObjects(); }), false, "", ""},
        {"delete without selection", selecting({}), count([](D& d) { return d.deleteSelectedObjects(); }), false, "",
         ""},
        {"delete of ids naming no object", [](D& d) { d.state.selection.selectOnly(42); },
         count([](D& d) { return d.deleteSelectedObjects(); }), false, "", ""},
        {"duplicate selection", selecting({kPlane, kSpawn}), count([](D& d) { return d.duplicateSelected(); }), true,
         "Duplicate", ""},
        {"duplicate in Edit Mode", editingCube({}), count([](D& d) { return d.duplicateSelected(); }), false, "", ""},
        {"duplicate without selection", selecting({}), count([](D& d) { return d.duplicateSelected(); }), false, "",
         ""},
        // Parenting.
        {"set parent", nothing, flag([](D& d) { return d.setParent(kCube, kPlane); }), true, "Set Parent", ""},
        {"clear parent", parenting(kCube, kLight), flag([](D& d) { return d.setParent(kCube, 0); }), true,
         "Clear Parent", ""},
        {"set the current parent", parenting(kCube, kLight), flag([](D& d) { return d.setParent(kCube, kLight); }),
         false, "", ""},
        {"clear the parent of a root", nothing, flag([](D& d) { return d.setParent(kCube, 0); }), false, "", ""},
        {"parent to itself", nothing, flag([](D& d) { return d.setParent(kCube, kCube); }), false, "", ""},
        {"parent to a descendant", parenting(kCube, kLight), flag([](D& d) { return d.setParent(kLight, kCube); }),
         false, "", ""},
        {"parent of an unknown object", nothing, flag([](D& d) { return d.setParent(42, kCube); }), false, "", ""},
        {"parent to an unknown object", nothing, flag([](D& d) { return d.setParent(kCube, 42); }), false, "", ""},
        // Clearing transforms.
        {"clear location of the objects that exist",
         [](D& d) {
             // Fields are written directly because selectObjects would drop the unknown id 42. The
             // command still succeeds, since one selected id (the cube) names an object. Moving
             // the cube to (1, 2, 3) gives it a location to clear.
             d.state.selection.selectedIds = {42, kCube};
             d.state.selection.activeId = kCube;
             d.state.scene.findObject(kCube)->transform.position = {1, 2, 3};
         },
         flag([](D& d) { return d.clearTransform(TransformPart::Location); }), true, "Clear Location", ""},
        {"clear rotation", selecting({kCamera}), flag([](D& d) { return d.clearTransform(TransformPart::Rotation); }),
         true, "Clear Rotation", ""},
        {"clear scale",
         [](D& d) {
             // Calls the shared setup directly on this document.
             selecting({kPlane, kLight})(d);
             // Scaling the plane to 2 gives the command something to reset. Without a change,
             // EXPECT_NE(after, before) would fail for this case.
             d.state.scene.findObject(kPlane)->transform.scale = {2, 2, 2};
         },
         flag([](D& d) { return d.clearTransform(TransformPart::Scale); }),
         true, "Clear Scale", ""},
        {"clear in Edit Mode", editingCube({0}), flag([](D& d) { return d.clearTransform(TransformPart::Location); }),
         false, "", ""},
        {"clear without selection", selecting({}), flag([](D& d) { return d.clearTransform(TransformPart::Scale); }),
         false, "", ""},
        {"clear of ids naming no object", [](D& d) { d.state.selection.selectOnly(42); },
         flag([](D& d) { return d.clearTransform(TransformPart::Rotation); }), false, "", ""},
        {"clear of an unknown part", selecting({kCube}),
         flag([](D& d) { return d.clearTransform(static_cast<TransformPart>(3)); }), false, "", ""},
        // Materials, textures and shading.
        {"create a material", cubeWithoutMaterial, flag([](D& d) { return d.ensureActiveMaterial(true) >= 0; }), true,
         "New Material", ""},
        {"existing material", nothing, flag([](D& d) { return d.ensureActiveMaterial(true) == 0; }), true, "", ""},
        {"no material without create", cubeWithoutMaterial,
         flag([](D& d) { return d.ensureActiveMaterial(false) >= 0; }), false, "", ""},
        {"material of a camera", selecting({kCamera}), flag([](D& d) { return d.ensureActiveMaterial(true) >= 0; }),
         false, "", ""},
        {"material without active object", selecting({}),
         flag([](D& d) { return d.ensureActiveMaterial(true) >= 0; }), false, "", ""},
        {"set texture", nothing, flag([](D& d) { return d.setMaterialTexture(1, makeCheckerTexture(8, 2), "Checker"); }),
         true, "Set Texture", ""},
        {"remove texture", materialWithTexture, flag([](D& d) { return d.setMaterialTexture(0, nullptr, ""); }), true,
         "Remove Texture", ""},
        {"texture of a missing material", nothing,
         flag([](D& d) { return d.setMaterialTexture(2, makeCheckerTexture(8, 2), "Checker"); }), false, "", ""},
        {"texture of a negative index", nothing, flag([](D& d) { return d.setMaterialTexture(-1, nullptr, ""); }),
         false, "", ""},
        {"shade smooth", selecting({kPlane, kLight, kCube}), flag([](D& d) { return d.setShadeSmooth(true); }), true,
         "Shade Smooth", ""},
        {"shade flat in Edit Mode", [](D& d) { editingCube({})(d); d.state.scene.findObject(kCube)->mesh->setSmooth(true); },
         flag([](D& d) { return d.setShadeSmooth(false); }), true, "Shade Flat", ""},
        {"shade without selection", selecting({}), flag([](D& d) { return d.setShadeSmooth(true); }), false, "", ""},
        {"shade only a light", selecting({kLight}), flag([](D& d) { return d.setShadeSmooth(true); }), false, "", ""},
        // Edit Mode commands.
        {"delete vertices", editingCube({0}), deleteElements, true, "Delete", ""},
        {"delete edges", editingCube({7, 6}, ElementSelectMode::Edge), deleteElements, true, "Delete", ""},
        {"delete faces", editingCube(kTopFace, ElementSelectMode::Face), deleteElements, true, "Delete", ""},
        {"delete no vertices", editingCube({}), deleteElements, false, "", "No vertices selected."},
        {"delete no edges", editingCube({7}, ElementSelectMode::Edge), deleteElements, false, "",
         "No edges selected."},
        {"delete no faces", editingCube({7, 6, 2}, ElementSelectMode::Face), deleteElements, false, "",
         "No faces selected."},
        {"delete in an unknown select mode", editingCube(kTopFace, static_cast<ElementSelectMode>(5)), deleteElements,
         false, "", "No faces selected."},
        {"delete in Object Mode", nothing, deleteElements, false, "", notInEditMode},
        {"delete with the edited object gone", [](D& d) { editingCube({0})(d); d.state.edit.objectId = 42; },
         deleteElements, false, "", notInEditMode},
        {"extrude a face", editingCube(kTopFace), extrude, true, "Extrude", ""},
        {"extrude nothing", editingCube({}), extrude, false, "", "Select faces or boundary edges to extrude."},
        {"extrude in Object Mode", nothing, extrude, false, "", notInEditMode},
        {"flip a face", editingCube(kTopFace), flip, true, "Flip Normals", ""},
        {"flip nothing", editingCube({7, 6}), flip, false, "", "Select at least one face."},
        {"flip in Object Mode", nothing, flip, false, "", notInEditMode},
        {"merge at center", editingCube({7, 6}), mergeCenter, true, "Merge at Center", ""},
        {"merge one vertex at center", editingCube({7}), mergeCenter, false, "",
         "Select at least two vertices to merge."},
        {"merge at center in Object Mode", nothing, mergeCenter, false, "", notInEditMode},
        {"merge by distance", editingCube({7, 6}), [](D& d, E e) { return d.mergeByDistance(3.0f, e); }, true,
         "Merge by Distance", ""},
        {"merge by a short distance", editingCube({0, 1, 2, 3, 4, 5, 6, 7}),
         [](D& d, E e) { return d.mergeByDistance(0.001f, e); }, false, "",
         "No selected vertices are close enough to merge."},
        {"merge by distance in Object Mode", nothing, [](D& d, E e) { return d.mergeByDistance(3.0f, e); }, false, "",
         notInEditMode},
        {"split an edge", editingCube({7, 6}), split, true, "Split Edges", ""},
        {"split without an edge", editingCube({7}), split, false, "",
         "Select at least one edge (two connected vertices)."},
        {"split in Object Mode", nothing, split, false, "", notInEditMode},
        // UV mapping.
        {"box mapping of selected objects", selecting({kPlane, kCube, kLight}), uvMapping(UvMappingOp::Box), true,
         "UV Mapping", ""},
        {"planar mapping in Edit Mode", editingCube(kTopFace), uvMapping(UvMappingOp::PlanarZ), true, "UV Mapping", ""},
        {"mapping without selection", selecting({}), uvMapping(UvMappingOp::Spherical), false, "", noTarget},
        {"mapping of a light", selecting({kLight}), uvMapping(UvMappingOp::FlipU), false, "", noTarget},
        {"unknown mapping", selecting({kCube}), uvMapping(static_cast<UvMappingOp>(11)), false, "",
         "Unknown UV mapping."},
        // Import.
        {"import a model", nothing,
         [](D& d, E e) { return d.importModel(test::fixture("import/shapes.obj"), nullptr, e); }, true,
         "Import shapes.obj", ""},
        {"import in Edit Mode", editingCube({0}),
         [](D& d, E e) { return d.importModel(test::fixture("import/shapes.obj"), nullptr, e); }, true,
         "Import shapes.obj", "", true},
        {"import of an unsupported file", editingCube({0}),
         [](D& d, E e) { return d.importModel("/nowhere/model.txt", nullptr, e); }, false, "",
         "Unsupported file type (expected .fbx or .obj): /nowhere/model.txt"},
    };
    // Entries whose label is empty must leave the document as it was; every other entry must
    // record exactly one undo entry.
    return cases;
}

TEST(DocumentCommands, EachRecordsOneEntryUnderItsLabelOrRefusesWithoutChange) {
    for (const CommandCase& command : commandCases()) {
        SCOPED_TRACE(command.name);
        // Each case gets its own default document, so no case sees another's changes.
        EditorDocument document;
        command.setup(document);
        // Cleared after setup, which may itself set it (for example through setParent). Any dirty
        // flag seen afterwards then comes from the command alone.
        document.dirty = false;
        // One text dump covers the scene, the selection and the mode, so a single string
        // comparison detects any change.
        const std::string before = sceneStateText(document.state);
        SceneState undone = document.state;
        // Undo should restore the pre-command state. The exception is commands that leave Edit
        // Mode before recording, whose undo restores Object Mode, so the copy is taken out of Edit
        // Mode to match.
        if (command.leavesEditMode) leaveEditMode(undone);
        const size_t entries = document.history.undoStack.size();

        // The sentinel separates a refusal that writes no message from one that writes an empty
        // one.
        std::string error = "untouched";
        EXPECT_EQ(command.run(document, &error), command.succeeds);
        const std::string after = sceneStateText(document.state);

        // An empty label means no entry may be recorded, whether the command refused or succeeded
        // without a change. History, dirty flag and state must be untouched, and the error text
        // must stay the sentinel unless a message is expected.
        if (command.label.empty()) {
            EXPECT_EQ(document.history.undoStack.size(), entries);
            EXPECT_FALSE(document.dirty);
            EXPECT_EQ(after, before);
            EXPECT_EQ(error, command.message.empty() ? "untouched" : command.message);
            // Without an error text the refusal is the same.
            EXPECT_EQ(command.run(document, nullptr), command.succeeds);
            // The second run must not change the state either.
            EXPECT_EQ(sceneStateText(document.state), before);
            continue;
        }
        // ASSERT here ends the whole test, not only this case, since the undo and redo checks
        // below assume exactly one new entry.
        ASSERT_EQ(document.history.undoStack.size(), entries + 1);
        EXPECT_EQ(document.history.undoLabel(), command.label);
        // Recording a new entry must leave nothing to redo.
        EXPECT_TRUE(document.history.redoStack.empty());
        EXPECT_TRUE(document.dirty);
        EXPECT_NE(after, before);

        // Undo must return the state prepared in `undone` and offer the same label for redo. Redo
        // must then reproduce the exact after-state.
        ASSERT_TRUE(document.undo());
        EXPECT_EQ(sceneStateText(document.state), sceneStateText(undone));
        EXPECT_EQ(document.history.redoLabel(), command.label);
        ASSERT_TRUE(document.redo());
        EXPECT_EQ(sceneStateText(document.state), after);
    }
}

// ---- Selection ----

struct ObjectSelectCase {
    const char* name;
    // The starting selection and active id, written directly before the call.
    std::vector<int32_t> selected;
    int32_t active;
    // The ids and operation passed to selectObjects.
    std::vector<int32_t> ids;
    SelectOp op;
    std::vector<int32_t> expectedSelected;
    int32_t expectedActive;
};

TEST(SelectObjects, ReplaceAddToggleSubtract) {
    // Replace keeps only known ids and activates the last of them, or 0 when none is left. Add
    // appends new ids and activates the last one given, even one already selected. Toggle drops
    // the active id, activates an inactive selected one, and appends an unselected one. When the
    // active id leaves, the last remaining id becomes active. For example, {4, 7, 9} with 7
    // active, toggling 7, gives {4, 9} with 9 active. An unknown operation changes nothing.
    const std::vector<ObjectSelectCase> cases = {
        {"replace with nothing clears", {1, 2}, 2, {}, SelectOp::Replace, {}, 0},
        {"replace skips unknown ids", {4}, 4, {3, 42, 1}, SelectOp::Replace, {3, 1}, 1},
        {"replace with only unknown ids still clears", {4}, 4, {42}, SelectOp::Replace, {}, 0},
        {"add appends and activates", {2}, 2, {1, 3}, SelectOp::Add, {2, 1, 3}, 3},
        {"add of a selected id only activates", {2, 1}, 1, {2}, SelectOp::Add, {2, 1}, 2},
        {"toggle of the active id deselects", {4, 7, 9}, 7, {7}, SelectOp::Toggle, {4, 9}, 9},
        {"toggle of an inactive selected id activates", {4, 7, 9}, 7, {4}, SelectOp::Toggle, {4, 7, 9}, 4},
        {"toggle of an unselected id adds", {4}, 4, {5}, SelectOp::Toggle, {4, 5}, 5},
        {"toggle of the last selected id", {4}, 4, {4}, SelectOp::Toggle, {}, 0},
        {"subtract of the active id", {4, 7, 9}, 7, {7}, SelectOp::Subtract, {4, 9}, 9},
        {"subtract of an inactive id", {4, 7, 9}, 7, {4}, SelectOp::Subtract, {7, 9}, 7},
        {"unknown operation ignores ids", {4}, 4, {1}, static_cast<SelectOp>(9), {4}, 4},
    };
    for (const ObjectSelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDocument document;
        // Ids 7 and 9 are added so cases can select beyond the default five; 42 stays unknown.
        document.state.scene.addObjectWithId(7, ObjectType::Light, "Seven");
        document.state.scene.addObjectWithId(9, ObjectType::Light, "Nine");
        document.state.selection.selectedIds = c.selected;
        document.state.selection.activeId = c.active;
        document.selectObjects(c.ids, c.op);
        EXPECT_EQ(document.state.selection.selectedIds, c.expectedSelected);
        EXPECT_EQ(document.state.selection.activeId, c.expectedActive);
    }
}

TEST(SelectObjects, SelectAllKeepsTheActiveObjectOrTakesTheLast) {
    EditorDocument document;
    document.selectObjects({3}, SelectOp::Replace);
    document.selectAllObjects();
    // Selects every object in scene order.
    EXPECT_EQ(document.state.selection.selectedIds, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The active object is kept when there is one.
    EXPECT_EQ(document.state.selection.activeId, 3);

    document.selectObjects({}, SelectOp::Replace);
    document.selectAllObjects();
    // With nothing active, the last object in the scene (id 5) becomes active.
    EXPECT_EQ(document.state.selection.activeId, 5);
}

// A scene far larger than any hand-made one, built without the per-add id checks, so the
// selection commands below must not look every id up with a walk over the whole scene.
EditorDocument documentWithManyObjects(int32_t count) {
    EditorDocument document;
    // Replaces the default scene with an empty one, so the ids start at 1 and equal their position
    // plus one.
    document.state = SceneState();
    Scene& scene = document.state.scene;
    for (int32_t id = 1; id <= count; ++id) {
        // Even ids are meshes, odd ids are lights, so the mesh-only commands below have half the
        // objects as targets.
        const ObjectType type = id % 2 == 0 ? ObjectType::Mesh : ObjectType::Light;
        scene.objects.push_back(std::make_unique<SceneObject>(id, type, "Object " + std::to_string(id)));
        // Assigns a unit cube through the mesh pointer the new Mesh object holds.
        if (type == ObjectType::Mesh) *scene.objects.back()->mesh = makeCube(1.0f);
    }
    // Set by hand because the objects were pushed directly; later adds must not reuse an id.
    scene.nextObjectId = count + 1;
    return document;
}

TEST(SelectObjects, LargeSelectionsKeepTheirRules) {
    constexpr int32_t kCount = 20000;
    EditorDocument document = documentWithManyObjects(kCount);
    std::vector<int32_t> all = objectIds(document.state.scene);
    std::vector<int32_t> reversed(all.rbegin(), all.rend());
    const ObjectSelection& selection = document.state.selection;

    // Every id twice plus unknown ones: each id once, in first-selection order, the last one active.
    std::vector<int32_t> ids = reversed;
    ids.push_back(kCount + 7);
    ids.insert(ids.end(), all.begin(), all.end());
    document.selectObjects(ids, SelectOp::Replace);
    EXPECT_EQ(selection.selectedIds, reversed);
    EXPECT_EQ(selection.activeId, kCount);

    // Subtracting every other id, the active one among them, leaves the last remaining id active.
    std::vector<int32_t> even;
    // This removes the 10000 even ids, including the active 20000. The odd ids remain in reversed
    // order, 19999 down to 1, and 1, the last remaining, becomes active.
    for (int32_t id = 2; id <= kCount; id += 2) even.push_back(id);
    document.selectObjects(even, SelectOp::Subtract);
    ASSERT_EQ(selection.selectedIds.size(), all.size() / 2);
    EXPECT_EQ(selection.selectedIds.front(), kCount - 1);
    EXPECT_EQ(selection.selectedIds.back(), 1);
    EXPECT_EQ(selection.activeId, 1);

    // A toggle of the active id drops it; of a selected inactive one makes it active; of an
    // unselected one appends it.
    document.selectObjects({1, 5, 2}, SelectOp::Toggle);
    EXPECT_EQ(selection.selectedIds.size(), all.size() / 2);
    EXPECT_FALSE(selection.isSelected(1));
    EXPECT_EQ(selection.selectedIds.back(), 2);
    EXPECT_EQ(selection.activeId, 2);
    // Toggling the active 2 drops it, so 3, now last, becomes active.
    document.selectObjects({2}, SelectOp::Toggle);
    EXPECT_EQ(selection.selectedIds.back(), 3);
    EXPECT_EQ(selection.activeId, 3);

    // Select All rebuilds the list in scene order but keeps 3 active.
    document.selectAllObjects();
    EXPECT_EQ(selection.selectedIds, all);
    EXPECT_EQ(selection.activeId, 3);

    // Every selected mesh is a target; the lights are not.
    ASSERT_TRUE(document.setShadeSmooth(true));
    // objects[1] is id 2, a mesh.
    EXPECT_TRUE(document.state.scene.objects[1]->mesh->faces[0].smooth);
    ASSERT_TRUE(document.applyUvMapping(UvMappingOp::FlipU, 1.0f, nullptr));
    // Two entries, one for shading and one for UVs; selection changes record none.
    EXPECT_EQ(document.history.undoStack.size(), 2u);
}

TEST(EditMode, EnterNeedsAnActiveMeshAndStartsWithNothingSelected) {
    EditorDocument document;
    document.selectObjects({kLight}, SelectOp::Replace);
    // A light cannot be edited, so entering is refused and the mode stays Object.
    EXPECT_FALSE(document.enterEditMode());
    EXPECT_EQ(document.state.mode, EditorMode::Object);
    document.selectObjects({}, SelectOp::Replace);
    EXPECT_FALSE(document.enterEditMode());

    // The cube, selected last, is active. Entering Edit Mode narrows the selection to the cube
    // alone.
    document.selectObjects({kPlane, kLight, kCube}, SelectOp::Replace);
    // An element mode set before entering is kept.
    document.setElementSelectMode(ElementSelectMode::Face);
    ASSERT_TRUE(document.enterEditMode());
    EXPECT_EQ(document.state.mode, EditorMode::Edit);
    EXPECT_EQ(document.state.edit.objectId, kCube);
    // One zero byte per cube vertex: nothing starts selected.
    EXPECT_EQ(document.state.edit.vertexSelected, VertexSelection(8, 0));
    EXPECT_EQ(document.state.edit.selectMode, ElementSelectMode::Face);
    EXPECT_EQ(document.state.selection.selectedIds, std::vector<int32_t>{kCube});
    EXPECT_EQ(document.state.selection.activeId, kCube);

    // Entering again changes nothing.
    document.selectVertices({1}, SelectOp::Add);
    // Entering while already editing returns true and keeps the selected vertex.
    EXPECT_TRUE(document.enterEditMode());
    EXPECT_EQ(document.selectedVertexCount(), 1u);
}

TEST(EditMode, ExitKeepsTheObjectSelected) {
    EditorDocument document;
    editingCube({0, 1})(document);
    document.exitEditMode();
    EXPECT_EQ(document.state.mode, EditorMode::Object);
    // Leaving resets the edited object id to 0 and empties the vertex bytes, but keeps the cube
    // selected and active.
    EXPECT_EQ(document.state.edit.objectId, 0);
    EXPECT_EQ(document.selectedVertexCount(), 0u);
    EXPECT_TRUE(document.state.edit.vertexSelected.empty());
    EXPECT_EQ(document.state.selection.selectedIds, std::vector<int32_t>{kCube});
    EXPECT_EQ(document.state.selection.activeId, kCube);
    EXPECT_EQ(document.editMesh(), nullptr);
    // Outside Edit Mode it does nothing.
    document.exitEditMode();
    EXPECT_EQ(document.state.selection.activeId, kCube);
}

TEST(SelectVertices, GroupToggleRangeAndResize) {
    EditorDocument document;
    editingCube({2})(document);
    // A reference to the live byte list, so each check sees the latest state.
    const VertexSelection& bytes = document.state.edit.vertexSelected;

    // Group toggle: when not every listed vertex is selected, all become selected. Here 2 was
    // already selected and 5 was not, giving {2, 5}. Toggling again, with both selected, deselects
    // both.
    document.selectVertices({2, 5}, SelectOp::Toggle);
    EXPECT_EQ(bytes, (VertexSelection{0, 0, 1, 0, 0, 1, 0, 0}));
    document.selectVertices({2, 5}, SelectOp::Toggle);
    EXPECT_EQ(document.selectedVertexCount(), 0u);
    // An index beyond the mesh counts as not selected and is otherwise ignored.
    document.selectVertices({2, 5}, SelectOp::Add);
    // 2 and 5 are selected, but 99 counts as unselected. The group is therefore not fully
    // selected, and all known indices end up selected, leaving {2, 5} as before.
    document.selectVertices({2, 5, 99}, SelectOp::Toggle);
    EXPECT_EQ(bytes, (VertexSelection{0, 0, 1, 0, 0, 1, 0, 0}));
    // An empty toggle changes nothing.
    document.selectVertices({}, SelectOp::Toggle);
    EXPECT_EQ(document.selectedVertexCount(), 2u);

    // Subtracting 6, which was not selected, has no effect; only 5 goes.
    document.selectVertices({5, 6}, SelectOp::Subtract);
    EXPECT_EQ(bytes, (VertexSelection{0, 0, 1, 0, 0, 0, 0, 0}));
    // 8 is beyond the eight-vertex cube and is dropped.
    document.selectVertices({0, 7, 8}, SelectOp::Replace);
    EXPECT_EQ(bytes, (VertexSelection{1, 0, 0, 0, 0, 0, 0, 1}));
    // An unknown operation adds the listed vertex, keeping 0 and 7.
    document.selectVertices({3}, static_cast<SelectOp>(9));
    EXPECT_EQ(bytes, (VertexSelection{1, 0, 0, 1, 0, 0, 0, 1}));

    // The list grows with unselected bytes when the mesh grew.
    document.state.scene.findObject(kCube)->mesh->addVertex(glm::vec3(3.0f));
    document.selectVertices({8}, SelectOp::Add);
    EXPECT_EQ(bytes, (VertexSelection{1, 0, 0, 1, 0, 0, 0, 1, 1}));

    // All nine bytes are inverted, including the newly added one.
    document.invertVertexSelection();
    EXPECT_EQ(bytes, (VertexSelection{0, 1, 1, 0, 1, 1, 1, 0, 0}));
    document.setAllVerticesSelected(true);
    EXPECT_EQ(document.selectedVertexCount(), 9u);
    document.setAllVerticesSelected(false);
    EXPECT_EQ(document.selectedVertexCount(), 0u);
}

TEST(SelectVertices, NothingOutsideEditMode) {
    EditorDocument document;
    document.selectVertices({0, 1}, SelectOp::Add);
    document.setAllVerticesSelected(true);
    document.invertVertexSelection();
    // Outside Edit Mode all three calls leave the byte list empty.
    EXPECT_TRUE(document.state.edit.vertexSelected.empty());
    EXPECT_EQ(document.selectedVertexCount(), 0u);
}

TEST(SelectVertices, FaceModeKeepsBytesAndShowsFullySelectedFaces) {
    EditorDocument document;
    editingCube(kTopFace)(document);
    // Switching to Face mode keeps the four selected vertex bytes.
    document.setElementSelectMode(ElementSelectMode::Face);
    EXPECT_EQ(document.selectedVertexCount(), 4u);
    const SceneObject& cube = *document.state.scene.findObject(kCube);
    // Face 4 is the cube's top face, the only face whose four vertices are all selected. Other
    // objects report no faces.
    EXPECT_EQ(document.selectedFacesOf(cube), std::vector<uint32_t>{4});
    EXPECT_TRUE(document.selectedFacesOf(*document.state.scene.findObject(kPlane)).empty());
    document.exitEditMode();
    // Outside Edit Mode no faces are reported.
    EXPECT_TRUE(document.selectedFacesOf(cube).empty());
}

// ---- Object commands ----

TEST(AddCommands, PrimitiveInAnEmptySceneAddsTheDefaultMaterial) {
    EditorDocument document;
    // An empty state has no materials and starts ids at 1.
    document.state = SceneState();
    SceneObject* cube = document.addPrimitive(PrimitiveType::Cube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->id, 1);
    EXPECT_EQ(cube->name, "Cube");
    // The first mesh in a scene without materials creates the default material at index 0 and uses
    // it.
    EXPECT_EQ(cube->material, 0);
    EXPECT_EQ(cube->mesh->revision, 2u);
    EXPECT_EQ(cube->mesh->positions.size(), 8u);
    EXPECT_EQ(cube->transform.position, glm::vec3(0.0f));
    ASSERT_EQ(document.state.scene.materials.size(), 1u);
    EXPECT_EQ(document.state.scene.materials[0].name, "Material");

    // The second cube takes a ".001" suffix and reuses the existing material, so the material
    // count stays 1.
    EXPECT_EQ(document.addPrimitive(PrimitiveType::Cube)->name, "Cube.001");
    EXPECT_EQ(document.state.selection.selectedIds, std::vector<int32_t>{2});
    EXPECT_EQ(document.state.scene.materials.size(), 1u);

    // Two undos remove both cubes and the default material, and restore nextObjectId to 1. The
    // material is therefore recorded as part of the first add's entry.
    ASSERT_TRUE(document.undo());
    ASSERT_TRUE(document.undo());
    EXPECT_TRUE(document.state.scene.materials.empty());
    EXPECT_TRUE(document.state.scene.objects.empty());
    EXPECT_EQ(document.state.scene.nextObjectId, 1);
}

TEST(AddCommands, LightsByType) {
    struct LightCase {
        LightType type;
        Transform placement;
        float intensity;
    };
    Transform point;
    point.position = glm::vec3(0.0f, 3.0f, 0.0f);
    // The unknown type 7 falls back to the point light's placement and intensity of 50.
    const std::vector<LightCase> cases = {
        {LightType::Point, point, 50.0f},
        {LightType::Directional, lookAtTransform(glm::vec3(3, 6, 2), glm::vec3(0.0f)), 3.0f},
        {LightType::Spot, lookAtTransform(glm::vec3(3, 5, 3), glm::vec3(0.0f)), 100.0f},
        {static_cast<LightType>(7), point, 50.0f},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EditorDocument document;
        const SceneObject* light = document.addLight(c.type);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->name, "Light.001");
        EXPECT_EQ(light->type, ObjectType::Light);
        EXPECT_EQ(light->lightType, c.type);
        EXPECT_EQ(light->transform.position, c.placement.position);
        EXPECT_EQ(light->transform.rotationEulerDeg, c.placement.rotationEulerDeg);
        EXPECT_EQ(light->intensity, c.intensity);
        EXPECT_EQ(light->color, glm::vec3(1.0f));
        EXPECT_EQ(light->range, 0.0f);
        EXPECT_EQ(light->outerConeDeg, 45.0f);
        EXPECT_EQ(document.state.selection.selectedIds, std::vector<int32_t>{light->id});
        EXPECT_EQ(document.state.selection.activeId, light->id);
    }
}

TEST(AddCommands, CameraAndSpawnPointFollowTheViewport) {
    EditorDocument document;
    document.camera.target = glm::vec3(2.0f, 3.0f, -4.0f);
    // Sets the viewport camera's two angles to 70 and 20.
    document.camera.setAngles(70.0f, 20.0f);

    const SceneObject* camera = document.addCamera();
    // The new camera sits at the viewport eye looking at the viewport target.
    const Transform expected = lookAtTransform(document.camera.eyePosition(), document.camera.target);
    EXPECT_EQ(camera->name, "Camera.001");
    EXPECT_EQ(camera->transform.position, expected.position);
    EXPECT_EQ(camera->transform.rotationEulerDeg, expected.rotationEulerDeg);
    EXPECT_EQ(camera->yfovDeg, 50.0f);

    const SceneObject* spawn = document.addSpawnPoint();
    EXPECT_EQ(spawn->name, "Spawn Point.001");
    // The spawn point sits on the ground under the target (y set to 0) and is turned about Y by
    // the viewport's first angle, 70.
    EXPECT_EQ(spawn->transform.position, glm::vec3(2.0f, 0.0f, -4.0f));
    EXPECT_EQ(spawn->transform.rotationEulerDeg, glm::vec3(0.0f, 70.0f, 0.0f));
    EXPECT_EQ(document.state.selection.activeId, spawn->id);
}

TEST(DuplicateCommand, CopiesFollowTheirSourcesAndBecomeTheSelection) {
    EditorDocument document;
    document.selectObjects({1, 3}, SelectOp::Replace);
    EXPECT_EQ(document.duplicateSelected(), 2);
    // Each copy is inserted right after its source: 6 follows 1, and 7 follows 3. The copies
    // replace the selection.
    EXPECT_EQ(objectIds(document.state.scene), (std::vector<int32_t>{1, 6, 2, 3, 7, 4, 5}));
    EXPECT_EQ(document.state.selection.selectedIds, (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(document.state.selection.activeId, 7);
    EXPECT_EQ(document.state.scene.findObject(6)->name, "Plane.001");

    // The copy of the active object stays active, also when it was not selected last.
    document.selectObjects({1, 3}, SelectOp::Replace);
    document.selectObjects({1}, SelectOp::Toggle);
    EXPECT_EQ(document.duplicateSelected(), 2);
    EXPECT_EQ(document.state.selection.selectedIds, (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(document.state.selection.activeId, 8);
}

TEST(DuplicateCommand, ChildrenStayWithTheSource) {
    EditorDocument document;
    ASSERT_TRUE(document.setParent(kLight, kCube));
    ASSERT_TRUE(document.setParent(kCube, kPlane));
    document.selectObjects({kCube}, SelectOp::Replace);
    ASSERT_EQ(document.duplicateSelected(), 1);
    // The cube's copy keeps the cube's parent but takes none of its children; the light stays
    // under the original cube.
    EXPECT_EQ(document.state.scene.findObject(6)->parent, kPlane);
    EXPECT_EQ(document.state.scene.childrenOf(6), std::vector<int32_t>{});
    EXPECT_EQ(document.state.scene.findObject(kLight)->parent, kCube);
}

TEST(DeleteCommand, ChildOfADeletedParentMovesUpAndKeepsItsPlace) {
    EditorDocument document;
    Scene& scene = document.state.scene;
    scene.findObject(kPlane)->transform.position = glm::vec3(1.0f, 0.0f, 0.0f);
    scene.findObject(kCube)->transform.rotationEulerDeg = glm::vec3(0.0f, 30.0f, 0.0f);
    ASSERT_TRUE(document.setParent(kCube, kPlane));
    ASSERT_TRUE(document.setParent(kLight, kCube));
    // The light's world matrix is captured under the chain plane → cube → light, with the plane
    // moved and the cube turned.
    const glm::mat4 lightWorld = scene.worldMatrix(kLight);

    document.selectObjects({kCube, kSpawn}, SelectOp::Replace);
    // Deleting the cube moves its child light up to the plane without changing the light's world
    // matrix. The spawn point is also deleted, for a count of 2. Materials are not removed with
    // objects.
    EXPECT_EQ(document.deleteSelectedObjects(), 2);
    EXPECT_EQ(scene.findObject(kCube), nullptr);
    EXPECT_EQ(scene.findObject(kLight)->parent, kPlane);
    expectNear(scene.worldMatrix(kLight), lightWorld, 1e-4f);
    EXPECT_TRUE(document.state.selection.selectedIds.empty());
    EXPECT_EQ(document.state.selection.activeId, 0);
    EXPECT_EQ(scene.materials.size(), 2u);

    // A selected child goes in its own turn.
    document.selectObjects({kPlane, kLight}, SelectOp::Replace);
    // The plane and its selected child are each deleted, leaving only the camera, since the cube
    // and spawn point are already gone.
    EXPECT_EQ(document.deleteSelectedObjects(), 2);
    EXPECT_EQ(objectIds(scene), (std::vector<int32_t>{kCamera}));
}

TEST(ParentCommand, KeepsTheWorldTransform) {
    EditorDocument document;
    Scene& scene = document.state.scene;
    const glm::mat4 cubeWorld = scene.worldMatrix(kCube);
    // Parenting, and clearing with 0, both preserve the cube's world matrix within 1e-4.
    ASSERT_TRUE(document.setParent(kCube, kLight));
    EXPECT_EQ(scene.findObject(kCube)->parent, kLight);
    expectNear(scene.worldMatrix(kCube), cubeWorld, 1e-4f);
    ASSERT_TRUE(document.setParent(kCube, 0));
    EXPECT_EQ(scene.findObject(kCube)->parent, 0);
    expectNear(scene.worldMatrix(kCube), cubeWorld, 1e-4f);
}

TEST(MaterialCommands, NewMaterialIsNamedAfterTheObject) {
    EditorDocument document;
    SceneObject* cube = document.state.scene.findObject(kCube);
    cube->name = "Crate";
    cube->material = 7;  // out of range counts as none
    // With an out-of-range index and create off, -1 is returned and nothing is added.
    EXPECT_EQ(document.ensureActiveMaterial(false), -1);
    // With create on, the new material is appended at index 2, after the two existing materials.
    // It is named after the object plus " Material" and assigned to the cube.
    EXPECT_EQ(document.ensureActiveMaterial(true), 2);
    const Material& material = document.state.scene.materials[2];
    EXPECT_EQ(material.name, "Crate Material");
    EXPECT_EQ(material.baseColor, glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
    EXPECT_EQ(material.roughness, 0.5f);
    EXPECT_FALSE(material.hasTextureTransform());
    EXPECT_EQ(cube->material, 2);
}

TEST(MaterialCommands, TextureGivesUvlessMeshesBoxUvsAndIsShared) {
    EditorDocument document;
    Scene& scene = document.state.scene;
    Mesh& plane = *scene.findObject(kPlane)->mesh;
    for (Face& face : plane.faces.edit()) face.uvs.clear();
    // The plane, with its UVs cleared, and the cube, with its own UVs, now both use material 1.
    scene.findObject(kCube)->material = 1;  // shares the ground material, keeps its own UVs
    const std::string cubeBefore = test::meshText(*scene.findObject(kCube)->mesh);
    const auto checker = makeCheckerTexture(8, 2);

    // Texturing material 1 adds one texture entry with no path. The UV-less plane gets box UVs,
    // while the cube, which already has UVs, is left untouched.
    ASSERT_TRUE(document.setMaterialTexture(1, checker, "Checker"));
    ASSERT_EQ(scene.textures.size(), 1u);
    EXPECT_EQ(scene.textures[0].name, "Checker");
    EXPECT_EQ(scene.textures[0].path, "");
    EXPECT_EQ(scene.materials[1].baseColorTexture, 0);
    EXPECT_TRUE(plane.hasUVs());
    EXPECT_EQ(test::meshText(*scene.findObject(kCube)->mesh), cubeBefore);

    // Passing the same texture for material 0 reuses texture entry 0 instead of adding a second
    // one.
    ASSERT_TRUE(document.setMaterialTexture(0, checker, "Checker"));
    EXPECT_EQ(scene.textures.size(), 1u);
    EXPECT_EQ(scene.materials[0].baseColorTexture, 0);

    // Removing keeps the entry in the list.
    ASSERT_TRUE(document.setMaterialTexture(0, nullptr, ""));
    EXPECT_EQ(scene.materials[0].baseColorTexture, -1);
    EXPECT_EQ(scene.textures.size(), 1u);
}

TEST(ShadeCommand, EditModeShadesTheWholeEditedMesh) {
    EditorDocument document;
    editingCube({7})(document);
    const Mesh& cube = *document.state.scene.findObject(kCube)->mesh;
    const uint64_t revision = cube.revision;
    // Although only vertex 7 is selected, every face of the edited mesh becomes smooth, with one
    // revision step. The plane is not touched.
    ASSERT_TRUE(document.setShadeSmooth(true));
    for (const Face& face : cube.faces) EXPECT_TRUE(face.smooth);
    EXPECT_EQ(cube.revision, revision + 1);
    EXPECT_FALSE(document.state.scene.findObject(kPlane)->mesh->faces[0].smooth);
}

TEST(ImportCommand, SelectsTheImportedObjects) {
    EditorDocument document;
    editingCube({0})(document);
    ImportResult result;
    // A warning placed beforehand must not survive a successful import.
    result.warnings = {"stale"};
    std::string error;
    ASSERT_TRUE(document.importModel(test::fixture("import/shapes.obj"), &result, &error));
    ASSERT_FALSE(result.objectIds.empty());
    EXPECT_EQ(document.state.mode, EditorMode::Object);
    EXPECT_EQ(document.state.selection.selectedIds, result.objectIds);
    EXPECT_EQ(document.state.selection.activeId, result.objectIds.back());
    // The first imported id is 6, right after the default scene's five objects. Importing leaves
    // Edit Mode and selects the imported objects, the last one active.
    EXPECT_EQ(result.objectIds.front(), 6);
    EXPECT_EQ(document.history.undoLabel(), "Import shapes.obj");
    for (const std::string& warning : result.warnings) EXPECT_NE(warning, "stale");

    ImportResult untouched;
    untouched.meshObjectCount = 42;
    // A failed import writes an error and leaves the result as it was, so meshObjectCount keeps
    // 42.
    EXPECT_FALSE(document.importModel(test::fixture("import/missing.obj"), &untouched, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(untouched.meshObjectCount, 42);
}

// ---- Edit Mode and UV commands ----

TEST(EditCommands, CommitKeepsTheMeshIdAndRaisesTheRevision) {
    EditorDocument document;
    editingCube(kTopFace, ElementSelectMode::Face)(document);
    const Mesh& cube = *document.state.scene.findObject(kCube)->mesh;
    const uint64_t id = cube.id;
    const uint64_t revision = cube.revision;

    // Deleting the selected top face keeps the mesh id, raises the revision by one, leaves 5 faces
    // and clears the vertex selection. The byte list is resized to the new vertex count.
    ASSERT_TRUE(document.deleteSelectedElements(nullptr));
    EXPECT_EQ(cube.id, id);
    EXPECT_EQ(cube.revision, revision + 1);
    EXPECT_EQ(cube.faces.size(), 5u);
    EXPECT_EQ(document.selectedVertexCount(), 0u);
    EXPECT_EQ(document.state.edit.vertexSelected.size(), cube.positions.size());

    // Undo returns to Edit Mode with all 6 faces and the top face's four vertices selected again.
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.state.mode, EditorMode::Edit);
    EXPECT_EQ(document.state.scene.findObject(kCube)->mesh->faces.size(), 6u);
    EXPECT_EQ(document.selectedVertexCount(), 4u);
}

TEST(EditCommands, FailureStillResizesTheLiveSelection) {
    EditorDocument document;
    editingCube({})(document);
    document.state.scene.findObject(kCube)->mesh->addVertex(glm::vec3(4.0f));
    std::string error;
    // The command refuses with no face selected, yet still resizes the byte list to the grown
    // mesh's 9 vertices, and records no entry.
    EXPECT_FALSE(document.flipSelectedNormals(&error));
    EXPECT_EQ(error, "Select at least one face.");
    EXPECT_EQ(document.state.edit.vertexSelected.size(), 9u);
    EXPECT_TRUE(document.history.undoStack.empty());
}

TEST(UvMappingCommand, ObjectModeMapsEverySelectedMeshWithFaces) {
    EditorDocument document;
    Scene& scene = document.state.scene;
    // The object added for unknown primitive 9 is, on its own, no target; see the refusal below.
    SceneObject* empty = document.addPrimitive(static_cast<PrimitiveType>(9));
    const int32_t emptyId = empty->id;
    for (int32_t id : {kPlane, kCube}) {
        for (Face& face : scene.findObject(id)->mesh->faces.edit()) face.uvs.clear();
    }
    document.selectObjects({kPlane, kLight, emptyId, kCube}, SelectOp::Replace);
    const size_t entries = document.history.undoStack.size();
    // One entry maps both UV-less meshes. The light and the object added for primitive 9 are
    // skipped.
    ASSERT_TRUE(document.applyUvMapping(UvMappingOp::Box, 1.0f, nullptr));
    EXPECT_EQ(document.history.undoStack.size(), entries + 1);
    EXPECT_TRUE(scene.findObject(kPlane)->mesh->hasUVs());
    EXPECT_TRUE(scene.findObject(kCube)->mesh->hasUVs());

    // Only the empty mesh selected: no target.
    document.selectObjects({emptyId}, SelectOp::Replace);
    std::string error;
    EXPECT_FALSE(document.applyUvMapping(UvMappingOp::Box, 1.0f, &error));
    EXPECT_EQ(error, "Select a mesh object (or faces in Edit Mode) first.");
}

TEST(UvMappingCommand, FlipUTwiceRestoresTheUvs) {
    EditorDocument document;
    document.state.scene.findObject(kCube)->mesh->faces.edit()[0].uvs = {{0.1f, 0.2f}, {0.9f, 0.2f}, {0.7f, 0.8f}, {0.2f, 0.6f}};
    const auto original = document.state.scene.findObject(kCube)->mesh->faces[0].uvs;
    // FlipU changes the UVs, and a second FlipU brings them back within 1e-5.
    ASSERT_TRUE(document.applyUvMapping(UvMappingOp::FlipU, 1.0f, nullptr));
    EXPECT_NE(document.state.scene.findObject(kCube)->mesh->faces[0].uvs, original);
    ASSERT_TRUE(document.applyUvMapping(UvMappingOp::FlipU, 1.0f, nullptr));
    const auto& uvs = document.state.scene.findObject(kCube)->mesh->faces[0].uvs;
    for (size_t i = 0; i < uvs.size(); ++i) {
        EXPECT_NEAR(uvs[i].x, original[i].x, 1e-5f);
        EXPECT_NEAR(uvs[i].y, original[i].y, 1e-5f);
    }
}

TEST(UvMappingCommand, EditModeMapsOnlyFullySelectedFaces) {
    EditorDocument document;
    // Top (+Y) and front (+Z) faces: vertices 2, 3, 4, 5, 6, 7.
    editingCube({2, 3, 4, 5, 6, 7})(document);
    const Mesh& cube = *document.state.scene.findObject(kCube)->mesh;
    const Mesh before = cube;
    // Vertices 2 to 7 fully cover only faces 0 and 4. A planar mapping at scale 0.25 changes just
    // those faces and keeps the selection and Edit Mode.
    ASSERT_TRUE(document.applyUvMapping(UvMappingOp::PlanarY, 0.25f, nullptr));
    for (size_t f = 0; f < cube.faces.size(); ++f) {
        SCOPED_TRACE(f);
        const bool selected = f == 0 || f == 4;
        EXPECT_EQ(cube.faces[f].uvs != before.faces[f].uvs, selected);
    }
    EXPECT_EQ(document.selectedVertexCount(), 6u);
    EXPECT_EQ(document.state.mode, EditorMode::Edit);

    // No face fully selected: the whole edited mesh.
    document.selectVertices({7}, SelectOp::Replace);
    const Mesh beforeFlip = cube;
    ASSERT_TRUE(document.applyUvMapping(UvMappingOp::FlipV, 1.0f, nullptr));
    for (size_t f = 0; f < cube.faces.size(); ++f) EXPECT_NE(cube.faces[f].uvs, beforeFlip.faces[f].uvs) << f;
}

}  // namespace
}  // namespace kivo
