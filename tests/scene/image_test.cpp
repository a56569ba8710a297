/*
 * Exercises makeTextureData, decodeImageRGBA and makeCheckerTexture on images built in memory.
 * encode produces a small image per format: stb_image_write writes PNG, BMP, TGA, JPEG and HDR,
 * while PNM, PSD and GIF are assembled byte by byte. The tests expect PNG and JPEG bytes to be
 * kept as they are, other formats to be re-encoded as PNG with the same decoded pixels, and
 * truncated or oversized input to fail with one of two error text forms. They also expect texture
 * ids to grow by one per record.
 */
#include "scene/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stb_image_write.h>

#include "support/test_support.h"

namespace kivo {
namespace {

using Bytes = std::vector<uint8_t>;

// A w × h image with a distinct colour per pixel.
std::vector<uint8_t> testPixels(int w, int h, int channels) {
    std::vector<uint8_t> pixels(size_t(w) * h * channels);
    // Byte i is 17 + 37i truncated to 8 bits. For example, i = 0 gives 17, i = 1 gives 54, and i =
    // 7 gives 276, stored as 20.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(17 + i * 37);
    return pixels;
}

// Adapter with the plain function signature that the stb_image_write callbacks take. It appends
// each chunk to the vector passed as context.
void appendTo(void* context, void* data, int size) {
    appendToByteVector(context, data, size);
}

// Returns an empty vector for any format name not handled below.
Bytes encode(const char* format, int w, int h) {
    Bytes out;
    if (!strcmp(format, "png")) {
        auto px = testPixels(w, h, 4);
        stbi_write_png_to_func(appendTo, &out, w, h, 4, px.data(), w * 4);
    } else if (!strcmp(format, "bmp")) {
        auto px = testPixels(w, h, 3);
        stbi_write_bmp_to_func(appendTo, &out, w, h, 3, px.data());
    } else if (!strcmp(format, "tga")) {
        auto px = testPixels(w, h, 4);
        stbi_write_tga_to_func(appendTo, &out, w, h, 4, px.data());
    } else if (!strcmp(format, "jpg")) {
        auto px = testPixels(w, h, 3);
        stbi_write_jpg_to_func(appendTo, &out, w, h, 3, px.data(), 90);
    } else if (!strcmp(format, "hdr")) {
        // The HDR pixels are floats that are all 0.5, unlike the byte pattern used by the other
        // formats.
        std::vector<float> px(size_t(w) * h * 3, 0.5f);
        stbi_write_hdr_to_func(appendTo, &out, w, h, 3, px.data());
    } else if (!strcmp(format, "pnm")) {
        // Binary PPM: a text header with width, height and a maximum value of 255, followed
        // directly by raw RGB bytes.
        std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        out.assign(header.begin(), header.end());
        auto px = testPixels(w, h, 3);
        out.insert(out.end(), px.begin(), px.end());
    } else if (!strcmp(format, "psd")) {
        // Uncompressed RGB, planar channel data.
        auto be16 = [&](int v) { out.push_back(uint8_t(v >> 8)); out.push_back(uint8_t(v)); };
        // A 32-bit value is written as two big-endian 16-bit halves, high half first.
        auto be32 = [&](uint32_t v) { be16(int(v >> 16)); be16(int(v & 0xffff)); };
        out = {'8', 'B', 'P', 'S'};
        be16(1);
        for (int i = 0; i < 6; ++i) out.push_back(0);
        be16(3);
        // This header stores the height before the width.
        be32(uint32_t(h));
        be32(uint32_t(w));
        be16(8);
        be16(3);
        be32(0);
        be32(0);
        be32(0);
        be16(0);
        auto px = testPixels(w, h, 3);
        // Planar layout: every pixel's first channel comes first, then all second channels, then
        // all third channels.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < w * h; ++i) out.push_back(px[size_t(i) * 3 + c]);
    } else if (!strcmp(format, "gif")) {
        // 1 × 1 GIF89a with a two-colour palette.
        out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
               ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};
    }
    return out;
}

TEST(MakeTextureData, KeepsPngAndJpegBytesAsTheyAre) {
    for (const char* format : {"png", "jpg"}) {
        Bytes bytes = encode(format, 5, 3);
        std::string error;
        auto record = makeTextureData(bytes, &error);
        ASSERT_TRUE(record) << format << ": " << error;
        // The stored MIME type must follow the source format, and the bytes must be identical to
        // the input.
        EXPECT_EQ(record->mimeType, std::string(format) == "png" ? "image/png" : "image/jpeg");
        EXPECT_EQ(record->bytes, bytes);
        EXPECT_EQ(record->width, 5);
        EXPECT_EQ(record->height, 3);
    }
}

TEST(MakeTextureData, ConvertsOtherFormatsToPngWithTheSamePixels) {
    for (const char* format : {"bmp", "tga", "pnm", "psd", "gif", "hdr"}) {
        // The hand-built GIF is always 1 × 1, so its expected size is fixed while the other
        // formats use 3 × 2.
        const int w = std::string(format) == "gif" ? 1 : 3, h = std::string(format) == "gif" ? 1 : 2;
        Bytes source = encode(format, w, h);
        ImageRGBA original;
        // The source is decoded first, so the comparison is against what the decoder makes of it
        // (for example the HDR floats) rather than against testPixels.
        ASSERT_TRUE(decodeImageRGBA(source.data(), int32_t(source.size()), &original, nullptr)) << format;
        std::string error;
        auto record = makeTextureData(source, &error);
        ASSERT_TRUE(record) << format << ": " << error;
        EXPECT_EQ(record->mimeType, "image/png") << format;
        EXPECT_EQ(record->width, w);
        EXPECT_EQ(record->height, h);
        ImageRGBA decoded;
        ASSERT_TRUE(decodeImageRGBA(record->bytes.data(), int32_t(record->bytes.size()), &decoded, nullptr));
        EXPECT_EQ(decoded.pixels, original.pixels) << format;
    }
}

// The BMP carries no alpha, so the re-encoded image must have alpha 255 everywhere. The first
// channel of each pixel must also match the source.
TEST(MakeTextureData, BmpWithoutAlphaDecodesOpaque) {
    Bytes bmp = encode("bmp", 3, 2);
    auto record = makeTextureData(bmp, nullptr);
    ASSERT_TRUE(record);
    ImageRGBA decoded;
    ASSERT_TRUE(decodeImageRGBA(record->bytes.data(), int32_t(record->bytes.size()), &decoded, nullptr));
    auto rgb = testPixels(3, 2, 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(decoded.pixels[size_t(i) * 4 + 0], rgb[size_t(i) * 3 + 0]);
        EXPECT_EQ(decoded.pixels[size_t(i) * 4 + 3], 255);
    }
}

// A 24-bit BMP whose header gives a negative height, so its rows are stored top first.
Bytes topDownBmp(int w, int h, const std::vector<uint8_t>& rgb) {
    // Rows are padded to a multiple of 4 bytes. With w = 3 that is 9 bytes, rounded to (9 + 3) / 4
    // * 4 = 12, so each row gets 3 zero bytes.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = uint32_t(rowBytes * h);
    Bytes out;
    auto le16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto le32 = [&](uint32_t v) { le16(v & 0xffff); le16(v >> 16); };
    out = {'B', 'M'};
    // File size is the 14-byte file header plus the 40-byte info header plus the pixel bytes. For
    // 3 × 2 that is 54 + 24 = 78.
    le32(14 + 40 + pixelBytes);
    le32(0);
    le32(14 + 40);
    le32(40);
    le32(uint32_t(w));
    // The negative height, stored in two's complement, marks the rows as top first.
    le32(uint32_t(-h));
    le16(1);
    le16(24);
    for (int i = 0; i < 6; ++i) le32(0);  // no compression, sizes, resolution, palette
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // BMP stores each pixel with its channels reversed, so p[2] comes first.
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        out.resize(out.size() + size_t(rowBytes - w * 3), 0);
    }
    return out;
}

