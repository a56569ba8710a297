// The renderer's GPU caches and its start-up, counted through the loader's table: uploads per
// mesh revision, decodes per texture, eviction after three unused frames, and no work at all
// for a scene that did not change.
#include "viewport/render_test_support.h"

#include <cstring>

#include "scene/image.h"
#include "scene/primitives.h"

namespace kivo {
namespace {

struct UploadCounts {
    static inline int buffers = 0;
    static inline int textures = 0;  // sRGB images uploaded (their first level): one per decoded texture
    static inline PFNGLBUFFERDATAPROC bufferData = nullptr;
    static inline PFNGLTEXIMAGE2DPROC texImage = nullptr;
    static void APIENTRY countBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        ++buffers;
        bufferData(target, size, data, usage);
    }
    static void APIENTRY countTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                       GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
        if (internalFormat == GL_SRGB8_ALPHA8 && level == 0) ++textures;
        texImage(target, level, internalFormat, width, height, border, format, type, pixels);
    }
    static void reset() { buffers = textures = 0; }
};

class RendererCache : public test::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        UploadCounts::reset();
        UploadCounts::bufferData = glBufferData;
        UploadCounts::texImage = glTexImage2D;
        glBufferData = &UploadCounts::countBufferData;
        glTexImage2D = &UploadCounts::countTexImage;
    }
    void TearDown() override {
        glBufferData = UploadCounts::bufferData;
        glTexImage2D = UploadCounts::texImage;
        RendererTest::TearDown();
    }
};

// Buffers one mesh upload specifies: triangle vertices and indices, edge vertices and indices.
constexpr int kBuffersPerMesh = 4;

TEST_F(RendererCache, MeshesUploadOncePerRevisionAndGoAfterThreeUnusedFrames) {
    SceneObject* a = addMesh(makeCube(1.0f), {-1, 0, 0});
    SceneObject* b = addMesh(makeCube(1.0f), {1, 0, 0});
    // The same mesh drawn twice in a frame (shaded, wireframe, outline) is still one upload.
    view.wireframe = true;
    const std::vector<int32_t> selection = {a->id};
    view.selectedIds = &selection;
    view.activeId = a->id;
    renderer.render(view);
    EXPECT_EQ(UploadCounts::buffers, 2 * kBuffersPerMesh);
    for (int i = 0; i < 5; ++i) renderer.render(view);
    EXPECT_EQ(UploadCounts::buffers, 2 * kBuffersPerMesh) << "an unchanged scene uploads nothing";

    // A new revision uploads that mesh once more, into the same GPU mesh.
    const uint32_t vao = renderer.meshCache.at(a->mesh->id).gpuMesh->triangleVao;
    a->mesh->setSmooth(true);
    UploadCounts::reset();
    renderer.render(view);
    renderer.render(view);
    EXPECT_EQ(UploadCounts::buffers, kBuffersPerMesh);
    EXPECT_EQ(renderer.meshCache.at(a->mesh->id).revision, a->mesh->revision);
    EXPECT_EQ(renderer.meshCache.at(a->mesh->id).gpuMesh->triangleVao, vao);

    // Hidden for two frames it stays; the third unused frame drops it; showing it uploads again.
    b->visible = false;
    renderer.render(view);
    renderer.render(view);
    EXPECT_EQ(renderer.meshCache.count(b->mesh->id), 1u);
    renderer.render(view);
    EXPECT_EQ(renderer.meshCache.count(b->mesh->id), 0u);
    EXPECT_EQ(renderer.meshCache.size(), 1u);
    b->visible = true;
    UploadCounts::reset();
    renderer.render(view);
    EXPECT_EQ(UploadCounts::buffers, kBuffersPerMesh);

    // A copied mesh has a new id and an entry of its own; the replaced one is dropped in time.
    const uint64_t oldId = b->mesh->id;
    b->mesh = std::make_unique<Mesh>(*b->mesh);
    for (int i = 0; i < 3; ++i) renderer.render(view);
    EXPECT_EQ(renderer.meshCache.count(oldId), 0u);
    EXPECT_EQ(renderer.meshCache.count(b->mesh->id), 1u);
}

std::shared_ptr<const TextureData> makeTexture() { return makeCheckerTexture(8, 2); }

