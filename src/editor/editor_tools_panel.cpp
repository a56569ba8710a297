// The "Tools" window: buttons for the most used commands (add objects, the web game, UV
// mapping, Edit Mode mesh tools) and the tool settings they use (snap steps, UV tile size,
// extrude and merge distances). No state of its own; it edits the editor's fields.
#include <imgui.h>

#include "editor/editor.h"

namespace kivo {

namespace {

// Button widths that fill one row with one, two or three buttons: half leaves one ItemSpacing gap
// and third leaves two, so with a 300 wide region and spacing 8, half is 146 and third is about
// 94.7.
struct ToolsLayout {
    float full, half, third;
};

// Labels a value field: the label is aligned with framed widgets, then the cursor jumps to a fixed
// column 6.5 font heights in, so fields on successive rows line up, and the next item is made to
// fill the rest of the row. It must come right before the widget it labels, because
// SetNextItemWidth applies only to the next item.
void valueRow(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(6.5f * ImGui::GetFontSize());
    ImGui::SetNextItemWidth(-1.0f);
}

// Applies to the item submitted just before it, and only after ImGui's short hover delay.
void tooltip(const char* text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) {
        ImGui::SetTooltip("%s", text);
    }
}

}  // namespace

// The recorded rects are emptied before Begin, so when the window is hidden or collapsed the early
// return leaves none from an earlier frame.
void Editor::drawToolsPanel(bool* open, ImGuiWindowFlags flags) {
    toolsWidgets.rects.clear();
    // ImGui requires End even when Begin returns false.
    if (!ImGui::Begin("Tools", open, flags)) {
        ImGui::End();
        return;
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float full = ImGui::GetContentRegionAvail().x;
    // Computed once from the width available at the top of the window and shared by every section
    // below.
    const ToolsLayout layout{full, (full - spacing) / 2.0f, (full - 2.0f * spacing) / 3.0f};
    // Records the label right after drawing, so toolsWidgets.remember is called for the item just
    // submitted.
    const auto button = [&](const char* label, float width) {
        const bool pressed = ImGui::Button(label, ImVec2(width, 0));
        toolsWidgets.remember(label);
        return pressed;
    };

    if (ImGui::CollapsingHeader("Add Object", ImGuiTreeNodeFlags_DefaultOpen)) {
        const PrimitiveType primitives[] = {PrimitiveType::Cube, PrimitiveType::Plane, PrimitiveType::Sphere,
                                            PrimitiveType::Cylinder, PrimitiveType::Cone};
        // Odd indices join the previous button's row, giving Cube and Plane, then Sphere and
        // Cylinder, then Cone alone so far.
        for (int i = 0; i < 5; ++i) {
            if (i % 2 == 1) {
                ImGui::SameLine();
            }
            if (button(primitiveName(primitives[i]), layout.half)) {
                document.addPrimitive(primitives[i]);
            }
        }
        // Places Camera beside Cone, so the two-per-row pattern continues: Point Light with Sun
        // Light, then Spawn Point alone.
        ImGui::SameLine();
        if (button("Camera", layout.half)) {
            document.addCamera();
        }
        if (button("Point Light", layout.half)) {
            document.addLight(LightType::Point);
        }
        ImGui::SameLine();
        if (button("Sun Light", layout.half)) {
            document.addLight(LightType::Directional);
        }
        if (button("Spawn Point", layout.half)) {
            document.addSpawnPoint();
        }
        tooltip("Where the first-person player starts in a built game");
    }

    if (ImGui::CollapsingHeader("Game", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The two pushed colours are popped right after the button and before the build runs, so
        // only this button turns green.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.45f, 0.24f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.20f, 0.55f, 0.30f, 1.0f));
        const bool build = button("Build and Run (Web)  F5", layout.full);
        ImGui::PopStyleColor(2);
        if (build) {
            buildWebGame(true);
        }
        // Checkbox returns true only on a change; while the server runs, the game is rebuilt and
        // served again so the new LAN setting takes effect, otherwise it waits for the next build.
        if (ImGui::Checkbox("Allow phones on my network", &allowLan) && gameServerRunning()) {
            buildWebGame(true);
        }
        // Recorded by hand because the checkbox is not drawn through the button lambda.
        toolsWidgets.remember("Allow phones on my network");
        tooltip("Serve the game to other devices on your Wi-Fi so you can test touch controls on a phone.\n"
                "Only enable this on networks you trust.");
        if (gameServerRunning()) {
            ImGui::TextDisabled("Running at:");
            ImGui::TextWrapped("%s", gameServer.localUrl().c_str());
            const std::string phone = gameServer.lanUrl();
            // An empty LAN address means no phone line is shown.
            if (!phone.empty()) {
                ImGui::TextWrapped("Phone: %s", phone.c_str());
            }
            if (button("Open", layout.half)) {
                openGameInBrowser();
            }
            ImGui::SameLine();
            if (button("Stop Server", layout.half)) {
                stopGameServer();
            }
        }
    }

    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The radio buttons edit an int copy; the enum's values 0, 1 and 2 are paired with the
        // labels in this order.
        int operation = static_cast<int>(viewportSettings.gizmoOperation);
        const char* operations[] = {"Move", "Rotate", "Scale"};
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                ImGui::SameLine();
            }
            if (ImGui::RadioButton(operations[i], &operation, i)) {
                viewportSettings.gizmoOperation = static_cast<GizmoOperation>(i);
            }
            toolsWidgets.remember(operations[i]);
        }
        int space = static_cast<int>(viewportSettings.gizmoSpace);
        // Global writes 0, matching GizmoSpace::World, and Local writes 1.
        if (ImGui::RadioButton("Global", &space, 0)) {
            viewportSettings.gizmoSpace = GizmoSpace::World;
        }
        toolsWidgets.remember("Global");
        ImGui::SameLine();
        if (ImGui::RadioButton("Local", &space, 1)) {
            viewportSettings.gizmoSpace = GizmoSpace::Local;
        }
        toolsWidgets.remember("Local");
        ImGui::Checkbox("Snap", &viewportSettings.snap);
        toolsWidgets.remember("Snap");
        // The step fields stay visible while snapping is off but cannot be edited.
        ImGui::BeginDisabled(!viewportSettings.snap);
        // AlwaysClamp also bounds typed input, so entering 0 as the move step stores 0.001.
        const ImGuiSliderFlags clamp = ImGuiSliderFlags_AlwaysClamp;
        valueRow("Move step");
        ImGui::DragFloat("##snapmove", &viewportSettings.moveStep, 0.01f, 0.001f, 100.0f, "%.3f m", clamp);
        toolsWidgets.remember("##snapmove");
        valueRow("Rotate step");
        ImGui::DragFloat("##snaprot", &viewportSettings.rotateStep, 0.5f, 0.1f, 180.0f, "%.1f\xc2\xb0", clamp);
        toolsWidgets.remember("##snaprot");
        valueRow("Scale step");
        ImGui::DragFloat("##snapscale", &viewportSettings.scaleStep, 0.01f, 0.001f, 10.0f, "%.3f", clamp);
        toolsWidgets.remember("##snapscale");
        ImGui::EndDisabled();
    }

    // Read before the Mesh Tools button can toggle the mode, so the UV hint and that button's
    // label show the mode at the start of the frame.
    const bool editMode = document.state.mode == EditorMode::Edit;
    if (ImGui::CollapsingHeader("UV Mapping", ImGuiTreeNodeFlags_DefaultOpen)) {
        std::string uvError;
        // Each click applies one operation with the current tile size and reports success or the
        // error text through reportResult.
        const auto map = [&](UvMappingOp op) {
            const bool ok = document.applyUvMapping(op, uvTileSize, &uvError);
            reportResult(ok, uvError, "UVs updated");
        };
        ImGui::TextDisabled("%s", editMode ? "Selected faces (all if none)" : "Selected objects");
        struct UvButton {
            const char* label;
            float width;
            UvMappingOp op;
            const char* tip;
            bool sameLine;
        };
        // A false sameLine starts a new row, giving Box and Per Face, then Top, Front and Side,
        // then Cylinder and Sphere; the ##uv suffix is hidden from the label and gives these
        // buttons IDs of their own.
        const UvButton lines[] = {
            {"Box", layout.half, UvMappingOp::Box, "Project from 6 sides: good for walls, floors, crates, buildings", false},
            {"Per Face", layout.half, UvMappingOp::PerFace, "Every face shows the whole texture", true},
            {"Top", layout.third, UvMappingOp::PlanarY, "Planar projection from above (Y)", false},
            {"Front", layout.third, UvMappingOp::PlanarZ, "Planar projection from the front (Z)", true},
            {"Side", layout.third, UvMappingOp::PlanarX, "Planar projection from the side (X)", true},
            {"Cylinder##uv", layout.half, UvMappingOp::Cylindrical, "Wrap around the Y axis: poles, bottles, trunks", false},
            {"Sphere##uv", layout.half, UvMappingOp::Spherical, "Wrap around a sphere: balls, planets, heads", true},
        };
        for (const UvButton& b : lines) {
            if (b.sameLine) {
                ImGui::SameLine();
            }
            if (button(b.label, b.width)) {
                map(b.op);
            }
            tooltip(b.tip);
        }
        valueRow("Tile size");
        // Clamped to 0.01 to 1000 so a projection never gets a zero tile size.
        ImGui::DragFloat("##uvtile", &uvTileSize, 0.01f, 0.01f, 1000.0f, "%.2f m", ImGuiSliderFlags_AlwaysClamp);
        toolsWidgets.remember("##uvtile");
        tooltip("Size of one texture repeat for Box / Top / Front / Side projection");
        // Fit, the flips and Rotate go through the same helper and so also receive the tile size.
        if (button("Fit 0-1", layout.third)) {
            map(UvMappingOp::Fit);
        }
        tooltip("Scale the UVs so they fill the texture once");
        ImGui::SameLine();
        if (button("Flip U", layout.third)) {
            map(UvMappingOp::FlipU);
        }
        ImGui::SameLine();
        if (button("Flip V", layout.third)) {
            map(UvMappingOp::FlipV);
        }
        if (button("Rotate 90\xc2\xb0", layout.full)) {
            map(UvMappingOp::Rotate90);
        }
        ImGui::TextDisabled("Tiling / offset / rotation per material: Properties.");
    }

    if (ImGui::CollapsingHeader("Mesh Tools", ImGuiTreeNodeFlags_DefaultOpen)) {
        std::string meshError;
        if (button(editMode ? "Exit Edit Mode (Tab)" : "Enter Edit Mode (Tab)", layout.full)) {
            toggleEditMode();
        }
        // Read again after the toggle button, so the disabled block below follows a mode change
        // made this frame.
        const bool editing = document.state.mode == EditorMode::Edit;
        if (!editing) {
            ImGui::TextDisabled("Select a mesh and enter Edit Mode.");
        }
        // Everything up to the matching EndDisabled, Delete Selected included, is inert outside
        // Edit Mode.
        ImGui::BeginDisabled(!editing);
        int selectMode = static_cast<int>(document.state.edit.selectMode);
        const char* modes[] = {"Vertex", "Edge", "Face"};
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                ImGui::SameLine();
            }
            // The editing check keeps a disabled radio button from changing the select mode.
            if (ImGui::RadioButton(modes[i], &selectMode, i) && editing) {
                document.setElementSelectMode(static_cast<ElementSelectMode>(i));
            }
            toolsWidgets.remember(modes[i]);
        }
        if (button("Select All", layout.half)) {
            document.setAllVerticesSelected(true);
        }
        ImGui::SameLine();
        if (button("Select None", layout.half)) {
            document.setAllVerticesSelected(false);
        }
        ImGui::Separator();
        if (button("Extrude", layout.half)) {
            // The distance may be negative, down to -100, as the field below allows.
            reportResult(document.extrudeSelection(extrudeDistance, &meshError), meshError, "Extruded");
        }
        ImGui::SameLine();
        ImGui::SetNextItemWidth(layout.half);
        ImGui::DragFloat("##extrude", &extrudeDistance, 0.01f, -100.0f, 100.0f, "%.2f m", ImGuiSliderFlags_AlwaysClamp);
        toolsWidgets.remember("##extrude");
        if (button("Merge at Center", layout.full)) {
            reportResult(document.mergeAtCenter(&meshError), meshError, "Merged vertices at center");
        }
        if (button("Merge by Dist.", layout.half)) {
            reportResult(document.mergeByDistance(mergeDistance, &meshError), meshError, "Merged vertices by distance");
        }
        tooltip("Merge selected vertices closer than the given distance");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(layout.half);
        // A merge distance of 0 is allowed; the field steps 0.0005 per pixel of drag for fine
        // control.
        ImGui::DragFloat("##mergedist", &mergeDistance, 0.0005f, 0.0f, 10.0f, "%.4f m", ImGuiSliderFlags_AlwaysClamp);
        toolsWidgets.remember("##mergedist");
        if (button("Split Edges", layout.half)) {
            reportResult(document.splitSelectedEdges(&meshError), meshError, "Split selected edges");
        }
        ImGui::SameLine();
        if (button("Flip Normals", layout.half)) {
            reportResult(document.flipSelectedNormals(&meshError), meshError, "Flipped normals");
        }
        // Goes through the editor's own delete command rather than a document call with an error
        // report.
        if (button("Delete Selected", layout.full)) {
            deleteSelection();
        }
        ImGui::EndDisabled();
    }
    // Reached on every path after a successful Begin, balancing it.
    ImGui::End();
}

}  // namespace kivo
