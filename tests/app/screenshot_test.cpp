/*
 * Checks that encodeScreenshotBmp turns a bottom-up RGBA buffer into a 32-bit BMP byte string. The
 * string starts with a 54-byte header, whose fields are read back as little-endian integers at
 * fixed offsets. One four-byte pixel follows per input pixel, in the input's order, with red and
 * blue swapped and alpha forced to 255.
 */
#include "app/screenshot.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace kivo {
namespace {

// Reads four bytes at `at` as a little-endian value. Casting each byte through unsigned char first
// keeps bytes above 127 from sign-extending. For example, bytes 78, 0, 0, 0 give 78.
uint32_t u32(const std::string& f, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(f[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(f[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(f[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(f[at + 3])) << 24;
}

uint32_t u16(const std::string& f, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(f[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(f[at + 1])) << 8;
}

TEST(ScreenshotBmp, HeaderAndPixelsFollowTheFileFormat) {
    // 3 × 2 pixels, bottom row first; alpha values the frame buffer happens to hold vary.
    const unsigned char rgba[] = {
        10, 20, 30, 0,   40, 50, 60, 7,    70, 80, 90, 255,
        1,  2,  3,  128, 4,  5,  6,  0,    7,  8,  9,  1,
    };
    const std::string f = encodeScreenshotBmp(3, 2, rgba);
    // 14 file-header bytes plus 40 info-header bytes give 54, and 3 × 2 pixels at 4 bytes each add
    // 24, for 78 bytes. The same 78 is expected as the file size at offset 2.
    ASSERT_EQ(f.size(), 54u + 3 * 2 * 4);
    EXPECT_EQ(f.substr(0, 2), "BM");
    const struct {
        size_t offset;
        uint32_t value;
        bool wide;
    } fields[] = {
        {2, 78, true}, {6, 0, true}, {10, 54, true}, {14, 40, true}, {18, 3, true}, {22, 2, true},
        {26, 1, false}, {28, 32, false}, {30, 0, true}, {34, 24, true}, {38, 0, true}, {42, 0, true},
        {46, 0, true}, {50, 0, true},
    };
    for (const auto& field : fields) {
        // Wide entries are 32-bit fields. The two narrow ones, planes at 26 and bits per pixel at
        // 28, are 16-bit. A positive height of 2 at offset 22 means the rows are stored bottom-up,
        // matching the input.
        EXPECT_EQ(field.wide ? u32(f, field.offset) : u16(f, field.offset), field.value) << "offset " << field.offset;
    }
    for (size_t pixel = 0; pixel < 6; ++pixel) {
        const size_t at = 54 + pixel * 4;
        // Pixel order is kept, so pixel 0 at offset 54 holds 30, 20, 10: the input's blue, green,
        // red.
        EXPECT_EQ(static_cast<unsigned char>(f[at]), rgba[pixel * 4 + 2]) << "blue of pixel " << pixel;
        EXPECT_EQ(static_cast<unsigned char>(f[at + 1]), rgba[pixel * 4 + 1]);
        EXPECT_EQ(static_cast<unsigned char>(f[at + 2]), rgba[pixel * 4]);
        // Input alphas such as 0, 7 and 128 must all come out as 255.
        EXPECT_EQ(static_cast<unsigned char>(f[at + 3]), 255) << "alpha of pixel " << pixel;
    }
}

}  // namespace
}  // namespace kivo
