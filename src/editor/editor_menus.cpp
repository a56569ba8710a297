// The main menu bar: File, Scene, Edit, Object, Mesh, View, Tools, Game and Help. Rebuilt every
// frame from the document and the editor's fields. Its items are rows of the action table: a
// click requests the row's command, which editor_commands.cpp runs after the menus.
#include <imgui.h>
#include <imgui_internal.h>  // the popup stack, ClosePopupToLevel, SetKeyOwner

#include "editor/editor.h"

#include "kivo_version.h"
#include "io/files.h"

namespace kivo {

void Editor::closeMenusOnEscape() {
    // Dear ImGui closes menus on Escape only with its keyboard navigation on, which would also
    // give Tab and the arrow keys meanings across the windows; so it stays off and this does that
    // one part of it. It closes every popup above the topmost modal dialog at once (menu bar
    // menus, submenus, context menus, lists, the colour picker): a submenu closed alone opens
    // again under a pointer resting on its item. While a text field has the keyboard (also one
    // in the colour picker), Escape is the field's: it puts the value back, and the next Escape
    // closes the popup.
    if (!ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::GetIO().WantTextInput) {
        return;
    }
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    int level = g.OpenPopupStack.Size;
    while (level > 0) {
        const ImGuiWindow* popup = g.OpenPopupStack[level - 1].Window;
        if (popup == nullptr || (popup->Flags & ImGuiWindowFlags_Modal) != 0) {
            break;
        }
        --level;
    }
    if (level == g.OpenPopupStack.Size) {
        return;
    }
    ImGui::ClosePopupToLevel(level, true);
    // Spent: nothing later in the frame (a modal's Cancel, a UV move, the splash) sees it.
    static const ImGuiID owner = ImHashStr("EscapeClosedMenu");
    ImGui::SetKeyOwner(ImGuiKey_Escape, owner, ImGuiInputFlags_LockThisFrame);
}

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
            requestCommand(EditorCommand::ShowAbout);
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
    using C = EditorCommand;
    if (!ImGui::BeginMenu("File")) {
        return;
    }
    commandMenuItem(C::NewProject);
    commandMenuItem(C::OpenProject);
    ImGui::Separator();
    commandMenuItem(C::Save);
    if (project.root.empty()) {
        commandMenuItem(C::SaveAs);
    }
    ImGui::Separator();
    if (ImGui::BeginMenu("Import", commandEnabled(C::ImportFbx))) {
        commandMenuItem(C::ImportFbx);
        commandMenuItem(C::ImportObj);
        ImGui::Separator();
        ImGui::TextDisabled("Tip: drag & drop .fbx / .obj files onto the window");
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Export", commandEnabled(C::ExportObj))) {
        if (ImGui::BeginMenu("OBJ (.obj)")) {
            commandMenuItem(C::ExportObj);
            commandMenuItem(C::ExportObjSelected);
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("glTF Binary (.glb)")) {
            commandMenuItem(C::ExportGlb);
            commandMenuItem(C::ExportGlbSelected);
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    commandMenuItem(C::Quit);
    ImGui::EndMenu();
}

void Editor::drawSceneMenu() {
    if (!ImGui::BeginMenu("Scene")) {
        return;
    }
    commandMenuItem(EditorCommand::NewScene);
    ImGui::Separator();
    if (!project.root.empty()) {
        const bool enabled = commandEnabled(EditorCommand::OpenProjectScene);
        for (size_t i = 0; i < project.scenes.size(); ++i) {
            // An absolute entry replaces the root in the join.
            const std::string full = pathToUtf8(utf8ToPath(project.root) / utf8ToPath(project.scenes[i]));
            const bool current = full == document.scenePath;
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::MenuItem(fileStemOf(full).c_str(), nullptr, current, enabled) && !current) {
                prompts.pendingPath = full;
                requestCommand(EditorCommand::OpenProjectScene);
            }
            ImGui::PopID();
        }
    }
    ImGui::EndMenu();
}

void Editor::drawEditMenu() {
    using C = EditorCommand;
    if (!ImGui::BeginMenu("Edit")) {
        return;
    }
    commandMenuItem(C::Undo);
    commandMenuItem(C::Redo);
    ImGui::Separator();
    commandMenuItem(C::SelectAll);
    commandMenuItem(C::DeselectAll);
    commandMenuItem(C::InvertSelection);
    ImGui::Separator();
    commandMenuItem(C::Duplicate);
    commandMenuItem(C::Delete);
    ImGui::EndMenu();
}

void Editor::drawObjectMenu() {
    using C = EditorCommand;
    if (!ImGui::BeginMenu("Object")) {
        return;
    }
    if (ImGui::BeginMenu("Add")) {
        if (ImGui::BeginMenu(objectTypeName(ObjectType::Mesh))) {
            for (const C add : {C::AddCube, C::AddPlane, C::AddSphere, C::AddCylinder, C::AddCone}) {
                commandMenuItem(add);
            }
            ImGui::EndMenu();
        }
        commandMenuItem(C::AddCamera);
        commandMenuItem(C::AddSpawnPoint);
        if (ImGui::BeginMenu(objectTypeName(ObjectType::Light))) {
            for (const C add : {C::AddPointLight, C::AddDirectionalLight, C::AddSpotLight}) {
                commandMenuItem(add);
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    commandMenuItem(C::Duplicate);
    commandMenuItem(C::DeleteObjects);
    ImGui::Separator();
    if (ImGui::BeginMenu("Parent", commandEnabled(C::ClearParent))) {
        commandMenuItem(C::SetParentToActive);
        commandMenuItem(C::ClearParent);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Clear Transform", commandEnabled(C::ClearLocation))) {
        commandMenuItem(C::ClearLocation);
        commandMenuItem(C::ClearRotation);
        commandMenuItem(C::ClearScale);
        ImGui::EndMenu();
    }
    ImGui::Separator();
    commandMenuItem(C::ShadeSmooth);
    commandMenuItem(C::ShadeFlat);
    ImGui::Separator();
    commandMenuItem(C::ToggleEditMode);
    ImGui::EndMenu();
}

void Editor::drawMeshMenu() {
    using C = EditorCommand;
    if (!ImGui::BeginMenu("Mesh")) {
        return;
    }
    // The mesh tools are offered when their commands are (in Edit Mode).
    const bool meshTools = commandEnabled(C::Extrude);
    commandMenuItem(C::ToggleEditMode);
    if (ImGui::BeginMenu("UV Mapping")) {
        drawUvMappingMenu();
        ImGui::EndMenu();
    }
    if (!meshTools) {
        ImGui::TextDisabled("Enter Edit Mode to use mesh tools.");
    }
    ImGui::BeginDisabled(!meshTools);
    ImGui::Separator();
    commandMenuItem(C::VertexSelect);
    commandMenuItem(C::EdgeSelect);
    commandMenuItem(C::FaceSelect);
    ImGui::Separator();
    commandMenuItem(C::Extrude);
    commandMenuItem(C::SplitEdges);
    if (ImGui::BeginMenu("Merge")) {
        commandMenuItem(C::MergeAtCenter);
        commandMenuItem(C::MergeByDistance);
        ImGui::EndMenu();
    }
    commandMenuItem(C::FlipNormals);
    ImGui::Separator();
    commandMenuItem(C::DeleteElements);
    ImGui::Separator();
    commandMenuItem(C::ShadeSmooth);
    commandMenuItem(C::ShadeFlat);
    ImGui::EndDisabled();
    ImGui::EndMenu();
}

void Editor::drawUvMappingMenu() {
    using C = EditorCommand;
    for (const C command : {C::UvBox, C::UvPlanarY, C::UvPlanarZ, C::UvPlanarX, C::UvCylinder, C::UvSphere,
                            C::UvPerFace}) {
        commandMenuItem(command);
    }
    ImGui::Separator();
    for (const C command : {C::UvFit, C::UvFlipU, C::UvFlipV, C::UvRotate90}) {
        commandMenuItem(command);
    }
}

void Editor::drawViewMenu() {
    using C = EditorCommand;
    if (!ImGui::BeginMenu("View")) {
        return;
    }
    commandMenuItem(C::FrameSelected);
    commandMenuItem(C::FrameAll);
    if (ImGui::BeginMenu("Viewpoint")) {
        for (const C view : {C::ViewFront, C::ViewBack, C::ViewRight, C::ViewLeft, C::ViewTop, C::ViewBottom}) {
            commandMenuItem(view);
        }
        ImGui::EndMenu();
    }
    commandMenuItem(C::ToggleOrthographic);
    ImGui::Separator();
    ImGui::MenuItem("Grid", nullptr, &viewportSettings.showGrid);
    commandMenuItem(C::ToggleWireframe);
    commandMenuItem(C::ToggleXray);
    ImGui::Separator();
    ImGui::MenuItem("Outliner", nullptr, &layoutState.showOutliner);
    ImGui::MenuItem("Properties", nullptr, &layoutState.showProperties);
    ImGui::MenuItem("Tools", nullptr, &layoutState.showTools);
    ImGui::MenuItem("UV Editor", nullptr, &layoutState.showUvEditor);
    ImGui::MenuItem("Explorer", nullptr, &layoutState.showExplorer);
    commandMenuItem(C::ToggleUvEditingLayout);
    commandMenuItem(C::ResetLayout);
    ImGui::EndMenu();
}

void Editor::drawToolsMenu() {
    using C = EditorCommand;
    if (!ImGui::BeginMenu("Tools")) {
        return;
    }
    commandMenuItem(C::GizmoMove);
    commandMenuItem(C::GizmoRotate);
    commandMenuItem(C::GizmoScale);
    ImGui::Separator();
    commandMenuItem(C::GizmoGlobal);
    commandMenuItem(C::GizmoLocal);
    commandMenuItem(C::ToggleSnap);
    ImGui::Separator();
    ImGui::MenuItem("Tool Settings Panel", nullptr, &layoutState.showTools);
    ImGui::EndMenu();
}

void Editor::drawGameMenu() {
    using C = EditorCommand;
    if (!ImGui::BeginMenu("Game")) {
        return;
    }
    commandMenuItem(C::BuildAndRun);
    commandMenuItem(C::BuildOnly);
    ImGui::Separator();
    commandMenuItem(C::OpenGameInBrowser);
    commandMenuItem(C::StopGameServer);
    commandMenuItem(C::ToggleAllowLan);
    ImGui::Separator();
    const std::string addSpawnPoint = std::string("Add ") + editorAction(C::AddSpawnPoint).label;
    commandMenuItem(C::AddSpawnPoint, addSpawnPoint.c_str());
    ImGui::Separator();
    ImGui::TextDisabled("Target: Web (three.js), first-person player");
    ImGui::EndMenu();
}

void Editor::drawHelpMenu() {
    if (!ImGui::BeginMenu("Help")) {
        return;
    }
    // The help windows these open are drawn after the panels (drawHelpWindows).
    commandMenuItem(EditorCommand::ShowControlsHelp);
    ImGui::Separator();
    commandMenuItem(EditorCommand::ShowAbout);
    ImGui::EndMenu();
}

}  // namespace kivo
