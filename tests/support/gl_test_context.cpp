/*
 * Creates and tears down the OpenGL test context. create initialises SDL video, asks for a 3.3
 * core, forward-compatible, double-buffered context with 24-bit depth and 8-bit stencil, and opens
 * a hidden 64 by 48 window. It then creates the context and fills the loader's table through SDL's
 * lookup. Each failing step reports into error, when one is given, and calls destroy.
 */
#include "support/gl_test_context.h"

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
    // SDL is quit only when a context or window was made, and both pointers are then cleared, so a
    // second destroy, such as the destructor after a failed create, does nothing.
    if (context || window) SDL_Quit();
    context = nullptr;
    window = nullptr;
}

}  // namespace kivo::test
