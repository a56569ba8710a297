#include "support/editor_harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include "io/files.h"
#include "viewport/gl_loader.h"

// Last: its macros (None, Status) would rename what the headers above declare.
#include <X11/Xlib.h>

namespace kivo::test {

NoDialogHelpers::NoDialogHelpers() : saved(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", empty.path.c_str(), 1);
}

NoDialogHelpers::~NoDialogHelpers() {
    setenv("PATH", saved.c_str(), 1);
}

EditorHarness::EditorHarness(const std::string& home) : dataHome(home.empty() ? ownDataHome.path : home) {
    // SDL's preference folder, and so the layout file, lives under this folder.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // SDL_OpenURL runs xdg-open from PATH: this stand-in only records the address, so no test
    // ever starts a real browser.
    const std::string bin = dataHome + "/fake-browser";
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedUrlsFile() + "'\n";
    std::error_code ignored;
    std::filesystem::create_directories(bin, ignored);
    if (writeFileAtomic(bin + "/xdg-open", script.data(), script.size(), nullptr)) {
        chmod((bin + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    }
}

std::string EditorHarness::openedUrlsFile() const { return dataHome + "/opened-urls.txt"; }

EditorHarness::~EditorHarness() { app.shutdown(); }

bool EditorHarness::start(std::string* error) {
    if (!app.initialize(error)) {
        return false;
    }
    // The start-up splash would cover every window; a test that wants it clears this again.
    app.editor->splash.done = true;
    return true;
}

std::string EditorHarness::layoutFile() const { return app.iniPath; }

void EditorHarness::mouseMove(float x, float y) {
    mouseX = x;
    mouseY = y;
}

void EditorHarness::mouseButton(int button, bool down) {
    queued.push_back([=](ImGuiIO& io) { io.AddMouseButtonEvent(button, down); });
}

void EditorHarness::key(ImGuiKey k, bool down) {
    queued.push_back([=](ImGuiIO& io) { io.AddKeyEvent(k, down); });
}

void EditorHarness::character(unsigned int c) {
    queued.push_back([=](ImGuiIO& io) { io.AddInputCharacter(c); });
}

void EditorHarness::frame(bool captureFrame) {
    app.pollEvents();
    // Fed after the platform backend's own new frame, so the test's mouse wins over whatever
    // pointer position the backend reads from the display.
    const auto feed = [this] {
        ImGuiIO& io = ImGui::GetIO();
        // Every test frame lasts a sixtieth of a second of interface time, however slow the
        // machine, so double clicks, hover delays and fades happen at the same frames each run.
        io.DeltaTime = 1.0f / 60.0f;
        io.AddFocusEvent(true);
        if (mouseX >= 0) {
            io.AddMousePosEvent(mouseX, mouseY);
        }
        for (const auto& event : queued) {
            event(io);
        }
        queued.clear();
    };
    const auto read = [this, captureFrame] {
        if (!captureFrame) {
            return;
        }
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(app.window, &width, &height);
        image = readFramebuffer(0, width, height);
    };
    app.drawFrame(feed, read);
}

bool EditorHarness::queueDrop(const std::string& path) {
    SDL_Event drop{};
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.windowID = SDL_GetWindowID(app.window);
    sentTexts.push_back(path);
    drop.drop.data = sentTexts.back().c_str();  // read by a later frame, while the harness lives
    return SDL_PushEvent(&drop);
}

bool EditorHarness::queueClose() {
    SDL_Event close{};
    close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    close.window.windowID = SDL_GetWindowID(app.window);
    return SDL_PushEvent(&close);
}

bool EditorHarness::sendText(const std::string& text) {
    SDL_Event typed{};
    typed.type = SDL_EVENT_TEXT_INPUT;
    typed.text.windowID = SDL_GetWindowID(app.window);
    sentTexts.push_back(text);
    typed.text.text = sentTexts.back().c_str();
    return SDL_PushEvent(&typed);
}

bool EditorHarness::sendKey(SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod held, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = SDL_GetWindowID(app.window);
    event.key.key = key;
    event.key.scancode = scancode;
    event.key.mod = held;
    event.key.down = down;
    return SDL_PushEvent(&event);
}

bool EditorHarness::typeThroughWindowSystem(const std::string& text) {
    const SDL_PropertiesID properties = SDL_GetWindowProperties(app.window);
    const auto window = static_cast<unsigned long>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    auto* display = static_cast<Display*>(SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    if (window == 0 || display == nullptr) {
        return false;
    }
    const std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " type --delay 0 '" + text +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    // The server hands out the key presses before it answers this round trip, so they wait in
    // the connection's own queue, which SDL has not read.
    XSync(display, False);
    return XPending(display) > 0;
}

bool EditorHarness::dropFile(const std::string& path) {
    if (!queueDrop(path)) return false;
    framesUntilRead(SDL_EVENT_DROP_FILE);
    return true;
}

bool EditorHarness::requestClose() {
    if (!queueClose()) return false;
    framesUntilRead(SDL_EVENT_WINDOW_CLOSE_REQUESTED);
    return true;
}

void EditorHarness::framesUntilRead(uint32_t type) {
    // The event loop leaves new events in SDL's queue while Dear ImGui still holds input it put
    // off to later frames (keys typed in one burst).
    frame();
    for (int i = 0; i < 120 && SDL_HasEvent(type); ++i) frame();
}

void EditorHarness::frames(int count) {
    for (int i = 0; i < count; ++i) {
        frame();
    }
}

void EditorHarness::click(float x, float y) {
    mouseMove(x, y);
    frame();
    mouseButton(0, true);
    frame();
    mouseButton(0, false);
    frame();
}

void EditorHarness::drag(float fromX, float fromY, float toX, float toY, int steps) {
    mouseMove(fromX, fromY);
    frame();
    mouseButton(0, true);
    frame();
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        mouseMove(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
        frame();
    }
    mouseButton(0, false);
    frame();
}

const Image& EditorHarness::capture() {
    frame(true);
    return image;
}

}  // namespace kivo::test
