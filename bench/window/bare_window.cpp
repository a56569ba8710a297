// The yardstick for the editor's start-up: a bare SDL3 + Dear ImGui program that opens a window
// of the editor's size the way the editor does, draws one empty frame and writes it out as the
// editor's screenshot mode does. Usage: bare_window OUT.bmp
#include <cstdio>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include "app/screenshot.h"
#include "io/files.h"
#include "viewport/gl_loader.h"

int main(int argc, char** argv) {
    // The output path is the first argument, or bare.bmp when none is given.
    const std::string shot = argc > 1 ? argv[1] : "bare.bmp";
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    // The same context attributes that Application::initialize sets, so both programs pay for the
    // same kind of OpenGL 3.3 core context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Created hidden and shown only after the backends are ready, as the editor does, but without
    // the editor's display-scale factor on 1440x900.
    SDL_Window* window = SDL_CreateWindow("bare", 1440, 900,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                              SDL_WINDOW_HIGH_PIXEL_DENSITY);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // Loads the GL functions through SDL before any kivo:: GL call below can run.
    if (!context || !kivo::loadGlFunctions([](const char* name) {
            return reinterpret_cast<void*>(SDL_GL_GetProcAddress(name));
        }, nullptr)) {
        std::fprintf(stderr, "no OpenGL 3.3 window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().Fonts->AddFontDefault();
    ImGui_ImplSDL3_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    SDL_ShowWindow(window);

    SDL_Event event;
    // Drains the events pending after the window is shown, before the only frame is built.
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL3_ProcessEvent(&event);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    ImGui::Render();
    int width = 0, height = 0;
    // Pixel size, which high pixel density can make larger than 1440x900. The read buffer holds 4
    // bytes a pixel, for example 1440*900*4 = 5,184,000 bytes.
    SDL_GetWindowSizeInPixels(window, &width, &height);
    kivo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    kivo::glViewport(0, 0, width, height);
    kivo::glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
    kivo::glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // An alignment of 1 reads rows tightly packed with no padding, matching the buffer's size.
    kivo::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    kivo::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::string file = kivo::encodeScreenshotBmp(width, height, pixels.data());
    if (kivo::writeFileAtomic(shot, file.data(), file.size(), nullptr)) {
        // editor_start_bench waits for this exact line on the pipe. The flush sends it at once,
        // since stdout to a pipe is buffered.
        std::printf("Screenshot written to %s\n", shot.c_str());
        std::fflush(stdout);
    }
    // Swaps only after the back buffer has been read, so the file holds the frame just drawn.
    SDL_GL_SwapWindow(window);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
