// Shared by the tests of typing into number and name fields through the real editor frame:
// where each field lies (scrolled into view), Ctrl+click into its text mode, typing one key a
// frame, and the state a typed field must leave alone or give back: the scene and the tool
// settings, each float to the bit.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "scene/scene_state_text.h"

namespace kivo::test {

class TypedFieldTest : public PanelTest {
  public:
    using PanelTest::e;
    using PanelTest::h;

    // Where one case types: it puts a value the field's format rounds into its data, opens what
    // must be open and says where to Ctrl+click.
    struct Case {
        const char* name;
        bool uvLayout;
        std::function<bool(TypedFieldTest&, glm::vec2* at)> setUp;
        bool inPicker;  // the field is in the colour picker popup
    };

    void useLayout(bool uvEditing) {
        if (e().layoutState.uvEditingLayout != uvEditing) {
            e().layoutState.uvEditingLayout = uvEditing;
            e().layoutState.rebuildRequested = true;
            h().frames(6);
        }
    }
    void selectCube() {
        e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
        h().frames(2);
    }
    glm::vec4& cubeBaseColor() { return cubeMaterial().baseColor; }
    Material& cubeMaterial() {
        const auto material = static_cast<size_t>(objectNamed(e(), "Cube").material);
        return e().document.state.scene.materials[material];
    }
    // The rectangle of a widget, its window scrolled so that the widget is inside.
    WidgetRect shown(const char* window, const std::function<WidgetRect()>& find) {
        WidgetRect r = find();
        ImGuiWindow* w = ImGui::FindWindowByName(window);
        if (w != nullptr && r.max.y > w->InnerClipRect.Max.y) {
            ImGui::SetScrollY(w, w->Scroll.y + (r.max.y - w->InnerClipRect.Max.y) + 8);
            h().frames(2);
            r = find();
        }
        return r;
    }
    static glm::vec2 middleOfPart(const WidgetRect& r, int part, int parts) {
        const float w = (r.max.x - r.min.x) / static_cast<float>(parts);
        return glm::floor(glm::vec2(r.min.x + w * (static_cast<float>(part) + 0.5f), (r.min.y + r.max.y) * 0.5f));
    }
    // Opens the Base Color row's picker with a click on its colour square and finds the picker's
    // R field: the first item under the saturation and value square.
    bool openPickerAndFindR(glm::vec2* at) {
        const WidgetRect row = shown("Properties", [this] { return e().properties.widgetRect("##basecolor"); });
        const float frame = ImGui::GetFrameHeight();
        h().click(row.max.x - frame * 0.5f, (row.min.y + row.max.y) * 0.5f);
        h().frames(2);
        PickerFieldRow fields;
        if (!findPickerFieldRow(h(), [this] { h().frame(); }, &fields)) return false;
        *at = glm::vec2(fields.left + 6.0f, fields.middleY);
        return true;
    }
    // Field `part` of `parts` of a Properties row, scrolled into view.
    bool propertiesField(const char* id, int part, int parts, glm::vec2* at) {
        const WidgetRect r = shown("Properties", [this, id] { return e().properties.widgetRect(id); });
        *at = middleOfPart(r, part, parts);
        return r.max.x > r.min.x;
    }
    // A Tools setting's field, scrolled into view.
    bool toolsField(const char* id, glm::vec2* at) {
        const WidgetRect r = shown("Tools", [this, id] { return e().tools.widgets.find(id); });
        *at = middleOfPart(r, 0, 1);
        return r.max.x > r.min.x;
    }
    // The Cube in Edit Mode with every vertex selected.
    bool editCubeWithAllSelected() {
        selectCube();
        if (!e().document.enterEditMode()) return false;
        e().document.setAllVerticesSelected(true);
        h().frames(2);
        return true;
    }
    // The Cube in Edit Mode, its UVs moved off the field's three decimals, every UV selected in
    // the UV Editor (the UV Editing layout must be in force).
    bool selectAllCubeUvs() {
        selectCube();
        if (!e().document.enterEditMode()) return false;
        for (Face& face : objectNamed(e(), "Cube").mesh->faces.edit()) {
            for (glm::vec2& uv : face.uvs) uv += glm::vec2(0.0001234f, 0.0004321f);
        }
        ++objectNamed(e(), "Cube").mesh->revision;
        h().frames(3);
        const UvEditorPanel& uv = e().uvEditor;
        h().mouseMove(uv.canvasPos.x + uv.canvasSize.x * 0.5f, uv.canvasPos.y + uv.canvasSize.y * 0.5f);
        h().frame();
        pressChord(h(), ImGuiKey_A);
        return !uv.selection.points.empty();
    }
    // Field `part` (0 U, 1 V) of the UV Editor's "Selection U/V" pair.
    glm::vec2 uvCenterField(int part) {
        const UvEditorPanel& uv = e().uvEditor;
        const ImGuiStyle& style = ImGui::GetStyle();
        const float left = uv.canvasPos.x + ImGui::CalcTextSize("Selection U/V").x + style.ItemSpacing.x;
        const float width = 12.0f * ImGui::GetFontSize();
        return glm::floor(glm::vec2(left + width * (part == 0 ? 0.25f : 0.75f),
                                    uv.canvasPos.y - style.ItemSpacing.y - ImGui::GetFrameHeight() * 0.5f));
    }
    // Field `part` of `parts` of the Cube's Properties row `id`, once `prepare` has put a value
    // the field's format rounds into the Cube.
    static Case cubeRow(const char* name, const char* id, int part, int parts,
                        const std::function<void(TypedFieldTest&)>& prepare) {
        return {name, false,
                [=](TypedFieldTest& t, glm::vec2* at) {
                    t.selectCube();
                    prepare(t);
                    return t.propertiesField(id, part, parts, at);
                },
                false};
    }
    // Field `part` of the Median of the Cube's vertices, all selected and moved off the field's
    // three decimals, which they must keep to the bit.
    static Case medianField(const char* name, int part) {
        return {name, false,
                [part](TypedFieldTest& t, glm::vec2* at) {
                    if (!t.editCubeWithAllSelected()) return false;
                    Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
                    for (glm::vec3& p : mesh.positions.edit()) p += glm::vec3(0.0001234f, -0.0004321f, 0.0f);
                    ++mesh.revision;
                    t.h().frames(2);
                    return t.propertiesField("##median", part, 3, at);
                },
                false};
    }
    // The U field of the UV Editor's "Selection U/V", every UV of the Cube selected.
    static Case selectionU(const char* name) {
        return {name, true,
                [](TypedFieldTest& t, glm::vec2* at) {
                    if (!t.selectAllCubeUvs()) return false;
                    *at = t.uvCenterField(0);
                    return true;
                },
                false};
    }
    // A fresh document with the case's field ready to type into, at `at`.
    bool prepare(const Case& c, glm::vec2* at) {
        resetPanels(h());
        useLayout(c.uvLayout);
        if (!c.setUp(*this, at)) return false;
        h().frames(2);
        return true;
    }
    // Ctrl+click turns a drag into a text field.
    void ctrlClick(const glm::vec2& at) {
        h().key(ImGuiMod_Ctrl, true);
        h().click(at.x, at.y);
        h().key(ImGuiMod_Ctrl, false);
        h().frame();
    }
    // Frames until Dear ImGui has taken every key, character and button queued (it puts some off
    // to later frames, behind the pointer's position), then one more.
    void settle() {
        const auto pending = [] {
            for (const ImGuiInputEvent& event : ImGui::GetCurrentContext()->InputEventsQueue) {
                if (event.Type != ImGuiInputEventType_MousePos) return true;
            }
            return false;
        };
        h().frame();  // the harness hands its queued input over in a frame
        for (int i = 0; i < 20 && pending(); ++i) h().frame();
        h().frame();
    }
    // One key a frame, as a person types.
    void typeSlowly(const std::string& text) {
        for (unsigned char c : text) {
            h().character(c);
            settle();
        }
    }
    // Ctrl+click into the field at `at`, empty it and type `text` one key a frame; false when no
    // text field took the keyboard.
    bool ctrlClickAndType(const glm::vec2& at, const std::string& text) {
        ctrlClick(at);
        if (!ImGui::GetIO().WantTextInput) return false;
        clearField(h());
        settle();
        typeSlowly(text);
        return true;
    }
    // A click into a text field at `at` (a name), or a Ctrl+click into a number's, then the field
    // emptied and `text` typed one key a frame; false when no text field took the keyboard.
    bool clickAndType(const glm::vec2& at, bool textField, const std::string& text) {
        if (!textField) return ctrlClickAndType(at, text);
        h().click(at.x, at.y);
        h().frame();
        if (!ImGui::GetIO().WantTextInput) return false;
        clearField(h());
        settle();
        typeSlowly(text);
        return true;
    }
    // A click on the empty end of the menu bar: no item is there, so a field lets go as it does
    // for a click anywhere else.
    void clickElsewhere() {
        h().click(ImGui::GetIO().DisplaySize.x - 12.0f, ImGui::GetFrameHeight() * 0.5f);
        h().frames(2);
    }
    std::string title() { return SDL_GetWindowTitle(h().app.window); }
    // What a typed field must leave alone or give back: the scene and the tool settings, each
    // float to the bit.
    std::string state() {
        char tools[192];
        const ToolSettings& t = e().toolSettings;
        const ViewportSettings& v = e().viewportSettings;
        std::snprintf(tools, sizeof tools, "%.9g %.9g %.9g %.9g %.9g %.9g", static_cast<double>(t.uvTileSize),
                      static_cast<double>(t.extrudeDistance), static_cast<double>(t.mergeDistance),
                      static_cast<double>(v.moveStep), static_cast<double>(v.rotateStep),
                      static_cast<double>(v.scaleStep));
        return sceneText(e().document.state.scene) + tools;
    }
};

}  // namespace kivo::test
