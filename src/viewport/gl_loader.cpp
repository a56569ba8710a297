/*
 * Defines one null pointer per entry in KIVO_GL_FUNCTIONS and fills them in table order through
 * the caller's lookup.
 */
#include "viewport/gl_loader.h"

namespace kivo {

#define KIVO_GL_DEFINE(type, name) type name = nullptr;
KIVO_GL_FUNCTIONS(KIVO_GL_DEFINE)
#undef KIVO_GL_DEFINE

bool loadGlFunctions(GlLookupFunction lookup, const char** missing) {
// Each expansion assigns one slot and returns early when the lookup gives null.
#define KIVO_GL_LOAD(type, name)                                   \
    name = reinterpret_cast<type>(lookup(#name));                 \
    if (!name) {                                                   \
        if (missing) *missing = #name;                             \
        return false;                                              \
    }
    KIVO_GL_FUNCTIONS(KIVO_GL_LOAD)
#undef KIVO_GL_LOAD
    return true;
}

}  // namespace kivo
