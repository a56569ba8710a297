// The lit surface, textures and their transform, multisampling and the frame's own rules,
// checked on pixels read back from the renderer's image.
#include "viewport/render_test_support.h"

#include <stb_image_write.h>

#include "scene/image.h"
#include "scene/primitives.h"

namespace kivo {
namespace {

using test::kClearColor;
using test::Rgb;

struct MaterialCase {
    const char* name;
    glm::vec4 baseColor;
    float metallic;
    float roughness;
};

class RendererShading : public test::RendererTest {};

TEST_F(RendererShading, FlatFaceMatchesTheLightingFormula) {
    const MaterialCase cases[] = {
        {"rough dielectric", {0.8f, 0.3f, 0.2f, 1.0f}, 0.0f, 0.9f},
        {"smooth dielectric", {0.2f, 0.5f, 0.8f, 1.0f}, 0.0f, 0.1f},
        {"rough metal", {0.9f, 0.7f, 0.3f, 1.0f}, 1.0f, 0.8f},
        {"smooth metal", {0.95f, 0.95f, 0.95f, 1.0f}, 1.0f, 0.05f},
        {"half metal, roughness clamped from 0", {0.5f, 0.8f, 0.4f, 1.0f}, 0.5f, 0.0f},
        {"translucent", {0.1f, 0.9f, 0.3f, 0.4f}, 0.0f, 0.5f},
    };
    SceneObject* quad = addMesh(test::makeFrontQuad(4.0f));
    quad->material = 0;
    scene.materials.emplace_back();
    for (const bool orthographic : {true, false}) {
        if (orthographic) {
            lookFromFront(3.0f);
        } else {
            lookFrom(glm::vec3(0, 0, 6), glm::vec3(0));
        }
        for (const MaterialCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (orthographic ? ", orthographic" : ", perspective"));
            scene.materials[0].baseColor = c.baseColor;
            scene.materials[0].metallic = c.metallic;
            scene.materials[0].roughness = c.roughness;
            const test::Image image = renderFrame();
            const glm::dvec3 lit = test::referenceShade(glm::dvec3(c.baseColor), c.metallic, c.roughness,
                                                        glm::dvec3(0, 0, 1), glm::dvec3(0, 0, 1));
            // Blended over the clear colour by the base alpha.
            const double a = c.baseColor.a;
            const Rgb expected{(lit.r * a + 0.188 * (1 - a)) * 255, (lit.g * a + 0.188 * (1 - a)) * 255,
                               (lit.b * a + 0.196 * (1 - a)) * 255};
            // The centre pixel looks along the axis within half a pixel.
            EXPECT_LE(test::maxChannelDifference(test::pixelRgb(image, 64, 64), expected), 3.0)
                << "got " << test::pixelRgb(image, 64, 64).r << "," << test::pixelRgb(image, 64, 64).g << ","
                << test::pixelRgb(image, 64, 64).b << " expected " << expected.r << "," << expected.g << ","
                << expected.b;
            EXPECT_LE(test::maxChannelDifference(test::pixelRgb(image, 2, 2), kClearColor), 1.0);
        }
    }
}

TEST_F(RendererShading, BackFacesAreLitLikeFrontFacesAndMissingMaterialsUseTheDefault) {
    Mesh quad = test::makeFrontQuad(4.0f);
    std::reverse(quad.faces.edit()[0].corners.begin(), quad.faces.edit()[0].corners.end());
    SceneObject* object = addMesh(std::move(quad));
    const glm::dvec3 lit = test::referenceShade(glm::dvec3(0.8), 0.0, 0.5, glm::dvec3(0, 0, 1), glm::dvec3(0, 0, 1));
    for (const int32_t material : {-1, 3}) {
        object->material = material;
        const test::Image image = renderFrame();
        EXPECT_LE(test::maxChannelDifference(test::pixelRgb(image, 64, 64), {lit.r * 255, lit.g * 255, lit.b * 255}),
                  3.0)
            << "material index " << material;
    }
}

// A 16 × 16 image of four 8 × 8 quadrants: red, green on the top half; blue, white below. Large
// quadrants keep linear filtering from blending colours away from their borders.
std::shared_ptr<const TextureData> makeQuadrantTexture() {
    const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) pixels.insert(pixels.end(), colors[(y / 8) * 2 + x / 8], colors[(y / 8) * 2 + x / 8] + 4);
    }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(appendToByteVector, &png, 16, 16, 4, pixels.data(), 64);
    return makeTextureData(std::move(png), nullptr);
}