TEST_F(RendererCache, TexturesDecodeOnceAndFailuresAreNotRetriedWhileCached) {
    scene.textures.push_back({"checker", makeTexture(), ""});
    Material material;
    material.baseColorTexture = 0;
    scene.materials.push_back(material);
    SceneObject* object = addMesh(makeCube(1.0f));
    object->material = 0;
    // Two objects share the texture: still one decode.
    addMesh(makeCube(1.0f), {2, 0, 0})->material = 0;

    for (int i = 0; i < 4; ++i) renderer.render(view);
    EXPECT_EQ(UploadCounts::textures, 1);
    const uint32_t texture = renderer.textureFor(scene.textures[0].data);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(UploadCounts::textures, 1);
    EXPECT_EQ(renderer.textureFor(nullptr), 0u);

    // Previews of other panels refresh the entry without counting a frame.
    const uint64_t frames = renderer.frameCounter;
    renderer.textureFor(scene.textures[0].data);
    EXPECT_EQ(renderer.frameCounter, frames);

    // Unused for three rendered frames: deleted; used again: decoded again.
    scene.materials[0].baseColorTexture = -1;
    for (int i = 0; i < 3; ++i) renderer.render(view);
    EXPECT_TRUE(renderer.textureCache.empty());
    scene.materials[0].baseColorTexture = 0;
    renderer.render(view);
    EXPECT_EQ(UploadCounts::textures, 2);

    // Bytes that do not decode are tried once; the entry remembers the failure until evicted.
    std::vector<uint8_t> good = makeTexture()->bytes;
    std::shared_ptr<const TextureData> broken = createTextureData("image/png", {1, 2, 3, 4}, 8, 8);
    scene.textures.push_back({"broken", broken, ""});
    scene.materials[0].baseColorTexture = 1;
    renderer.render(view);
    EXPECT_TRUE(renderer.textureCache.at(broken->id).tried);
    EXPECT_EQ(renderer.textureFor(broken), 0u);
    // Records never change in the program; the test rewrites this one (made non-const and shared
    // as const) so that it would decode now, to show that the cached failure is not retried.
    std::const_pointer_cast<TextureData>(broken)->bytes = good;
    renderer.render(view);
    EXPECT_EQ(renderer.textureFor(broken), 0u);
    EXPECT_EQ(UploadCounts::textures, 2);
    scene.materials[0].baseColorTexture = -1;
    for (int i = 0; i < 3; ++i) renderer.render(view);
    EXPECT_EQ(renderer.textureCache.count(broken->id), 0u);
    EXPECT_NE(renderer.textureFor(broken), 0u);
    EXPECT_EQ(UploadCounts::textures, 3);
}

TEST_F(RendererCache, ShutdownReleasesEverythingAndInitializeCanRunAgain) {
    addMesh(makeCube(1.0f));
    renderer.render(view);
    renderer.shutdown();
    EXPECT_FALSE(renderer.initialized);
    EXPECT_TRUE(renderer.meshCache.empty());
    EXPECT_EQ(renderer.resolveTarget.fbo, 0u);
    EXPECT_EQ(renderer.meshProgram.id, 0u);
    EXPECT_EQ(renderer.emptyVao, 0u);
    EXPECT_EQ(renderer.render(view), 0u);
    std::string error;
    ASSERT_TRUE(renderer.initialize(&error)) << error;
    EXPECT_NE(renderer.render(view), 0u);
}

// Breaks the grid program's fragment stage as it is handed to the driver.
struct BreakGridFragment {
    static inline PFNGLSHADERSOURCEPROC original = nullptr;
    static void APIENTRY shaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
        if (std::strstr(strings[0], "uFadeDistance") && std::strstr(strings[0], "fragColor")) {
            const char* broken = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = ; }\n";
            original(shader, 1, &broken, nullptr);
            return;
        }
        original(shader, count, strings, lengths);
    }
};

TEST_F(RendererCache, StartupStopsAtTheFirstProgramThatFails) {
    renderer.shutdown();
    BreakGridFragment::original = glShaderSource;
    test::GlHook hook(glShaderSource, &BreakGridFragment::shaderSource);
    std::string error;
    EXPECT_FALSE(renderer.initialize(&error));
    EXPECT_EQ(error.rfind("grid (fragment): ", 0), 0u) << error;
    EXPECT_FALSE(renderer.initialized);
    // The programs built before it are not kept, and the later ones were not built.
    EXPECT_EQ(renderer.meshProgram.id, 0u);
    EXPECT_EQ(renderer.colorProgram.id, 0u);
    EXPECT_EQ(renderer.gridProgram.id, 0u);
    EXPECT_EQ(renderer.maskProgram.id, 0u);
    EXPECT_EQ(renderer.render(view), 0u);
}

}  // namespace
}  // namespace kivo
