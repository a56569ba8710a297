/*
 * Drives every editor command from one table. Each case builds a fresh EditorDocument, prepares it
 * with a setup function, runs the command and then checks one of two outcomes. Either exactly one
 * undo entry was recorded under the expected label, or the command refused and left the state,
 * dirty flag, history and error text alone. The setup helpers create selections, Edit Mode on the
 * default cube, parenting or a textured material. The object, count and flag adapters turn
 * commands with different return types into a single bool form. States are compared through their
 * text form, and a recorded entry must undo to the prior state and redo to the result.
 */
#include "scene/editor_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/model_import.h"
#include "scene/image.h"
#include "scene/scene_state_text.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::sceneStateText;

// Ids of the default scene.
constexpr int32_t kPlane = 1;
constexpr int32_t kCube = 2;
constexpr int32_t kSpawn = 3;
constexpr int32_t kCamera = 4;
constexpr int32_t kLight = 5;

// Vertices of the default cube's +Y face.
const std::vector<uint32_t> kTopFace = {7, 6, 2, 3};

// Collects object ids in list order, so the result also reflects the order of the scene's objects.
std::vector<int32_t> objectIds(const Scene& scene) {
    std::vector<int32_t> ids;
    for (const auto& object : scene.objects) ids.push_back(object->id);
    return ids;
}

// ---- Setups shared by the table and the focused tests ----

void nothing(EditorDocument&) {}

std::function<void(EditorDocument&)> selecting(std::vector<int32_t> ids) {
    // The ids are captured by value, so the returned function stays valid after the call. Replace
    // discards whatever was selected before.
    return [ids](EditorDocument& document) { document.selectObjects(ids, SelectOp::Replace); };
}

// Edit Mode on the cube with the given vertices selected and the given element mode.
std::function<void(EditorDocument&)> editingCube(std::vector<uint32_t> vertices,
                                                 ElementSelectMode mode = ElementSelectMode::Vertex) {
    return [vertices, mode](EditorDocument& document) {
        // The cube is selected first, then Edit Mode is entered, then the element mode is set, and
        // only then are the vertices selected. An ASSERT failure returns only from this lambda,
        // which skips the rest of the setup for that case.
        document.selectObjects({kCube}, SelectOp::Replace);
        ASSERT_TRUE(document.enterEditMode());
        document.setElementSelectMode(mode);
        document.selectVertices(vertices, SelectOp::Replace);
    };
}

std::function<void(EditorDocument&)> parenting(int32_t child, int32_t parent) {
    return [child, parent](EditorDocument& document) { ASSERT_TRUE(document.setParent(child, parent)); };
}

// Writes the field directly rather than through a command, so no undo entry is recorded and the
// cube has no material.
void cubeWithoutMaterial(EditorDocument& document) { document.state.scene.findObject(kCube)->material = -1; }

void materialWithTexture(EditorDocument& document) {
    // This records its own undo entry during setup. The test counts entries only after setup, so
    // that entry is not mistaken for the command's.
    ASSERT_TRUE(document.setMaterialTexture(0, makeCheckerTexture(8, 2), "Checker"));
}

// ---- One rule for every command: one entry under its label, or a refusal that changes nothing ----

struct CommandCase {
    const char* name;
    std::function<void(EditorDocument&)> setup;
    // Runs the command; true when it reports success.
    std::function<bool(EditorDocument&, std::string*)> run;
    // The value run must return. When it is true but label is empty, the command succeeds without
    // recording anything, as in "existing material".
    bool succeeds;
    // Non-empty only when exactly one undo entry with this label must appear.
    std::string label;    // the entry's label; empty when nothing may be recorded
    // Compared against the error string after a refusal. When it is empty, the string must keep
    // its seeded value.
    std::string message;  // the error text of a refusal; empty when none is written
    // The command leaves Edit Mode before its entry, so undo returns to Object Mode.
    bool leavesEditMode = false;
};

// Treats a non-null returned pointer as success. The error pointer is ignored, so cases built with
// this adapter never write error text.
template <typename Command>
std::function<bool(EditorDocument&, std::string*)> object(Command command) {
    return [command](EditorDocument& document, std::string*) { return command(document) != nullptr; };
}

// Success means the command handled more than zero items. Zero counts as a refusal.
template <typename Command>
std::function<bool(EditorDocument&, std::string*)> count(Command command) {
    return [command](EditorDocument& document, std::string*) { return command(document) > 0; };
}

