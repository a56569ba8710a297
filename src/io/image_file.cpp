/*
 * Reads an image file's bytes and passes them to makeTextureData for decoding, prefixing any
 * decode message with the file's name. It also recognises image files by their lowercased
 * extension alone, without opening them.
 */
#include "io/image_file.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

#include "io/files.h"
#include "scene/image.h"

namespace kivo {

std::shared_ptr<const TextureData> loadTextureFile(const std::string& path, std::string* error) {
    std::string contents;
    if (!readFile(path, &contents, error)) return nullptr;
    std::string inner;
    auto record = makeTextureData(std::vector<uint8_t>(contents.begin(), contents.end()), &inner);
    // Only decoding errors get the file-name prefix here; a failed readFile keeps its own message
    // as it is.
    if (!record && error) *error = fileNameOf(path) + ": " + inner;
    return record;
}

bool isSupportedImageFile(const std::string& path) {
    const std::string extension = asciiLower(pathToUtf8(utf8ToPath(path).filename().extension()));
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".psd",
                                              ".gif", ".hdr", ".pic", ".pnm", ".ppm", ".pgm"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

}  // namespace kivo
