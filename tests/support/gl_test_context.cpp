#include "support/gl_test_context.h"

#include <stb_image_write.h>

#include "viewport/gl_loader.h"

namespace kivo::test {

GlTestContext::~GlTestContext() { destroy(); }

bool GlTestContext::create(std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        destroy();
        return false;
    };
    if (!SDL_Init(SDL_INIT_VIDEO)) return fail("SDL_Init");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("kivo gl test", 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return fail("SDL_CreateWindow");
    context = SDL_GL_CreateContext(window);
    if (!context) return fail("SDL_GL_CreateContext");
    const char* missing = nullptr;
    auto lookup = [](const char* name) -> void* { return reinterpret_cast<void*>(SDL_GL_GetProcAddress(name)); };
    if (!loadGlFunctions(lookup, &missing)) {
        if (error) *error = std::string("Missing OpenGL function: ") + missing;
        destroy();
        return false;
    }
    return true;
}

void GlTestContext::destroy() {
    if (context) SDL_GL_DestroyContext(context);
    if (window) SDL_DestroyWindow(window);
    if (context || window) SDL_Quit();
    context = nullptr;
    window = nullptr;
}

PixelImage readFramebuffer(uint32_t fbo, int32_t width, int32_t height) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

bool writePng(const PixelImage& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return false;
    // The rows are bottom-up; PNG wants the top row first.
    stbi_flip_vertically_on_write(1);
    const bool written = stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                                        image.width * 4) != 0;
    stbi_flip_vertically_on_write(0);
    return written;
}

}  // namespace kivo::test
