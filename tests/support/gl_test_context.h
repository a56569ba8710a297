// A hidden SDL3 window with a current OpenGL 3.3 core context and the loader's table filled,
// for tests and benchmarks that draw with real OpenGL (run them under with-xvfb.sh), plus
// reading a framebuffer back and saving it as a PNG for a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// RGBA8 pixels of a framebuffer, bottom row first (as OpenGL reads them).
struct PixelImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    // Pixel (x, y) with y counted from the bottom, as in OpenGL window coordinates.
    const uint8_t* at(int32_t x, int32_t y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Reads the colour attachment 0 of `fbo` (0 for the window).
PixelImage readFramebuffer(uint32_t fbo, int32_t width, int32_t height);
// Writes the image top row first; false when the file cannot be written.
bool writePng(const PixelImage& image, const std::string& path);

}  // namespace kivo::test
