// The Properties panel through the real editor frame: each widget interaction is one undo
// entry, typed values that are not finite never reach the scene, and names from files are
// drawn as text.
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

class Properties : public PanelTest {
  public:
    using PanelTest::e;
    using PanelTest::h;
    void activate(const std::string& name) {
        e().document.selectObjects({objectId(e(), name)}, SelectOp::Replace);
        h().frames(2);
    }
    // Centre of field `part` of `parts` of a widget row.
    ImVec2 field(const char* id, int part = 0, int parts = 1) {
        WidgetRect r = e().properties.widgetRect(id);
        // Rows below the window's edge are scrolled into view first, as a person would.
        ImGuiWindow* window = ImGui::FindWindowByName("Properties");
        if (window != nullptr && r.max.y > window->InnerClipRect.Max.y) {
            ImGui::SetScrollY(window, window->Scroll.y + (r.max.y - window->InnerClipRect.Max.y) + 8);
            h().frames(2);
            r = e().properties.widgetRect(id);
        }
        EXPECT_GT(r.max.x, r.min.x) << id << " was not drawn";
        const float w = (r.max.x - r.min.x) / static_cast<float>(parts);
        return ImVec2(r.min.x + w * (static_cast<float>(part) + 0.5f), (r.min.y + r.max.y) * 0.5f);
    }
    void typeIntoWithoutEnter(ImVec2 at, const std::string& text) {
        h().key(ImGuiMod_Ctrl, true);
        h().click(at.x, at.y);  // Ctrl+click turns a drag into a text field
        h().key(ImGuiMod_Ctrl, false);
        h().frame();
        clearField(h());
        for (unsigned char c : text) h().character(c);
        h().frames(2);
    }
    void typeInto(ImVec2 at, const std::string& text) {
        h().key(ImGuiMod_Ctrl, true);
        h().click(at.x, at.y);  // Ctrl+click turns a drag into a text field
        h().key(ImGuiMod_Ctrl, false);
        h().frame();
        clearField(h());
        typeLine(h(), text);
        h().frames(2);
    }
};

TEST_F(Properties, DragOfManyFramesIsOneUndoEntry) {
    activate("Cube");
    const glm::vec3 before = objectNamed(e(), "Cube").transform.position;
    const ImVec2 x = field("##location", 0, 3);
    h().drag(x.x, x.y, x.x + 60, x.y, 12);
    h().frames(2);
    const glm::vec3 after = objectNamed(e(), "Cube").transform.position;
    EXPECT_GT(after.x, before.x + 0.1f);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(undoCount(e()), 1u);
    EXPECT_EQ(e().document.history.undoLabel(), "Edit Location");
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, before.x);

    // A click that changes nothing records nothing.
    h().click(x.x, x.y);
    h().frames(2);
    EXPECT_EQ(undoCount(e()), 0u);
}

TEST_F(Properties, TypedValuesThatAreNotFiniteNeverReachTheScene) {
    struct Case {
        const char* object;
        const char* widget;
        int parts;
        std::function<float(Editor&)> value;
    };
    const Case widgets[] = {
        {"Cube", "##location", 3, [](Editor& ed) { return objectNamed(ed, "Cube").transform.position.x; }},
        {"Cube", "##scale", 3, [](Editor& ed) { return objectNamed(ed, "Cube").transform.scale.x; }},
        {"Camera", "##znear", 1, [](Editor& ed) { return objectNamed(ed, "Camera").znear; }},
        {"Light", "##intensity", 1, [](Editor& ed) { return objectNamed(ed, "Light").intensity; }},
        {"Cube", "##basecolor", 5,
         [](Editor& ed) {
             return ed.document.state.scene.materials[static_cast<size_t>(objectNamed(ed, "Cube").material)].baseColor.r;
         }},
    };
    for (const Case& c : widgets) {
        for (const char* typed : {"nan", "inf", "-inf", "1e999"}) {
            SCOPED_TRACE(std::string(c.widget) + " " + typed);
            resetPanels(h());
            activate(c.object);
            const float before = c.value(e());
            typeInto(field(c.widget, 0, c.parts), typed);
            EXPECT_EQ(c.value(e()), before);
            EXPECT_TRUE(std::isfinite(c.value(e())));
            EXPECT_EQ(undoCount(e()), 0u);
            EXPECT_FALSE(e().document.continuousEditOpen) << "the refused value left the edit open";
        }
    }
    // A finite typed value goes through as one entry.
    resetPanels(h());
    activate("Cube");
    typeInto(field("##location", 0, 3), "2.5");
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 2.5f);
    EXPECT_EQ(undoCount(e()), 1u);
}

