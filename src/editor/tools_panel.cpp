#include "editor/tools_panel.h"

#include <iterator>

namespace kivo {

namespace {

void valueRow(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(6.5f * ImGui::GetFontSize());
    ImGui::SetNextItemWidth(-1.0f);
}

void tooltip(const char* text) {
    if (text != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) {
        ImGui::SetTooltip("%s", text);
    }
}

const char* buttonText(const EditorAction& action) {
    return action.buttonLabel != nullptr ? action.buttonLabel : action.label;
}

}  // namespace

void ToolsPanel::commandButton(EditorCommand command, float width) {
    const EditorAction& action = editorAction(command);
    const char* label = buttonText(action);
    if (ImGui::Button(label, ImVec2(width, 0))) {
        requestCommand(command);
    }
    widgets.remember(label);
    tooltip(action.tooltip);
}

void ToolsPanel::commandRadio(EditorCommand command) {
    const char* label = buttonText(editorAction(command));
    if (ImGui::RadioButton(label, commandChecked(command))) {
        requestCommand(command);
    }
    widgets.remember(label);
}

void ToolsPanel::commandCheckbox(EditorCommand command) {
    const EditorAction& action = editorAction(command);
    const char* label = buttonText(action);
    bool checked = commandChecked(command);
    if (ImGui::Checkbox(label, &checked)) {
        requestCommand(command);
    }
    widgets.remember(label);
    tooltip(action.tooltip);
}

void ToolsPanel::draw(bool* open, ImGuiWindowFlags flags) {
    using C = EditorCommand;
    widgets.rects.clear();
    if (!ImGui::Begin("Tools", open, flags)) {
        ImGui::End();
        return;
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float full = ImGui::GetContentRegionAvail().x;
    const float half = (full - spacing) / 2.0f;
    const float third = (full - 2.0f * spacing) / 3.0f;
    const bool editMode = document->state.mode == EditorMode::Edit;

    if (ImGui::CollapsingHeader("Add Object", ImGuiTreeNodeFlags_DefaultOpen)) {
        // Two per line; spot lights are offered by the menu only.
        const C adds[] = {C::AddCube, C::AddPlane,      C::AddSphere,           C::AddCylinder, C::AddCone,
                          C::AddCamera, C::AddPointLight, C::AddDirectionalLight, C::AddSpawnPoint};
        for (size_t i = 0; i < std::size(adds); ++i) {
            if (i % 2 == 1) {
                ImGui::SameLine();
            }
            commandButton(adds[i], half);
        }
    }

    if (ImGui::CollapsingHeader("Game", ImGuiTreeNodeFlags_DefaultOpen)) {
        const std::string build =
            std::string(editorAction(C::BuildAndRun).label) + "  " + shortcutText(C::BuildAndRun);
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.45f, 0.24f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.20f, 0.55f, 0.30f, 1.0f));
        const bool pressed = ImGui::Button(build.c_str(), ImVec2(full, 0));
        ImGui::PopStyleColor(2);
        widgets.remember(build);
        if (pressed) {
            requestCommand(C::BuildAndRun);
        }
        commandCheckbox(C::ToggleAllowLan);
        if (gameServer->isRunning()) {
            ImGui::TextDisabled("Running at:");
            ImGui::TextWrapped("%s", gameServer->localUrl().c_str());
            const std::string phone = gameServer->lanUrl();
            if (!phone.empty()) {
                ImGui::TextWrapped("Phone: %s", phone.c_str());
            }
            commandButton(C::OpenGameInBrowser, half);
            ImGui::SameLine();
            commandButton(C::StopGameServer, half);
        }
    }

    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        commandRadio(C::GizmoMove);
        ImGui::SameLine();
        commandRadio(C::GizmoRotate);
        ImGui::SameLine();
        commandRadio(C::GizmoScale);
        commandRadio(C::GizmoGlobal);
        ImGui::SameLine();
        commandRadio(C::GizmoLocal);
        commandCheckbox(C::ToggleSnap);
        ImGui::BeginDisabled(!viewportSettings->snap);
        const ImGuiSliderFlags clamp = ImGuiSliderFlags_AlwaysClamp;
        valueRow("Move step");
        ImGui::DragFloat("##snapmove", &viewportSettings->moveStep, 0.01f, 0.001f, 100.0f, "%.3f m", clamp);
        widgets.remember("##snapmove");
        valueRow("Rotate step");
        ImGui::DragFloat("##snaprot", &viewportSettings->rotateStep, 0.5f, 0.1f, 180.0f, "%.1f\xc2\xb0", clamp);
        widgets.remember("##snaprot");
        valueRow("Scale step");
        ImGui::DragFloat("##snapscale", &viewportSettings->scaleStep, 0.01f, 0.001f, 10.0f, "%.3f", clamp);
        widgets.remember("##snapscale");
        ImGui::EndDisabled();
    }

    if (ImGui::CollapsingHeader("UV Mapping", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::TextDisabled("%s", editMode ? "Selected faces (all if none)" : "Selected objects");
        commandButton(C::UvBox, half);
        ImGui::SameLine();
        commandButton(C::UvPerFace, half);
        commandButton(C::UvPlanarY, third);
        ImGui::SameLine();
        commandButton(C::UvPlanarZ, third);
        ImGui::SameLine();
        commandButton(C::UvPlanarX, third);
        commandButton(C::UvCylinder, half);
        ImGui::SameLine();
        commandButton(C::UvSphere, half);
        valueRow("Tile size");
        ImGui::DragFloat("##uvtile", uvTileSize, 0.01f, 0.01f, 1000.0f, "%.2f m", ImGuiSliderFlags_AlwaysClamp);
        widgets.remember("##uvtile");
        tooltip("Size of one texture repeat for Box / Top / Front / Side projection");
        commandButton(C::UvFit, third);
        ImGui::SameLine();
        commandButton(C::UvFlipU, third);
        ImGui::SameLine();
        commandButton(C::UvFlipV, third);
        commandButton(C::UvRotate90, full);
        ImGui::TextDisabled("Tiling / offset / rotation per material: Properties.");
    }

    if (ImGui::CollapsingHeader("Mesh Tools", ImGuiTreeNodeFlags_DefaultOpen)) {
        const std::string editModeButton =
            commandLabel(C::ToggleEditMode) + " (" + shortcutText(C::ToggleEditMode) + ")";
        if (ImGui::Button(editModeButton.c_str(), ImVec2(full, 0))) {
            requestCommand(C::ToggleEditMode);
        }
        widgets.remember(editModeButton);
        if (!editMode) {
            ImGui::TextDisabled("Select a mesh and enter Edit Mode.");
        }
        ImGui::BeginDisabled(!editMode);
        commandRadio(C::VertexSelect);
        ImGui::SameLine();
        commandRadio(C::EdgeSelect);
        ImGui::SameLine();
        commandRadio(C::FaceSelect);
        commandButton(C::SelectAll, half);
        ImGui::SameLine();
        commandButton(C::DeselectAll, half);
        ImGui::Separator();
        commandButton(C::Extrude, half);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(half);
        ImGui::DragFloat("##extrude", extrudeDistance, 0.01f, -100.0f, 100.0f, "%.2f m", ImGuiSliderFlags_AlwaysClamp);
        widgets.remember("##extrude");
        commandButton(C::MergeAtCenter, full);
        commandButton(C::MergeByDistance, half);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(half);
        ImGui::DragFloat("##mergedist", mergeDistance, 0.0005f, 0.0f, 10.0f, "%.4f m", ImGuiSliderFlags_AlwaysClamp);
        widgets.remember("##mergedist");
        commandButton(C::SplitEdges, half);
        ImGui::SameLine();
        commandButton(C::FlipNormals, half);
        commandButton(C::DeleteElements, full);
        ImGui::EndDisabled();
    }
    ImGui::End();
}

}  // namespace kivo
