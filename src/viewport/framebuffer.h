// An off-screen colour target with an optional depth-stencil buffer: single-sampled as a texture
// that can be shown or sampled, or multisampled as renderbuffers that are resolved into another
// framebuffer. Move-only owner of its OpenGL objects; reports incompleteness only by its result.
#pragma once

#include <cstdint>

#include <GL/glcorearb.h>

namespace kivo {

struct FramebufferDesc {
    int32_t width = 1;    // raised to at least 1 by Framebuffer::create
    int32_t height = 1;   // raised to at least 1
    int32_t samples = 1;  // below 2: colour texture; 2 or more: multisampled renderbuffers
    bool depth = true;    // attach a GL_DEPTH24_STENCIL8 renderbuffer
    uint32_t internalFormat = GL_RGBA8;  // GL_RGBA8 or GL_R8
};

struct Framebuffer {
    FramebufferDesc desc;
    uint32_t fbo = 0;
    uint32_t colorTexture = 0;       // single-sampled only
    uint32_t colorRenderbuffer = 0;  // multisampled only
    uint32_t depthRenderbuffer = 0;

    Framebuffer() = default;
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    Framebuffer(Framebuffer&& other) noexcept;
    Framebuffer& operator=(Framebuffer&& other) noexcept;
    ~Framebuffer();

    // Releases the current objects and makes new ones for `description`. False when the result
    // is incomplete; every object is released then.
    bool create(const FramebufferDesc& description);
    // Binds to GL_FRAMEBUFFER and sets the viewport to the whole target.
    void bind() const;
    // Copies this colour buffer into the target's (the multisample resolve), then binds 0.
    void resolveTo(const Framebuffer& target) const;
    // Harmless before the loader ran: deletes only when glDeleteFramebuffers is loaded.
    void release();
};

}  // namespace kivo
