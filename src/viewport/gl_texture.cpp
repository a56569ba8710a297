/*
 * Builds the sRGB lookup tables once. halveRgbaImage box-filters one image into the next mip
 * level, in linear light for sRGB colour. uploadRgbaTexture uploads level 0, then repeatedly
 * halves and uploads until it reaches 1x1, and caps the maximum level there.
 */
#include "viewport/gl_texture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "viewport/gl_loader.h"

namespace kivo {
namespace {

// sRGB byte -> linear light, and the linear values halfway between neighbouring bytes, so that
// encoding is a search for the nearest byte.
struct SrgbTables {
    std::array<float, 256> toLinear{};
    std::array<float, 255> midpoints{};

    // This is the standard sRGB decoding curve computed in double: byte 0 gives 0, byte 255 gives
    // 1.
    SrgbTables() {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            toLinear[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        // toLinear strictly increases, so the midpoints do too, and midpoints[i] is the boundary
        // between byte i and byte i + 1.
        for (size_t i = 0; i < 255; ++i) midpoints[i] = 0.5f * (toLinear[i] + toLinear[i + 1]);
    }

    uint8_t encode(float linear) const {
        // upper_bound counts the midpoints not above `linear`, and that count is the nearest byte.
        // Values below midpoints[0] give 0 and values at or above midpoints[254] give 255, so no
        // clamp is needed.
        return uint8_t(std::upper_bound(midpoints.begin(), midpoints.end(), linear) - midpoints.begin());
    }
};

const SrgbTables& srgbTables() {
    // A function-local static, built on first use with the thread-safe initialisation of C++11.
    static const SrgbTables tables;
    return tables;
}

}  // namespace

std::vector<uint8_t> halveRgbaImage(const uint8_t* pixels, int32_t width, int32_t height, bool srgb) {
    // For example, 5x3 gives 2x1 and 1x1 stays 1x1.
    const int32_t outWidth = std::max(1, width / 2), outHeight = std::max(1, height / 2);
    std::vector<uint8_t> out(size_t(outWidth) * size_t(outHeight) * 4);
    const SrgbTables* tables = srgb ? &srgbTables() : nullptr;
    for (int32_t y = 0; y < outHeight; ++y) {
        // The clamp only matters when a side is 1, where both rows or columns are the same pixel.
        // With width 5, x runs to 1, columns 0 to 3 are read and column 4 is not.
        const int32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int32_t x = 0; x < outWidth; ++x) {
            const int32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const uint8_t* block[4] = {pixels + (size_t(y0) * size_t(width) + size_t(x0)) * 4,
                                       pixels + (size_t(y0) * size_t(width) + size_t(x1)) * 4,
                                       pixels + (size_t(y1) * size_t(width) + size_t(x0)) * 4,
                                       pixels + (size_t(y1) * size_t(width) + size_t(x1)) * 4};
            uint8_t* target = &out[(size_t(y) * size_t(outWidth) + size_t(x)) * 4];
            for (int channel = 0; channel < 4; ++channel) {
                if (tables && channel < 3) {
                    float sum = 0.0f;
                    // For example, two black and two white pixels average to linear 0.5, which
                    // encodes near byte 188 rather than 128.
                    for (const uint8_t* p : block) sum += tables->toLinear[p[channel]];
                    target[channel] = tables->encode(0.25f * sum);
                } else {
                    const int sum = block[0][channel] + block[1][channel] + block[2][channel] + block[3][channel];
                    // Adding 2 rounds to the nearest value: a sum of 6 gives 2.
                    target[channel] = uint8_t((sum + 2) / 4);
                }
            }
        }
    }
    return out;
}

GLuint uploadRgbaTexture(const uint8_t* pixels, int32_t width, int32_t height, const TextureUpload& options) {
    // Returns before any GL call when the loader has not run.
    if (pixels == nullptr || width <= 0 || height <= 0 || glGenTextures == nullptr) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The unpack alignment stays 1 after return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only these two formats average in linear light. GL_SRGB8 still receives RGBA bytes, and
    // OpenGL drops the alpha.
    const bool srgb = options.internalFormat == GL_SRGB8_ALPHA8 || options.internalFormat == GL_SRGB8;
    std::vector<uint8_t> level;
    const uint8_t* current = pixels;
    int32_t w = width, h = height;
    // For example, 8x2 uploads 8x2, 4x1, 2x1 and 1x1 as levels 0 to 3.
    for (GLint index = 0;; ++index) {
        glTexImage2D(GL_TEXTURE_2D, index, options.internalFormat, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, current);
        if (w == 1 && h == 1) {
            // The maximum level is capped at the last uploaded level so the mip chain is complete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, index);
            break;
        }
        // halveRgbaImage finishes reading `current`, which may point into `level`, before the
        // result replaces `level`.
        level = halveRgbaImage(current, w, h, srgb);
        current = level.data();
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, options.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, options.wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace kivo
