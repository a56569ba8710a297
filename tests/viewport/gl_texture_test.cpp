// The mip levels built for textures: sizes, the 2x2 mean, odd edges, and averaging in linear
// light for sRGB images.
#include "viewport/gl_texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivo {
namespace {

TEST(TextureLevels, HalvingAveragesEachBlockAndClampsAtOddEdges) {
    struct Row {
        const char* name;
        int32_t width, height;
        std::vector<uint8_t> pixels;  // red channel only; green = red / 2, blue 0, alpha 255 - red
        bool srgb;
        int32_t outWidth, outHeight;
        std::vector<uint8_t> expected;  // red channel of the result
    };
    const Row rows[] = {
        {"2x2 mean, rounded", 2, 2, {0, 1, 2, 2}, false, 1, 1, {1}},
        {"4x2 two blocks", 4, 2, {10, 20, 100, 100, 30, 40, 100, 104}, false, 2, 1, {25, 101}},
        {"odd width drops the last column", 3, 2, {10, 20, 90, 30, 40, 90}, false, 1, 1, {25}},
        {"one column halves only its height", 1, 4, {10, 20, 30, 50}, false, 1, 2, {15, 40}},
        {"1x1 stays", 1, 1, {77}, false, 1, 1, {77}},
        {"black and white in linear light", 2, 1, {0, 255}, true, 1, 1, {188}},
        {"sRGB keeps equal pixels exactly", 2, 2, {93, 93, 93, 93}, true, 1, 1, {93}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> rgba;
        for (uint8_t red : row.pixels) {
            rgba.insert(rgba.end(), {red, uint8_t(red / 2), 0, uint8_t(255 - red)});
        }
        const std::vector<uint8_t> out = halveRgbaImage(rgba.data(), row.width, row.height, row.srgb);
        ASSERT_EQ(out.size(), size_t(row.outWidth) * size_t(row.outHeight) * 4);
        for (size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(int(out[4 * i]), int(row.expected[i])) << "pixel " << i;
            EXPECT_EQ(int(out[4 * i + 2]), 0) << "pixel " << i;
        }
        if (!row.srgb) {
            // Alpha is averaged as the colour is, here mirrored: 255 - red.
            for (size_t i = 0; i < row.expected.size(); ++i) EXPECT_EQ(int(out[4 * i + 3]), 255 - row.expected[i]);
        }
    }
    // Alpha stays linear in an sRGB image: opaque and clear average to half.
    const uint8_t pair[] = {0, 0, 0, 255, 0, 0, 0, 0};
    EXPECT_EQ(int(halveRgbaImage(pair, 2, 1, true)[3]), 128);
}

}  // namespace
}  // namespace kivo
