/*
 * Implements Framebuffer. create builds an FBO with either a linear-filtered, edge-clamped colour
 * texture (samples below 2) or a multisampled colour renderbuffer, adds an optional depth-stencil
 * renderbuffer, checks completeness and unbinds. Moves hand the GL names to the new owner and zero
 * them in the source, so only one object deletes them. release deletes whichever names are
 * non-zero. bind leaves this FBO bound, and resolveTo leaves framebuffer 0 bound.
 */
#include "viewport/framebuffer.h"

#include <algorithm>
#include <utility>

#include "viewport/gl_loader.h"

namespace kivo {

// std::exchange leaves `other` holding zeros, so its destructor's release deletes nothing this
// object now owns.
Framebuffer::Framebuffer(Framebuffer&& other) noexcept
    : desc(other.desc),
      fbo(std::exchange(other.fbo, 0u)),
      colorTexture(std::exchange(other.colorTexture, 0u)),
      colorRenderbuffer(std::exchange(other.colorRenderbuffer, 0u)),
      depthRenderbuffer(std::exchange(other.depthRenderbuffer, 0u)) {}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
    if (this != &other) {
        // The old names are deleted before being overwritten; the self-move check keeps this from
        // deleting the names it is about to take.
        release();
        desc = other.desc;
        fbo = std::exchange(other.fbo, 0u);
        colorTexture = std::exchange(other.colorTexture, 0u);
        colorRenderbuffer = std::exchange(other.colorRenderbuffer, 0u);
        depthRenderbuffer = std::exchange(other.depthRenderbuffer, 0u);
    }
    return *this;
}

Framebuffer::~Framebuffer() { release(); }

bool Framebuffer::create(const FramebufferDesc& description) {
    // Any objects from an earlier create are deleted before new names are generated.
    release();
    desc = description;
    // A width or height of 0 or less becomes 1, so the storage calls get a valid size.
    desc.width = std::max(desc.width, 1);
    desc.height = std::max(desc.height, 1);

    glGenFramebuffers(1, &fbo);
    // The FBO stays bound through the attachment calls, which act on whatever is bound to
    // GL_FRAMEBUFFER.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (desc.samples < 2) {
        glGenTextures(1, &colorTexture);
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        // A null data pointer only allocates storage, so the contents are undefined until drawn.
        const GLenum pixelFormat = desc.internalFormat == GL_R8 ? GL_RED : GL_RGBA;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(desc.internalFormat), desc.width, desc.height, 0,
                     pixelFormat, GL_UNSIGNED_BYTE, nullptr);
        // OpenGL's default minifying filter uses mipmaps, so this single-level texture would be
        // incomplete for sampling without it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    } else {
        glGenRenderbuffers(1, &colorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, desc.internalFormat, desc.width,
                                         desc.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
    }
    if (desc.depth) {
        glGenRenderbuffers(1, &depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
        // The depth buffer follows the colour buffer's branch, so both attachments have the same
        // sample count.
        if (desc.samples < 2) {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, desc.width, desc.height);
        } else {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, GL_DEPTH24_STENCIL8, desc.width,
                                             desc.height);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The status is read while the FBO is still bound, before it is unbound.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // On failure every name is 0 afterwards, and desc keeps the clamped description.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    return true;
}

void Framebuffer::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The viewport stays at this size until something else sets it.
    glViewport(0, 0, desc.width, desc.height);
}

void Framebuffer::resolveTo(const Framebuffer& target) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
    // Both rectangles start at the origin. With a multisampled source, OpenGL requires the two
    // sizes to match.
    glBlitFramebuffer(0, 0, desc.width, desc.height, 0, 0, target.desc.width, target.desc.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding GL_FRAMEBUFFER resets both the read and draw bindings.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Framebuffer::release() {
    // When the entry points are not loaded, nothing is deleted and the names are left as they are.
    if (!glDeleteFramebuffers) return;
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorTexture) glDeleteTextures(1, &colorTexture);
    if (colorRenderbuffer) glDeleteRenderbuffers(1, &colorRenderbuffer);
    if (depthRenderbuffer) glDeleteRenderbuffers(1, &depthRenderbuffer);
    fbo = colorTexture = colorRenderbuffer = depthRenderbuffer = 0;
}

}  // namespace kivo
