// The commands that keys and menus share, and the key handler that fires them from the one
// shortcut table.
#include <bitset>

#include <imgui.h>

#include "editor/editor.h"

namespace kivo {

void Editor::handleShortcuts() {
    // A text field with the keyboard, an open menu or any popup takes every key.
    if (ImGui::GetIO().WantTextInput ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        return;
    }
    const bool viewportKeys = viewportHovered && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const EditorMode modeAtStart = document.state.mode;
    // A command reached by two keys (X and Delete) runs once per frame.
    std::bitset<64> fired;
    for (const Shortcut& shortcut : shortcutTable()) {
        const bool inScope = shortcut.scope == ShortcutScope::Global ||
                             (viewportKeys && (shortcut.scope == ShortcutScope::Viewport ||
                                               (shortcut.scope == ShortcutScope::ViewportEdit &&
                                                modeAtStart == EditorMode::Edit) ||
                                               (shortcut.scope == ShortcutScope::ViewportObject &&
                                                modeAtStart == EditorMode::Object)));
        const auto index = static_cast<size_t>(shortcut.command);
        if (!inScope || fired[index] || !ImGui::IsKeyChordPressed(shortcut.chord)) {
            continue;
        }
        fired[index] = true;
        runCommand(shortcut.command, modeAtStart);
    }
}

void Editor::deselectAll() {
    if (document.state.mode == EditorMode::Edit) {
        document.setAllVerticesSelected(false);
    } else {
        // A selection change only: no undo entry, the document stays clean.
        document.state.selection.selectedIds.clear();
        document.state.selection.activeId = 0;
    }
}

void Editor::duplicateSelection() {
    const int32_t count = document.duplicateSelected();
    setStatus("Duplicated " + std::to_string(count) + " object(s)");
}

void Editor::runCommand(EditorCommand command, EditorMode modeAtStart) {
    const bool editMode = modeAtStart == EditorMode::Edit;
    std::string error;
    switch (command) {
        case EditorCommand::NewProject:
            requestAction(PendingAction::NewProject);
            break;
        case EditorCommand::OpenProject:
            if (!fileDialogs.isBusy()) {
                requestAction(PendingAction::OpenProject);
            }
            break;
        case EditorCommand::Save:
            saveScene();
            break;
        case EditorCommand::SaveAs:
            saveSceneAs(PendingAction::None);
            break;
        case EditorCommand::Quit:
            requestAction(PendingAction::Quit);
            break;
        case EditorCommand::BuildAndRun:
            buildWebGame(true);
            break;
        case EditorCommand::Undo:
            // A running UV transform or box selection ends first: the document refuses undo
            // while its continuous edit is open, and a half-done transform is never recorded.
            uvEditor.cancelTransform();
            document.undo();
            break;
        case EditorCommand::Redo:
            uvEditor.cancelTransform();
            document.redo();
            break;
        case EditorCommand::ToggleEditMode:
            toggleEditMode();
            break;
        case EditorCommand::GizmoMove:
            viewportSettings.gizmoOperation = GizmoOperation::Move;
            break;
        case EditorCommand::GizmoRotate:
            viewportSettings.gizmoOperation = GizmoOperation::Rotate;
            break;
        case EditorCommand::GizmoScale:
            viewportSettings.gizmoOperation = GizmoOperation::Scale;
            break;
        case EditorCommand::Delete:
            deleteSelection();
            break;
        case EditorCommand::SelectAll:
            if (editMode) {
                document.setAllVerticesSelected(true);
            } else {
                document.selectAllObjects();
            }
            break;
        case EditorCommand::DeselectAll:
            deselectAll();
            break;
        case EditorCommand::FrameSelected:
            frameSelected();
            break;
        case EditorCommand::FrameAll:
            frameAll();
            break;
        case EditorCommand::ViewFront:
            setView(0, 0);
            break;
        case EditorCommand::ViewBack:
            setView(180, 0);
            break;
        case EditorCommand::ViewRight:
            setView(90, 0);
            break;
        case EditorCommand::ViewLeft:
            setView(-90, 0);
            break;
        case EditorCommand::ViewTop:
            setView(0, 89.5f);
            break;
        case EditorCommand::ViewBottom:
            setView(0, -89.5f);
            break;
        case EditorCommand::ToggleOrthographic:
            document.camera.orthographic = !document.camera.orthographic;
            break;
        case EditorCommand::ToggleWireframe:
            viewportSettings.wireframe = !viewportSettings.wireframe;
            break;
        case EditorCommand::ToggleXray:
            viewportSettings.xray = !viewportSettings.xray;
            break;
        case EditorCommand::VertexSelect:
            document.setElementSelectMode(ElementSelectMode::Vertex);
            break;
        case EditorCommand::EdgeSelect:
            document.setElementSelectMode(ElementSelectMode::Edge);
            break;
        case EditorCommand::FaceSelect:
            document.setElementSelectMode(ElementSelectMode::Face);
            break;
        case EditorCommand::Extrude: {
            const bool ok = document.extrudeSelection(extrudeDistance, &error);
            reportResult(ok, error, "Extruded");
            break;
        }
        case EditorCommand::MergeAtCenter: {
            const bool ok = document.mergeAtCenter(&error);
            reportResult(ok, error, "Merged vertices at center");
            break;
        }
        case EditorCommand::InvertSelection:
            document.invertVertexSelection();
            break;
        case EditorCommand::Duplicate:
            duplicateSelection();
            break;
    }
}

}  // namespace kivo
