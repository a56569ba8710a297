// Draws one view of a scene (lit meshes, wireframe, grid, object gizmos, Edit Mode overlay,
// selection outline) into an off-screen texture, from a RenderView: no editor, no Dear ImGui.
// Caches GPU meshes by id and revision and textures by record id; call it before Dear ImGui renders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "scene/scene_state.h"
#include "viewport/framebuffer.h"
#include "viewport/gpu_mesh.h"
#include "viewport/line_batch.h"
#include "viewport/shader_program.h"
#include "viewport/world_matrix_table.h"

namespace kivo {

struct RenderView {
    const Scene* scene = nullptr;  // null draws nothing
    int32_t width = 0;             // framebuffer pixels; 0 or less draws nothing
    int32_t height = 0;
    glm::mat4 view = glm::mat4(1.0f);
    glm::mat4 proj = glm::mat4(1.0f);
    glm::vec3 cameraPos = glm::vec3(0.0f);
    bool orthographic = false;
    float pixelScale = 1.0f;  // framebuffer pixels per interface point
    const std::vector<int32_t>* selectedIds = nullptr;  // null in Edit Mode
    int32_t activeId = 0;
    int32_t editedObjectId = 0;                      // 0 in Object Mode
    const VertexSelection* vertexSelected = nullptr;  // Edit Mode only
    ElementSelectMode selectMode = ElementSelectMode::Vertex;
    bool showGrid = true;
    bool wireframe = false;
    bool xray = false;
};

struct MeshCacheEntry {
    std::unique_ptr<GpuMesh> gpuMesh;
    uint64_t revision = 0;  // 0 before the first upload
    uint64_t lastFrame = 0;
};

struct TextureCacheEntry {
    uint32_t texture = 0;  // 0 when the image could not be decoded
    bool tried = false;
    uint64_t lastFrame = 0;
};

// Sample count for the scene target from GL_MAX_SAMPLES: at most 4, at least 1 (no multisampling).
int32_t msaaSampleCount(int32_t maxSamples);

// Ground grid size for a camera at height y: lines every `scale` units (1, 10, ... 100000) over a
// square reaching `extent` from the point below the camera.
struct GridLayout {
    float scale = 1.0f;
    float extent = 60.0f;
};
GridLayout gridLayoutForHeight(float cameraHeight);

struct Renderer {
    ShaderProgram meshProgram;
    ShaderProgram colorProgram;
    ShaderProgram gridProgram;
    ShaderProgram maskProgram;
    ShaderProgram outlineProgram;
    Framebuffer msaaTarget;
    Framebuffer resolveTarget;  // its colour texture is the image of the last rendered frame
    Framebuffer maskTarget;
    int32_t msaaSamples = 1;
    uint32_t emptyVao = 0;
    LineBatch lineBatch;
    std::unordered_map<uint64_t, MeshCacheEntry> meshCache;
    std::unordered_map<uint64_t, TextureCacheEntry> textureCache;
    uint64_t frameCounter = 0;
    bool initialized = false;

    // Per-frame scratch kept between frames so that drawing an unchanged scene allocates nothing.
    WorldMatrixTable worldTable;
    std::vector<ColorVertex> overlayVertices;
    // Unique edges of the mesh in Edit Mode, kept while its id and revision stay the same, so the
    // overlay does not rebuild the edge set every frame.
    uint64_t editEdgesMeshId = 0;
    uint64_t editEdgesRevision = 0;
    std::vector<EdgeKey> editEdges;

    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    // Needs a current OpenGL 3.3 core context and a loaded function table. Builds the programs;
    // the first failure returns false with "<program> (<stage>): <driver log>".
    bool initialize(std::string* error);
    // Draws one frame into resolveTarget and returns its colour texture: the image to show. Returns
    // 0 when nothing could be drawn (not initialised, no scene, an empty size, or a target that
    // could not be created); a caller never shows texture 0.
    uint32_t render(const RenderView& view);
    // The cached OpenGL texture of a scene texture (decoded on first use), 0 when there is none or
    // it does not decode. Refreshes the entry without advancing the frame counter.
    uint32_t textureFor(const std::shared_ptr<const TextureData>& data);
    // Deletes every OpenGL object; call while the context still exists. Nothing when not initialised.
    void shutdown();

    // Pieces of a frame.
    GpuMesh& gpuMeshFor(const Mesh& mesh);
    // Sets the material uniforms of the "mesh" program; true when every fragment it shades at
    // uAlpha 1 is opaque (no texture and a base alpha of 1), so blending can be skipped.
    bool applyMaterial(const Scene& scene, int32_t materialIndex);
    static bool isSelected(const RenderView& view, int32_t objectId);
    void evictUnused();
    void drawObjectGizmos(const RenderView& view);
    void drawEditOverlay(const RenderView& view, const SceneObject& object, const glm::mat4& world);
    void drawSelectionOutline(const RenderView& view);
};

}  // namespace kivo
