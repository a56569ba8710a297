// Texts typed into number fields through the real editor frame, one key a frame as a person
// types: a text that is not a finite number never reaches the data, whichever way the field lets
// go (Enter, Tab, a click elsewhere), also when a finite number was on the way ("1e9" on the way
// to "1e999"); and the UV Editor's "Selection U/V" pair takes a value typed after Tab, each
// field's move one entry that leaves the other axis of every point to the bit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/typed_field_support.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

class TypedNumber : public TypedFieldTest {
  public:
    // The viewport's snap steps and the tool settings as they were, put back after a test.
    void SetUp() override {
        TypedFieldTest::SetUp();
        savedViewport = e().viewportSettings;
        savedTools = e().toolSettings;
    }
    void TearDown() override {
        e().viewportSettings = savedViewport;
        e().toolSettings = savedTools;
        useLayout(false);
    }
    ViewportSettings savedViewport;
    ToolSettings savedTools;
};

// A Tools setting of the Transform or UV Mapping section, set to a value its format rounds.
TypedFieldTest::Case toolsCase(const char* name, const char* id, float ToolSettings::*tool,
                               float ViewportSettings::*snap, float value, bool editMode) {
    return {name, false,
            [id, tool, snap, value, editMode](TypedFieldTest& t, glm::vec2* at) {
                t.e().viewportSettings.snap = true;  // the step fields are disabled without it
                if (tool != nullptr) t.e().toolSettings.*tool = value;
                if (snap != nullptr) t.e().viewportSettings.*snap = value;
                if (editMode && !t.editCubeWithAllSelected()) return false;
                t.h().frame();
                return t.toolsField(id, at);
            },
            false};
}

const TypedFieldTest::Case kFields[] = {
    TypedFieldTest::cubeRow("Location X", "##location", 0, 3,
                            [](TypedFieldTest& t) { objectNamed(t.e(), "Cube").transform.position.x = 1.23456f; }),
    TypedFieldTest::cubeRow(
        "Rotation Y", "##rotation", 1, 3,
        [](TypedFieldTest& t) { objectNamed(t.e(), "Cube").transform.rotationEulerDeg.y = 12.34567f; }),
    TypedFieldTest::cubeRow("Scale Z", "##scale", 2, 3,
                            [](TypedFieldTest& t) { objectNamed(t.e(), "Cube").transform.scale.z = 1.23456f; }),
    TypedFieldTest::cubeRow("the material's Metallic", "##metallic", 0, 1,
                            [](TypedFieldTest& t) { t.cubeMaterial().metallic = 0.123456f; }),
    {"the light's Intensity", false,
     [](TypedFieldTest& t, glm::vec2* at) {
         t.e().document.selectObjects({objectId(t.e(), "Light")}, SelectOp::Replace);
         objectNamed(t.e(), "Light").intensity = 80.123456f;
         t.h().frames(2);
         return t.propertiesField("##intensity", 0, 1, at);
     },
     false},
    TypedFieldTest::medianField("the Median's Y", 1),
    TypedFieldTest::selectionU("Selection U"),
    toolsCase("Move step", "##snapmove", nullptr, &ViewportSettings::moveStep, 0.123456f, false),
    toolsCase("Rotate step", "##snaprot", nullptr, &ViewportSettings::rotateStep, 12.3456f, false),
    toolsCase("Scale step", "##snapscale", nullptr, &ViewportSettings::scaleStep, 0.123456f, false),
    toolsCase("Tile size", "##uvtile", &ToolSettings::uvTileSize, nullptr, 1.23456f, false),
    toolsCase("Extrude distance", "##extrude", &ToolSettings::extrudeDistance, nullptr, 0.123456f, true),
    toolsCase("Merge distance", "##mergedist", &ToolSettings::mergeDistance, nullptr, 0.00123456f, true),
};

enum class Ending { Enter, Tab, ClickElsewhere };