TEST_F(Properties, ValueTypedIntoAFieldOfARowAndLeftWithTabIsOneUndoEntry) {
    // Each row of several fields: how to show it, and the first field's value.
    struct Row {
        const char* widget;
        int parts;
        std::function<void(Properties&)> setUp;
        std::function<float(Editor&)> value;
    };
    const auto onCube = [](Properties& t) { t.activate("Cube"); };
    const auto textured = [](Properties& t) {
        t.activate("Cube");
        const ImVec2 checker = t.field("Checker");
        t.h().click(checker.x, checker.y);
        t.h().frames(2);
    };
    const auto cubeMaterial = [](Editor& ed) -> Material& {
        return ed.document.state.scene.materials[static_cast<size_t>(objectNamed(ed, "Cube").material)];
    };
    const Row rows[] = {
        {"##location", 3, onCube, [](Editor& ed) { return objectNamed(ed, "Cube").transform.position.x; }},
        {"##rotation", 3, onCube, [](Editor& ed) { return objectNamed(ed, "Cube").transform.rotationEulerDeg.x; }},
        {"##scale", 3, onCube, [](Editor& ed) { return objectNamed(ed, "Cube").transform.scale.x; }},
        {"##median", 3,
         [](Properties& t) {
             t.activate("Cube");
             ASSERT_TRUE(t.e().document.enterEditMode());
             t.e().document.selectVertices({0, 1}, SelectOp::Replace);
             t.h().frames(2);
         },
         [](Editor& ed) {
             const Mesh& mesh = *objectNamed(ed, "Cube").mesh;
             return (mesh.positions[0].x + mesh.positions[1].x) * 0.5f;
         }},
        {"##uvscale", 2, textured, [&](Editor& ed) { return cubeMaterial(ed).uvScale.x; }},
        {"##uvoffset", 2, textured, [&](Editor& ed) { return cubeMaterial(ed).uvOffset.x; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.widget);
        resetPanels(h());
        row.setUp(*this);
        const size_t entries = undoCount(e());
        const float before = row.value(e());
        const ImVec2 first = field(row.widget, 0, row.parts);
        h().key(ImGuiMod_Ctrl, true);
        h().click(first.x, first.y);  // the first field becomes a text field
        h().key(ImGuiMod_Ctrl, false);
        h().frame();
        clearField(h());
        for (char c : std::string("2.5")) h().character(static_cast<unsigned char>(c));
        h().frame();
        pressChord(h(), ImGuiKey_Tab);  // on to the next field of the same row
        h().frames(2);
        // Then a click on the row's label, outside every field.
        const WidgetRect r = e().properties.widgetRect(row.widget);
        h().click(r.min.x - 30, (r.min.y + r.max.y) * 0.5f);
        h().frames(2);

        EXPECT_EQ(row.value(e()), 2.5f);
        EXPECT_FALSE(e().document.continuousEditOpen);
        EXPECT_EQ(undoCount(e()), entries + 1) << "the typed value was not recorded";
        EXPECT_TRUE(e().document.dirty);
        ASSERT_TRUE(e().document.undo());
        EXPECT_EQ(row.value(e()), before);
    }
}

TEST_F(Properties, UndoAfterOneClickOnASliderGivesBackTheValueFromBefore) {
    struct Slider {
        const char* object;
        const char* widget;
        std::function<float(Editor&)> value;
    };
    const auto material = [](Editor& ed) -> Material& {
        return ed.document.state.scene.materials[static_cast<size_t>(objectNamed(ed, "Cube").material)];
    };
    const Slider sliders[] = {
        {"Cube", "##metallic", [&](Editor& ed) { return material(ed).metallic; }},
        {"Cube", "##roughness", [&](Editor& ed) { return material(ed).roughness; }},
        {"Camera", "##fov", [](Editor& ed) { return objectNamed(ed, "Camera").yfovDeg; }},
        {"Light", "##inner", [](Editor& ed) { return objectNamed(ed, "Light").innerConeDeg; }},
        {"Light", "##outer", [](Editor& ed) { return objectNamed(ed, "Light").outerConeDeg; }},
    };
    for (const Slider& slider : sliders) {
        for (float at : {0.15f, 0.85f}) {
            SCOPED_TRACE(std::string(slider.widget) + " clicked at " + std::to_string(at));
            resetPanels(h());
            objectNamed(e(), "Light").lightType = LightType::Spot;
            activate(slider.object);
            const float before = slider.value(e());
            field(slider.widget);  // scrolls the row into view
            const WidgetRect r = e().properties.widgetRect(slider.widget);
            h().click(r.min.x + (r.max.x - r.min.x) * at, (r.min.y + r.max.y) * 0.5f);
            h().frames(2);
            ASSERT_NE(slider.value(e()), before) << "the click did not move the slider";
            EXPECT_EQ(undoCount(e()), 1u);
            ASSERT_TRUE(e().document.undo());
            EXPECT_EQ(slider.value(e()), before);
            ASSERT_TRUE(e().document.redo());
            EXPECT_NE(slider.value(e()), before);
        }
    }
}

TEST_F(Properties, FieldLeftByChoosingAnObjectWithoutItIsOneUndoEntry) {
    // Typing into the light's intensity, then clicking the cube in the Outliner: the cube has
    // no such field, so the widget is never drawn again to report its release.
    activate("Light");
    const float before = objectNamed(e(), "Light").intensity;
    typeIntoWithoutEnter(field("##intensity"), "5");
    ASSERT_EQ(objectNamed(e(), "Light").intensity, 5.0f);
    const int32_t cube = objectId(e(), "Cube");
    const OutlinerRow* row = nullptr;
    for (const OutlinerRow& r : e().outliner.lastRows) {
        if (r.id == cube) row = &r;
    }
    ASSERT_NE(row, nullptr);
    h().click(row->min.x + 60, (row->min.y + row->max.y) * 0.5f);
    h().frames(2);
    ASSERT_EQ(e().document.state.selection.activeId, cube);
    EXPECT_FALSE(e().document.continuousEditOpen);
    EXPECT_EQ(undoCount(e()), 1u);
    EXPECT_TRUE(e().document.dirty);
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(objectNamed(e(), "Light").intensity, before);
}

TEST_F(Properties, DragStartedWhileTheMaterialNameHasTheKeyboardIsOneUndoEntry) {
    // The name field keeps the keyboard after its click and reports its release only after the
    // location row above it has taken the press.
    activate("Cube");
    const float before = objectNamed(e(), "Cube").transform.position.y;
    const ImVec2 name = field("##matname");
    h().click(name.x, name.y);
    h().frame();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    const ImVec2 y = field("##location", 1, 3);
    h().drag(y.x, y.y, y.x + 80, y.y, 6);
    h().frames(2);
    EXPECT_GT(objectNamed(e(), "Cube").transform.position.y, before + 0.1f);
    EXPECT_FALSE(e().document.continuousEditOpen);
    ASSERT_EQ(undoCount(e()), 1u) << "the drag was not recorded";
    EXPECT_EQ(e().document.history.undoLabel(), "Edit Location");
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.y, before);
}

