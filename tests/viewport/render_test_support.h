// Shared pieces of the GL tests of the renderer: one real context per test suite, a renderer
// fixture that saves the last frame as a PNG when a test fails, view helpers, window pixels and
// the double-precision reference of the surface shading.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "scene/scene.h"
#include "support/gl_test_context.h"
#include "support/pixels.h"
#include "support/test_support.h"
#include "viewport/gl_loader.h"
#include "viewport/renderer.h"

namespace kivo::test {

// Swaps one entry of the loader's table for the test's lifetime.
template <typename F>
struct GlHook {
    F& slot;
    F original;
    GlHook(F& entry, F replacement) : slot(entry), original(entry) { slot = replacement; }
    ~GlHook() { slot = original; }
    GlHook(const GlHook&) = delete;
    GlHook& operator=(const GlHook&) = delete;
};

class GlSuite : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        context = new GlTestContext();
        std::string error;
        if (!context->create(&error)) {
            delete context;
            context = nullptr;
            setupError = error;
        }
    }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }

protected:
    void SetUp() override { ASSERT_NE(context, nullptr) << setupError; }

    static inline GlTestContext* context = nullptr;
    static inline std::string setupError;
};

// The pixel at window coordinates (x, y), y counted from the bottom as OpenGL counts it.
inline Rgb pixelRgb(const Image& image, int x, int y) { return image.at(x, image.height - 1 - y); }

// Colours of the renderer as 0..255 values.
inline Rgb rgb255(double r, double g, double b) { return {r * 255.0, g * 255.0, b * 255.0}; }
inline const Rgb kClearColor = rgb255(0.188, 0.188, 0.196);

class RendererTest : public GlSuite {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(renderer.initialize(&error)) << error;
        view.scene = &scene;
        view.width = 128;
        view.height = 128;
        view.showGrid = false;
        lookFromFront(3.0f);
    }

    void TearDown() override {
        if (HasFailure() && frame.width > 0) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string path = artifactPath(std::string(info->test_suite_name()) + "." + info->name() + ".png");
            if (writePng(frame, path)) std::fprintf(stderr, "frame saved to %s\n", path.c_str());
        }
        renderer.shutdown();
    }

    // Orthographic camera on +Z looking down -Z; the square [-half, half]² fills the target, moved
    // by half a pixel so that lines at round coordinates run through pixel centres.
    void lookFromFront(float half) {
        const float dx = half / float(view.width), dy = half / float(view.height);
        view.view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
        view.proj = glm::ortho(-half + dx, half + dx, -half + dy, half + dy, 0.1f, 100.0f);
        view.cameraPos = glm::vec3(0, 0, 10);
        view.orthographic = true;
    }

    void lookFrom(const glm::vec3& eye, const glm::vec3& target, float fovDeg = 50.0f) {
        view.view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
        view.proj = glm::perspective(glm::radians(fovDeg), float(view.width) / float(view.height), 0.1f, 1000.0f);
        view.cameraPos = eye;
        view.orthographic = false;
    }

    // Window pixel (bottom-up) of a world point.
    glm::ivec2 pixelOf(const glm::vec3& world) const {
        const glm::vec4 clip = view.proj * view.view * glm::vec4(world, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return {int(std::floor((ndc.x * 0.5f + 0.5f) * float(view.width))),
                int(std::floor((ndc.y * 0.5f + 0.5f) * float(view.height)))};
    }

    Image renderFrame() {
        const uint32_t texture = renderer.render(view);
        EXPECT_NE(texture, 0u);
        frame = readFramebuffer(renderer.resolveTarget.fbo, view.width, view.height);
        return frame;
    }

    SceneObject* addMesh(Mesh mesh, const glm::vec3& position = glm::vec3(0.0f)) {
        SceneObject* object = scene.addObject(ObjectType::Mesh, "Mesh");
        *object->mesh = std::move(mesh);
        object->transform.position = position;
        return object;
    }

    Scene scene;
    Renderer renderer;
    RenderView view;
    Image frame;
};

// A square of side `size` in the XY plane facing +Z, UVs 0..1 from its bottom-left corner.
inline Mesh makeFrontQuad(float size) {
    Mesh mesh;
    const float h = size * 0.5f;
    mesh.addVertex({-h, -h, 0});
    mesh.addVertex({h, -h, 0});
    mesh.addVertex({h, h, 0});
    mesh.addVertex({-h, h, 0});
    mesh.addFace({0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return mesh;
}

// The surface shading of one view-space normal and view direction, in double precision: three
// fixed lights with GGX, Smith-Schlick and Schlick Fresnel, hemisphere ambient, Reinhard, gamma.
// Returns colour 0..1 before blending.
inline glm::dvec3 referenceShade(const glm::dvec3& albedo, double metallic, double roughness, glm::dvec3 N,
                                 glm::dvec3 V) {
    const double pi = 3.14159265358979;
    N = glm::normalize(N);
    V = glm::normalize(V);
    const double rough = std::clamp(roughness, 0.04, 1.0);
    struct Light {
        glm::dvec3 direction;
        double radiance;
    };
    const Light lights[3] = {{{-0.45, 0.65, 0.60}, 2.6}, {{0.70, 0.15, 0.45}, 0.9}, {{0.10, 0.60, -0.80}, 1.1}};
    glm::dvec3 color(0.0);
    for (const Light& light : lights) {
        const glm::dvec3 L = glm::normalize(light.direction);
        const glm::dvec3 H = glm::normalize(V + L);
        const double NdotL = std::max(glm::dot(N, L), 0.0);
        const double NdotV = std::max(glm::dot(N, V), 0.0001);
        const double NdotH = std::max(glm::dot(N, H), 0.0);
        const double a = std::max(rough * rough, 0.02);
        const glm::dvec3 F0 = glm::mix(glm::dvec3(0.04), albedo, metallic);
        const glm::dvec3 F = F0 + (1.0 - F0) * std::pow(1.0 - std::max(glm::dot(H, V), 0.0), 5.0);
        const double d = NdotH * NdotH * (a * a - 1.0) + 1.0;
        const double D = a * a / (pi * d * d);
        const double k = (a + 1.0) * (a + 1.0) / 8.0;
        const auto g = [k](double x) { return x / (x * (1.0 - k) + k); };
        const double G = g(NdotV) * g(NdotL);
        const glm::dvec3 spec = D * G * F / (4.0 * NdotV * std::max(NdotL, 0.0001));
        const glm::dvec3 kd = (1.0 - F) * (1.0 - metallic);
        color += (kd * albedo / pi + spec) * light.radiance * NdotL;
    }
    const double h = N.y * 0.5 + 0.5;
    const glm::dvec3 ambient = glm::mix(glm::dvec3(0.10, 0.10, 0.11), glm::dvec3(0.28, 0.29, 0.31), h);
    color += ambient * albedo * (1.0 - 0.7 * metallic) + ambient * 0.25 * metallic * albedo;
    color = color / (color + 1.0);
    return glm::pow(color, glm::dvec3(1.0 / 2.2));
}

}  // namespace kivo::test
