// The viewport's overlays: the toolbar along the image's top edge and the axis navigation gizmo
// in its top-right corner.
#include <cfloat>
#include <cstddef>
#include <optional>

#include <imgui.h>

#include "viewport/navigation_gizmo.h"
#include "viewport/viewport_panel.h"

namespace kivo {

namespace {

// The width ImGui::Button gives a label with no explicit size: the text plus frame padding on both
// sides.
float buttonWidth(const char* label) {
    return ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// After every toolbar item: whether it holds the mouse, where it lies, and its tooltip.
void endToolbarItem(ViewportPanel& panel, const char* tooltip) {
    // IsItemActive keeps the flag set while a pressed button is held with the mouse dragged off
    // it; this only ever sets the flag.
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
        panel.toolbarHovered = true;
    }
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The rectangles are stored relative to the panel, and overToolbar converts its point the same
    // way before testing.
    panel.toolbarRects.push_back({glm::vec2(min.x, min.y) - panel.panelPos, glm::vec2(max.x, max.y) - panel.panelPos});
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) {
        ImGui::SetTooltip("%s", tooltip);
    }
}

// A toolbar button, drawn in the header colours when highlighted. True when clicked.
bool toolbarButton(ViewportPanel& panel, const char* label, bool highlighted, const char* tooltip) {
    // Both button colours come from the header palette; the Pop of 2 below must match these two
    // pushes.
    if (highlighted) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetStyleColorVec4(ImGuiCol_HeaderHovered));
    }
    const bool clicked = ImGui::Button(label);
    if (highlighted) {
        ImGui::PopStyleColor(2);
    }
    endToolbarItem(panel, tooltip);
    return clicked;
}

// One button of a row that picks one of several values.
template <typename Value>
struct ChoiceButton {
    const char* label;
    Value value;
    float gap;  // before the button
    const char* tooltip;
};

// The row's buttons, the one of `current` highlighted; the value of the clicked one, if any.
template <typename Value, size_t N>
std::optional<Value> choiceButtonRow(ViewportPanel& panel, const ChoiceButton<Value> (&buttons)[N], Value current) {
    std::optional<Value> clicked;
    // The loop never stops early, so every button of the row is drawn and recorded even on the
    // frame one is clicked.
    for (const ChoiceButton<Value>& button : buttons) {
        panel.wrapToolbarItem(button.label, button.gap);
        if (toolbarButton(panel, button.label, current == button.value, button.tooltip)) clicked = button.value;
    }
    return clicked;
}

}  // namespace

void ViewportPanel::wrapToolbarItem(const char* label, float gap) {
    // This measures from the right edge of the last item drawn. With toolbarRight 500, previous
    // right 420, gap 4 and width 60, 484 fits on the same line; at width 90, 514 does not, and the
    // button starts a new row.
    const float previousRight = ImGui::GetItemRectMax().x;
    if (toolbarRight >= previousRight + gap + buttonWidth(label)) {
        ImGui::SameLine(0.0f, gap);
    } else {
        // The row step is the frame height plus 4, matching the vertical item spacing pushed in
        // drawToolbar.
        toolbarY += ImGui::GetFrameHeight() + 4.0f;
        ImGui::SetCursorScreenPos(ImVec2(toolbarX0, toolbarY));
    }
}