// Passes a bool through. Cases that need a comparison, such as ensureActiveMaterial's index, do it
// inside the lambda they pass.
template <typename Command>
std::function<bool(EditorDocument&, std::string*)> flag(Command command) {
    return [command](EditorDocument& document, std::string*) { return command(document); };
}

std::function<bool(EditorDocument&, std::string*)> uvMapping(UvMappingOp op) {
    // Always uses 1.0f as the second argument and forwards the error pointer, so refusals can be
    // checked against their message.
    return [op](EditorDocument& document, std::string* error) { return document.applyUvMapping(op, 1.0f, error); };
}

// Returns a function-local static built on the first call. The lambdas and strings below are
// copied into the table, so it outlives them.
const std::vector<CommandCase>& commandCases() {
    using D = EditorDocument;
    using E = std::string*;
    // Edit Mode commands already take the document and an error pointer and return a bool, so they
    // serve directly as run without an adapter.
    const auto deleteElements = [](D& d, E e) { return d.deleteSelectedElements(e); };
    const auto extrude = [](D& d, E e) { return d.extrudeSelection(0.5f, e); };
    const auto flip = [](D& d, E e) { return d.flipSelectedNormals(e); };
    const auto mergeCenter = [](D& d, E e) { return d.mergeAtCenter(e); };
    const auto split = [](D& d, E e) { return d.splitSelectedEdges(e); };
    // Shared refusal texts, compared exactly with the error string.
    const std::string notInEditMode = "Not in Edit Mode.";
    const std::string noTarget = "Select a mesh object (or faces in Edit Mode) first.";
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
    return cases;
}

TEST(DocumentCommands, EachRecordsOneEntryUnderItsLabelOrRefusesWithoutChange) {
    // Every case starts from a new default document, so setups and commands cannot leak into later
    // cases. That is what makes the fixed ids above valid.
    for (const CommandCase& command : commandCases()) {
        SCOPED_TRACE(command.name);
        EditorDocument document;
        command.setup(document);
        // Clears the flag that setup edits may have raised, so the check below sees only what the
        // command itself does.
        document.dirty = false;
        const std::string before = sceneStateText(document.state);
        // undone is the state expected after undo. For commands that leave Edit Mode before
        // recording, undo lands in Object Mode, so the expected copy is taken out of Edit Mode the
        // same way.
        SceneState undone = document.state;
        if (command.leavesEditMode) leaveEditMode(undone);
        // Counted after setup, so any entries made during setup are excluded.
        const size_t entries = document.history.undoStack.size();

        // Seeded with a marker so the test can tell whether the command wrote an error. A refusal
        // with no expected message must leave the marker in place.
        std::string error = "untouched";
        EXPECT_EQ(command.run(document, &error), command.succeeds);
        const std::string after = sceneStateText(document.state);

        // This branch covers refusals and also successes that record nothing. Both must leave the
        // history, dirty flag and state text exactly as they were.
        if (command.label.empty()) {
            EXPECT_EQ(document.history.undoStack.size(), entries);
            EXPECT_FALSE(document.dirty);
            EXPECT_EQ(after, before);
            EXPECT_EQ(error, command.message.empty() ? "untouched" : command.message);
            // Without an error text the refusal is the same.
            EXPECT_EQ(command.run(document, nullptr), command.succeeds);
            EXPECT_EQ(sceneStateText(document.state), before);
            continue;
        }
        // Asserted rather than expected, because the undo and redo below depend on this entry
        // existing.
        ASSERT_EQ(document.history.undoStack.size(), entries + 1);
        EXPECT_EQ(document.history.undoLabel(), command.label);
        // After a fresh command the redo stack must be empty.
        EXPECT_TRUE(document.history.redoStack.empty());
        EXPECT_TRUE(document.dirty);
        // A recorded entry must actually change the state text. An entry with no effect fails
        // here.
        EXPECT_NE(after, before);

        // Undo must restore the snapshot taken before the run, adjusted for Edit Mode. Redo must
        // then reproduce the exact post-command text.
        ASSERT_TRUE(document.undo());
        EXPECT_EQ(sceneStateText(document.state), sceneStateText(undone));
        EXPECT_EQ(document.history.redoLabel(), command.label);
        ASSERT_TRUE(document.redo());
        EXPECT_EQ(sceneStateText(document.state), after);
    }
}

}  // namespace
}  // namespace kivo
