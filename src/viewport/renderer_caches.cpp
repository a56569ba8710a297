// The renderer's GPU caches: meshes keyed by mesh id and re-uploaded when the revision changes,
// textures keyed by record id and decoded once per cache lifetime, both dropped after three
// rendered frames without use.
#include <glm/glm.hpp>

#include "scene/image.h"
#include "scene/mesh.h"
#include "viewport/gl_loader.h"
#include "viewport/gl_texture.h"
#include "viewport/renderer.h"

namespace kivo {

namespace {

// An entry is evicted once frameCounter is 3 past its last use: an entry used in frame 5 is kept
// in frames 6 and 7 and dropped at the end of frame 8.
constexpr uint64_t kFramesBeforeEviction = 3;

}  // namespace

GpuMesh& Renderer::gpuMeshFor(const Mesh& mesh) {
    MeshCacheEntry& entry = meshCache[mesh.id];
    if (!entry.gpuMesh) {
        entry.gpuMesh = std::make_unique<GpuMesh>();
        entry.revision = 0;
    }
    // Uploads only when the cached revision differs from the mesh's, so an unchanged mesh costs
    // nothing per frame.
    if (entry.revision != mesh.revision) {
        entry.gpuMesh->upload(mesh);
        entry.revision = mesh.revision;
    }
    entry.lastFrame = frameCounter;
    return *entry.gpuMesh;
}

uint32_t Renderer::textureFor(const std::shared_ptr<const TextureData>& data) {
    if (!data || !initialized) return 0;
    TextureCacheEntry& entry = textureCache[data->id];
    entry.lastFrame = frameCounter;
    if (entry.tried) return entry.texture;
    // The entry is marked tried before decoding, so an image that fails to decode stays at texture
    // 0 and is not decoded again until the entry is evicted.
    entry.tried = true;

    ImageRGBA image;
    if (data->bytes.empty() ||
        !decodeImageRGBA(data->bytes.data(), static_cast<int32_t>(data->bytes.size()), &image, nullptr)) {
        return 0;
    }
    entry.texture = uploadRgbaTexture(image.pixels.data(), image.width, image.height,
                                      TextureUpload{GL_SRGB8_ALPHA8, GL_REPEAT});
    return entry.texture;
}

void Renderer::evictUnused() {
    for (auto it = textureCache.begin(); it != textureCache.end();) {
        // lastFrame never exceeds frameCounter, so the unsigned difference cannot wrap.
        if (frameCounter - it->second.lastFrame >= kFramesBeforeEviction) {
            if (it->second.texture) glDeleteTextures(1, &it->second.texture);
            it = textureCache.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshCache.begin(); it != meshCache.end();) {
        if (frameCounter - it->second.lastFrame >= kFramesBeforeEviction) {
            if (it->second.gpuMesh) it->second.gpuMesh->release();
            it = meshCache.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kivo
