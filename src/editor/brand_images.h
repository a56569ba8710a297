// The editor's brand images (application icon, wordmark, logo with text) decoded from the
// program's embedded table into an SDL surface (the window icon) or OpenGL textures (menu bar,
// About window, splash). Drawing them is the editor's job.
#pragma once

#include <cstddef>
#include <cstdint>

#include <GL/glcorearb.h>
#include <imgui.h>

#include "io/embedded_file.h"

struct SDL_Surface;

namespace kivo {

struct GlImage {
    GLuint texture = 0;  // 0 when absent
    int32_t width = 0;
    int32_t height = 0;
};

struct BrandImages {
    BrandImages() = default;
    ~BrandImages() { release(); }
    BrandImages(const BrandImages&) = delete;
    BrandImages& operator=(const BrandImages&) = delete;

    // Deletes the textures (needs the OpenGL context they were made in); every field becomes 0.
    void release();

    GlImage icon;      // "icon_256.png"
    GlImage wordmark;  // "wordmark.png"
    GlImage logo;      // "logo_with_text.png"
};

// The images compiled into the editor: "icon_256.png" (256 x 256), "wordmark.png" (512 x 152),
// "logo_with_text.png" (441 x 512), all 8-bit RGBA PNG. `count` (may be null) receives 3.
const EmbeddedFile* embeddedImageFiles(size_t* count);

// The named embedded image as an RGBA32 surface (bytes R, G, B, A), or null. The caller
// destroys it.
SDL_Surface* loadEmbeddedSurface(const char* name);
// The named embedded image as a mipmapped texture; all zero on failure.
GlImage loadEmbeddedTexture(const char* name);
// Loads all three (each result kept, also an empty one); true only when all three exist.
bool loadBrandImages(BrandImages* images);
// The image's size scaled to fit the box with its proportions kept; (0, 0) for an empty image.
ImVec2 fitImageSize(const GlImage& image, float maxWidth, float maxHeight);

}  // namespace kivo
