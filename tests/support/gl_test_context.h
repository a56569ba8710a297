// A hidden SDL3 window with a current OpenGL 3.3 core context and the loader's table filled,
// for tests and benchmarks that draw with real OpenGL (run them under with-xvfb.sh).
#pragma once

#include <string>

#include <SDL3/SDL.h>

namespace kivo::test {

struct GlTestContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    GlTestContext() = default;
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;
    ~GlTestContext();

    // Initialises SDL video, opens the window, makes the context current and loads the table.
    bool create(std::string* error);
    // Destroys the context and window and quits SDL; harmless when nothing was created.
    void destroy();
};

}  // namespace kivo::test