// Texture coordinates (first image row at t = 0) that the texture-transform convention gives
// for mesh UV (u, v).
glm::dvec2 transformedUv(glm::vec2 uv, glm::vec2 scale, glm::vec2 offset, float rotationDeg) {
    const glm::dvec2 u(uv), s(scale), o(offset);
    const double r = double(rotationDeg) * 3.14159265358979 / 180.0;
    const double x = u.x * s.x, y = (1.0 - u.y) * s.y;
    return {std::cos(r) * x + std::sin(r) * y + o.x, -std::sin(r) * x + std::cos(r) * y + o.y};
}

int quadrantAt(glm::dvec2 st) {
    const glm::dvec2 f = st - glm::floor(st);
    return int(f.y * 2.0) * 2 + int(f.x * 2.0);
}

// Within a texel and a half of a quadrant border, where filtering mixes colours.
bool nearQuadrantBorder(glm::dvec2 st) {
    const glm::dvec2 f = (st - glm::floor(st)) * 2.0;
    const glm::dvec2 d = glm::abs(f - glm::round(f));
    return d.x < 0.2 || d.y < 0.2;
}

TEST_F(RendererShading, TexturedCubeFollowsTheTextureTransformConvention) {
    scene.textures.push_back({"quadrants", makeQuadrantTexture(), ""});
    Material material;
    material.baseColor = glm::vec4(1.0f);
    material.baseColorTexture = 0;
    scene.materials.push_back(material);
    SceneObject* cube = addMesh(makeCube(4.0f));
    cube->material = 0;

    // Lit colour of each texel's colour on the face turned to the camera (sRGB texels arrive linear).
    const glm::dvec3 texelColors[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    Rgb litTexel[4];
    for (int i = 0; i < 4; ++i) {
        const glm::dvec3 lit = test::referenceShade(texelColors[i], 0.0, 0.5, glm::dvec3(0, 0, 1), glm::dvec3(0, 0, 1));
        litTexel[i] = {lit.r * 255, lit.g * 255, lit.b * 255};
    }
    struct TransformCase {
        glm::vec2 scale;
        glm::vec2 offset;
        float rotationDeg;
    };
    const TransformCase cases[] = {
        {{1, 1}, {0, 0}, 0},       {{1, 1}, {0.5f, 0}, 0},     {{1, 1}, {0, 0.5f}, 0},
        {{2, 2}, {0, 0}, 0},       {{1, 1}, {0, 0}, 90},       {{1, 1}, {0.25f, 0.75f}, 90},
        {{-1, 1}, {0, 0}, 0},      {{1, 3}, {0.1f, 0.2f}, 30},
    };
    // Sample points on the +Z face (mesh UV = position mapped from the face's corners).
    const glm::vec2 samples[] = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}, {0.45f, 0.6f},
                                 {0.1f, 0.55f}, {0.65f, 0.35f}, {0.9f, 0.95f}};
    lookFromFront(3.0f);
    int checked = 0;
    for (const TransformCase& c : cases) {
        scene.materials[0].uvScale = c.scale;
        scene.materials[0].uvOffset = c.offset;
        scene.materials[0].uvRotationDeg = c.rotationDeg;
        const test::Image image = renderFrame();
        for (const glm::vec2& uv : samples) {
            const glm::dvec2 st = transformedUv(uv, c.scale, c.offset, c.rotationDeg);
            if (nearQuadrantBorder(st)) continue;
            ++checked;
            const glm::ivec2 pixel = pixelOf(glm::vec3(uv.x * 4 - 2, uv.y * 4 - 2, 2));
            const Rgb got = test::pixelRgb(image, pixel.x, pixel.y);
            int nearest = 0;
            for (int i = 1; i < 4; ++i) {
                if (test::maxChannelDifference(got, litTexel[i]) < test::maxChannelDifference(got, litTexel[nearest]))
                    nearest = i;
            }
            EXPECT_EQ(nearest, quadrantAt(st))
                << "uv " << uv.x << "," << uv.y << " scale " << c.scale.x << "," << c.scale.y << " offset "
                << c.offset.x << "," << c.offset.y << " rotation " << c.rotationDeg;
            EXPECT_LE(test::maxChannelDifference(got, litTexel[nearest]), 4.0);
        }
    }
    EXPECT_GT(checked, 30);
}