TEST(MakeTextureData, TopDownBmpKeepsItsSizeAndRowOrder) {
    const auto rgb = testPixels(3, 2, 3);
    std::string error;
    auto record = makeTextureData(topDownBmp(3, 2, rgb), &error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->mimeType, "image/png");
    EXPECT_EQ(record->width, 3);
    EXPECT_EQ(record->height, 2);
    ImageRGBA decoded;
    ASSERT_TRUE(decodeImageRGBA(record->bytes.data(), int32_t(record->bytes.size()), &decoded, nullptr));
    ASSERT_EQ(decoded.pixels.size(), 3u * 2u * 4u);
    // Pixel i of the result must equal source pixel i in the same order, which shows that the
    // first stored row stays at the top.
    for (size_t i = 0; i < 6; ++i) {
        for (size_t c = 0; c < 3; ++c) EXPECT_EQ(decoded.pixels[i * 4 + c], rgb[i * 3 + c]) << "pixel " << i;
        EXPECT_EQ(decoded.pixels[i * 4 + 3], 255);
    }
}

TEST(MakeTextureData, EveryTruncationOfEveryFormatFailsCleanly) {
    for (const char* format : {"png", "jpg", "bmp", "tga", "pnm", "psd", "gif", "hdr"}) {
        const Bytes whole = encode(format, 4, 4);
        // Tries every prefix from zero bytes up to one byte short of the whole file.
        for (size_t length = 0; length < whole.size(); ++length) {
            Bytes part(whole.begin(), whole.begin() + long(length));
            std::string error;
            auto record = makeTextureData(part, &error);
            if (!record) {
                // A refusal is accepted only with one of two texts: the "unsupported or damaged
                // image (" prefix, or "image size … is not supported".
                const bool known = error.rfind("unsupported or damaged image (", 0) == 0 ||
                                   (error.rfind("image size ", 0) == 0 && error.find(" is not supported") != std::string::npos);
                EXPECT_TRUE(known) << format << " " << length << ": " << error;
                continue;
            }
            // A header that stb_image accepts is stored; decoding must then fail or succeed cleanly.
            ImageRGBA decoded;
            std::string decodeError;
            // When decoding the stored bytes fails, the message must begin with the damaged-image
            // prefix.
            if (!decodeImageRGBA(record->bytes.data(), int32_t(record->bytes.size()), &decoded, &decodeError)) {
                EXPECT_EQ(decodeError.rfind("unsupported or damaged image (", 0), 0u);
            }
        }
    }
}

