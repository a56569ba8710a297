// The encoded image shared by scene textures, undo snapshots, the renderer and the exporters.
// A record never changes after it is made; copies share it through std::shared_ptr, and its
// process-wide id lets caches tell images apart without comparing bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

struct TextureData {
    std::string mimeType;        // "image/png" or "image/jpeg"
    std::vector<uint8_t> bytes;  // the complete encoded file
    int32_t width = 0;
    int32_t height = 0;
    uint64_t id = 0;             // unique in the process, stamped at creation

    // ".jpg" for "image/jpeg", ".png" for anything else: the extension of files written from it.
    std::string fileExtension() const;
};

// The only way records are made: moves the type and bytes in and stamps the next id
// (the first record of the process gets 1).
std::shared_ptr<const TextureData> createTextureData(std::string mimeType, std::vector<uint8_t> bytes, int32_t width,
                                                     int32_t height);

}  // namespace kivo
