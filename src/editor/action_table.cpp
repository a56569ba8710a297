/*
 * Builds the single table of editor commands, one row per EditorCommand value stored at that
 * value's index, each giving labels, key chords and scope plus optional callbacks for enabled,
 * checked, current label and run. Small templates turn one enum argument into a run or checked
 * function, so rows that differ only by that value share code. The table is built once on first
 * use and checked against the enum's order; editorAction, shortcutText and actionLabel read rows
 * from it. A run receives the editor, the mode when the command started and an error string, and
 * returns a success flag.
 */
#include "editor/action_table.h"

#include <cassert>

#include "editor/editor.h"
#include "kivo_version.h"

namespace kivo {

namespace {

using C = EditorCommand;
using S = ShortcutScope;
// Modifier flags OR'ed with a key to form a chord, e.g. ctrl | shift | ImGuiKey_S for Save As;
// shortcutText looks for the Ctrl bit in a row's first chord.
constexpr ImGuiKeyChord ctrl = ImGuiMod_Ctrl;
constexpr ImGuiKeyChord shift = ImGuiMod_Shift;
constexpr ImGuiKeyChord alt = ImGuiMod_Alt;

// ---- Enabled rules ----

bool noDialogOpen(Editor& e) { return !e.fileDialogs.isBusy(); }
bool inEditMode(Editor& e) { return e.document.state.mode == EditorMode::Edit; }
bool anySelected(Editor& e) { return !e.document.state.selection.selectedIds.empty(); }
// Object-wide commands need Object Mode and a non-empty id list; the ids are not checked against
// the scene here.
bool objectModeWithSelection(Editor& e) { return !inEditMode(e) && anySelected(e); }
bool selectionAndNoDialog(Editor& e) { return noDialogOpen(e) && anySelected(e); }
// Rows for the served game are enabled only while the editor reports its server running.
bool gameServing(Editor& e) { return e.gameServerRunning(); }

// ---- Runs shared by several rows ----

template <PendingAction action>
bool requestAction(Editor& e, EditorMode, std::string*) {
    // Only hands the action to Editor::requestAction and reports success; what the action then
    // does is up to the editor.
    e.requestAction(action);
    return true;
}

template <FileDialogPurpose purpose>
bool openDialog(Editor& e, EditorMode, std::string*) {
    // Reports success as soon as the dialog is requested; the file operation's outcome does not
    // reach this return value.
    e.showFileDialog(false, purpose);
    return true;
}

template <FileDialogPurpose purpose>
bool saveDialog(Editor& e, EditorMode, std::string*) {
    e.showSaveDialog(purpose);
    return true;
}

template <GizmoOperation operation>
bool setGizmoOperation(Editor& e, EditorMode, std::string*) {
    // Sets the editor's viewport settings only, so no undo entry is made and the document is left
    // unchanged.
    e.viewportSettings.gizmoOperation = operation;
    return true;
}

template <GizmoOperation operation>
bool isGizmoOperation(Editor& e) {
    return e.viewportSettings.gizmoOperation == operation;
}

template <GizmoSpace space>
bool setGizmoSpace(Editor& e, EditorMode, std::string*) {
    e.viewportSettings.gizmoSpace = space;
    return true;
}

template <GizmoSpace space>
bool isGizmoSpace(Editor& e) {
    return e.viewportSettings.gizmoSpace == space;
}

template <ElementSelectMode mode>
bool setSelectMode(Editor& e, EditorMode, std::string*) {
    // Goes through the document but sets only edit.selectMode; the vertex flags are kept as they
    // are.
    e.document.setElementSelectMode(mode);
    return true;
}

template <ElementSelectMode mode>
bool isSelectMode(Editor& e) {
    return e.document.state.edit.selectMode == mode;
}

// Angles in degrees are template arguments (floats as non-type parameters need C++20), so each
// view row has its own function; e.g. Right is setView<90.0f, 0.0f> and Left the same with -90.
template <float yawDeg, float pitchDeg>
bool setView(Editor& e, EditorMode, std::string*) {
    e.setView(yawDeg, pitchDeg);
    return true;
}

template <PrimitiveType type>
bool addPrimitive(Editor& e, EditorMode, std::string*) {
    // The document labels the undo entry "Add " plus the primitive's name and selects the new
    // object alone.
    e.document.addPrimitive(type);
    return true;
}

template <LightType type>
bool addLight(Editor& e, EditorMode, std::string*) {
    // The document places the light by type: directional and spot lights aim at the origin, any
    // other type sits 3 units above it.
    e.document.addLight(type);
    return true;
}

template <TransformPart part>
bool clearTransform(Editor& e, EditorMode, std::string*) {
    // The document refuses in Edit Mode or with nothing selected and then records nothing; that
    // answer is not passed on, so the row reports true.
    e.document.clearTransform(part);
    return true;
}

template <bool smooth>
bool shade(Editor& e, EditorMode, std::string*) {
    // Works in both modes: in Edit Mode the document shades the edited mesh, otherwise every
    // selected object that has a mesh.
    e.document.setShadeSmooth(smooth);
    return true;
}

template <UvMappingOp op>
bool mapUvs(Editor& e, EditorMode, std::string* error) {
    // Passes the document's result and error text through, with the tile size taken from the tool
    // settings.
    return e.document.applyUvMapping(op, e.toolSettings.uvTileSize, error);
}

// Both end a running UV transform or box selection first: the document refuses undo while its
// continuous edit is open, and a half-done transform is never recorded.
bool undo(Editor& e, EditorMode, std::string*) {
    e.uvEditor.cancelTransform();
    return e.document.undo();
}

bool redo(Editor& e, EditorMode, std::string*) {
    e.uvEditor.cancelTransform();
    return e.document.redo();
}

// "Undo" or "Redo", then the label of the entry it would take back.
std::string undoLabel(Editor& e) {
    // The base text comes from the Undo row itself; e.g. with a Delete entry on top this gives
    // "Undo Delete", and with an empty stack just "Undo".
    const auto& stack = e.document.history.undoStack;
    const std::string label = editorAction(C::Undo).label;
    return stack.empty() ? label : label + " " + stack.back().label;
}

std::string redoLabel(Editor& e) {
    // Reads the redo stack the same way, e.g. "Redo Rename" after renaming an object and undoing
    // it.
    const auto& stack = e.document.history.redoStack;
    const std::string label = editorAction(C::Redo).label;
    return stack.empty() ? label : label + " " + stack.back().label;
}

bool toggleEditMode(Editor& e, EditorMode, std::string*) {
    // Returns true in all three branches, so the outcome shows only in the status line; entering
    // fails unless the active object is a mesh object that has a mesh.
    if (e.document.state.mode == EditorMode::Edit) {
        e.document.exitEditMode();
        e.setStatus("Object Mode");
    } else if (e.document.enterEditMode()) {
        e.setStatus("Edit Mode: click vertices to select them, drag the gizmo to move them");
    } else {
        e.setStatus("Select a mesh object to enter Edit Mode");
    }
    return true;
}

std::string editModeLabel(Editor& e) {
    // The row's fixed label stays "Enter Edit Mode"; this swaps in the exit text while Edit Mode
    // is on.
    return inEditMode(e) ? "Exit Edit Mode" : editorAction(C::ToggleEditMode).label;
}

bool selectAll(Editor& e, EditorMode modeAtStart, std::string*) {
    // Chooses by the mode when the command started, whereas deselectAll reads the live mode.
    if (modeAtStart == EditorMode::Edit) {
        e.document.setAllVerticesSelected(true);
    } else {
        e.document.selectAllObjects();
    }
    return true;
}

bool deselectAll(Editor& e, EditorMode, std::string*) {
    // In Edit Mode only the vertex flags clear; the object selection is left as it is.
    if (e.document.state.mode == EditorMode::Edit) {
        e.document.setAllVerticesSelected(false);
    } else {
        // A selection change only: no undo entry, the document stays clean.
        e.document.state.selection.selectedIds.clear();
        e.document.state.selection.activeId = 0;
    }
    return true;
}

bool deleteByMode(Editor& e, EditorMode modeAtStart, std::string*) {
    // Delete has no action of its own: it runs DeleteElements or DeleteObjects through runCommand,
    // picked by the live mode and passing on modeAtStart, and its own result is always true.
    e.runCommand(inEditMode(e) ? C::DeleteElements : C::DeleteObjects, modeAtStart);
    return true;
}

bool deleteObjects(Editor& e, EditorMode, std::string*) {
    const int32_t count = e.document.deleteSelectedObjects();
    // The status line changes only when something was removed; a refusal or ids naming no object
    // give 0 and false.
    if (count >= 1) {
        e.setStatus("Deleted " + std::to_string(count) + " object(s)");
    }
    return count >= 1;
}

std::string deleteElementsLabel(Editor& e) {
    // Vertex mode, like any mode not listed, falls back to the row's own "Delete Vertices".
    switch (e.document.state.edit.selectMode) {
        case ElementSelectMode::Edge:
            return "Delete Edges";
        case ElementSelectMode::Face:
            return "Delete Faces";
        default:
            return editorAction(C::DeleteElements).label;
    }
}

bool duplicate(Editor& e, EditorMode, std::string*) {
    const int32_t count = e.document.duplicateSelected();
    // The status is set even for zero copies, e.g. "Duplicated 0 object(s)", while the return is
    // false then.
    e.setStatus("Duplicated " + std::to_string(count) + " object(s)");
    return count >= 1;
}

// Each object of the selection except the active one, one entry per change; an object that
// cannot take the parent (it would make a cycle) is not counted.
bool setParentToActive(Editor& e, EditorMode, std::string*) {
    const std::vector<int32_t> ids = e.document.state.selection.selectedIds;
    const int32_t activeId = e.document.state.selection.activeId;
    int32_t parented = 0;
    for (const int32_t id : ids) {
        // setParent also refuses an object whose parent is already the active one, so running this
        // twice counts 0 the second time.
        if (id != activeId && e.document.setParent(id, activeId)) {
            ++parented;
        }
    }
    e.setStatus("Parented " + std::to_string(parented) + " object(s)");
    return parented >= 1;
}

bool clearParent(Editor& e, EditorMode, std::string*) {
    const std::vector<int32_t> ids = e.document.state.selection.selectedIds;
    for (const int32_t id : ids) {
        // Objects without a parent are refused by setParent and add no entry; the row reports true
        // whether or not any changed.
        e.document.setParent(id, 0);
    }
    return true;
}

bool newScene(Editor& e, EditorMode, std::string*) {
    // A scene needs an open project: with no root the editor shows an error instead of queuing the
    // action, and either way the row returns true.
    if (!e.project.root.empty()) {
        e.requestAction(PendingAction::NewScene);
    } else {
        e.showError("No project is open", "Create or open a KIVO project before adding a scene.");
    }
    return true;
}

// Rows use designated initializers, so fields must appear in declaration order and any field left
// out keeps its default; a row without keysFrom uses its own chords.
std::vector<EditorAction> buildTable() {
    // Texts that several rows share.
    const char* const entireScene = "Entire Scene...";
    // Pointers to literals, so rows sharing a text share one string; e.g. the OBJ and GLB exports
    // both use entireScene and selectedObjects.
    const char* const selectedObjects = "Selected Objects...";
    const char* const deleteText = "Delete";
    const char* const scaleText = "Scale";
    const char* const uvsUpdated = "UVs updated";
    // The vector's order is the enum's order: a row placed anywhere but at its enum position trips
    // the asserts below.
    std::vector<EditorAction> rows = {
        // ---- Keys that work anywhere ----
        {.command = C::NewProject, .label = "New Project...", .chords = {ctrl | ImGuiKey_N}, .keyText = "N",
         .enabled = noDialogOpen, .run = requestAction<PendingAction::NewProject>},
        {.command = C::OpenProject, .label = "Open Project...", .chords = {ctrl | ImGuiKey_O}, .keyText = "O",
         .enabled = noDialogOpen, .keyCondition = noDialogOpen, .run = requestAction<PendingAction::OpenProject>},
        {.command = C::Save, .label = "Save", .chords = {ctrl | ImGuiKey_S}, .keyText = "S", .enabled = noDialogOpen,
         .run = [](Editor& e, EditorMode, std::string*) { return e.saveScene(); }},
        {.command = C::SaveAs, .label = "Save Scene As...", .chords = {ctrl | shift | ImGuiKey_S}, .keyText = "Shift+S",
         .enabled = noDialogOpen,
         .run = [](Editor& e, EditorMode, std::string*) {
             e.saveSceneAs(PendingAction::None);
             return true;
         }},
        {.command = C::Quit, .label = "Exit", .chords = {ctrl | ImGuiKey_Q}, .keyText = "Q",
         .run = requestAction<PendingAction::Quit>},
        {.command = C::BuildAndRun, .label = "Build and Run (Web)", .chords = {ImGuiKey_F5}, .keyText = "F5",
         .run = [](Editor& e, EditorMode, std::string*) {
             // True here and false for Build Only; the LAN toggle also passes true when it
             // rebuilds a running game.
             e.buildWebGame(true);
             return true;
         }},
        {.command = C::Undo, .label = "Undo", .chords = {ctrl | ImGuiKey_Z}, .keyText = "Z",
         .enabled = [](Editor& e) { return !e.document.history.undoStack.empty(); },
         .currentLabel = undoLabel,
         .run = undo},
        {.command = C::Redo, .label = "Redo", .chords = {ctrl | shift | ImGuiKey_Z, ctrl | ImGuiKey_Y},
         .keyText = "Shift+Z",
         .enabled = [](Editor& e) { return !e.document.history.redoStack.empty(); },
         .currentLabel = redoLabel, .run = redo},

        // ---- Keys over the viewport ----
        {.command = C::ToggleEditMode, .label = "Enter Edit Mode", .chords = {ImGuiKey_Tab}, .scope = S::Viewport,
         .keyText = "Tab", .enabled = [](Editor& e) { return inEditMode(e) || e.document.hasActiveMesh(); },
         .currentLabel = editModeLabel, .run = toggleEditMode},
        {.command = C::GizmoMove, .label = "Move", .chords = {ImGuiKey_G}, .scope = S::Viewport, .keyText = "G",
         .checked = isGizmoOperation<GizmoOperation::Move>, .run = setGizmoOperation<GizmoOperation::Move>},
        {.command = C::GizmoRotate, .label = "Rotate", .chords = {ImGuiKey_R}, .scope = S::Viewport, .keyText = "R",
         .checked = isGizmoOperation<GizmoOperation::Rotate>, .run = setGizmoOperation<GizmoOperation::Rotate>},
        {.command = C::GizmoScale, .label = scaleText, .chords = {ImGuiKey_S}, .scope = S::Viewport, .keyText = "S",
         .checked = isGizmoOperation<GizmoOperation::Scale>, .run = setGizmoOperation<GizmoOperation::Scale>},
        {.command = C::Delete, .label = deleteText, .chords = {ImGuiKey_X, ImGuiKey_Delete}, .scope = S::Viewport,
         .keyText = "X / Del", .run = deleteByMode},
        {.command = C::SelectAll, .label = "Select All", .chords = {ImGuiKey_A}, .scope = S::Viewport, .keyText = "A",
         .run = selectAll},
        {.command = C::DeselectAll, .label = "Deselect All", .buttonLabel = "Select None", .chords = {alt | ImGuiKey_A},
         .scope = S::Viewport, .keyText = "Alt+A", .run = deselectAll},
        {.command = C::FrameSelected, .label = "Frame Selected", .chords = {ImGuiKey_F, ImGuiKey_KeypadDecimal},
         .scope = S::Viewport, .keyText = "F",
         .run = [](Editor& e, EditorMode, std::string*) {
             e.frameSelected();
             return true;
         }},
        {.command = C::FrameAll, .label = "Frame All", .chords = {ImGuiKey_Home}, .scope = S::Viewport,
         .keyText = "Home",
         .run = [](Editor& e, EditorMode, std::string*) {
             e.frameAll();
             return true;
         }},
        {.command = C::ViewFront, .label = "Front", .chords = {ImGuiKey_Keypad1}, .scope = S::Viewport,
         .keyText = "Numpad 1", .run = setView<0.0f, 0.0f>},
        {.command = C::ViewBack, .label = "Back", .chords = {ctrl | ImGuiKey_Keypad1}, .scope = S::Viewport,
         .keyText = "Numpad 1", .run = setView<180.0f, 0.0f>},
        {.command = C::ViewRight, .label = "Right", .chords = {ImGuiKey_Keypad3}, .scope = S::Viewport,
         .keyText = "Numpad 3", .run = setView<90.0f, 0.0f>},
        {.command = C::ViewLeft, .label = "Left", .chords = {ctrl | ImGuiKey_Keypad3}, .scope = S::Viewport,
         .keyText = "Numpad 3", .run = setView<-90.0f, 0.0f>},
        {.command = C::ViewTop, .label = "Top", .chords = {ImGuiKey_Keypad7}, .scope = S::Viewport,
         .keyText = "Numpad 7", .run = setView<0.0f, 89.5f>},
        {.command = C::ViewBottom, .label = "Bottom", .chords = {ctrl | ImGuiKey_Keypad7}, .scope = S::Viewport,
         .keyText = "Numpad 7", .run = setView<0.0f, -89.5f>},
        {.command = C::ToggleOrthographic, .label = "Orthographic", .chords = {ImGuiKey_Keypad5}, .scope = S::Viewport,
         .keyText = "Numpad 5", .checked = [](Editor& e) { return e.document.camera.orthographic; },
         .run = [](Editor& e, EditorMode, std::string*) {
             // Flips the camera's projection flag directly on the document; no undo entry is
             // recorded.
             e.document.camera.orthographic = !e.document.camera.orthographic;
             return true;
         }},
        {.command = C::ToggleWireframe, .label = "Wireframe Overlay", .chords = {ImGuiKey_Z}, .scope = S::Viewport,
         .keyText = "Z", .checked = [](Editor& e) { return e.viewportSettings.wireframe; },
         .run = [](Editor& e, EditorMode, std::string*) {
             // Overlay flags toggle in place in the viewport settings, which sit on the editor
             // rather than in the document's state.
             e.viewportSettings.wireframe = !e.viewportSettings.wireframe;
             return true;
         }},
        {.command = C::ToggleXray, .label = "X-Ray", .chords = {alt | ImGuiKey_Z}, .scope = S::Viewport,
         .keyText = "Alt+Z", .checked = [](Editor& e) { return e.viewportSettings.xray; },
         .run = [](Editor& e, EditorMode, std::string*) {
             e.viewportSettings.xray = !e.viewportSettings.xray;
             return true;
         }},
        {.command = C::VertexSelect, .label = "Vertex Select", .buttonLabel = "Vertex", .chords = {ImGuiKey_1},
         .scope = S::ViewportEdit, .keyText = "1", .enabled = inEditMode, .checked = isSelectMode<ElementSelectMode::Vertex>,
         .run = setSelectMode<ElementSelectMode::Vertex>},
        {.command = C::EdgeSelect, .label = "Edge Select", .buttonLabel = "Edge", .chords = {ImGuiKey_2},
         .scope = S::ViewportEdit, .keyText = "2", .enabled = inEditMode, .checked = isSelectMode<ElementSelectMode::Edge>,
         .run = setSelectMode<ElementSelectMode::Edge>},
        {.command = C::FaceSelect, .label = "Face Select", .buttonLabel = "Face", .chords = {ImGuiKey_3},
         .scope = S::ViewportEdit, .keyText = "3", .enabled = inEditMode, .checked = isSelectMode<ElementSelectMode::Face>,
         .run = setSelectMode<ElementSelectMode::Face>},
        {.command = C::Extrude, .label = "Extrude", .chords = {ImGuiKey_E}, .scope = S::ViewportEdit, .keyText = "E",
         .enabled = inEditMode,
         .run = [](Editor& e, EditorMode, std::string* error) {
             // The distance comes from the tool settings; the document's result and error text are
             // passed on.
             return e.document.extrudeSelection(e.toolSettings.extrudeDistance, error);
         },
         .status = "Extruded"},
        {.command = C::MergeAtCenter, .label = "At Center", .buttonLabel = "Merge at Center", .chords = {ImGuiKey_M},
         .scope = S::ViewportEdit, .keyText = "M", .enabled = inEditMode,
         .run = [](Editor& e, EditorMode, std::string* error) { return e.document.mergeAtCenter(error); },
         .status = "Merged vertices at center"},
        {.command = C::InvertSelection, .label = "Invert Selection", .chords = {ctrl | ImGuiKey_I},
         .scope = S::ViewportEdit, .keyText = "I", .enabled = inEditMode,
         .run = [](Editor& e, EditorMode, std::string*) {
             // Flips every vertex flag of the edited mesh; without an edit mesh the document does
             // nothing, yet the row returns true.
             e.document.invertVertexSelection();
             return true;
         }},
        {.command = C::Duplicate, .label = "Duplicate", .chords = {shift | ImGuiKey_D}, .scope = S::ViewportObject,
         .keyText = "Shift+D", .enabled = objectModeWithSelection, .run = duplicate},

        // ---- Menus and buttons only ----
        {.command = C::NewScene, .label = "New Scene...", .enabled = noDialogOpen, .run = newScene},
        {.command = C::OpenProjectScene, .label = nullptr, .enabled = noDialogOpen,
         .run = requestAction<PendingAction::OpenProjectScene>},
        {.command = C::ImportFbx, .label = "FBX (.fbx)...", .enabled = noDialogOpen,
         .run = openDialog<FileDialogPurpose::ImportFbx>},
        {.command = C::ImportObj, .label = "Wavefront OBJ (.obj)...", .enabled = noDialogOpen,
         .run = openDialog<FileDialogPurpose::ImportObj>},
        {.command = C::ExportObj, .label = entireScene, .enabled = noDialogOpen,
         .run = saveDialog<FileDialogPurpose::ExportObj>},
        {.command = C::ExportObjSelected, .label = selectedObjects, .enabled = selectionAndNoDialog,
         .run = saveDialog<FileDialogPurpose::ExportObjSelected>},
        {.command = C::ExportGlb, .label = entireScene, .enabled = noDialogOpen,
         .run = saveDialog<FileDialogPurpose::ExportGlb>},
        {.command = C::ExportGlbSelected, .label = selectedObjects, .enabled = selectionAndNoDialog,
         .run = saveDialog<FileDialogPurpose::ExportGlbSelected>},
        {.command = C::AddCube, .label = primitiveName(PrimitiveType::Cube), .run = addPrimitive<PrimitiveType::Cube>},
        {.command = C::AddPlane, .label = primitiveName(PrimitiveType::Plane),
         .run = addPrimitive<PrimitiveType::Plane>},
        {.command = C::AddSphere, .label = primitiveName(PrimitiveType::Sphere),
         .run = addPrimitive<PrimitiveType::Sphere>},
        {.command = C::AddCylinder, .label = primitiveName(PrimitiveType::Cylinder),
         .run = addPrimitive<PrimitiveType::Cylinder>},
        {.command = C::AddCone, .label = primitiveName(PrimitiveType::Cone), .run = addPrimitive<PrimitiveType::Cone>},
        {.command = C::AddCamera, .label = objectTypeName(ObjectType::Camera),
         .run = [](Editor& e, EditorMode, std::string*) { return e.document.addCamera() != nullptr; }},
        {.command = C::AddSpawnPoint, .label = objectTypeName(ObjectType::SpawnPoint),
         .tooltip = "Where the first-person player starts in a built game",
         .run = [](Editor& e, EditorMode, std::string*) { return e.document.addSpawnPoint() != nullptr; }},
        {.command = C::AddPointLight, .label = lightTypeName(LightType::Point), .buttonLabel = "Point Light",
         .run = addLight<LightType::Point>},
        {.command = C::AddDirectionalLight, .label = lightTypeName(LightType::Directional), .buttonLabel = "Sun Light",
         .run = addLight<LightType::Directional>},
        {.command = C::AddSpotLight, .label = lightTypeName(LightType::Spot), .run = addLight<LightType::Spot>},
        {.command = C::DeleteObjects, .label = deleteText, .keysFrom = C::Delete, .enabled = objectModeWithSelection,
         .run = deleteObjects},
        {.command = C::DeleteElements, .label = "Delete Vertices", .buttonLabel = "Delete Selected",
         .keysFrom = C::Delete, .enabled = inEditMode, .currentLabel = deleteElementsLabel,
         .run = [](Editor& e, EditorMode, std::string* error) { return e.document.deleteSelectedElements(error); },
         .status = "Deleted"},
        {.command = C::SetParentToActive, .label = "Set Parent to Active",
         .enabled = [](Editor& e) {
             // Two ids at least: the active object as parent and one other as child.
             return objectModeWithSelection(e) && e.document.state.selection.selectedIds.size() >= 2;
         },
         .run = setParentToActive},
        {.command = C::ClearParent, .label = "Clear Parent", .enabled = objectModeWithSelection, .run = clearParent},
        {.command = C::ClearLocation, .label = "Location", .enabled = objectModeWithSelection,
         .run = clearTransform<TransformPart::Location>},
        {.command = C::ClearRotation, .label = "Rotation", .enabled = objectModeWithSelection,
         .run = clearTransform<TransformPart::Rotation>},
        {.command = C::ClearScale, .label = scaleText, .enabled = objectModeWithSelection,
         .run = clearTransform<TransformPart::Scale>},
        {.command = C::ShadeSmooth, .label = "Shade Smooth", .enabled = anySelected, .run = shade<true>},
        {.command = C::ShadeFlat, .label = "Shade Flat", .enabled = anySelected, .run = shade<false>},
        {.command = C::SplitEdges, .label = "Split Edges", .enabled = inEditMode,
         .run = [](Editor& e, EditorMode, std::string* error) { return e.document.splitSelectedEdges(error); },
         .status = "Split selected edges"},
        {.command = C::MergeByDistance, .label = "By Distance", .buttonLabel = "Merge by Dist.",
         .tooltip = "Merge selected vertices closer than the given distance", .enabled = inEditMode,
         .run = [](Editor& e, EditorMode, std::string* error) {
             // The tool settings' merge distance is the threshold below which selected vertices
             // merge.
             return e.document.mergeByDistance(e.toolSettings.mergeDistance, error);
         },
         .status = "Merged vertices by distance"},
        {.command = C::FlipNormals, .label = "Flip Normals", .enabled = inEditMode,
         .run = [](Editor& e, EditorMode, std::string* error) { return e.document.flipSelectedNormals(error); },
         .status = "Flipped normals"},
        {.command = C::UvBox, .label = "Box Projection", .buttonLabel = "Box",
         .tooltip = "Project from 6 sides: good for walls, floors, crates, buildings", .run = mapUvs<UvMappingOp::Box>,
         .status = uvsUpdated},
        {.command = C::UvPlanarY, .label = "Planar: Top (Y)", .buttonLabel = "Top",
         .tooltip = "Planar projection from above (Y)", .run = mapUvs<UvMappingOp::PlanarY>, .status = uvsUpdated},
        {.command = C::UvPlanarZ, .label = "Planar: Front (Z)", .buttonLabel = "Front",
         .tooltip = "Planar projection from the front (Z)", .run = mapUvs<UvMappingOp::PlanarZ>,
         .status = uvsUpdated},
        {.command = C::UvPlanarX, .label = "Planar: Side (X)", .buttonLabel = "Side",
         .tooltip = "Planar projection from the side (X)", .run = mapUvs<UvMappingOp::PlanarX>,
         .status = uvsUpdated},
        {.command = C::UvCylinder, .label = "Cylinder Projection", .buttonLabel = "Cylinder##uv",
         .tooltip = "Wrap around the Y axis: poles, bottles, trunks", .run = mapUvs<UvMappingOp::Cylindrical>,
         .status = uvsUpdated},
        {.command = C::UvSphere, .label = "Sphere Projection", .buttonLabel = "Sphere##uv",
         .tooltip = "Wrap around a sphere: balls, planets, heads", .run = mapUvs<UvMappingOp::Spherical>,
         .status = uvsUpdated},
        {.command = C::UvPerFace, .label = "Reset: Whole Texture per Face", .buttonLabel = "Per Face",
         .tooltip = "Every face shows the whole texture", .run = mapUvs<UvMappingOp::PerFace>, .status = uvsUpdated},
        {.command = C::UvFit, .label = "Fit to 0-1", .buttonLabel = "Fit 0-1",
         .tooltip = "Scale the UVs so they fill the texture once", .run = mapUvs<UvMappingOp::Fit>,
         .status = uvsUpdated},
        {.command = C::UvFlipU, .label = "Flip U", .run = mapUvs<UvMappingOp::FlipU>, .status = uvsUpdated},
        {.command = C::UvFlipV, .label = "Flip V", .run = mapUvs<UvMappingOp::FlipV>, .status = uvsUpdated},
        {.command = C::UvRotate90, .label = "Rotate 90\xC2\xB0", .run = mapUvs<UvMappingOp::Rotate90>,
         .status = uvsUpdated},
        {.command = C::GizmoGlobal, .label = "Global Orientation", .buttonLabel = "Global",
         .checked = isGizmoSpace<GizmoSpace::World>, .run = setGizmoSpace<GizmoSpace::World>},
        {.command = C::GizmoLocal, .label = "Local Orientation", .buttonLabel = "Local",
         .checked = isGizmoSpace<GizmoSpace::Local>, .run = setGizmoSpace<GizmoSpace::Local>},
        {.command = C::ToggleSnap, .label = "Snap", .checked = [](Editor& e) { return e.viewportSettings.snap; },
         .run = [](Editor& e, EditorMode, std::string*) {
             e.viewportSettings.snap = !e.viewportSettings.snap;
             return true;
         }},
        {.command = C::ToggleUvEditingLayout, .label = "UV Editing Layout",
         .checked = [](Editor& e) { return e.layoutState.uvEditingLayout; },
         .run = [](Editor& e, EditorMode, std::string*) {
             e.toggleUvEditingLayout();
             return true;
         }},
        {.command = C::ResetLayout, .label = "Reset Layout",
         .run = [](Editor& e, EditorMode, std::string*) {
             e.resetLayout();
             return true;
         }},
        {.command = C::BuildOnly, .label = "Build Only (Web)",
         .run = [](Editor& e, EditorMode, std::string*) {
             e.buildWebGame(false);
             return true;
         }},
        {.command = C::OpenGameInBrowser, .label = "Open Game in Browser", .buttonLabel = "Open",
         .enabled = gameServing,
         .run = [](Editor& e, EditorMode, std::string*) {
             e.openGameInBrowser();
             return true;
         }},
        {.command = C::StopGameServer, .label = "Stop Game Server", .buttonLabel = "Stop Server",
         .enabled = gameServing,
         .run = [](Editor& e, EditorMode, std::string*) {
             e.stopGameServer();
             return true;
         }},
        {.command = C::ToggleAllowLan, .label = "Allow Phones on My Network",
         .buttonLabel = "Allow phones on my network",
         .tooltip = "Serve the game to other devices on your Wi-Fi so you can test touch controls on a phone.\n"
                    "Only enable this on networks you trust.",
         .checked = [](Editor& e) { return e.allowLan; },
         .run = [](Editor& e, EditorMode, std::string*) {
             // Flipped first so the rebuild below sees the new value; with no server running only
             // the flag changes.
             e.allowLan = !e.allowLan;
             // A running game is built and served again with the new setting.
             if (e.gameServerRunning()) {
                 e.buildWebGame(true);
             }
             return true;
         }},
        {.command = C::ShowControlsHelp, .label = "Keyboard & Mouse Controls",
         .run = [](Editor& e, EditorMode, std::string*) {
             // Only sets a flag in helpWindows; nothing is drawn here.
             e.helpWindows.showControlsHelp = true;
             return true;
         }},
        {.command = C::ShowAbout, .label = "About " KIVO_PRODUCT_NAME,
         .run = [](Editor& e, EditorMode, std::string*) {
             e.helpWindows.openAboutRequest = true;
             return true;
         }},
    };
    // editorAction indexes by the enum's value, so a row out of place would answer for the wrong
    // command; these asserts catch that in builds without NDEBUG.
    for (size_t i = 0; i < rows.size(); ++i) {
        assert(rows[i].command == static_cast<EditorCommand>(i) && "rows are in the order of EditorCommand");
    }
    // Together with the order check, equal sizes mean each command up to Count has exactly one
    // row.
    assert(rows.size() == static_cast<size_t>(EditorCommand::Count) && "every command has a row");
    return rows;
}

}  // namespace

const std::vector<EditorAction>& editorActions() {
    // A function-local static is built on the first call only, and C++ makes that initialization
    // thread-safe; later calls return the same vector.
    static const std::vector<EditorAction> table = buildTable();
    return table;
}

const EditorAction& editorAction(EditorCommand command) {
    // The command's enum value is the row index, which the order asserts in buildTable tie to the
    // right row.
    const auto index = static_cast<size_t>(command);
    assert(index < editorActions().size() && "a command outside the table");
    return editorActions()[index];
}

// Prefix for chords holding Ctrl, e.g. "S" gives "Ctrl+S".
std::string ctrlShortcutLabel(const char* keyText) { return std::string("Ctrl+") + keyText; }

std::string shortcutText(EditorCommand command) {
    const EditorAction& row = editorAction(command);
    // A row with keysFrom set borrows another row's keys: DeleteObjects and DeleteElements have no
    // chords but show the Delete row's "X / Del".
    const EditorAction& action = row.keysFrom == EditorCommand::Count ? row : editorAction(row.keysFrom);
    // Rows with no key text or no chords, such as the menu-only ones, give an empty string.
    if (action.keyText == nullptr || action.chords.empty()) {
        return "";
    }
    // Only the first chord decides: Redo's first chord holds Ctrl, so "Shift+Z" becomes
    // "Ctrl+Shift+Z" and its second chord Ctrl+Y is not shown; Delete's X has no Ctrl and stays "X
    // / Del".
    return (action.chords.front() & ImGuiMod_Ctrl) != 0 ? ctrlShortcutLabel(action.keyText)
                                                        : std::string(action.keyText);
}

std::string actionLabel(Editor& editor, EditorCommand command) {
    const EditorAction& action = editorAction(command);
    // A dynamic label wins over the fixed one, e.g. Undo's "Undo Delete".
    if (action.currentLabel != nullptr) {
        return action.currentLabel(editor);
    }
    // OpenProjectScene has neither a fixed label nor a callback, so it yields an empty string.
    return action.label != nullptr ? action.label : "";
}

}  // namespace kivo
