// Texts typed into number fields through the real editor frame, one key a frame as a person
// types: a text that is not a finite number never reaches the data, whichever way the field lets
// go (Enter, Tab, a click elsewhere), also when a finite number was on the way ("1e9" on the way
// to "1e999"); and the UV Editor's "Selection U/V" pair takes a value typed after Tab, each
// field's move one entry that leaves the other axis of every point to the bit.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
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

// One field a test, so that the long table spreads over the test program's shards.
class TypedNumberField : public TypedNumber, public ::testing::WithParamInterface<size_t> {};

// "" stands for no text at all: "5" typed, then taken back with Backspace.
TEST_P(TypedNumberField, TextsThatAreNotFiniteNumbersNeverReachTheData) {
    const char* const texts[] = {"nan", "inf", "-inf", "1e999", "-1e999", ""};
    const std::pair<Ending, const char*> endings[] = {
        {Ending::Enter, "Enter"}, {Ending::Tab, "Tab"}, {Ending::ClickElsewhere, "a click elsewhere"}};
    {
        const Case& c = kFields[GetParam()];
        for (const char* text : texts) {
            for (const auto& [ending, endingName] : endings) {
                SCOPED_TRACE(std::string(c.name) + ", typed " + (*text != '\0' ? text : "5 and Backspace") +
                             ", then " + endingName);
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
                if (*text != '\0') {
                    typeSlowly(text);
                } else {
                    typeSlowly("5");
                    pressChord(h(), ImGuiKey_Backspace);
                    settle();
                }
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

INSTANTIATE_TEST_SUITE_P(EachField, TypedNumberField,
                         ::testing::Range(size_t{0}, sizeof kFields / sizeof kFields[0]),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             std::string name;
                             for (const char* c = kFields[param.param].name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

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

// Every vertex position and UV of every mesh is finite.
bool meshesFinite(Editor& e) {
    for (const auto& o : e.document.state.scene.objects) {
        if (!o->mesh) continue;
        for (const glm::vec3& p : o->mesh->positions) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        }
        for (const Face& face : o->mesh->faces) {
            for (const glm::vec2& uv : face.uvs) {
                if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return false;
            }
        }
    }
    return true;
}

// Numbers near the float limit typed into a field whose value moves many points (the Median of
// every vertex, "Selection U"): the mean of the moved points and their move are taken beyond the
// float range, so every value lands where typed and stays finite, while typing and after Enter;
// a value that would move some point off the float range (points spread from one end of it to
// the other) is refused as a text that is no number: nothing changes, nothing is recorded.
TEST_F(TypedNumber, LargeNumbersTypedIntoTheMedianOrSelectionUvLeaveEveryPointFinite) {
    struct Field {
        Case field;
        std::function<float(TypedNumber&)> centre;  // what the field shows, along its axis
        std::function<void(TypedNumber&)> spread;   // two points to the ends of the float range
    };
    const Field fields[] = {
        {TypedFieldTest::medianField("the Median's X", 0),
         [](TypedNumber& t) {
             double sum = 0.0;
             const Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
             for (const glm::vec3& p : mesh.positions) sum += static_cast<double>(p.x);
             return static_cast<float>(sum / static_cast<double>(mesh.positions.size()));
         },
         [](TypedNumber& t) {
             Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
             mesh.positions.edit()[0].x = 3e38f;
             mesh.positions.edit()[6].x = -3e38f;
             ++mesh.revision;
         }},
        {TypedFieldTest::selectionU("Selection U"),
         [](TypedNumber& t) { return uvSelectionCenter(*objectNamed(t.e(), "Cube").mesh, t.e().uvEditor.selection).x; },
         [](TypedNumber& t) {
             Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
             mesh.faces.edit()[0].uvs[0].x = 3e38f;
             mesh.faces.edit()[1].uvs[0].x = -3e38f;
             ++mesh.revision;
         }},
    };
    const std::vector<std::vector<const char*>> sequences = {{"5e37"}, {"1e38"}, {"3e38", "-3e38"}};
    for (const Field& f : fields) {
        for (const std::vector<const char*>& texts : sequences) {
            SCOPED_TRACE(std::string(f.field.name) + ", typed " + texts.front() + (texts.size() > 1 ? " then " : "") +
                         (texts.size() > 1 ? texts.back() : ""));
            glm::vec2 at;
            ASSERT_TRUE(prepare(f.field, &at));
            for (const char* text : texts) {
                ctrlClick(at);
                ASSERT_TRUE(ImGui::GetIO().WantTextInput);
                clearField(h());
                settle();
                for (const char* c = text; *c != '\0'; ++c) {
                    h().character(static_cast<unsigned char>(*c));
                    settle();
                    ASSERT_TRUE(meshesFinite(e())) << "a point left the float range while typing";
                }
                pressChord(h(), ImGuiKey_Enter);
                settle();
                ASSERT_TRUE(meshesFinite(e())) << "a point left the float range after Enter";
                const float wanted = std::strtof(text, nullptr);
                EXPECT_NEAR(f.centre(*this), wanted, std::fabs(wanted) * 1e-6f);
            }
            EXPECT_EQ(undoCount(e()), texts.size());
        }
        SCOPED_TRACE(std::string(f.field.name) + ", its points spread over the float range, typed 3e38");
        glm::vec2 at;
        ASSERT_TRUE(prepare(f.field, &at));
        f.spread(*this);
        h().frames(2);
        const std::string before = state();
        ASSERT_TRUE(ctrlClickAndType(at, "3e38"));
        EXPECT_TRUE(meshesFinite(e())) << "a point left the float range while typing";
        pressChord(h(), ImGuiKey_Enter);
        settle();
        EXPECT_TRUE(meshesFinite(e())) << "a point left the float range after Enter";
        EXPECT_TRUE(state() == before) << "the refused value changed the points";
        EXPECT_EQ(undoCount(e()), 0u) << "recorded " << e().document.history.undoLabel();
    }
}

// The colour picker's H, S and V fields are turned into red, green and blue: with a value of
// 3e38, a saturation of 12 makes green and blue -3.3e39, beyond the float range. That is refused
// as a text that is no number: the colour stays as it was before the field took the keyboard
// (not as the "1" on the way left it), and only the value's own entry is recorded.
TEST_F(TypedNumber, ASaturationWhoseColourLeavesTheFloatRangeIsRefused) {
    selectCube();
    glm::vec2 r;
    ASSERT_TRUE(openPickerAndFindR(&r));
    PickerFieldRow fields;
    ASSERT_TRUE(findPickerFieldRow(h(), [this] { h().frame(); }, &fields));
    // The second row of fields: H, S, V and A.
    const float hsvY = fields.middleY + ImGui::GetFrameHeightWithSpacing();
    const auto field = [&](int part) { return glm::vec2(std::floor(fields.left + fields.width * (static_cast<float>(part) + 0.5f) / 4.0f), hsvY); };
    ASSERT_TRUE(ctrlClickAndType(field(2), "3e38"));
    pressChord(h(), ImGuiKey_Enter);
    settle();
    const glm::vec4 bright = cubeBaseColor();
    ASSERT_EQ(bright.r, 3e38f) << "the value did not reach the colour";
    ASSERT_EQ(undoCount(e()), 1u);

    ASSERT_TRUE(ctrlClickAndType(field(1), "12"));
    pressChord(h(), ImGuiKey_Enter);
    settle();
    const glm::vec4 now = cubeBaseColor();
    EXPECT_TRUE(now == bright) << "the colour is (" << now.r << ", " << now.g << ", " << now.b << ")";
    EXPECT_EQ(undoCount(e()), 1u) << "recorded " << e().document.history.undoLabel();
}

// A range of one value bounds its field: a spot light's inner cone goes to [0, outer cone], so
// with an outer cone of 0 the inner cone stays 0 whatever is typed.
TEST_F(TypedNumber, AnOuterConeOfZeroHoldsTheInnerConeAtZero) {
    SceneObject* spot = e().document.addLight(LightType::Spot);
    ASSERT_NE(spot, nullptr);
    spot->outerConeDeg = 0.0f;
    spot->innerConeDeg = 0.0f;
    const int32_t id = spot->id;
    h().frames(2);
    glm::vec2 at;
    ASSERT_TRUE(propertiesField("##inner", 0, 1, &at));
    ASSERT_TRUE(ctrlClickAndType(at, "45"));
    pressChord(h(), ImGuiKey_Enter);
    settle();
    EXPECT_EQ(e().document.state.scene.findObject(id)->innerConeDeg, 0.0f);
    EXPECT_EQ(e().document.state.scene.findObject(id)->outerConeDeg, 0.0f);
}

}  // namespace
}  // namespace kivo::test
