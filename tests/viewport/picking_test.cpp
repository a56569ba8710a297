#include "viewport/picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace kivo {
namespace {

constexpr float kW = 800.0f, kH = 600.0f;

// Camera on +Z looking at the origin.
PickContext perspectiveContext(float distance = 5.0f) {
    PickContext c;
    c.view = glm::lookAt(glm::vec3(0, 0, distance), glm::vec3(0), glm::vec3(0, 1, 0));
    c.proj = glm::perspective(glm::radians(50.0f), kW / kH, 0.1f, 1000.0f);
    c.width = kW;
    c.height = kH;
    return c;
}

PickContext orthographicContext() {
    PickContext c = perspectiveContext();
    c.proj = glm::ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 1000.0f);
    return c;
}

// Unit cube centred at the origin with outward quads.
Mesh cube() {
    Mesh m;
    for (int i = 0; i < 8; ++i) m.addVertex(glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    m.addFace({4, 5, 7, 6});  // +Z
    m.addFace({0, 2, 3, 1});  // -Z
    m.addFace({1, 3, 7, 5});  // +X
    m.addFace({0, 4, 6, 2});  // -X
    m.addFace({2, 6, 7, 3});  // +Y
    m.addFace({0, 1, 5, 4});  // -Y
    return m;
}

glm::vec2 screenOf(const PickContext& c, const glm::vec3& p) {
    glm::vec2 s;
    EXPECT_TRUE(c.projectToScreen(p, &s));
    return s;
}

TEST(Picking, ProjectionAndRays) {
    for (const PickContext& c : {perspectiveContext(), orthographicContext()}) {
        glm::vec2 s;
        float depth = 0;
        ASSERT_TRUE(c.projectToScreen(glm::vec3(0), &s, &depth));
        EXPECT_NEAR(s.x, kW / 2, 1e-3);
        EXPECT_NEAR(s.y, kH / 2, 1e-3);
        const Ray ray = c.screenRay(glm::vec2(kW / 2, kH / 2));
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5);
        EXPECT_NEAR(ray.direction.z, -1.0f, 1e-5);
        // A point up and right lands up and right on screen.
        glm::vec2 upRight = screenOf(c, glm::vec3(1, 1, 0));
        EXPECT_GT(upRight.x, kW / 2);
        EXPECT_LT(upRight.y, kH / 2);
    }
    // Behind the eye: false, outputs untouched.
    glm::vec2 s(-7, -7);
    float depth = 42;
    EXPECT_FALSE(perspectiveContext().projectToScreen(glm::vec3(0, 0, 10), &s, &depth));
    EXPECT_EQ(s, glm::vec2(-7, -7));
    EXPECT_EQ(depth, 42);
    // Orthographic rays are parallel.
    const PickContext o = orthographicContext();
    EXPECT_NEAR(glm::dot(o.screenRay({10, 10}).direction, o.screenRay({700, 500}).direction), 1.0f, 1e-6);
}

TEST(Picking, RayTriangleAndSegmentDistance) {
    const Ray ray{glm::vec3(0.2f, 0.2f, 5), glm::vec3(0, 0, -1)};
    EXPECT_NEAR(rayTriangleIntersect(ray, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 5.0f, 1e-5);
    EXPECT_EQ(rayTriangleIntersect(ray, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}), -1.0f);
    EXPECT_EQ(rayTriangleIntersect(ray, {0, 0, 0}, {1, 1, 0}, {2, 2, 0}), -1.0f);  // degenerate
    EXPECT_LT(rayTriangleIntersect(ray, {0, 0, 9}, {1, 0, 9}, {0, 1, 9}), 0.0f);   // behind
    float t = -1;
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq({5, 3}, {0, 0}, {10, 0}, &t), 9.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq({-3, 4}, {0, 0}, {10, 0}, &t), 25.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq({3, 4}, {0, 0}, {0, 0}, &t), 25.0f);
}

