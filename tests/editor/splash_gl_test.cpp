// The brand images through the real editor frame: the start-up splash shows the logo over a
// dark veil and is gone after its time or a key, and the menu bar's logo opens the About box.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "editor/editor_test_support.h"

namespace kivo::test {
namespace {

bool bluish(Rgb c) { return c.b > c.r + 60 && c.b > c.g + 40; }
bool dark(Rgb c) { return c.r < 30 && c.g < 30 && c.b < 30; }

// Window position of a pixel of the logo image (441 x 512) as the splash places it.
ImVec2 logoPoint(const Image& image, float u, float v) {
    const float box = static_cast<float>(std::min(image.width, image.height)) * 0.5f;
    const float s = std::min(box / 441.0f, box / 512.0f);
    const float left = static_cast<float>(image.width) * 0.5f - 441.0f * s * 0.5f;
    const float top = static_cast<float>(image.height) * 0.47f - 512.0f * s * 0.5f;
    return ImVec2(left + u * s, top + v * s);
}

TEST(Splash, ShowsTheLogoThenGoes) {
    EditorHarness h;
    std::string error;
    ASSERT_TRUE(h.start(&error)) << error;
    Editor& e = h.editor();
    ASSERT_NE(e.brandImages.icon.texture, 0u);
    ASSERT_NE(e.brandImages.wordmark.texture, 0u);
    ASSERT_NE(e.brandImages.logo.texture, 0u);
    EXPECT_EQ(e.brandImages.logo.width, 441);
    EXPECT_EQ(e.brandImages.logo.height, 512);

    e.splash.done = false;
    e.splash.startTime = -1.0;
    h.frame();
    const Image shown = h.capture();
    // The blue tile's upper left, the cube's white top face, and the veil at the window's edges.
    const ImVec2 tile = logoPoint(shown, 110, 70);
    const ImVec2 face = logoPoint(shown, 220, 120);
    EXPECT_TRUE(bluish(shown.at(static_cast<int>(tile.x), static_cast<int>(tile.y))));
    const Rgb white = shown.at(static_cast<int>(face.x), static_cast<int>(face.y));
    EXPECT_GT(white.r + white.g + white.b, 600);
    EXPECT_TRUE(dark(shown.at(4, shown.height / 2)));
    EXPECT_TRUE(dark(shown.at(shown.width - 4, 4))) << "the veil covers the menu bar too";
    EXPECT_FALSE(e.splash.done);

    // Past its 2.1 seconds the splash ends and later frames show the editor again.
    // The clock moves on instead of the test waiting; a start time before zero would restart it.
    ImGui::GetCurrentContext()->Time += 2.2;
    h.frame();
    EXPECT_TRUE(e.splash.done);
    const Image after = h.capture();
    EXPECT_FALSE(bluish(after.at(static_cast<int>(tile.x), static_cast<int>(tile.y))));
    EXPECT_FALSE(dark(after.at(shown.width - 4, 4)));
    if (HasFailure()) {
        writePng(shown, artifactPath("splash-shown.png"));
        writePng(after, artifactPath("splash-after.png"));
    }

    // A key dismisses it at once.
    e.splash.done = false;
    e.splash.startTime = -1.0;
    h.frame();
    pressChord(h, ImGuiKey_Escape);
    EXPECT_TRUE(e.splash.done);
}

TEST(Splash, MenuBarLogoOpensTheAboutBox) {
    EditorHarness h;
    std::string error;
    ASSERT_TRUE(h.start(&error)) << error;
    h.frames(2);
    const Image& image = h.capture();
    const float bar = ImGui::GetFrameHeight();
    // The icon sits first in the bar, left of the File menu.
    const ImVec2 icon(ImGui::GetStyle().WindowPadding.x + 2.0f, bar * 0.5f);
    EXPECT_TRUE(bluish(image.at(static_cast<int>(icon.x), static_cast<int>(icon.y))));
    h.click(icon.x, icon.y);
    h.frame();
    EXPECT_EQ(topPopup(), "About KIVO 3D Studio");
}

}  // namespace
}  // namespace kivo::test
