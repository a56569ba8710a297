// The main menu bar: File, Scene, Edit, Object, Mesh, View, Tools, Game and Help. Rebuilt every
// frame from the document and the editor's fields; the shortcut texts come from the shortcut
// table, the keys themselves are handled by editor_commands.cpp.
#include <imgui.h>

#include "editor/editor.h"

#include "kivo_version.h"
#include "io/files.h"

namespace kivo {

namespace {

bool menuItem(const char* label, EditorCommand command, bool enabled = true, bool selected = false) {
    return ImGui::MenuItem(label, shortcutText(command).c_str(), selected, enabled);
}

}  // namespace

void Editor::drawMainMenuBar() {
    if (!ImGui::BeginMainMenuBar()) {
        return;
    }
    if (brandImages.icon.texture != 0) {
        const float frameHeight = ImGui::GetFrameHeight();
        const float side = frameHeight - 4.0f;
        const float y = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(y + (frameHeight - side) * 0.5f);
        ImGui::Image(static_cast<ImTextureID>(brandImages.icon.texture), ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1));
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            openAboutRequest = true;
        }
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) {
            ImGui::SetTooltip("%s %s", KIVO_PRODUCT_NAME, KIVO_VERSION);
        }
        ImGui::SetCursorPosY(y);
        ImGui::SameLine(0.0f, 8.0f);
    }
    drawFileMenu();
    drawSceneMenu();
    drawEditMenu();
    drawObjectMenu();
    drawMeshMenu();
    drawViewMenu();
    drawToolsMenu();
    drawGameMenu();
    drawHelpMenu();
    ImGui::EndMainMenuBar();
}