TEST(Picking, RayMeshDistanceTakesTheNearestFace) {
    Mesh m = cube();
    int32_t face = -1;
    const Ray ray{glm::vec3(0.1f, 0.1f, 5), glm::vec3(0, 0, -1)};
    EXPECT_NEAR(rayMeshDistance(m, glm::mat4(1), ray, &face), 4.5f, 1e-5);
    EXPECT_EQ(face, 0);
    const glm::mat4 moved = glm::translate(glm::mat4(1), glm::vec3(0, 0, 2));
    EXPECT_NEAR(rayMeshDistance(m, moved, ray, &face), 2.5f, 1e-5);
    EXPECT_TRUE(std::isinf(rayMeshDistance(m, glm::mat4(1), Ray{glm::vec3(5, 5, 5), glm::vec3(0, 0, -1)})));
}

TEST(Picking, VertexPickingHonoursOcclusionAndXray) {
    // A quad facing the camera, a loose vertex on its surface and one hidden behind it, both on
    // the same screen point.
    Mesh m;
    for (glm::vec3 p : {glm::vec3(-1, -1, 0.5f), glm::vec3(1, -1, 0.5f), glm::vec3(1, 1, 0.5f), glm::vec3(-1, 1, 0.5f)})
        m.addVertex(p);
    m.addFace({0, 1, 2, 3});
    const uint32_t behind = m.addVertex(glm::vec3(0, 0, -0.5f));
    const uint32_t onSurface = m.addVertex(glm::vec3(0, 0, 0.5f));
    for (const PickContext& c : {perspectiveContext(), orthographicContext()}) {
        const glm::vec2 spot(kW / 2, kH / 2);
        PickMesh target{&m, glm::mat4(1), false};
        EXPECT_FALSE(isPointVisible(target, c, m.positions[behind]));
        EXPECT_TRUE(isPointVisible(target, c, m.positions[onSurface]));
        EXPECT_EQ(pickVertex(target, c, spot, 12), onSurface);
        target.xray = true;
        EXPECT_TRUE(isPointVisible(target, c, m.positions[behind]));
        EXPECT_EQ(pickVertex(target, c, spot, 12), onSurface);  // tie on screen: nearer to the eye wins
        // Without the surface vertex, x-ray reaches the hidden one; without x-ray nothing is there.
        Mesh noSurface = m;
        noSurface.positions[onSurface] = glm::vec3(50, 50, 0.5f);
        PickMesh hidden{&noSurface, glm::mat4(1), true};
        EXPECT_EQ(pickVertex(hidden, c, spot, 12), behind);
        hidden.xray = false;
        EXPECT_FALSE(pickVertex(hidden, c, spot, 12).has_value());
    }
}

TEST(Picking, VertexExactlyAtTheRadiusEntersThroughTheDepthRule) {
    Mesh m;
    m.addVertex(glm::vec3(0));
    const PickContext c = perspectiveContext();
    PickMesh target{&m, glm::mat4(1), true};
    const glm::vec2 at = screenOf(c, glm::vec3(0));
    EXPECT_EQ(pickVertex(target, c, at + glm::vec2(12, 0), 12), 0u);
    EXPECT_FALSE(pickVertex(target, c, at + glm::vec2(12.5f, 0), 12).has_value());
    // Behind the camera never projects.
    Mesh behind;
    behind.addVertex(glm::vec3(0, 0, 9));
    PickMesh back{&behind, glm::mat4(1), true};
    EXPECT_FALSE(pickVertex(back, c, glm::vec2(kW / 2, kH / 2), 1e6f).has_value());
}