// A key typed just before the click that gives the material's name field the keyboard reaches
// the field in the frame of that click; the rename is still one entry that undo takes back.
TEST_F(Properties, AKeyArrivingWithTheClickIntoTheMaterialNameIsRecorded) {
    activate("Cube");
    const size_t material = static_cast<size_t>(objectNamed(e(), "Cube").material);
    const std::string before = e().document.state.scene.materials[material].name;
    const ImVec2 name = field("##matname");
    h().mouseMove(name.x + 60, name.y);  // past the end of the name
    h().frame();
    h().character('7');
    h().mouseButton(0, true);
    h().frame();
    h().mouseButton(0, false);
    h().frame();
    pressChord(h(), ImGuiKey_Enter);
    h().frames(2);
    EXPECT_EQ(e().document.state.scene.materials[material].name, before + "7");
    EXPECT_FALSE(e().document.continuousEditOpen);
    ASSERT_EQ(undoCount(e()), 1u) << "the rename was not recorded";
    EXPECT_EQ(e().document.history.undoLabel(), "Rename Material");
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(e().document.state.scene.materials[material].name, before);
}

TEST_F(Properties, ColourEditAndTextureButtonsAreOneEntryEach) {
    activate("Cube");
    const int32_t material = objectNamed(e(), "Cube").material;
    ASSERT_GE(material, 0);
    const float red = e().document.state.scene.materials[static_cast<size_t>(material)].baseColor.r;
    const ImVec2 r = field("##basecolor", 0, 5);  // R, G, B, A fields and the colour square
    h().drag(r.x, r.y, r.x - 40, r.y, 8);
    h().frames(2);
    EXPECT_LT(e().document.state.scene.materials[static_cast<size_t>(material)].baseColor.r, red);
    EXPECT_EQ(undoCount(e()), 1u);
    EXPECT_EQ(e().document.history.undoLabel(), "Edit Base Color");

    const ImVec2 checker = field("Checker");
    h().click(checker.x, checker.y);
    h().frames(2);
    EXPECT_EQ(undoCount(e()), 2u);
    const Scene& scene = e().document.state.scene;
    const int32_t texture = scene.materials[static_cast<size_t>(material)].baseColorTexture;
    ASSERT_GE(texture, 0);
    EXPECT_EQ(scene.textures[static_cast<size_t>(texture)].name, "Checker");

    const ImVec2 remove = field("Remove");
    h().click(remove.x, remove.y);
    h().frames(2);
    EXPECT_EQ(undoCount(e()), 3u);
    EXPECT_LT(e().document.state.scene.materials[static_cast<size_t>(material)].baseColorTexture, 0);
}