TEST_F(TypedNumber, TextsThatAreNotFiniteNumbersNeverReachTheData) {
    const char* const texts[] = {"nan", "inf", "-inf", "1e999", "-1e999"};
    const std::pair<Ending, const char*> endings[] = {
        {Ending::Enter, "Enter"}, {Ending::Tab, "Tab"}, {Ending::ClickElsewhere, "a click elsewhere"}};
    for (const Case& c : kFields) {
        for (const char* text : texts) {
            for (const auto& [ending, endingName] : endings) {
                SCOPED_TRACE(std::string(c.name) + ", typed " + text + ", then " + endingName);
                e().viewportSettings = savedViewport;
                e().toolSettings = savedTools;
                glm::vec2 at;
                ASSERT_TRUE(prepare(c, &at));
                const std::string before = state();
                const std::string titleBefore = title();

                ctrlClick(at);
                ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "no text field took the keyboard";
                clearField(h());
                settle();
                typeSlowly(text);
                EXPECT_TRUE(state() == before) << "the text reached the data while it was typed";
                switch (ending) {
                    case Ending::Enter:
                        pressChord(h(), ImGuiKey_Enter);
                        break;
                    case Ending::Tab:
                        pressChord(h(), ImGuiKey_Tab);
                        settle();
                        EXPECT_TRUE(state() == before) << "Tab left the text in the data";
                        EXPECT_EQ(undoCount(e()), 0u) << "recorded " << e().document.history.undoLabel();
                        clickElsewhere();  // the field Tab went to lets go
                        break;
                    case Ending::ClickElsewhere:
                        clickElsewhere();
                        break;
                }
                settle();
                EXPECT_FALSE(ImGui::GetIO().WantTextInput);
                EXPECT_TRUE(state() == before) << "the data is not as it was";
                EXPECT_FALSE(e().document.continuousEditOpen);
                EXPECT_EQ(undoCount(e()), 0u) << "recorded " << e().document.history.undoLabel();
                EXPECT_EQ(title(), titleBefore);
            }
        }
    }
}

// Every selected point's UV, in selection order.
std::vector<glm::vec2> selectedUvs(Editor& e) {
    return captureUvs(*objectNamed(e, "Cube").mesh, e.uvEditor.selection);
}

// How far the points moved along one axis is the same for all; the other axis stays to the bit.
void expectMovedAlong(const std::vector<glm::vec2>& from, const std::vector<glm::vec2>& to, int axis, float by) {
    ASSERT_EQ(from.size(), to.size());
    for (size_t i = 0; i < from.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(to[i][1 - axis], from[i][1 - axis]) << "the other axis moved";
        EXPECT_NEAR(to[i][axis] - from[i][axis], by, 1e-5f);
    }
}

TEST_F(TypedNumber, SelectionUvTakesAValueTypedAfterTabAndMovesOnlyTheAxisTyped) {
    useLayout(true);
    ASSERT_TRUE(selectAllCubeUvs());
    h().frames(2);
    const glm::vec2 centre = uvSelectionCenter(*objectNamed(e(), "Cube").mesh, e().uvEditor.selection);
    const std::vector<glm::vec2> start = selectedUvs(e());

    // Tab from U to V: U's move, then V's.
    ctrlClick(uvCenterField(0));
    clearField(h());
    settle();
    typeSlowly("2");
    pressChord(h(), ImGuiKey_Tab);
    settle();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "Tab did not move the keyboard to V";
    const std::vector<glm::vec2> afterU = selectedUvs(e());
    expectMovedAlong(start, afterU, 0, 2.0f - centre.x);
    clearField(h());
    settle();
    typeSlowly("3");
    pressChord(h(), ImGuiKey_Enter);
    settle();
    const std::vector<glm::vec2> afterV = selectedUvs(e());
    expectMovedAlong(afterU, afterV, 1, 3.0f - centre.y);
    EXPECT_FALSE(e().document.continuousEditOpen);
    ASSERT_EQ(undoCount(e()), 2u) << "each field's move is its own entry";
    EXPECT_EQ(e().document.history.undoLabel(), "Move UVs");

    // Shift+Tab from V back to U.
    ctrlClick(uvCenterField(1));
    clearField(h());
    settle();
    typeSlowly("1");
    pressChord(h(), ImGuiMod_Shift | ImGuiKey_Tab);
    settle();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "Shift+Tab did not move the keyboard to U";
    const std::vector<glm::vec2> backV = selectedUvs(e());
    expectMovedAlong(afterV, backV, 1, 1.0f - 3.0f);
    clearField(h());
    settle();
    typeSlowly("0.5");
    pressChord(h(), ImGuiKey_Enter);
    settle();
    expectMovedAlong(backV, selectedUvs(e()), 0, 0.5f - 2.0f);
    ASSERT_EQ(undoCount(e()), 4u);

    // The four entries take the points back to where they started, exactly.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(e().document.undo());
    h().frame();
    EXPECT_EQ(selectedUvs(e()), start);
}

}  // namespace
}  // namespace kivo::test
