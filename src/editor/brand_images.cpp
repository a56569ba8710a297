/*
 * Decodes the embedded brand PNGs by name and turns each into either an SDL surface or an OpenGL
 * texture, keeping the pixel size beside the texture in a GlImage. Both loaders go through
 * decodeEmbedded; loadBrandImages fills a BrandImages, whose release deletes the textures in the
 * current context.
 */
#include "editor/brand_images.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <SDL3/SDL.h>

#include "scene/image.h"
#include "viewport/gl_loader.h"
#include "viewport/gl_texture.h"

namespace kivo {
namespace {

// SDL 3.2 reads no PNG, so the images decode through the scene's image decoder.
bool decodeEmbedded(const char* name, ImageRGBA* out) {
    size_t count = 0;
    const EmbeddedFile* files = embeddedImageFiles(&count);
    // A linear search by exact name; an unknown name, a failed decode or a zero-size result all
    // give false.
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(files[i].name, name) == 0) {
            return decodeImageRGBA(files[i].data, static_cast<int32_t>(files[i].size), out, nullptr) &&
                   out->width > 0 && out->height > 0;
        }
    }
    return false;
}

void deleteTexture(GlImage* image) {
    // The null test covers OpenGL functions that were never loaded. The fields are reset either
    // way, so a second release does nothing.
    if (image->texture != 0 && glDeleteTextures != nullptr) {
        glDeleteTextures(1, &image->texture);
    }
    *image = GlImage();
}

}  // namespace

void BrandImages::release() {
    deleteTexture(&icon);
    deleteTexture(&wordmark);
    deleteTexture(&logo);
}

SDL_Surface* loadEmbeddedSurface(const char* name) {
    ImageRGBA image;
    if (!decodeEmbedded(name, &image)) {
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateSurface(image.width, image.height, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return nullptr;
    }
    // The surface's pitch can be wider than width * 4, so rows are copied one by one: a
    // 256-pixel-wide image copies 1024 bytes per row at each pitch offset.
    const size_t row = static_cast<size_t>(image.width) * 4;
    for (int32_t y = 0; y < image.height; ++y) {
        std::memcpy(static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    image.pixels.data() + static_cast<size_t>(y) * row, row);
    }
    return surface;
}

GlImage loadEmbeddedTexture(const char* name) {
    ImageRGBA image;
    // A null glGenTextures means no OpenGL functions are loaded, so the image is not even decoded.
    if (glGenTextures == nullptr || !decodeEmbedded(name, &image)) {
        return {};
    }
    GlImage result;
    result.texture = uploadRgbaTexture(image.pixels.data(), image.width, image.height, TextureUpload{});
    if (result.texture == 0) {
        return {};
    }
    result.width = image.width;
    result.height = image.height;
    return result;
}

bool loadBrandImages(BrandImages* images) {
    images->icon = loadEmbeddedTexture("icon_256.png");
    images->wordmark = loadEmbeddedTexture("wordmark.png");
    images->logo = loadEmbeddedTexture("logo_with_text.png");
    return images->icon.texture != 0 && images->wordmark.texture != 0 && images->logo.texture != 0;
}

ImVec2 fitImageSize(const GlImage& image, float maxWidth, float maxHeight) {
    if (image.width == 0 || image.height == 0) {
        return ImVec2(0.0f, 0.0f);
    }
    // The smaller scale fits both sides: a 512 x 152 image in a 256 x 100 box takes min(100/152,
    // 256/512) = 0.5 and becomes 256 x 76.
    const float s = std::min(maxHeight / static_cast<float>(image.height), maxWidth / static_cast<float>(image.width));
    return ImVec2(static_cast<float>(image.width) * s, static_cast<float>(image.height) * s);
}

}  // namespace kivo
