/*
 * Tests loading a texture file and the extension check that decides which files count as images.
 * The BMP fixture is encoded in memory with the stb writer and then written to disk, so the loader
 * reads a real image file.
 */
#include "io/image_file.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace kivo {
namespace {

using Bytes = std::vector<uint8_t>;

// A 2 × 2 RGB BMP with a distinct colour per pixel.
Bytes smallBmp() {
    const uint8_t pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Bytes out;
    stbi_write_bmp_to_func(
        [](void* context, void* data, int size) {
            // The writer may call back more than once. Each chunk is appended in call order, so
            // `out` holds the whole encoded file once the writer returns.
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, 2, 2, 3, pixels);
    return out;
}

TEST(LoadTextureFile, ReportsTheFileName) {
    test::TempDir dir;
    Bytes bmp = smallBmp();
    test::writeText(dir.file("ok.bmp"), std::string(bmp.begin(), bmp.end()));
    std::string error;
    auto record = loadTextureFile(dir.file("ok.bmp"), &error);
    ASSERT_TRUE(record) << error;
    // The record reports `image/png` even though the source file is a BMP.
    EXPECT_EQ(record->mimeType, "image/png");

    test::writeText(dir.file("brick.tga"), "not an image");
    EXPECT_FALSE(loadTextureFile(dir.file("brick.tga"), &error));
    // `rfind` at position 0 is a prefix test, so the message must begin with the bare file name
    // rather than the full path.
    EXPECT_EQ(error.rfind("brick.tga: unsupported or damaged image (", 0), 0u) << error;

    EXPECT_FALSE(loadTextureFile(dir.file("missing.png"), &error));
    EXPECT_EQ(error, "Cannot open file for reading: " + dir.file("missing.png"));
}

TEST(IsSupportedImageFile, ByExtension) {
    struct Case {
        const char* path;
        bool supported;
    } cases[] = {{"PHOTO.JPEG", true}, {"a/b.Png", true}, {"x.tga", true},    {"x.PGM", true},
                 {".png", false},      {"image.webp", false}, {"image", false}, {"dir.png/", false}};
    for (const Case& c : cases) EXPECT_EQ(isSupportedImageFile(c.path), c.supported) << c.path;
}

}  // namespace
}  // namespace kivo
