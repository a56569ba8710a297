// Uploads an RGBA image as a mipmapped OpenGL texture. The smaller levels are box-filtered here
// on the CPU rather than by glGenerateMipmap, which costs tens of milliseconds per texture on a
// software driver. Deciding which images to upload, and deleting the textures, is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include <GL/glcorearb.h>

namespace kivo {

struct TextureUpload {
    GLint internalFormat = GL_RGBA8;  // GL_SRGB8_ALPHA8: colour is averaged in linear light
    GLint wrap = GL_CLAMP_TO_EDGE;    // both axes
};

// Next smaller mip level of a width x height RGBA image (bytes R, G, B, A per pixel): half the
// size rounded down, at least 1, each pixel the mean of its 2x2 source block (clamped at an odd
// edge). With `srgb` the colour channels are averaged in linear light; alpha always is linear.
std::vector<uint8_t> halveRgbaImage(const uint8_t* pixels, int32_t width, int32_t height, bool srgb);

// A texture holding the image and every mip level, trilinear filtering; 0 when the image is
// empty or no texture could be made. Leaves no texture bound.
GLuint uploadRgbaTexture(const uint8_t* pixels, int32_t width, int32_t height, const TextureUpload& options);

}  // namespace kivo