TEST(Picking, EdgeAndFacePicking) {
    Mesh m = cube();
    const PickContext c = perspectiveContext();
    PickMesh target{&m, glm::mat4(1), false};
    // Midpoint of the front top edge (6-7).
    const glm::vec2 mid = (screenOf(c, m.positions[6]) + screenOf(c, m.positions[7])) * 0.5f;
    auto edge = pickEdge(target, c, mid + glm::vec2(0, 3), 12);
    ASSERT_TRUE(edge.has_value());
    EXPECT_EQ(*edge, EdgeKey(6, 7));
    EXPECT_EQ(pickFace(target, c, glm::vec2(kW / 2, kH / 2)), 0u);
    EXPECT_FALSE(pickFace(target, c, glm::vec2(5, 5)).has_value());
}

TEST(Picking, HiddenEdgeOnlyWithXray) {
    // The back bottom edge (0-1) lies inside the front face's outline, more than 12 points from
    // every front edge: the front face hides it unless x-ray is on.
    Mesh m = cube();
    const PickContext c = perspectiveContext();
    PickMesh target{&m, glm::mat4(1), false};
    const glm::vec2 mid = (screenOf(c, m.positions[0]) + screenOf(c, m.positions[1])) * 0.5f;
    EXPECT_FALSE(pickEdge(target, c, mid, 12).has_value());
    target.xray = true;
    EXPECT_EQ(pickEdge(target, c, mid, 12), EdgeKey(0, 1));
}

TEST(Picking, ObjectsCompeteByDepthAlongTheRay) {
    Scene scene;
    SceneObject* box = scene.addObject(ObjectType::Mesh, "Box");
    *box->mesh = cube();
    SceneObject* camera = scene.addObject(ObjectType::Camera, "Camera");
    const PickContext c = perspectiveContext();
    const glm::vec2 centre(kW / 2, kH / 2);

    camera->transform.position = glm::vec3(0, 0, 2);  // in front of the box
    EXPECT_EQ(pickObject(scene, c, centre, 12), camera->id);
    camera->transform.position = glm::vec3(0, 0, -2);  // behind it
    EXPECT_EQ(pickObject(scene, c, centre, 12), box->id);
    box->visible = false;  // hidden objects never block
    EXPECT_EQ(pickObject(scene, c, centre, 12), camera->id);
    EXPECT_EQ(pickObject(scene, c, glm::vec2(3, 3), 12), 0);
}

TEST(Picking, BoxSelection) {
    Scene scene;
    SceneObject* box = scene.addObject(ObjectType::Mesh, "Box");
    *box->mesh = cube();
    SceneObject* loose = scene.addObject(ObjectType::Mesh, "Loose points");
    loose->mesh->addVertex(glm::vec3(2, 0, 0));
    SceneObject* light = scene.addObject(ObjectType::Light, "Light");
    light->transform.position = glm::vec3(-2, 0, 0);
    scene.addObject(ObjectType::Mesh, "Empty");
    const PickContext c = perspectiveContext();

    const std::vector<int32_t> all = {box->id, loose->id, light->id};
    EXPECT_EQ(boxSelectObjects(scene, c, {0, 0}, {kW, kH}), all);
    EXPECT_EQ(boxSelectObjects(scene, c, {kW, kH}, {0, 0}), all);
    const glm::vec2 looseAt = screenOf(c, glm::vec3(2, 0, 0));
    EXPECT_EQ(boxSelectObjects(scene, c, looseAt - glm::vec2(5), looseAt + glm::vec2(5)),
              std::vector<int32_t>{loose->id});
    // A mesh without faces is never hit by a click.
    EXPECT_EQ(pickObject(scene, c, looseAt, 12), 0);

    Mesh m = cube();
    PickMesh target{&m, glm::mat4(1), false};
    EXPECT_EQ(boxSelectVertices(target, c, {0, 0}, {kW, kH}), (std::vector<uint32_t>{4, 5, 6, 7}));
    target.xray = true;
    EXPECT_EQ(boxSelectVertices(target, c, {kW, kH}, {0, 0}).size(), 8u);
}

}  // namespace
}  // namespace kivo
