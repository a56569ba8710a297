// Key events that reach SDL's queue together, as a busy editor finds them after a slow frame,
// go through the run loop's event polling into the real editor frame.
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "editor/dock_layer.h"
#include "support/editor_harness.h"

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
    const DockRect view = e.dock.geometry.panels[static_cast<int>(DockPanel::Viewport)];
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

}  // namespace
}  // namespace kivo::test
