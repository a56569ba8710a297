// Binary glTF 2.0 (GLB) export of a scene or of chosen objects: a node hierarchy with meshes,
// perspective cameras and punctual lights, metallic-roughness materials with embedded images,
// and every vertex in the binary chunk. Only finite numbers within glTF's ranges are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

class Scene;

struct GlbExportOptions {
    // False: every object of the scene. True: exactly the objects whose id is in objectIds
    // (taken in scene order; order and duplicates in the list do not matter).
    bool selectedOnly = false;
    std::vector<int32_t> objectIds;
};

// Builds the whole GLB in memory. On success `out` is replaced by the file's bytes; on failure
// it is left untouched and `error` (may be null) receives the message.
bool exportGlb(const Scene& scene, const GlbExportOptions& options, std::vector<uint8_t>& out,
               std::string* error);

// exportGlb, then writes the bytes to `path` (UTF-8, used unchanged) with writeFileAtomic.
bool exportGlbFile(const Scene& scene, const std::string& path, const GlbExportOptions& options,
                   std::string* error);

// Length of a GLB file whose JSON and BIN chunks have the given padded lengths (no BIN chunk
// when binLength is 0). Files longer than kMaxGlbFileLength cannot be described by the
// container's 32-bit length fields and are refused.
uint64_t glbFileLength(uint64_t jsonLength, uint64_t binLength);
inline constexpr uint64_t kMaxGlbFileLength = 0xFFFFFFFFull;

}  // namespace kivo
