// Escape after typing into a number field, through the real editor frame: in the colour picker,
// the Base Color row, a Location field, the Median of selected vertices, a Tools setting and the
// UV Editor's "Selection U/V" field
// it puts back the value from before the field took the keyboard bit for bit (also a value its
// format rounds), records nothing and leaves the title as it was; a further Escape then closes
// the picker.
#include <string>

#include <gtest/gtest.h>

#include "editor/typed_field_support.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

class TypedFieldEscape : public TypedFieldTest {};

const TypedFieldTest::Case kCases[] = {
    {"the colour picker's R field", false,
     [](TypedFieldTest& t, glm::vec2* at) {
         t.selectCube();
         t.cubeBaseColor().x = 0.123456f;
         return t.openPickerAndFindR(at);
     },
     true},
    TypedFieldTest::cubeRow("the Base Color row's R field", "##basecolor", 0, 5,
                            [](TypedFieldTest& t) { t.cubeBaseColor().x = 0.123456f; }),
    TypedFieldTest::cubeRow("a Location field", "##location", 0, 3,
                            [](TypedFieldTest& t) { objectNamed(t.e(), "Cube").transform.position.x = 1.23456f; }),
    TypedFieldTest::medianField("the Median field of the selected vertices", 0),
    {"a Tools setting", false,
     [](TypedFieldTest& t, glm::vec2* at) {
         t.e().toolSettings.uvTileSize = 1.23456f;
         t.h().frame();
         return t.toolsField("##uvtile", at);
     },
     false},
    TypedFieldTest::selectionU("the UV Editor's Selection U/V field"),
};

TEST_F(TypedFieldEscape, EscapePutsBackTheValueFromBeforeTheFieldTookTheKeyboardAndRecordsNothing) {
    for (const Case& c : kCases) {
        for (const char* typed : {"9", "0.1"}) {
            SCOPED_TRACE(std::string(c.name) + ", typed " + typed);
            glm::vec2 at;
            ASSERT_TRUE(prepare(c, &at));
            const std::string before = state();
            const std::string titleBefore = title();
            const std::string popupBefore = topPopup();

            ctrlClick(at);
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
    ctrlClick(middleOfPart(r, 0, 3));
    clearField(h());
    typeLine(h(), "9");
    h().frames(2);
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 9.0f);
    ASSERT_EQ(undoCount(e()), 1u);
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 1.23456f);
}

// The viewport draws the vertices where Escape in the Median put them back, not where the typed
// value had them.
TEST_F(TypedFieldEscape, TheViewportDrawsTheVerticesWhereEscapePutThemBack) {
    ASSERT_TRUE(editCubeWithAllSelected());
    OrbitCamera& camera = e().document.camera;
    camera = OrbitCamera{};
    camera.target = glm::vec3(0.0f, 1.0f, 0.0f);
    camera.distance = 10.0f;
    camera.setAngles(0.0f, 0.0f);
    glm::vec2 at;
    ASSERT_TRUE(propertiesField("##median", 1, 3, &at));
    h().mouseMove(1, 1);
    h().frames(2);
    // A point of the Cube's front face, away from its edges, its vertices, the transform gizmo
    // and the spawn point's outline in front of it.
    const ViewportPanel& viewport = *e().viewportPanel;
    glm::vec2 onFace(0.0f);
    ASSERT_TRUE(viewport.cameraMatrices().projectToScreen(glm::vec3(-0.8f, 0.4f, 1.0f), &onFace));
    onFace = glm::floor(viewport.panelPos + onFace);
    const auto colourOnFace = [&] {
        return h().capture().at(static_cast<int>(onFace.x), static_cast<int>(onFace.y));
    };
    const Rgb face = colourOnFace();

    ctrlClick(at);
    clearField(h());
    settle();
    typeSlowly("9");
    h().frames(2);
    ASSERT_FALSE(near(colourOnFace(), face, 12)) << "the Cube drawn there did not follow the typed Median";
    pressChord(h(), ImGuiKey_Escape);
    settle();
    const Rgb back = colourOnFace();
    if (!near(back, face, 3)) {
        writePng(h().image, artifactPath("typed_median_escape.png"));
        ADD_FAILURE() << "the viewport still draws the vertices where the typed value had them";
    }
}

}  // namespace
}  // namespace kivo::test
