/*
 * Turns encoded image bytes into shared texture records and decodes them to RGBA through
 * stb_image. makeTextureData reads only the header to check the size, keeps PNG and JPEG bytes as
 * they are, and for any other format checks a decode-memory budget, decodes to RGBA and re-encodes
 * as PNG through encodePng, which collects its output with appendToByteVector. Failures reach the
 * caller through setError, with stb_image's failure reason where it gives one.
 */
#include "scene/image.h"

#include <algorithm>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

#include "scene/error_text.h"

namespace kivo {

namespace {

// Largest width or height accepted, checked against the header before any pixels are allocated.
constexpr int32_t kMaxImageSide = 16384;
// Formats other than PNG and JPEG are decoded whole and re-encoded at once. stb_image
// allocates the full output from the header alone, so a tiny file claiming a huge image
// could otherwise demand gigabytes; this budget bounds that work.
constexpr uint64_t kMaxConvertBytes = 256ull << 20;

std::string damagedMessage() {
    const char* reason = stbi_failure_reason();
    // When stb_image gives no reason, the message says "unknown".
    return std::string("unsupported or damaged image (") + (reason ? reason : "unknown") + ")";
}

std::string sizeMessage(int32_t width, int32_t height) {
    return "image size " + std::to_string(width) + "x" + std::to_string(height) + " is not supported";
}

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Bytes one decoded pixel occupies while stb_image works: HDR decodes through floats and
// 16-bit sources through 16-bit channels before the 8-bit result is made.
uint64_t decodeBytesPerPixel(const std::vector<uint8_t>& bytes) {
    // stb_image takes an int length, so the format tests see at most INT32_MAX bytes.
    const int size = int(std::min<size_t>(bytes.size(), size_t(INT32_MAX)));
    // Float channels plus the 8-bit result: a 4096 × 4096 HDR needs 4096 × 4096 × 20 bytes = 320
    // MiB, over the 256 MiB budget.
    if (stbi_is_hdr_from_memory(bytes.data(), size)) return 16 + 4;
    // stb_image's own 16-bit test misreads PSD headers, so their depth field is read here.
    const bool psd = startsWith(bytes, {'8', 'B', 'P', 'S'});
    // A PSD counts as 16-bit when bytes 22–23 hold 16, big-endian.
    const bool sixteenBit = psd ? bytes.size() >= 24 && bytes[22] == 0 && bytes[23] == 16
                                : stbi_is_16_bit_from_memory(bytes.data(), size) != 0;
    return sixteenBit ? 8 + 4 : 4;
}

std::vector<uint8_t> encodePng(const uint8_t* pixels, int32_t width, int32_t height, bool* ok) {
    std::vector<uint8_t> png;
    *ok = stbi_write_png_to_func(
              [](void* context, void* data, int count) { appendToByteVector(context, data, count); }, &png, width,
              height, 4, pixels, width * 4) != 0;
    return png;
}

}  // namespace

void appendToByteVector(void* context, void* data, int32_t count) {
    auto* vector = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    vector->insert(vector->end(), bytes, bytes + count);
}

bool decodeImageRGBA(const uint8_t* data, int32_t size, ImageRGBA* out, std::string* error) {
    static const uint8_t kEmpty = 0;
    int width = 0, height = 0, channels = 0;
    // A size of zero or less gives stb_image a dummy byte and a length of 0, so it fails as
    // damaged instead of reading from `data`.
    stbi_uc* pixels = stbi_load_from_memory(size > 0 ? data : &kEmpty, std::max(size, 0), &width, &height, &channels, 4);
    if (!pixels) {
        setError(error, damagedMessage());
        return false;
    }
    out->width = width;
    out->height = height;
    // Four channels were requested, so the result is always width × height × 4 bytes, whatever the
    // file's own channel count.
    out->pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}

std::shared_ptr<const TextureData> makeTextureData(std::vector<uint8_t> bytes, std::string* error) {
    // Larger inputs cannot be passed as stb_image's int length.
    if (bytes.size() > size_t(INT32_MAX)) {
        setError(error, "unsupported or damaged image (file too large)");
        return nullptr;
    }
    const int32_t size = int32_t(bytes.size());
    static const uint8_t kEmpty = 0;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(size > 0 ? bytes.data() : &kEmpty, size, &width, &height, &channels)) {
        setError(error, damagedMessage());
        return nullptr;
    }
    // A top-down BMP reports its height as negative; it decodes to the absolute height.
    const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    // For example, a BMP with height -512 passes as 512 rows, while 20000 × 100 fails on its
    // width.
    if (width < 1 || width > kMaxImageSide || rows < 1 || rows > kMaxImageSide) {
        setError(error, sizeMessage(width, height));
        return nullptr;
    }
    // From here on the record and the budget use the positive row count.
    height = int(rows);
    if (startsWith(bytes, {0x89, 0x50, 0x4E, 0x47})) {
        return createTextureData("image/png", std::move(bytes), width, height);
    }
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        return createTextureData("image/jpeg", std::move(bytes), width, height);
    }
    // For example, a 4096 × 4096 8-bit BMP needs 64 MiB and is converted, while 8192 × 8192 needs
    // 256 MiB plus... no: 8192 × 8192 × 4 is exactly 256 MiB and still passes, since only larger
    // values fail.
    if (uint64_t(width) * uint64_t(height) * decodeBytesPerPixel(bytes) > kMaxConvertBytes) {
        setError(error, sizeMessage(width, height));
        return nullptr;
    }
    ImageRGBA image;
    if (!decodeImageRGBA(bytes.data(), size, &image, error)) return nullptr;
    bool encoded = false;
    // The PNG takes its size from the decoded image.
    std::vector<uint8_t> png = encodePng(image.pixels.data(), image.width, image.height, &encoded);
    if (!encoded) {
        setError(error, "could not convert the image to PNG");
        return nullptr;
    }
    return createTextureData("image/png", std::move(png), image.width, image.height);
}

std::shared_ptr<const TextureData> makeCheckerTexture(int32_t size, int32_t cells) {
    size = std::max(size, 1);
    cells = std::max(cells, 1);
    // Cell side in pixels: size 256 with 8 cells gives 32; more cells than pixels gives 1-pixel
    // cells.
    const int32_t cell = std::max(size / cells, 1);
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            // The top-left cell is dark and colours alternate along rows and columns.
            const bool dark = ((y / cell + x / cell) % 2) == 0;
            p[0] = dark ? 70 : 200;
            p[1] = dark ? 70 : 200;
            p[2] = dark ? 78 : 208;
            p[3] = 255;
            // Rows are stored first row first, so the last `cell` rows are the bottom; their first
            // `cell` columns get red raised to 220, the marker.
            if (x < cell && y >= size - cell) p[0] = 220;
        }
    }
    bool encoded = false;
    std::vector<uint8_t> png = encodePng(pixels.data(), size, size, &encoded);
    return createTextureData("image/png", std::move(png), size, size);
}

}  // namespace kivo
