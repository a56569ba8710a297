// The editor object: everything being edited and every piece of interface state that lives
// between frames, its start-up and shutdown, and the order of everything drawn in one frame.
// The application shell owns it, creates it after Dear ImGui is running and calls `frame`
// once per drawn frame. It never touches SDL events or the window's swap chain.
#pragma once

#include <cstdint>
#include <string>

#include "editor/dock_layer.h"
#include "io/project.h"
#include "scene/document/editor_document.h"

struct SDL_Window;

namespace kivo {

struct Editor {
    explicit Editor(SDL_Window* window);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // ---- Lifecycle (editor.cpp) ----

    // Installs the layout's settings handler and sets the welcome status. Call once, with a
    // Dear ImGui context current, before the layout file is loaded.
    bool initialize(std::string* error);
    // One frame of the whole interface, between ImGui::NewFrame and ImGui::Render.
    void frame();
    // Releases what needs the Dear ImGui context or the OpenGL context; idempotent.
    void shutdown();

    // ---- Layout (editor.cpp) ----

    // Switches between the default and the UV Editing layout and says so on the status line.
    void toggleUvEditingLayout();
    // The default layout on the next frame, all five optional windows shown.
    void resetLayout();

    // ---- Actions the shell calls (editor_actions.cpp) ----

    // A file dropped on the window, or the path given on the command line.
    void handleDroppedFile(const std::string& path);
    // The user asked to quit (window close, quit event).
    void requestQuit();

    // ---- Feedback (editor_feedback.cpp) ----

    // Replaces the status line message; it is drawn bright for 8 seconds, dim afterwards.
    void setStatus(const std::string& text);
    // Opens the error box with the title and detail, and puts both on the status line.
    void showError(const std::string& title, const std::string& detail);
    // The success message when `ok`, else the error text, on the status line.
    void reportResult(bool ok, const std::string& error, const char* successMessage);
    // Product name, then the project folder's name, the scene's title and " *" when dirty.
    std::string windowTitle() const;
    void drawStatusBar();
    // The popups requested by flags; for now the error box.
    void drawModals();

    // ---- Members ----
    SDL_Window* window;
    EditorDocument document;
    Project project;
    // Renderer, view settings, brand images, file dialogs and the preview server join here.

    bool showOutliner = true;
    bool showProperties = true;
    bool showTools = true;
    bool showUvEditor = true;
    bool showExplorer = true;

    double splashStartTime = -1.0;
    bool splashDone = false;
    // The viewport, Outliner, Properties and UV Editor panel objects join here.

    bool quitRequested = false;

    DockLayer dock;
    int32_t outlinerFocusFrames = 3;
    bool layoutRebuildRequested = false;
    bool uvEditingLayout = false;
    bool layoutDetected = false;

    std::string status;
    double statusTime = 0;
    std::string errorTitle;
    std::string errorDetail;
    bool openErrorPrompt = false;

    // ---- Frame steps (editor.cpp) ----
    void drawMainMenuBar();
    // The first-frame check of the saved layout, and a rebuild when one is due.
    void updateLayout();
    void drawPanels();
};

}  // namespace kivo
