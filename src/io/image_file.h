// The file-facing half of images: reading an image file into a shared texture record, and
// which file extensions count as images. Decoding bytes is scene/image.h; this adds the file.
#pragma once

#include <memory>
#include <string>

#include "scene/texture_data.h"

namespace kivo {

// Reads an image file and makes a record; failures name the file.
std::shared_ptr<const TextureData> loadTextureFile(const std::string& path, std::string* error);

// True for the extensions of the image formats the editor imports (case-insensitive).
bool isSupportedImageFile(const std::string& path);

}  // namespace kivo