void ViewportPanel::drawToolbar() {
    // The toolbar is inset 8 pixels from the image's left, right and top edges.
    toolbarX0 = panelPos.x + 8.0f;
    toolbarRight = panelPos.x + panelSize.x - 8.0f;
    toolbarY = panelPos.y + 8.0f;
    // Clearing first leaves overToolbar with only the items of this frame.
    toolbarRects.clear();
    ImGui::SetCursorScreenPos(ImVec2(toolbarX0, toolbarY));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    // Every toolbar button gets this translucent background; highlighted ones override it with the
    // header colours.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.16f, 0.17f, 0.88f));

    SceneState& state = document->state;
    const bool editMode = state.mode == EditorMode::Edit;
    // The combo is sized to the "Object Mode" text, so its width stays the same in either mode.
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("Object Mode").x + 1.6f * ImGui::GetFrameHeight());
    if (ImGui::BeginCombo("##mode", editMode ? "Edit Mode" : "Object Mode")) {
        if (ImGui::Selectable("Object Mode", !editMode)) {
            document->exitEditMode();
        }
        // Edit Mode is greyed out, and cannot be chosen, while the document has no active mesh.
        const ImGuiSelectableFlags editFlags = document->hasActiveMesh() ? 0 : ImGuiSelectableFlags_Disabled;
        if (ImGui::Selectable("Edit Mode", editMode, editFlags)) {
            document->enterEditMode();
        }
        ImGui::EndCombo();
    }
    // After EndCombo the last item is the combo itself, so its rectangle and tooltip are recorded
    // like a button's.
    endToolbarItem(*this, "Interaction mode (Tab)");

    if (state.mode == EditorMode::Edit) {
        static const ChoiceButton<ElementSelectMode> kSelectButtons[] = {
            {"Vertex", ElementSelectMode::Vertex, 12.0f, "Vertex select (1)"},
            {"Edge", ElementSelectMode::Edge, 4.0f, "Edge select (2)"},
            {"Face", ElementSelectMode::Face, 4.0f, "Face select (3)"},
        };
        // The current mode's button is highlighted, and the document changes only when a button is
        // clicked.
        if (const auto mode = choiceButtonRow(*this, kSelectButtons, state.edit.selectMode)) {
            document->setElementSelectMode(*mode);
        }
    }

    static const ChoiceButton<GizmoOperation> kOperationButtons[] = {
        {"Move", GizmoOperation::Move, 12.0f, "Move (G)"},
        {"Rotate", GizmoOperation::Rotate, 4.0f, "Rotate (R)"},
        {"Scale", GizmoOperation::Scale, 4.0f, "Scale (S)"},
    };
    if (const auto operation = choiceButtonRow(*this, kOperationButtons, settings->gizmoOperation)) {
        settings->gizmoOperation = *operation;
    }
    // The label shows the current space, and a click swaps World and Local.
    const char* spaceLabel = settings->gizmoSpace == GizmoSpace::Local ? "Local" : "World";
    wrapToolbarItem(spaceLabel, 12.0f);
    if (toolbarButton(*this, spaceLabel, false, "Transform orientation (click to toggle)")) {
        settings->gizmoSpace = settings->gizmoSpace == GizmoSpace::Local ? GizmoSpace::World : GizmoSpace::Local;
    }
    wrapToolbarItem("Snap", 4.0f);
    if (toolbarButton(*this, "Snap", settings->snap, "Snap gizmo transforms to increments (see Tools panel)")) {
        settings->snap = !settings->snap;
    }

    OrbitCamera& camera = document->camera;
    const char* projectionLabel = camera.orthographic ? "Orthographic" : "Perspective";
    // The 12 covers the three 4-pixel gaps between the group's four buttons. With widths 40, 80,
    // 55 and 95 the group measures 282.
    const float groupWidth = buttonWidth("Grid") + buttonWidth("Wireframe") + buttonWidth("X-Ray") +
                             buttonWidth(projectionLabel) + 12.0f;
    // Continuing the example, with the left group ending at 200 and toolbarRight at 500, 200 + 12
    // + 282 = 494 fits, so the group sits flush right on this row.
    const bool groupFits = toolbarRight >= ImGui::GetItemRectMax().x + 12.0f + groupWidth;
    if (groupFits) {
        ImGui::SetCursorScreenPos(ImVec2(toolbarRight - groupWidth, toolbarY));
    } else {
        // When the group does not fit, it starts a row of its own at the left inset.
        toolbarY += ImGui::GetFrameHeight() + 4.0f;
        ImGui::SetCursorScreenPos(ImVec2(toolbarX0, toolbarY));
    }
    // Flush right the group fits by its measure; on a row of its own it wraps button by button,
    // like the left group, when the viewport is narrower than the group.
    auto nextInGroup = [&](const char* label) {
        if (groupFits) {
            ImGui::SameLine(0.0f, 4.0f);
        } else {
            wrapToolbarItem(label, 4.0f);
        }
    };
    // Grid goes where the cursor was just set, so it needs no wrap step.
    if (toolbarButton(*this, "Grid", settings->showGrid, "Show the ground grid")) {
        settings->showGrid = !settings->showGrid;
    }
    nextInGroup("Wireframe");
    if (toolbarButton(*this, "Wireframe", settings->wireframe, "Wireframe overlay (Z)")) {
        settings->wireframe = !settings->wireframe;
    }
    nextInGroup("X-Ray");
    if (toolbarButton(*this, "X-Ray", settings->xray, "See and select through the mesh in Edit Mode (Alt+Z)")) {
        settings->xray = !settings->xray;
    }
    nextInGroup(projectionLabel);
    // The projection button is never highlighted; its label names the current projection, and a
    // click switches it.
    if (toolbarButton(*this, projectionLabel, false, "Toggle projection (Numpad 5)")) {
        camera.orthographic = !camera.orthographic;
    }

    // These pops undo the button colour and item spacing pushed at the start of drawToolbar.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

bool ViewportPanel::overToolbar(const glm::vec2& point) const {
    const glm::vec2 p = point - panelPos;
    for (const ToolbarItemRect& rect : toolbarRects) {
        // Each rectangle includes its min edge and excludes its max edge.
        if (p.x >= rect.min.x && p.y >= rect.min.y && p.x < rect.max.x && p.y < rect.max.y) {
            return true;
        }
    }
    return false;
}

bool ViewportPanel::drawNavigationGizmo() {
    const glm::vec2 centre = navigationGizmoCentre(panelPos, panelSize);
    OrbitCamera& camera = document->camera;
    const std::array<NavigationDot, 6> dots = navigationDots(camera.viewMatrix(), centre);
    const ImVec2 mousePos = ImGui::GetIO().MousePos;
    const glm::vec2 mouse(mousePos.x, mousePos.y);
    const bool hovered = navigationDiscHovered(mouse, centre);
    // On a toolbar item the pointer is the item's: the gizmo shows no hover under it.
    const glm::vec2 away(-FLT_MAX, -FLT_MAX);
    kivo::drawNavigationGizmo(ImGui::GetWindowDrawList(), centre, dots, toolbarHovered ? away : mouse,
                              hovered && !toolbarHovered);
    // A click on a toolbar button over a dot is the button's alone.
    if (imageHovered && navMode == NavigationMode::None && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        !isGizmoHot(gizmo) && !toolbarHovered) {
        // A negative axis means no dot lies under the mouse, and the camera is left unchanged.
        const int axis = navigationAxisAt(dots, mouse);
        if (axis >= 0) {
            float yaw = 0.0f, pitch = 0.0f;
            // The current yaw goes in, so the chosen preset can depend on where the camera is
            // facing.
            navigationAxisView(axis, camera.yawDeg, &yaw, &pitch);
            camera.setAngles(yaw, pitch);
        }
    }
    // This reports the disc's hover even under a toolbar item; only the highlight and the click
    // check the toolbar.
    return hovered;
}

}  // namespace kivo
