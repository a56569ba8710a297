#include "app/application.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <vector>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include "app/key_event_batch.h"
#include "app/screenshot.h"
#include "editor/brand_images.h"
#include "editor/editor.h"
#include "io/files.h"
#include "editor/editor_theme.h"
#include "viewport/gl_loader.h"
#include "kivo_version.h"

namespace kivo {

namespace {

constexpr const char* kProductName = KIVO_PRODUCT_NAME;
constexpr const char* kVersion = KIVO_VERSION;

bool fail(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
    return false;
}

}  // namespace

void* getGlProcAddress(const char* name) { return reinterpret_cast<void*>(SDL_GL_GetProcAddress(name)); }

Application::Application() = default;

Application::~Application() { shutdown(); }

bool Application::initialize(std::string* error) {
    SDL_SetAppMetadata(kProductName, kVersion, "studio.kivo.editor");
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        return fail(error, std::string("SDL_Init failed: ") + SDL_GetError());
    }
    sdlStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    float scale = SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay());
    if (!(scale > 0)) {
        scale = 1;
    }
    const SDL_WindowFlags windowFlags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    window = SDL_CreateWindow(kProductName, static_cast<int>(scale * 1440), static_cast<int>(scale * 900),
                              windowFlags);
    if (!window) {
        return fail(error, std::string("Could not create the window: ") + SDL_GetError());
    }
    SDL_SetWindowMinimumSize(window, 800, 500);
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        return fail(error, std::string("Could not create an OpenGL 3.3 context: ") + SDL_GetError() + "\n" +
                               kProductName + " requires a GPU driver supporting OpenGL 3.3 or newer.");
    }
    SDL_GL_MakeCurrent(window, glContext);
    SDL_GL_SetSwapInterval(1);

    const char* missing = nullptr;
    if (!loadGlFunctions(getGlProcAddress, &missing)) {
        return fail(error, std::string("Missing OpenGL function: ") + (missing ? missing : "?"));
    }
    std::printf("%s %s\nOpenGL %s | %s | %s\n", kProductName, kVersion,
                reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    std::fflush(stdout);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    imguiContext = true;
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    // The layout file is read and written by this shell, through the atomic writer.
    io.IniFilename = nullptr;
    if (char* prefPath = SDL_GetPrefPath("KIVO", kProductName)) {
        iniPath = std::string(prefPath) + "layout.ini";
        SDL_free(prefPath);
    }

    io.Fonts->AddFontDefault();
    applyEditorTheme(scale);
    ImGuiStyle& style = ImGui::GetStyle();
    style.FontSizeBase = 15;
    style.FontScaleDpi = scale;

    if (!ImGui_ImplSDL3_InitForOpenGL(window, glContext)) {
        return fail(error, "Failed to initialize the Dear ImGui backends.");
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        ImGui_ImplSDL3_Shutdown();
        return fail(error, "Failed to initialize the Dear ImGui backends.");
    }
    imguiReady = true;
    // A missing icon is no failure.
    if (SDL_Surface* icon = loadEmbeddedSurface("icon_256.png")) {
        SDL_SetWindowIcon(window, icon);
        SDL_DestroySurface(icon);
    }

    editor = std::make_unique<Editor>(window);
    if (!editor->initialize(error)) {
        return false;
    }
    // Read after the editor has registered its layout section.
    std::string layout;
    if (!iniPath.empty() && readFile(iniPath, &layout, nullptr)) {
        ImGui::LoadIniSettingsFromMemory(layout.data(), layout.size());
    }
    layoutLoaded = true;
    SDL_ShowWindow(window);
    return true;
}

int Application::run(const LaunchOptions& options) {
    std::string error;
    if (!initialize(&error)) {
        std::fprintf(stderr, "%s: %s\n", kProductName, error.c_str());
        std::fflush(stderr);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kProductName, error.c_str(), nullptr);
        return 1;
    }
    const bool screenshotMode = !options.screenshotPath.empty();
    if (screenshotMode) {
        editor->splash.done = true;
    }
    if (!options.projectPath.empty()) {
        editor->handleDroppedFile(options.projectPath);
    }

    int32_t frameCount = 0;
    bool keepRunning = true;
    const std::function<void()> noHook;
    const std::function<void()> takeScreenshot = [&] {
        if (screenshotMode && frameCount + 1 == options.frames) {
            writeScreenshot(options.screenshotPath);
            keepRunning = false;
        }
    };
    while (keepRunning) {
        pollEvents();
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) {
            SDL_Delay(16);
        } else {
            drawFrame(noHook, takeScreenshot);
            ++frameCount;
        }
        if (editor->quitRequested) {
            keepRunning = false;
        }
    }
    shutdown();
    return 0;
}

namespace {

// Key presses and text in SDL's queue.
int queuedKeyEvents() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_TEXT_INPUT);
}