void Editor::drawFileMenu() {
    if (!ImGui::BeginMenu("File")) {
        return;
    }
    const bool idle = !fileDialogs.isBusy();
    if (menuItem("New Project...", EditorCommand::NewProject, idle)) {
        requestAction(PendingAction::NewProject);
    }
    if (menuItem("Open Project...", EditorCommand::OpenProject, idle)) {
        requestAction(PendingAction::OpenProject);
    }
    ImGui::Separator();
    if (menuItem("Save", EditorCommand::Save, idle)) {
        saveScene();
    }
    if (project.root.empty() && menuItem("Save Scene As...", EditorCommand::SaveAs, idle)) {
        saveSceneAs(PendingAction::None);
    }
    ImGui::Separator();
    if (ImGui::BeginMenu("Import", idle)) {
        if (ImGui::MenuItem("FBX (.fbx)...")) {
            showFileDialog(false, FileDialogPurpose::ImportFbx);
        }
        if (ImGui::MenuItem("Wavefront OBJ (.obj)...")) {
            showFileDialog(false, FileDialogPurpose::ImportObj);
        }
        ImGui::Separator();
        ImGui::TextDisabled("Tip: drag & drop .fbx / .obj files onto the window");
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Export", idle)) {
        const bool anySelected = !document.state.selection.selectedIds.empty();
        if (ImGui::BeginMenu("OBJ (.obj)")) {
            if (ImGui::MenuItem("Entire Scene...")) {
                showSaveDialog(FileDialogPurpose::ExportObj);
            }
            if (ImGui::MenuItem("Selected Objects...", nullptr, false, anySelected)) {
                showSaveDialog(FileDialogPurpose::ExportObjSelected);
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("glTF Binary (.glb)")) {
            if (ImGui::MenuItem("Entire Scene...")) {
                showSaveDialog(FileDialogPurpose::ExportGlb);
            }
            if (ImGui::MenuItem("Selected Objects...", nullptr, false, anySelected)) {
                showSaveDialog(FileDialogPurpose::ExportGlbSelected);
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (menuItem("Exit", EditorCommand::Quit)) {
        requestAction(PendingAction::Quit);
    }
    ImGui::EndMenu();
}

void Editor::drawSceneMenu() {
    if (!ImGui::BeginMenu("Scene")) {
        return;
    }
    const bool idle = !fileDialogs.isBusy();
    if (ImGui::MenuItem("New Scene...", nullptr, false, idle)) {
        if (!project.root.empty()) {
            requestAction(PendingAction::NewScene);
        } else {
            showError("No project is open", "Create or open a KIVO project before adding a scene.");
        }
    }
    ImGui::Separator();
    if (!project.root.empty()) {
        for (size_t i = 0; i < project.scenes.size(); ++i) {
            // An absolute entry replaces the root in the join.
            const std::string full = pathToUtf8(utf8ToPath(project.root) / utf8ToPath(project.scenes[i]));
            const bool current = full == document.scenePath;
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::MenuItem(fileStemOf(full).c_str(), nullptr, current, idle) && !current) {
                pendingPath = full;
                requestAction(PendingAction::OpenProjectScene);
            }
            ImGui::PopID();
        }
    }
    ImGui::EndMenu();
}

void Editor::drawEditMenu() {
    if (!ImGui::BeginMenu("Edit")) {
        return;
    }
    const UndoHistory& history = document.history;
    const std::string undoLabel = history.undoStack.empty() ? "Undo" : "Undo " + history.undoStack.back().label;
    const std::string redoLabel = history.redoStack.empty() ? "Redo" : "Redo " + history.redoStack.back().label;
    if (menuItem(undoLabel.c_str(), EditorCommand::Undo, !history.undoStack.empty())) {
        runCommand(EditorCommand::Undo);
    }
    if (menuItem(redoLabel.c_str(), EditorCommand::Redo, !history.redoStack.empty())) {
        runCommand(EditorCommand::Redo);
    }
    ImGui::Separator();
    if (menuItem("Select All", EditorCommand::SelectAll)) {
        runCommand(EditorCommand::SelectAll);
    }
    if (menuItem("Deselect All", EditorCommand::DeselectAll)) {
        runCommand(EditorCommand::DeselectAll);
    }
    if (menuItem("Invert Selection", EditorCommand::InvertSelection, document.state.mode == EditorMode::Edit)) {
        runCommand(EditorCommand::InvertSelection);
    }
    ImGui::Separator();
    const bool objectSelection =
        document.state.mode == EditorMode::Object && !document.state.selection.selectedIds.empty();
    if (menuItem("Duplicate", EditorCommand::Duplicate, objectSelection)) {
        duplicateSelection();
    }
    if (menuItem("Delete", EditorCommand::Delete)) {
        deleteSelection();
    }
    ImGui::EndMenu();
}

void Editor::drawObjectMenu() {
    if (!ImGui::BeginMenu("Object")) {
        return;
    }
    SceneState& state = document.state;
    if (ImGui::BeginMenu("Add")) {
        if (ImGui::BeginMenu("Mesh")) {
            for (int32_t type = 0; type <= static_cast<int32_t>(PrimitiveType::Cone); ++type) {
                if (ImGui::MenuItem(primitiveName(static_cast<PrimitiveType>(type)))) {
                    document.addPrimitive(static_cast<PrimitiveType>(type));
                }
            }
            ImGui::EndMenu();
        }
        if (ImGui::MenuItem("Camera")) {
            document.addCamera();
        }
        if (ImGui::MenuItem("Spawn Point")) {
            document.addSpawnPoint();
        }
        if (ImGui::BeginMenu("Light")) {
            const char* names[] = {"Point", "Directional", "Spot"};
            for (int32_t type = 0; type < 3; ++type) {
                if (ImGui::MenuItem(names[type])) {
                    document.addLight(static_cast<LightType>(type));
                }
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    const bool objectSelection = state.mode == EditorMode::Object && !state.selection.selectedIds.empty();
    if (menuItem("Duplicate", EditorCommand::Duplicate, objectSelection)) {
        duplicateSelection();
    }
    if (menuItem("Delete", EditorCommand::Delete)) {
        deleteSelection();
    }
    ImGui::Separator();
    if (ImGui::BeginMenu("Parent", objectSelection)) {
        if (ImGui::MenuItem("Set Parent to Active", nullptr, false, state.selection.selectedIds.size() >= 2)) {
            const std::vector<int32_t> ids = state.selection.selectedIds;
            const int32_t activeId = state.selection.activeId;
            int32_t parented = 0;
            for (const int32_t id : ids) {
                if (id != activeId && document.setParent(id, activeId)) {
                    ++parented;
                }
            }
            setStatus("Parented " + std::to_string(parented) + " object(s)");
        }
        if (ImGui::MenuItem("Clear Parent")) {
            const std::vector<int32_t> ids = state.selection.selectedIds;
            for (const int32_t id : ids) {
                document.setParent(id, 0);
            }
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Clear Transform", objectSelection)) {
        const char* labels[] = {"Location", "Rotation", "Scale"};
        for (int part = 0; part < 3; ++part) {
            if (!ImGui::MenuItem(labels[part])) {
                continue;
            }
            document.pushUndo(std::string("Clear ") + labels[part]);
            for (const int32_t id : state.selection.selectedIds) {
                if (SceneObject* object = state.scene.findObject(id)) {
                    glm::vec3& field = part == 0   ? object->transform.position
                                       : part == 1 ? object->transform.rotationEulerDeg
                                                   : object->transform.scale;
                    field = glm::vec3(part == 2 ? 1.0f : 0.0f);
                }
            }
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    const bool anySelected = !state.selection.selectedIds.empty();
    if (ImGui::MenuItem("Shade Smooth", nullptr, false, anySelected)) {
        document.setShadeSmooth(true);
    }
    if (ImGui::MenuItem("Shade Flat", nullptr, false, anySelected)) {
        document.setShadeSmooth(false);
    }
    ImGui::Separator();
    const bool editMode = state.mode == EditorMode::Edit;
    if (menuItem(editMode ? "Exit Edit Mode" : "Enter Edit Mode", EditorCommand::ToggleEditMode,
                 editMode || document.hasActiveMesh())) {
        toggleEditMode();
    }
    ImGui::EndMenu();
}

void Editor::drawMeshMenu() {
    if (!ImGui::BeginMenu("Mesh")) {
        return;
    }
    const bool editMode = document.state.mode == EditorMode::Edit;
    if (menuItem(editMode ? "Exit Edit Mode" : "Enter Edit Mode", EditorCommand::ToggleEditMode,
                 editMode || document.hasActiveMesh())) {
        toggleEditMode();
    }
    if (ImGui::BeginMenu("UV Mapping")) {
        drawUvMappingMenu();
        ImGui::EndMenu();
    }
    if (!editMode) {
        ImGui::TextDisabled("Enter Edit Mode to use mesh tools.");
    }
    ImGui::BeginDisabled(!editMode);
    ImGui::Separator();
    const ElementSelectMode selectMode = document.state.edit.selectMode;
    const struct {
        const char* label;
        EditorCommand command;
        ElementSelectMode mode;
    } modes[] = {{"Vertex Select", EditorCommand::VertexSelect, ElementSelectMode::Vertex},
                 {"Edge Select", EditorCommand::EdgeSelect, ElementSelectMode::Edge},
                 {"Face Select", EditorCommand::FaceSelect, ElementSelectMode::Face}};
    for (const auto& row : modes) {
        if (menuItem(row.label, row.command, true, selectMode == row.mode)) {
            document.setElementSelectMode(row.mode);
        }
    }
    ImGui::Separator();
    std::string error;
    if (menuItem("Extrude", EditorCommand::Extrude)) {
        const bool ok = document.extrudeSelection(extrudeDistance, &error);
        reportResult(ok, error, "Extruded");
    }
    if (ImGui::MenuItem("Split Edges")) {
        const bool ok = document.splitSelectedEdges(&error);
        reportResult(ok, error, "Split selected edges");
    }
    if (ImGui::BeginMenu("Merge")) {
        if (menuItem("At Center", EditorCommand::MergeAtCenter)) {
            const bool ok = document.mergeAtCenter(&error);
            reportResult(ok, error, "Merged vertices at center");
        }
        if (ImGui::MenuItem("By Distance")) {
            const bool ok = document.mergeByDistance(mergeDistance, &error);
            reportResult(ok, error, "Merged vertices by distance");
        }
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Flip Normals")) {
        const bool ok = document.flipSelectedNormals(&error);
        reportResult(ok, error, "Flipped normals");
    }
    ImGui::Separator();
    const char* deleteLabel = selectMode == ElementSelectMode::Edge   ? "Delete Edges"
                              : selectMode == ElementSelectMode::Face ? "Delete Faces"
                                                                      : "Delete Vertices";
    if (menuItem(deleteLabel, EditorCommand::Delete)) {
        deleteSelection();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Shade Smooth", nullptr, false, !document.state.selection.selectedIds.empty())) {
        document.setShadeSmooth(true);
    }
    if (ImGui::MenuItem("Shade Flat", nullptr, false, !document.state.selection.selectedIds.empty())) {
        document.setShadeSmooth(false);
    }
    ImGui::EndDisabled();
    ImGui::EndMenu();
}

void Editor::drawUvMappingMenu() {
    const struct {
        const char* label;
        UvMappingOp op;
    } rows[] = {{"Box Projection", UvMappingOp::Box},
                {"Planar: Top (Y)", UvMappingOp::PlanarY},
                {"Planar: Front (Z)", UvMappingOp::PlanarZ},
                {"Planar: Side (X)", UvMappingOp::PlanarX},
                {"Cylinder Projection", UvMappingOp::Cylindrical},
                {"Sphere Projection", UvMappingOp::Spherical},
                {"Reset: Whole Texture per Face", UvMappingOp::PerFace},
                {nullptr, UvMappingOp::Box},
                {"Fit to 0-1", UvMappingOp::Fit},
                {"Flip U", UvMappingOp::FlipU},
                {"Flip V", UvMappingOp::FlipV},
                {"Rotate 90\xC2\xB0", UvMappingOp::Rotate90}};
    for (const auto& row : rows) {
        if (row.label == nullptr) {
            ImGui::Separator();
        } else if (ImGui::MenuItem(row.label)) {
            std::string error;
            const bool ok = document.applyUvMapping(row.op, uvTileSize, &error);
            reportResult(ok, error, "UVs updated");
        }
    }
}

void Editor::drawViewMenu() {
    if (!ImGui::BeginMenu("View")) {
        return;
    }
    if (menuItem("Frame Selected", EditorCommand::FrameSelected)) {
        frameSelected();
    }
    if (menuItem("Frame All", EditorCommand::FrameAll)) {
        frameAll();
    }
    if (ImGui::BeginMenu("Viewpoint")) {
        const struct {
            const char* label;
            EditorCommand command;
        } views[] = {{"Front", EditorCommand::ViewFront}, {"Back", EditorCommand::ViewBack},
                     {"Right", EditorCommand::ViewRight}, {"Left", EditorCommand::ViewLeft},
                     {"Top", EditorCommand::ViewTop},     {"Bottom", EditorCommand::ViewBottom}};
        for (const auto& view : views) {
            if (menuItem(view.label, view.command)) {
                runCommand(view.command);
            }
        }
        ImGui::EndMenu();
    }
    ImGui::MenuItem("Orthographic", shortcutText(EditorCommand::ToggleOrthographic).c_str(),
                    &document.camera.orthographic);
    ImGui::Separator();
    ImGui::MenuItem("Grid", nullptr, &viewportSettings.showGrid);
    ImGui::MenuItem("Wireframe Overlay", shortcutText(EditorCommand::ToggleWireframe).c_str(),
                    &viewportSettings.wireframe);
    ImGui::MenuItem("X-Ray", shortcutText(EditorCommand::ToggleXray).c_str(), &viewportSettings.xray);
    ImGui::Separator();
    ImGui::MenuItem("Outliner", nullptr, &showOutliner);
    ImGui::MenuItem("Properties", nullptr, &showProperties);
    ImGui::MenuItem("Tools", nullptr, &showTools);
    ImGui::MenuItem("UV Editor", nullptr, &showUvEditor);
    ImGui::MenuItem("Explorer", nullptr, &showExplorer);
    if (ImGui::MenuItem("UV Editing Layout", nullptr, uvEditingLayout)) {
        toggleUvEditingLayout();
    }
    if (ImGui::MenuItem("Reset Layout")) {
        resetLayout();
    }
    ImGui::EndMenu();
}

void Editor::drawToolsMenu() {
    if (!ImGui::BeginMenu("Tools")) {
        return;
    }
    const struct {
        const char* label;
        EditorCommand command;
        GizmoOperation operation;
    } operations[] = {{"Move", EditorCommand::GizmoMove, GizmoOperation::Move},
                      {"Rotate", EditorCommand::GizmoRotate, GizmoOperation::Rotate},
                      {"Scale", EditorCommand::GizmoScale, GizmoOperation::Scale}};
    for (const auto& row : operations) {
        if (menuItem(row.label, row.command, true, viewportSettings.gizmoOperation == row.operation)) {
            viewportSettings.gizmoOperation = row.operation;
        }
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Global Orientation", nullptr, viewportSettings.gizmoSpace == GizmoSpace::World)) {
        viewportSettings.gizmoSpace = GizmoSpace::World;
    }
    if (ImGui::MenuItem("Local Orientation", nullptr, viewportSettings.gizmoSpace == GizmoSpace::Local)) {
        viewportSettings.gizmoSpace = GizmoSpace::Local;
    }
    ImGui::MenuItem("Snap", nullptr, &viewportSettings.snap);
    ImGui::Separator();
    ImGui::MenuItem("Tool Settings Panel", nullptr, &showTools);
    ImGui::EndMenu();
}

void Editor::drawGameMenu() {
    if (!ImGui::BeginMenu("Game")) {
        return;
    }
    if (menuItem("Build and Run (Web)", EditorCommand::BuildAndRun)) {
        buildWebGame(true);
    }
    if (ImGui::MenuItem("Build Only (Web)")) {
        buildWebGame(false);
    }
    ImGui::Separator();
    const bool serving = gameServerRunning();
    if (ImGui::MenuItem("Open Game in Browser", nullptr, false, serving)) {
        openGameInBrowser();
    }
    if (ImGui::MenuItem("Stop Game Server", nullptr, false, serving)) {
        stopGameServer();
    }
    if (ImGui::MenuItem("Allow Phones on My Network", nullptr, &allowLan) && gameServerRunning()) {
        // Rebuild and restart with the new setting.
        buildWebGame(true);
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Add Spawn Point")) {
        document.addSpawnPoint();
    }
    ImGui::Separator();
    ImGui::TextDisabled("Target: Web (three.js), first-person player");
    ImGui::EndMenu();
}

void Editor::drawHelpMenu() {
    if (!ImGui::BeginMenu("Help")) {
        return;
    }
    // The help windows that these open join with the panels.
    if (ImGui::MenuItem("Keyboard & Mouse Controls")) {
        showControlsHelp = true;
    }
    ImGui::Separator();
    if (ImGui::MenuItem("About KIVO 3D Studio")) {
        openAboutRequest = true;
    }
    ImGui::EndMenu();
}

}  // namespace kivo