TEST_F(Properties, ColourValueTypedThenCancelledWithEscapeRecordsNothing) {
    // Escape puts the typed value back as the field lets go: no edit may open on that change
    // and record the typed value as the state to go back to.
    activate("Cube");
    const size_t material = static_cast<size_t>(objectNamed(e(), "Cube").material);
    const glm::vec4 before = e().document.state.scene.materials[material].baseColor;
    typeIntoWithoutEnter(field("##basecolor", 1, 5), "90");
    ASSERT_EQ(e().document.state.scene.materials[material].baseColor.g, 90.0f);
    pressChord(h(), ImGuiKey_Escape);
    h().frames(2);
    EXPECT_EQ(e().document.state.scene.materials[material].baseColor, before);
    EXPECT_FALSE(e().document.continuousEditOpen);
    EXPECT_EQ(undoCount(e()), 0u) << "recorded " << e().document.history.undoLabel();
}

TEST_F(Properties, LoadButtonAsksForTheMaterialsTexture) {
    activate("Cube");
    int32_t asked = -2;
    auto saved = e().properties.services.loadTexture;
    e().properties.services.loadTexture = [&](int32_t index) { asked = index; };
    const ImVec2 load = field("Load...");
    h().click(load.x, load.y);
    e().properties.services.loadTexture = saved;
    EXPECT_EQ(asked, objectNamed(e(), "Cube").material);
    EXPECT_EQ(undoCount(e()), 0u);
}

TEST_F(Properties, TexturePreviewShowsTheImageFromTheRenderer) {
    activate("Cube");
    const ImVec2 checker = field("Checker");
    h().click(checker.x, checker.y);
    h().frames(2);
    // The preview stands left of the texture's name and buttons; across its middle row the
    // checker's cells alternate, where an empty placeholder would be one flat colour.
    field("Load...");  // scrolls the row into view
    const WidgetRect load = e().properties.widgetRect("Load...");
    const float side = ImGui::GetFrameHeight() * 3.2f;
    const Image& image = h().capture();
    const int y = static_cast<int>(load.min.y - ImGui::GetFrameHeight() * 0.5f);
    int changes = 0;
    Rgb previous = image.at(static_cast<int>(load.min.x - side), y);
    for (int x = static_cast<int>(load.min.x - side) + 1; x < static_cast<int>(load.min.x) - 12; ++x) {
        const Rgb here = image.at(x, y);
        if (std::abs(here.r - previous.r) + std::abs(here.g - previous.g) + std::abs(here.b - previous.b) > 60) ++changes;
        previous = here;
    }
    EXPECT_GE(changes, 4) << "no checker pattern in the texture preview";
    if (changes < 4) {
        writePng(image, artifactPath("properties_texture_preview.png"));
    }
}

TEST_F(Properties, NamesFromFilesAreDrawnAsText) {
    activate("Cube");
    SceneObject& cube = objectNamed(e(), "Cube");
    const int32_t cubeId = cube.id;
    ASSERT_TRUE(e().document.setMaterialTexture(cube.material, std::shared_ptr<const TextureData>(), ""));
    const std::string hostile = "%s%n%s%s%n";
    Scene& scene = e().document.state.scene;
    scene.findObject(cubeId)->name = hostile;
    scene.materials[static_cast<size_t>(scene.findObject(cubeId)->material)].name = hostile;
    const ImVec2 checker = field("Checker");
    h().click(checker.x, checker.y);
    for (Texture& texture : e().document.state.scene.textures) {
        texture.name = hostile;
    }
    objectNamed(e(), "Plane").parent = cubeId;  // the parent row shows the hostile name too
    e().document.selectObjects({objectId(e(), "Plane")}, SelectOp::Replace);
    h().frames(2);
    e().document.selectObjects({cubeId}, SelectOp::Replace);
    h().frames(2);
    EXPECT_EQ(e().properties.nameBuffer, hostile);
}

}  // namespace
}  // namespace kivo::test
