/*
 * Draws the Tools window each frame as collapsible sections of buttons and drag fields. Buttons,
 * radio buttons and checkboxes never act themselves: they ask CommandRequests whether a command is
 * enabled or checked, and they request it when pressed. Drag fields write straight into the
 * viewport settings and the tool settings through checkedDrag, and they share the panel's one
 * TypedValues. Each widget's rectangle is logged in widgets under its label or id, and that log is
 * cleared at the start of draw.
 */
#include "editor/tools_panel.h"

#include <iterator>
#include <utility>

#include "editor/panel_widgets.h"
#include "editor/typed_values.h"
#include "viewport/viewport_settings.h"

namespace kivo {

namespace {

// Prefers the action's shorter button label and falls back to its menu label.
const char* buttonText(const EditorAction& action) {
    return action.buttonLabel != nullptr ? action.buttonLabel : action.label;
}

}  // namespace

ToolsPanel::ToolsPanel(EditorDocument* document_, PanelServices services_, CommandRequests commands_,
                       ToolSettings* toolSettings_, const HttpServer* gameServer_)
    : document(document_),
      services(std::move(services_)),
      commands(std::move(commands_)),
      toolSettings(toolSettings_),
      gameServer(gameServer_) {}

// The label is also the Dear ImGui id, so two buttons with the same text in one window would share
// an id.
void ToolsPanel::commandButton(EditorCommand command, float width) {
    const EditorAction& action = editorAction(command);
    const char* label = buttonText(action);
    ImGui::BeginDisabled(!commands.enabled(command));
    if (ImGui::Button(label, ImVec2(width, 0))) {
        commands.request(command);
    }
    // EndDisabled comes before remember and itemTooltip so that both act on the button just drawn,
    // which is still the last item.
    ImGui::EndDisabled();
    widgets.remember(label);
    itemTooltip(action.tooltip);
}

void ToolsPanel::settingDrag(const char* id, float* value, float speed, float low, float high, const char* format) {
    // The value from before the drag ran lets checkedDrag compare against it and put it back. For
    // example, a typed "inf" restores it, and a typed 500 for the move step is clamped to 100
    // instead.
    const float before = *value;
    checkedDrag(typed, id, value, &before, 1, speed, low, high, format, false, nullptr);
    widgets.remember(id);
}

void ToolsPanel::commandRadio(EditorCommand command) {
    const char* label = buttonText(editorAction(command));
    ImGui::BeginDisabled(!commands.enabled(command));
    // The click only requests the command, so the dot moves only once the command has run and
    // checked() reports it.
    if (ImGui::RadioButton(label, commands.checked(command))) {
        commands.request(command);
    }
    ImGui::EndDisabled();
    widgets.remember(label);
}

void ToolsPanel::commandCheckbox(EditorCommand command) {
    const EditorAction& action = editorAction(command);
    const char* label = buttonText(action);
    // A local copy, because Checkbox flips it when clicked. The real state changes only through
    // the requested command.
    bool checked = commands.checked(command);
    ImGui::BeginDisabled(!commands.enabled(command));
    if (ImGui::Checkbox(label, &checked)) {
        commands.request(command);
    }
    ImGui::EndDisabled();
    widgets.remember(label);
    itemTooltip(action.tooltip);
}

void ToolsPanel::draw(bool* open, ImGuiWindowFlags flags) {
    using C = EditorCommand;
    // Cleared even when the window is hidden or collapsed, so no rectangle from an older frame is
    // left in the log.
    widgets.rects.clear();
    if (!ImGui::Begin("Tools", open, flags)) {
        // Dear ImGui needs End after every Begin, even when Begin returns false.
        ImGui::End();
        return;
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float full = ImGui::GetContentRegionAvail().x;
    // Two halves plus one spacing fill the row. With full = 300 and spacing = 8, half is 146 and
    // third is (300 - 16) / 3, about 94.7.
    const float half = (full - spacing) / 2.0f;
    const float third = (full - 2.0f * spacing) / 3.0f;
    const bool editMode = document->state.mode == EditorMode::Edit;
    // Dereferenced without a check, so the services must carry viewport settings.
    ViewportSettings& settings = *services.viewportSettings;

    if (ImGui::CollapsingHeader("Add Object", ImGuiTreeNodeFlags_DefaultOpen)) {
        // Two per line; spot lights are offered by the menu only.
        const C adds[] = {C::AddCube, C::AddPlane,      C::AddSphere,           C::AddCylinder, C::AddCone,
                          C::AddCamera, C::AddPointLight, C::AddDirectionalLight, C::AddSpawnPoint};
        for (size_t i = 0; i < std::size(adds); ++i) {
            // SameLine before each odd index pairs the buttons. The nine adds make four rows of
            // two, and AddSpawnPoint sits alone on the fifth row.
            if (i % 2 == 1) {
                ImGui::SameLine();
            }
            commandButton(adds[i], half);
        }
    }

    if (ImGui::CollapsingHeader("Game", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The button text carries the shortcut (for example "  F5" after the label), so both its
        // id and its logged name change if the table's text changes.
        const std::string build =
            std::string(editorAction(C::BuildAndRun).label) + "  " + shortcutText(C::BuildAndRun);
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.45f, 0.24f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.20f, 0.55f, 0.30f, 1.0f));
        const bool pressed = ImGui::Button(build.c_str(), ImVec2(full, 0));
        // Pops exactly the two colours pushed above; a mismatch would break Dear ImGui's style
        // stack.
        ImGui::PopStyleColor(2);
        widgets.remember(build);
        if (pressed) {
            commands.request(C::BuildAndRun);
        }
        commandCheckbox(C::ToggleAllowLan);
        // gameServer is dereferenced every frame while this section is open, so it must not be
        // null. The addresses and the two server buttons appear only while it runs.
        if (gameServer->isRunning()) {
            ImGui::TextDisabled("Running at:");
            ImGui::TextWrapped("%s", gameServer->localUrl().c_str());
            const std::string phone = gameServer->lanUrl();
            // The phone line is left out when the server reports no LAN address.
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
        // The step fields stay drawn, and stay in the widget log, while snapping is off; they are
        // only greyed.
        ImGui::BeginDisabled(!settings.snap);
        propertyRow("Move step");
        settingDrag("##snapmove", &settings.moveStep, 0.01f, 0.001f, 100.0f, "%.3f m");
        propertyRow("Rotate step");
        settingDrag("##snaprot", &settings.rotateStep, 0.5f, 0.1f, 180.0f, "%.1f\xc2\xb0");
        propertyRow("Scale step");
        settingDrag("##snapscale", &settings.scaleStep, 0.01f, 0.001f, 10.0f, "%.3f");
        ImGui::EndDisabled();
    }

    if (ImGui::CollapsingHeader("UV Mapping", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The caption follows the mode because the UV commands act on faces in Edit Mode and on
        // whole objects otherwise.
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
        propertyRow("Tile size");
        settingDrag("##uvtile", &toolSettings->uvTileSize, 0.01f, 0.01f, 1000.0f, "%.2f m");
        // Attaches to the tile size drag, which is the last item drawn.
        itemTooltip("Size of one texture repeat for Box / Top / Front / Side projection");
        commandButton(C::UvFit, third);
        ImGui::SameLine();
        commandButton(C::UvFlipU, third);
        ImGui::SameLine();
        commandButton(C::UvFlipV, third);
        commandButton(C::UvRotate90, full);
        ImGui::TextDisabled("Tiling / offset / rotation per material: Properties.");
    }

    if (ImGui::CollapsingHeader("Mesh Tools", ImGuiTreeNodeFlags_DefaultOpen)) {
        // Always offered, unlike the menu item: without a mesh it says how to enter Edit Mode.
        const std::string editModeButton =
            commands.label(C::ToggleEditMode) + " (" + shortcutText(C::ToggleEditMode) + ")";
        // No BeginDisabled here: the button is always pressable, so the command itself can explain
        // how to enter Edit Mode when no mesh is selected.
        if (ImGui::Button(editModeButton.c_str(), ImVec2(full, 0))) {
            commands.request(C::ToggleEditMode);
        }
        widgets.remember(editModeButton);
        // The block is offered when its mesh commands are (in Edit Mode).
        const bool meshTools = commands.enabled(C::Extrude);
        if (!meshTools) {
            ImGui::TextDisabled("Select a mesh and enter Edit Mode.");
        }
        // Each commandButton and commandRadio inside also calls BeginDisabled for its own command.
        // Nested disabling in Dear ImGui keeps an item disabled if either level disables it.
        ImGui::BeginDisabled(!meshTools);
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
        // SetNextItemWidth applies only to the next item. It gives the drag half the row, so it
        // fits beside the Extrude button.
        ImGui::SetNextItemWidth(half);
        // The range reaches below zero, so a negative extrude distance is accepted.
        settingDrag("##extrude", &toolSettings->extrudeDistance, 0.01f, -100.0f, 100.0f, "%.2f m");
        commandButton(C::MergeAtCenter, full);
        commandButton(C::MergeByDistance, half);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(half);
        // The fine speed of 0.0005 matches the "%.4f" display, and the range starts at 0, so a
        // typed negative value is clamped up to 0.
        settingDrag("##mergedist", &toolSettings->mergeDistance, 0.0005f, 0.0f, 10.0f, "%.4f m");
        commandButton(C::SplitEdges, half);
        ImGui::SameLine();
        commandButton(C::FlipNormals, half);
        commandButton(C::DeleteElements, full);
        ImGui::EndDisabled();
    }
    ImGui::End();
}

}  // namespace kivo