TEST(MakeTextureData, SizeLimits) {
    // A PNG header is enough: only the header is read for PNG.
    auto pngHeader = [](uint32_t w, uint32_t h) {
        Bytes bytes = encode("png", 1, 1);
        for (int i = 0; i < 4; ++i) {
            // Overwrites bytes 16–19 and 20–23 with w and h, most significant byte first, which
            // are the PNG header's width and height fields. For example, 16384 is written as 0, 0,
            // 0x40, 0.
            bytes[16 + i] = uint8_t(w >> (24 - 8 * i));
            bytes[20 + i] = uint8_t(h >> (24 - 8 * i));
        }
        return bytes;
    };
    std::string error;
    // 16384 on a side is accepted and 16385 is refused, so 16384 is the largest side allowed.
    auto largest = makeTextureData(pngHeader(16384, 16384), &error);
    ASSERT_TRUE(largest) << error;
    EXPECT_EQ(largest->width, 16384);
    EXPECT_FALSE(makeTextureData(pngHeader(16385, 1), &error));
    // The refusal names the size as widthxheight.
    EXPECT_EQ(error, "image size 16385x1 is not supported");
}

TEST(MakeTextureData, TinyFileClaimingAHugeImageIsRefusedBeforeDecoding) {
    // An 18-byte TGA header that claims 16000 × 16000 true-colour pixels.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3E, 0x80, 0x3E, 32, 0};
    std::string error;
    // Refused with the size message, even though the file holds only a header.
    EXPECT_FALSE(makeTextureData(tga, &error));
    EXPECT_EQ(error, "image size 16000x16000 is not supported");

    // A 16-bit PSD header of 6000 × 6000: stb_image would first decode it at 8 bytes a pixel.
    Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x17, 0x70, 0, 0, 0x17, 0x70, 0, 16, 0, 3};
    EXPECT_FALSE(makeTextureData(psd, &error));
    EXPECT_EQ(error, "image size 6000x6000 is not supported");
}

TEST(MakeTextureData, EmptyBytesAndIdsGrowByOne) {
    std::string error;
    // Empty input fails with the damaged-image prefix rather than a size message.
    EXPECT_FALSE(makeTextureData({}, &error));
    EXPECT_EQ(error.rfind("unsupported or damaged image (", 0), 0u) << error;

    // Pre-filled with a 2 × 1 image of 7s, so a failed decode can be shown to leave the output
    // untouched.
    ImageRGBA kept{2, 1, Bytes(8, 7)};
    const Bytes text = {'t', 'e', 'x', 't'};
    error.clear();
    EXPECT_FALSE(decodeImageRGBA(text.data(), int32_t(text.size()), &kept, &error));
    EXPECT_EQ(error.rfind("unsupported or damaged image (", 0), 0u) << error;
    EXPECT_EQ(kept.width, 2);
    EXPECT_EQ(kept.pixels, Bytes(8, 7));

    Bytes png = encode("png", 2, 2);
    auto a = makeTextureData(png, nullptr);
    auto b = makeTextureData(png, nullptr);
    ASSERT_TRUE(a && b);
    // Two records made from the same bytes still receive consecutive ids, and the first id is at
    // least 1.
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_GE(a->id, 1u);
}

TEST(MakeCheckerTexture, CellsAndMarker) {
    // 512 pixels with 8 cells gives 64-pixel cells. (0, 0) is a dark cell and (64, 0) a light one.
    // Rows from 448 to 511 form the last row of cells, whose first cell (x 0–63) has a reddish
    // marker colour, and x = 64 on that row is dark again.
    auto record = makeCheckerTexture(512, 8);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mimeType, "image/png");
    ImageRGBA image;
    ASSERT_TRUE(decodeImageRGBA(record->bytes.data(), int32_t(record->bytes.size()), &image, nullptr));
    ASSERT_EQ(image.width, 512);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &image.pixels[(size_t(y) * 512 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{70, 70, 78, 255}));
    EXPECT_EQ(pixel(64, 0), (std::vector<int>{200, 200, 208, 255}));
    EXPECT_EQ(pixel(0, 448), (std::vector<int>{220, 200, 208, 255}));
    EXPECT_EQ(pixel(63, 511), (std::vector<int>{220, 200, 208, 255}));
    EXPECT_EQ(pixel(64, 511), (std::vector<int>{70, 70, 78, 255}));

    auto fine = makeCheckerTexture(4, 10);
    ASSERT_TRUE(decodeImageRGBA(fine->bytes.data(), int32_t(fine->bytes.size()), &image, nullptr));
    // Neighbouring pixels at bytes 0 and 4 must differ.
    EXPECT_NE(image.pixels[0], image.pixels[4]);  // 1-pixel cells
}

}  // namespace
}  // namespace kivo
