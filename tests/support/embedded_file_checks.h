// Checks of rows of the tables of files compiled into the program (web runtime, brand images).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "io/embedded_file.h"
#include "scene/image.h"

namespace kivo::test {

inline std::string rowText(const EmbeddedFile& row) {
    return std::string(reinterpret_cast<const char*>(row.data), row.size);
}

// Checks the PNG signature, an 8-bit RGBA header of the given size, and that it decodes.
inline void expectRgbaPng(const EmbeddedFile& row, int32_t width, int32_t height) {
    SCOPED_TRACE(row.name);
    ASSERT_GT(row.size, 33u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.data), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(row.data[24], 8);  // bit depth
    EXPECT_EQ(row.data[25], 6);  // colour type: truecolour with alpha
    ImageRGBA image;
    ASSERT_TRUE(decodeImageRGBA(row.data, int32_t(row.size), &image, nullptr));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // Artwork, not a blank: some pixels are transparent or coloured, and not all alike.
    const size_t pixelCount = image.pixels.size() / 4;
    const size_t step = std::max<size_t>(1, pixelCount / 200);
    size_t changes = 0;
    size_t transparent = 0;
    for (size_t p = step; p < pixelCount; p += step) {
        if (std::memcmp(&image.pixels[4 * p], &image.pixels[4 * (p - step)], 4) != 0) ++changes;
        if (image.pixels[4 * p + 3] == 0) ++transparent;
    }
    EXPECT_GE(changes, 40u);
    EXPECT_GE(transparent, 1u);  // shaped, not a filled rectangle
}

}  // namespace kivo::test
