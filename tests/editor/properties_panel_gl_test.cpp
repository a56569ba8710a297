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
  protected:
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
        }
    }
    // A finite typed value goes through as one entry.
    resetPanels(h());
    activate("Cube");
    typeInto(field("##location", 0, 3), "2.5");
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 2.5f);
    EXPECT_EQ(undoCount(e()), 1u);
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

TEST_F(Properties, LoadButtonAsksForTheMaterialsTexture) {
    activate("Cube");
    int32_t asked = -2;
    auto saved = e().properties.onLoadTexture;
    e().properties.onLoadTexture = [&](int32_t index) { asked = index; };
    const ImVec2 load = field("Load...");
    h().click(load.x, load.y);
    e().properties.onLoadTexture = saved;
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
