// The application shell: SDL, the window with its OpenGL 3.3 context, Dear ImGui with its two
// backends, the layout file and the editor, the run loop and the screenshot mode. Everything
// here runs on the main thread. Panels, menus and actions live in the editor, not here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <SDL3/SDL_video.h>

#include "app/launch_options.h"

namespace kivo {

struct Editor;

struct Application {
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    std::unique_ptr<Editor> editor;
    std::string iniPath;  // the layout file; empty when there is no preference folder
    bool imguiContext = false;
    bool imguiReady = false;  // both Dear ImGui backends started
    bool sdlStarted = false;
    bool layoutLoaded = false;  // the layout file was read (or found missing); saving may replace it
    std::string lastTitle;

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The whole start-up; on false `error` holds one message and what was started stays for
    // `shutdown`.
    bool initialize(std::string* error);
    // Start-up, the command-line path, the loop until a quit or the screenshot, shutdown.
    // Returns the exit code.
    int run(const LaunchOptions& options);
    // Reads the back buffer and writes it as a BMP file; reports on stdout or stderr.
    bool writeScreenshot(const std::string& path);
    // Tears everything down in order; a second call does nothing.
    void shutdown();

    // ---- One loop iteration, in pieces the editor tests also drive ----

    // The pending SDL events go to Dear ImGui; drops open files, quit and close ask to quit.
    // A modifier change that follows a key press waits for the next frame, and nothing new is
    // passed while Dear ImGui still holds input it put off, so that a chord arrives whole.
    void pollEvents();
    // Draws one frame: `beforeNewFrame` runs between the backends' new frame and Dear ImGui's
    // (where queued input events are read), `beforeSwap` after rendering, while the back buffer
    // holds the frame. Either may be empty. Then swaps, updates the window title and saves the
    // layout file when Dear ImGui asks for it.
    void drawFrame(const std::function<void()>& beforeNewFrame, const std::function<void()>& beforeSwap);
    // Writes Dear ImGui's settings to the layout file through the atomic writer.
    void saveLayoutFile();
};

// Forwards to SDL_GL_GetProcAddress; handed to the OpenGL loader.
void* getGlProcAddress(const char* name);

}  // namespace kivo
