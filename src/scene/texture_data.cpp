/*
 * Makes the shared, read-only image records and stamps each with an id from one process-wide
 * atomic counter.
 */
#include "scene/texture_data.h"

#include <atomic>

namespace kivo {

namespace {
std::atomic<uint64_t> nextTextureDataId{1};
}

std::shared_ptr<const TextureData> createTextureData(std::string mimeType, std::vector<uint8_t> bytes, int32_t width,
                                                     int32_t height) {
    auto record = std::make_shared<TextureData>();
    record->mimeType = std::move(mimeType);
    record->bytes = std::move(bytes);
    record->width = width;
    record->height = height;
    // fetch_add returns the old value, so ids start at 1 and stay distinct across threads.
    record->id = nextTextureDataId.fetch_add(1);
    return record;
}

std::string TextureData::fileExtension() const {
    return mimeType == "image/jpeg" ? ".jpg" : ".png";
}

}  // namespace kivo
