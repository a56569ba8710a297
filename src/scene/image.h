// Encoded image bytes become shared texture records (PNG and JPEG kept byte for byte, every
// other readable format converted to PNG), and records decode to 8-bit RGBA for drawing.
// Also the checker test texture. Decoding and encoding use stb_image and stb_image_write.
// Reading image files is io/image_file.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/texture_data.h"

namespace kivo {

// Decoded pixels: width × height × 4 bytes, R, G, B, A, first row first (no flip).
struct ImageRGBA {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Decodes any format stb_image reads. `out` is untouched on failure.
bool decodeImageRGBA(const uint8_t* data, int32_t size, ImageRGBA* out, std::string* error);

// Makes a record from encoded file bytes (taken over). Null on failure.
std::shared_ptr<const TextureData> makeTextureData(std::vector<uint8_t> bytes, std::string* error);

// A PNG checkerboard of size × size pixels with cells × cells cells and a reddish marker
// cell at the bottom left. size and cells must be at least 1.
std::shared_ptr<const TextureData> makeCheckerTexture(int32_t size, int32_t cells);

// Write callback for stbi_write_png_to_func: appends to the std::vector<uint8_t> at context.
void appendToByteVector(void* context, void* data, int32_t count);

}  // namespace kivo
