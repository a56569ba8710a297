// Key and pointer events that reach SDL's queue together, as a busy editor finds them after a
// slow frame, go through the run loop's event polling into the real editor frame.
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "editor/dock_layer.h"
#include "support/editor_harness.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

struct KeyPress {
    bool down;
    SDL_Scancode scancode;
    SDL_Keymod mod;
};

void push(SDL_Window* window, const KeyPress& press) {
    SDL_Event event{};
    event.key.windowID = SDL_GetWindowID(window);
    event.type = press.down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = press.scancode;
    event.key.key = SDL_GetKeyFromScancode(press.scancode, SDL_KMOD_NONE, false);
    event.key.down = press.down;
    event.key.mod = press.mod;
    SDL_PushEvent(&event);
}

// Ctrl+Z is held to undo; a bare Z over the viewport would switch the wireframe view instead.
TEST(KeyChordFrames, BurstsOfCtrlZNeverReachTheEditorAsABareZ) {
    EditorHarness harness;
    std::string error;
    ASSERT_TRUE(harness.start(&error)) << error;
    Editor& e = harness.editor();
    harness.frame();
    const DockRect view = e.layoutState.dock.geometry.panels[static_cast<int>(DockPanel::Viewport)];
    harness.mouseMove(view.x + view.w * 0.5f, view.y + view.h * 0.5f);
    harness.frames(2);

    constexpr SDL_Scancode ctrl = SDL_SCANCODE_LCTRL, z = SDL_SCANCODE_Z;
    constexpr SDL_Keymod held = SDL_KMOD_LCTRL, none = SDL_KMOD_NONE;
    struct Case {
        const char* name;
        bool ctrlFirst;  // Ctrl goes down in a frame of its own before the rest arrive
        std::vector<KeyPress> presses;
    };
    const Case cases[] = {
        {"Ctrl comes up before Z", true, {{true, z, held}, {false, ctrl, none}, {false, z, none}}},
        {"in one burst", false, {{true, ctrl, held}, {true, z, held}, {false, ctrl, none}, {false, z, none}}},
        {"Z twice, then Ctrl comes up before Z", true,
         {{true, z, held}, {false, z, held}, {true, z, held}, {false, ctrl, none}, {false, z, none}}},
        {"two chords back to back", true,
         {{true, z, held}, {false, ctrl, none}, {false, z, none}, {true, ctrl, held}, {true, z, held}, {false, ctrl, none},
          {false, z, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ctrlFirst) {
            push(harness.app.window, {true, ctrl, held});
            harness.frames(2);
        }
        for (const KeyPress& press : c.presses) {
            push(harness.app.window, press);
        }
        // Until SDL's queue and Dear ImGui's are both empty.
        for (int frame = 0; frame < 40; ++frame) {
            harness.frame();
            if (!SDL_HasEvents(SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP) && ImGui::GetCurrentContext()->InputEventsQueue.Size == 0) {
                break;
            }
        }
        EXPECT_FALSE(SDL_HasEvents(SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP));
        EXPECT_FALSE(e.viewportSettings.wireframe) << "a Z arrived without its Ctrl";
        e.viewportSettings.wireframe = false;
    }
    // A bare Z does reach the viewport here.
    push(harness.app.window, {true, z, none});
    push(harness.app.window, {false, z, none});
    harness.frames(4);
    EXPECT_TRUE(e.viewportSettings.wireframe);
}

void pushPointer(SDL_Window* window, float x, float y) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// A person clicks the UV Editor's tab, points into its canvas and presses A: the UV Editor, shown
// from the next frame on, selects every UV. On a slow machine the pointer's move and the key reach
// one frame, the first that draws the UV Editor, while Dear ImGui still finds the Outliner under
// the pointer; the key must still go to the UV Editor.
TEST(PointerAndKeyFrames, AKeyPressedRightAfterPointingIntoANewlyShownPanelActsThere) {
    EditorHarness harness;
    std::string error;
    ASSERT_TRUE(harness.start(&error)) << error;
    Editor& e = harness.editor();
    harness.frame();
    for (const auto& object : e.document.state.scene.objects) {
        if (object->name == "Cube") {
            e.document.selectObjects({object->id}, SelectOp::Replace);
        }
    }
    ASSERT_TRUE(e.document.enterEditMode());
    harness.frames(2);
    ASSERT_EQ(e.layoutState.dock.layout.frontTab, DockPanel::Outliner);
    const DockRect strip = e.layoutState.dock.geometry.tabStrip;
    const DockRect body = e.layoutState.dock.geometry.panels[static_cast<int>(DockPanel::Outliner)];
    ASSERT_FALSE(strip.empty());
    // The UV Editor's tab follows the Outliner's, about 150 pixels in from the strip's left end.
    harness.click(strip.x + 150, strip.y + strip.h * 0.5f);
    ASSERT_EQ(e.layoutState.dock.layout.frontTab, DockPanel::UvEditor);
    // The lower part of the shared node is the UV canvas once the UV Editor is in front.
    const float x = body.x + body.w * 0.5f, y = body.y + body.h * 0.75f;
    pushPointer(harness.app.window, x, y);
    push(harness.app.window, {true, SDL_SCANCODE_A, SDL_KMOD_NONE});
    push(harness.app.window, {false, SDL_SCANCODE_A, SDL_KMOD_NONE});
    harness.mouseMove(x, y);  // and in every later frame, whatever the display's own pointer says
    for (int frame = 0; frame < 10; ++frame) {
        harness.frame();
    }
    EXPECT_FALSE(SDL_HasEvents(SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP));
    const UvEditorPanel& uv = e.uvEditor;
    ASSERT_GT(uv.canvasSize.x, 0.0f);
    EXPECT_TRUE(x > uv.canvasPos.x && x < uv.canvasPos.x + uv.canvasSize.x && y > uv.canvasPos.y &&
                y < uv.canvasPos.y + uv.canvasSize.y)
        << "the point is not on the UV canvas";
    EXPECT_EQ(uv.selection.points.size(), 24u) << "A did not select the cube's UVs in the UV Editor";
}

void pushButton(SDL_Window* window, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.down = down;
    SDL_PushEvent(&event);
}

// A splitter dragged 100 pixels to the right whose last move and release reach one slow frame: the
// bar ends where the button came up, as it does when every event has a frame of its own.
TEST(PointerAndKeyFrames, ADragEndsWhereItsButtonCameUpInTheSameFrameAsTheLastMove) {
    EditorHarness harness;
    std::string error;
    ASSERT_TRUE(harness.start(&error)) << error;
    Editor& e = harness.editor();
    harness.frames(2);
    const DockGeometry& geometry = e.layoutState.dock.geometry;
    const DockSplitter* left = nullptr;  // the bar between Tools and the viewport
    for (int i = 0; i < geometry.splitterCount; ++i) {
        const DockSplitter& splitter = geometry.splitters[i];
        if (splitter.vertical && (left == nullptr || splitter.bar.x < left->bar.x)) left = &splitter;
    }
    ASSERT_NE(left, nullptr);
    const DockSplit split = left->split;
    const float from = left->bar.x + left->bar.w * 0.5f, y = left->bar.y + left->bar.h * 0.5f;
    const float to = from + 100.0f;
    harness.mouseMove(from, y);
    harness.frame();
    pushButton(harness.app.window, true);
    harness.frame();
    pushPointer(harness.app.window, from + 40.0f, y);
    harness.mouseMove(from + 40.0f, y);
    harness.frame();
    pushPointer(harness.app.window, to, y);
    pushButton(harness.app.window, false);
    harness.mouseMove(to, y);
    for (int frame = 0; frame < 6; ++frame) {
        harness.frame();
    }
    const DockSplitter* moved = nullptr;
    for (int i = 0; i < geometry.splitterCount; ++i) {
        if (geometry.splitters[i].split == split) moved = &geometry.splitters[i];
    }
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->bar.x + moved->bar.w * 0.5f, to, 1.5f) << "the bar stopped at the move before the last";
    EXPECT_EQ(ImGui::GetActiveID(), 0u) << "the drag did not end";
}

}  // namespace
}  // namespace kivo::test