// A dialog's answer is announced by the dialog's thread the moment it comes, while the keys the
// window system already holds for the window reach SDL's queue only when SDL next reads the
// window system: a key typed just before the dialog's OK would come after the answer. So when an
// announcement is next in line, the window system is read once; keys or text that came then
// were typed before the answer was read, and every announcement waiting goes behind them, in
// its order. True when that happened.
bool putAnswersBehindNewKeys(uint32_t announcement) {
    const int before = queuedKeyEvents();
    SDL_PumpEvents();
    if (queuedKeyEvents() == before) {
        return false;
    }
    std::vector<SDL_Event> waiting(static_cast<size_t>(
        std::max(0, SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, announcement, announcement))));
    const int count = SDL_PeepEvents(waiting.data(), static_cast<int>(waiting.size()), SDL_PEEKEVENT, announcement,
                                     announcement);
    // Copies go to the back first; only as many as SDL took are then removed from the front, so
    // no announcement is lost to a full queue.
    int moved = 0;
    while (moved < count && SDL_PushEvent(&waiting[static_cast<size_t>(moved)])) {
        ++moved;
    }
    return moved > 0 && SDL_PeepEvents(waiting.data(), moved, SDL_GETEVENT, announcement, announcement) == moved;
}

}  // namespace

void Application::pollEvents() {
    // Dear ImGui still holds input it put off to later frames (it splits a frame where a key or
    // button changes twice): new events wait behind it, so that no batch below runs into the
    // rest of an earlier one within one frame.
    if (ImGui::GetCurrentContext()->InputEventsQueue.Size > 0) {
        return;
    }
    KeyEventBatch batch;
    batch.arrivalType = fileDialogAnswerEvent();
    SDL_Event event;
    while (true) {
        // Peeking leaves an event that must wait in SDL's queue, which owns its data.
        if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST) == 1) {
            if (event.type == batch.arrivalType && putAnswersBehindNewKeys(batch.arrivalType)) {
                continue;
            }
            if (batch.endsBefore(event)) {
                break;
            }
        }
        if (!SDL_PollEvent(&event)) {
            break;
        }
        batch.add(event);
        ImGui_ImplSDL3_ProcessEvent(&event);
        if (event.type == SDL_EVENT_DROP_FILE && event.drop.data != nullptr) {
            editor->handleDroppedFile(event.drop.data);
        } else if (event.type == fileDialogAnswerEvent()) {
            editor->processFileDialogResults(announcedResult(event));
        } else if (event.type == SDL_EVENT_QUIT) {
            editor->requestQuit();
        } else if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && event.window.windowID == SDL_GetWindowID(window)) {
            editor->requestQuit();
        }
    }
}

void Application::drawFrame(const std::function<void()>& beforeNewFrame, const std::function<void()>& beforeSwap) {
    ImGui_ImplOpenGL3_NewFrame();
    // While the window has the keyboard, the platform backend adds the pointer's place as the
    // window system has it now, behind this frame's input. On a late frame that is where the
    // pointer went after the keys and clicks still waiting, so a key would go to the panel the
    // pointer reached later and a press would land where the button came up. The queued pointer
    // moves already say where it was at each event: that place is dropped (the pointer leaving
    // the window still counts).
    ImVector<ImGuiInputEvent>& input = ImGui::GetCurrentContext()->InputEventsQueue;
    const int queued = input.Size;
    ImGui_ImplSDL3_NewFrame();
    for (int i = input.Size - 1; i >= queued; --i) {
        if (input[i].Type == ImGuiInputEventType_MousePos && input[i].MousePos.PosX > -FLT_MAX) {
            input.erase(input.begin() + i);
        }
    }
    if (beforeNewFrame) {
        beforeNewFrame();
    }
    ImGui::NewFrame();
    // The transform gizmo is the viewport panel's own and starts its frame when the panel draws.
    editor->frame();
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (beforeSwap) {
        beforeSwap();
    }
    SDL_GL_SwapWindow(window);

    const std::string title = editor->windowTitle();
    if (title != lastTitle) {
        SDL_SetWindowTitle(window, title.c_str());
        lastTitle = title;
    }
    if (ImGui::GetIO().WantSaveIniSettings) {
        saveLayoutFile();
    }
}

void Application::saveLayoutFile() {
    ImGui::GetIO().WantSaveIniSettings = false;
    if (iniPath.empty() || !layoutLoaded) {
        return;
    }
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // A layout that cannot be saved costs only the arrangement; the editor goes on.
    writeFileAtomic(iniPath, text, size, nullptr);
}

bool Application::writeScreenshot(const std::string& path) {
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::string file = encodeScreenshotBmp(width, height, pixels.data());
    std::string error;
    if (!writeFileAtomic(path, file.data(), file.size(), &error)) {
        std::fprintf(stderr, "Screenshot failed: %s\n", error.c_str());
        return false;
    }
    std::printf("Screenshot written to %s\n", path.c_str());
    std::fflush(stdout);
    return true;
}

void Application::shutdown() {
    if (editor) {
        if (imguiContext) {
            saveLayoutFile();
        }
        editor->shutdown();
        editor.reset();
    }
    if (imguiReady) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL3_Shutdown();
        imguiReady = false;
    }
    if (imguiContext) {
        ImGui::DestroyContext();
        imguiContext = false;
    }
    if (glContext) {
        SDL_GL_DestroyContext(glContext);
        glContext = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        SDL_Quit();
        sdlStarted = false;
    }
}

}  // namespace kivo