TEST_F(RendererShading, MultisampledFrameIsResolvedWithSmoothedEdges) {
    EXPECT_EQ(msaaSampleCount(0), 1);
    EXPECT_EQ(msaaSampleCount(1), 1);
    EXPECT_EQ(msaaSampleCount(2), 2);
    EXPECT_EQ(msaaSampleCount(4), 4);
    EXPECT_EQ(msaaSampleCount(16), 4);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    ASSERT_EQ(renderer.msaaSamples, msaaSampleCount(maxSamples));
    ASSERT_GT(renderer.msaaSamples, 1) << "llvmpipe offers multisampling";

    // A square turned by 30 degrees: its slanted edges cross pixels partly.
    SceneObject* quad = addMesh(test::makeFrontQuad(3.0f));
    quad->transform.rotationEulerDeg = glm::vec3(0, 0, 30);
    const test::Image image = renderFrame();
    EXPECT_NE(renderer.msaaTarget.fbo, 0u);
    EXPECT_EQ(renderer.msaaSamples, msaaSampleCount(maxSamples));
    const Rgb inside = test::pixelRgb(image, 64, 64);
    int partial = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double g = test::pixelRgb(image, x, y).g;
            if (g > kClearColor.g + 8 && g < inside.g - 8) ++partial;
        }
    }
    // The outline of the square is about 4 × 3 × 128 / 6 pixels long; most of its pixels are mixed.
    EXPECT_GT(partial, 100);
}

// Leaves multisampled renderbuffers without storage, so their framebuffer is incomplete.
struct RefuseMultisampleStorage {
    static inline int calls = 0;
    static void APIENTRY storage(GLenum, GLsizei, GLenum, GLsizei, GLsizei) { ++calls; }
};

TEST_F(RendererShading, WithoutAMultisampleTargetTheRendererStaysSingleSampled) {
    addMesh(test::makeFrontQuad(4.0f));
    {
        test::GlHook refuse(glRenderbufferStorageMultisample, &RefuseMultisampleStorage::storage);
        const test::Image image = renderFrame();
        EXPECT_EQ(renderer.msaaSamples, 1);
        EXPECT_EQ(renderer.msaaTarget.fbo, 0u);
        // The frame is drawn all the same, straight into the shown target.
        const glm::dvec3 lit = test::referenceShade(glm::dvec3(0.8), 0.0, 0.5, glm::dvec3(0, 0, 1), glm::dvec3(0, 0, 1));
        EXPECT_LE(test::maxChannelDifference(test::pixelRgb(image, 64, 64), {lit.r * 255, lit.g * 255, lit.b * 255}), 3.0);
    }
    // For good: a new size does not try again.
    const int callsBefore = RefuseMultisampleStorage::calls;
    EXPECT_GT(callsBefore, 0);
    view.width = 100;
    renderFrame();
    EXPECT_EQ(renderer.msaaSamples, 1);
    EXPECT_EQ(renderer.msaaTarget.fbo, 0u);
}

TEST_F(RendererShading, FrameRulesSizeFailuresAndStateLeftBehind) {
    addMesh(test::makeFrontQuad(4.0f));
    // Nothing drawn: no frame counted, nothing to show.
    for (const glm::ivec2& size : {glm::ivec2(0, 128), glm::ivec2(128, 0), glm::ivec2(-5, 10)}) {
        view.width = size.x;
        view.height = size.y;
        EXPECT_EQ(renderer.render(view), 0u);
    }
    view.scene = nullptr;
    view.width = view.height = 128;
    EXPECT_EQ(renderer.render(view), 0u);
    EXPECT_EQ(renderer.frameCounter, 0u);
    view.scene = &scene;

    const uint32_t shown = renderer.render(view);
    EXPECT_NE(shown, 0u);
    EXPECT_EQ(shown, renderer.resolveTarget.colorTexture);
    EXPECT_EQ(renderer.frameCounter, 1u);
    GLint binding = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_DEPTH_TEST, &binding);
    EXPECT_EQ(binding, 0);

    // A target larger than the driver allows cannot be made: the frame is skipped and no texture
    // is handed out, not even the released one of the previous size.
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    view.width = maxTexture + 1;
    EXPECT_EQ(renderer.render(view), 0u);
    EXPECT_EQ(renderer.resolveTarget.fbo, 0u);
    EXPECT_EQ(renderer.resolveTarget.colorTexture, 0u);
    EXPECT_EQ(renderer.maskTarget.fbo, 0u);
    // The next usable size draws again.
    view.width = 96;
    view.height = 80;
    EXPECT_NE(renderer.render(view), 0u);
    EXPECT_EQ(renderer.resolveTarget.desc.width, 96);
    EXPECT_EQ(renderer.maskTarget.desc.height, 80);
}

TEST(GridLayout, ScaleAndExtentFollowTheCameraHeight) {
    const struct {
        float height, scale, extent;
    } cases[] = {{2, 1, 60}, {-2, 1, 60}, {60, 1, 720}, {61, 10, 732}, {600, 10, 7200},
                 {601, 100, 7212}, {1e9f, 100000, 12e9f}};
    for (const auto& c : cases) {
        const GridLayout layout = gridLayoutForHeight(c.height);
        EXPECT_EQ(layout.scale, c.scale) << c.height;
        EXPECT_FLOAT_EQ(layout.extent, c.extent) << c.height;
    }
}

}  // namespace
}  // namespace kivo
