// Escape after typing into a number field, through the real editor frame: in the colour picker,
// the Base Color row, a Location field, the Median of selected vertices, a Tools setting and the
// UV Editor's "Selection U/V" field
// it puts back the value from before the field took the keyboard bit for bit (also a value its
// format rounds), records nothing and leaves the title as it was; a further Escape then closes
// the picker.
#include <cstdio>
#include <functional>
#include <string>

#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "scene/scene_state_text.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

class TypedFieldEscape : public PanelTest {
  public:
    using PanelTest::e;
    using PanelTest::h;

    // Where one case types: it puts a value the field's format rounds into its data, opens what
    // must be open and says where to Ctrl+click.
    struct Case {
        const char* name;
        bool uvLayout;
        std::function<bool(TypedFieldEscape&, glm::vec2* at)> setUp;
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
    glm::vec4& cubeBaseColor() {
        const auto material = static_cast<size_t>(objectNamed(e(), "Cube").material);
        return e().document.state.scene.materials[material].baseColor;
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
    std::string title() { return SDL_GetWindowTitle(h().app.window); }
    // What Escape must give back: the scene and the tool settings, each float to the bit.
    std::string state() {
        char tools[96];
        const ToolSettings& t = e().toolSettings;
        std::snprintf(tools, sizeof tools, "%.9g %.9g %.9g", static_cast<double>(t.uvTileSize),
                      static_cast<double>(t.extrudeDistance), static_cast<double>(t.mergeDistance));
        return sceneText(e().document.state.scene) + tools;
    }
};

const TypedFieldEscape::Case kCases[] = {
    {"the colour picker's R field", false,
     [](TypedFieldEscape& t, glm::vec2* at) {
         t.selectCube();
         t.cubeBaseColor().x = 0.123456f;
         return t.openPickerAndFindR(at);
     },
     true},
    {"the Base Color row's R field", false,
     [](TypedFieldEscape& t, glm::vec2* at) {
         t.selectCube();
         t.cubeBaseColor().x = 0.123456f;
         return t.propertiesField("##basecolor", 0, 5, at);
     },
     false},
    {"a Location field", false,
     [](TypedFieldEscape& t, glm::vec2* at) {
         t.selectCube();
         objectNamed(t.e(), "Cube").transform.position.x = 1.23456f;
         return t.propertiesField("##location", 0, 3, at);
     },
     false},
    {"the Median field of the selected vertices", false,
     [](TypedFieldEscape& t, glm::vec2* at) {
         t.selectCube();
         if (!t.e().document.enterEditMode()) return false;
         t.e().document.setAllVerticesSelected(true);
         // A median off the field's three decimals, which the vertices must keep to the bit.
         Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
         for (glm::vec3& p : mesh.positions.edit()) p += glm::vec3(0.0001234f, -0.0004321f, 0.0f);
         ++mesh.revision;
         t.h().frames(2);
         return t.propertiesField("##median", 0, 3, at);
     },
     false},
    {"a Tools setting", false,
     [](TypedFieldEscape& t, glm::vec2* at) {
         t.e().toolSettings.uvTileSize = 1.23456f;
         t.h().frame();
         const WidgetRect r = t.shown("Tools", [&t] { return t.e().tools.widgets.find("##uvtile"); });
         *at = TypedFieldEscape::middleOfPart(r, 0, 1);
         return r.max.x > r.min.x;
     },
     false},
    {"the UV Editor's Selection U/V field", true,
     [](TypedFieldEscape& t, glm::vec2* at) {
         t.selectCube();
         if (!t.e().document.enterEditMode()) return false;
         // UVs off the field's three decimals, so its text is not the value.
         for (Face& face : objectNamed(t.e(), "Cube").mesh->faces.edit()) {
             for (glm::vec2& uv : face.uvs) uv += glm::vec2(0.0001234f, 0.0004321f);
         }
         ++objectNamed(t.e(), "Cube").mesh->revision;
         t.h().frames(3);
         const UvEditorPanel& uv = t.e().uvEditor;
         t.h().mouseMove(uv.canvasPos.x + uv.canvasSize.x * 0.5f, uv.canvasPos.y + uv.canvasSize.y * 0.5f);
         t.h().frame();
         pressChord(t.h(), ImGuiKey_A);
         if (uv.selection.points.empty()) return false;
         const ImGuiStyle& style = ImGui::GetStyle();
         *at = glm::floor(glm::vec2(uv.canvasPos.x + ImGui::CalcTextSize("Selection U/V").x + style.ItemSpacing.x + 20.0f,
                                    uv.canvasPos.y - style.ItemSpacing.y - ImGui::GetFrameHeight() * 0.5f));
         return true;
     },
     false},
};

TEST_F(TypedFieldEscape, EscapePutsBackTheValueFromBeforeTheFieldTookTheKeyboardAndRecordsNothing) {
    for (const Case& c : kCases) {
        for (const char* typed : {"9", "0.1"}) {
            SCOPED_TRACE(std::string(c.name) + ", typed " + typed);
            resetPanels(h());
            useLayout(c.uvLayout);
            glm::vec2 at;
            ASSERT_TRUE(c.setUp(*this, &at));
            h().frames(2);
            const std::string before = state();
            const std::string titleBefore = title();
            const std::string popupBefore = topPopup();

            h().key(ImGuiMod_Ctrl, true);
            h().click(at.x, at.y);  // Ctrl+click turns a drag into a text field
            h().key(ImGuiMod_Ctrl, false);
            h().frame();
            ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "no text field took the keyboard";
            clearField(h());
            for (const char* ch = typed; *ch != '\0'; ++ch) h().character(static_cast<unsigned char>(*ch));
            h().frames(2);
            ASSERT_TRUE(state() != before) << "the typed value did not reach the data";

            pressChord(h(), ImGuiKey_Escape);
            h().frames(2);
            EXPECT_FALSE(ImGui::GetIO().WantTextInput);
            EXPECT_TRUE(state() == before) << "Escape did not put the value back as it was";
            EXPECT_FALSE(e().document.continuousEditOpen);
            EXPECT_EQ(undoCount(e()), 0u) << "recorded " << e().document.history.undoLabel();
            EXPECT_EQ(title(), titleBefore);
            if (c.inPicker) {
                EXPECT_EQ(topPopup(), popupBefore) << "the Escape that was the field's closed the picker";
                pressChord(h(), ImGuiKey_Escape);
                EXPECT_EQ(topPopup(), "") << "a further Escape did not close the picker";
                h().frames(2);
                EXPECT_TRUE(state() == before);
                EXPECT_EQ(undoCount(e()), 0u) << "recorded " << e().document.history.undoLabel();
            }
        }
    }
    useLayout(false);
}

// Enter keeps what was typed, as one entry: the put back is Escape's alone.
TEST_F(TypedFieldEscape, EnterKeepsTheTypedValue) {
    selectCube();
    objectNamed(e(), "Cube").transform.position.x = 1.23456f;
    const WidgetRect r = shown("Properties", [this] { return e().properties.widgetRect("##location"); });
    const glm::vec2 at = middleOfPart(r, 0, 3);
    h().key(ImGuiMod_Ctrl, true);
    h().click(at.x, at.y);
    h().key(ImGuiMod_Ctrl, false);
    h().frame();
    clearField(h());
    typeLine(h(), "9");
    h().frames(2);
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 9.0f);
    ASSERT_EQ(undoCount(e()), 1u);
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 1.23456f);
}

}  // namespace
}  // namespace kivo::test
