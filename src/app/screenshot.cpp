/*
 * Builds the whole BMP in one string: a 14-byte file header, a 40-byte info header, then the
 * pixels converted from RGBA to BGRA in the same row order.
 */
#include "app/screenshot.h"

#include <cstdint>

namespace kivo {

namespace {

// BMP header fields are little-endian, so the low byte goes first.
void putU16(std::string& out, size_t at, uint32_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void putU32(std::string& out, size_t at, uint32_t value) {
    putU16(out, at, value & 0xFFFF);
    putU16(out, at + 2, value >> 16);
}

}  // namespace

std::string encodeScreenshotBmp(int width, int height, const unsigned char* rgba) {
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The string starts zero-filled, so every header field not written stays 0, including
    // compression (0 means uncompressed) and the palette counts.
    std::string file(54 + pixelBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putU32(file, 2, static_cast<uint32_t>(54 + pixelBytes));
    putU32(file, 10, 54);
    putU32(file, 14, 40);
    putU32(file, 18, static_cast<uint32_t>(width));
    // A positive height marks the rows as bottom-up, which matches glReadPixels, so the rows are
    // copied without flipping.
    putU32(file, 22, static_cast<uint32_t>(height));
    putU16(file, 26, 1);
    putU16(file, 28, 32);
    putU32(file, 34, static_cast<uint32_t>(pixelBytes));
    char* out = file.data() + 54;
    for (size_t i = 0; i < pixelBytes; i += 4) {
        out[i] = static_cast<char>(rgba[i + 2]);
        out[i + 1] = static_cast<char>(rgba[i + 1]);
        out[i + 2] = static_cast<char>(rgba[i]);
        // The alpha read back from the framebuffer is dropped, and every pixel is written fully
        // opaque.
        out[i + 3] = static_cast<char>(0xFF);
    }
    return file;
}

}  // namespace kivo
