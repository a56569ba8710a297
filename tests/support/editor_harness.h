// Runs the real editor inside a test: the application shell's SDL window, OpenGL 3.3 context,
// Dear ImGui backends and editor on the display of DISPLAY (GL tests run under with-xvfb.sh),
// with the layout file in a private data folder. A test queues Dear ImGui input events, draws
// frames and reads back the window's pixels.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <SDL3/SDL_keycode.h>
#include <imgui.h>

#include "app/application.h"
#include "editor/editor.h"
#include "support/pixels.h"
#include "support/test_support.h"

namespace kivo::test {

// Colours of the editor's frame: the window behind the panels, and a panel's body.
inline const Rgb kClearColour{20, 20, 23};
inline const Rgb kPanelColour{37, 37, 39};

// Native dialogs cannot be shown without a helper program on PATH; while this lives, PATH names
// an empty folder, so the editor asks for a typed path, which a test can enter.
struct NoDialogHelpers {
    NoDialogHelpers();
    ~NoDialogHelpers();
    NoDialogHelpers(const NoDialogHelpers&) = delete;
    NoDialogHelpers& operator=(const NoDialogHelpers&) = delete;
    TempDir empty;
    std::string saved;
};

struct EditorHarness {
    // `dataHome` is the XDG data folder that holds the layout file; empty uses a fresh one.
    explicit EditorHarness(const std::string& dataHome = "");
    ~EditorHarness();
    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    // The shell's start-up; false with the message in `error`.
    bool start(std::string* error);
    Editor& editor() { return *app.editor; }
    // The file where the stand-in browser appends each address it is asked to open.
    std::string openedUrlsFile() const;
    // Path of the layout file.
    std::string layoutFile() const;

    // Input for the next frame (window coordinates in pixels). The mouse stays where it was
    // last put in every later frame.
    void mouseMove(float x, float y);
    void mouseButton(int button, bool down);
    void key(ImGuiKey key, bool down);
    void character(unsigned int c);

    // What the window system sends, and frames drawn until the event loop has read it as the
    // program reads it: a file dropped on the window, the window's close request. False when SDL
    // did not take the event.
    bool dropFile(const std::string& path);
    bool requestClose();
    // Text as the window system sends it (an SDL text event), put in SDL's queue without drawing
    // a frame: what a test puts there next (a drop, a dialog's answer) comes in the same batch.
    bool sendText(const std::string& text);
    // A key as the window system sends it (an SDL key event with the modifiers then held), put
    // in SDL's queue without drawing a frame.
    bool sendKey(SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod held, bool down);
    // Text typed with real key presses of the X server (xdotool), left unread in the window's
    // connection to it: SDL takes them into its queue only when it next reads the window system,
    // after whatever a test puts in SDL's queue meanwhile. False when they could not be sent.
    bool typeThroughWindowSystem(const std::string& text);
    // The same events put in SDL's queue only; `framesUntilRead` then draws the frames.
    bool queueDrop(const std::string& path);
    bool queueClose();
    // Draws frames until SDL's queue holds no event of `type` (at least one frame).
    void framesUntilRead(uint32_t type);

    // Draws one frame with the queued input; `capture` reads the frame's pixels into `image`.
    void frame(bool capture = false);
    void frames(int count);
    // A left click: press in one frame, release in the next.
    void click(float x, float y);
    // Left button pressed at `from`, moved to `to` in `steps` frames, released there.
    void drag(float fromX, float fromY, float toX, float toY, int steps = 4);
    // Draws a frame and returns its pixels.
    const Image& capture();

    TempDir ownDataHome;
    std::string dataHome;
    Application app;
    Image image;
    std::vector<std::function<void(ImGuiIO&)>> queued;
    std::deque<std::string> sentTexts;  // what SDL's queued events point into
    float mouseX = -1, mouseY = -1;
};

}  // namespace kivo::test
