/*
 * Tests the viewport picking code. One group projects world points to window pixels and casts rays
 * back from them, and another covers the ray-triangle and point-segment primitives and ray-mesh
 * distance. The rest covers vertex, edge and face picks with occlusion and x-ray, object picks
 * across a scene, and box selection. Helpers build a perspective or orthographic PickContext with
 * the eye on +Z, plus a unit cube. Randomised triangle soups check that box selection and every
 * cached pick agree with a plain per-vertex rule. The last test shows that moving an object or
 * bumping a mesh revision reaches the PickCache, and that meshes removed from the scene leave it
 * at the next scene-wide pick.
 */
#include "viewport/picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <glm/gtc/matrix_transform.hpp>

namespace kivo {
namespace {

// Window size in pixels. Its 4:3 aspect is shared by the perspective projection and the 8 by 6
// orthographic box, so pixels stay square in both.
constexpr float kW = 800.0f, kH = 600.0f;

// Camera on +Z looking at the origin.
PickContext perspectiveContext(float distance = 5.0f) {
    PickContext c;
    c.view = glm::lookAt(glm::vec3(0, 0, distance), glm::vec3(0), glm::vec3(0, 1, 0));
    // 50 degree vertical field of view, near plane 0.1, far plane 1000; the eye sits 5 units from
    // the origin by default.
    c.proj = glm::perspective(glm::radians(50.0f), kW / kH, 0.1f, 1000.0f);
    c.width = kW;
    c.height = kH;
    return c;
}

PickContext orthographicContext() {
    PickContext c = perspectiveContext();
    // Keeps the view and window size of the perspective context and swaps only the projection;
    // -4..4 by -3..3 is 4:3 like the window.
    c.proj = glm::ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 1000.0f);
    return c;
}

// Unit cube centred at the origin with outward quads.
Mesh cube() {
    Mesh m;
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, so i = 6 (binary 110) gives (-0.5, 0.5,
    // 0.5) and i = 7 gives (0.5, 0.5, 0.5); 6-7 is therefore the front top edge.
    for (int i = 0; i < 8; ++i) m.addVertex(glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    // The +Z face is added first, so it has index 0, which the ray and face tests expect at the
    // screen centre.
    m.addFace({4, 5, 7, 6});  // +Z
    m.addFace({0, 2, 3, 1});  // -Z
    m.addFace({1, 3, 7, 5});  // +X
    m.addFace({0, 4, 6, 2});  // -X
    m.addFace({2, 6, 7, 3});  // +Y
    m.addFace({0, 1, 5, 4});  // -Y
    return m;
}

// Only for points known to lie in front of the eye; a failed projection is recorded as a test
// failure instead of aborting.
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
        // The origin lies on the view axis, so both projections put it at the window centre.
        EXPECT_NEAR(s.x, kW / 2, 1e-3);
        EXPECT_NEAR(s.y, kH / 2, 1e-3);
        const Ray ray = c.screenRay(glm::vec2(kW / 2, kH / 2));
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5);
        EXPECT_NEAR(ray.direction.z, -1.0f, 1e-5);
        // A point up and right lands up and right on screen.
        glm::vec2 upRight = screenOf(c, glm::vec3(1, 1, 0));
        EXPECT_GT(upRight.x, kW / 2);
        // Screen y grows downward, so a smaller y means higher on screen.
        EXPECT_LT(upRight.y, kH / 2);
    }
    // Behind the eye: false, outputs untouched.
    glm::vec2 s(-7, -7);
    float depth = 42;
    // The eye is at z = 5 looking toward -Z, so z = 10 is behind it.
    EXPECT_FALSE(perspectiveContext().projectToScreen(glm::vec3(0, 0, 10), &s, &depth));
    EXPECT_EQ(s, glm::vec2(-7, -7));
    EXPECT_EQ(depth, 42);
    // Orthographic rays are parallel.
    const PickContext o = orthographicContext();
    // A dot product of 1 between unit directions means they point the same way.
    EXPECT_NEAR(glm::dot(o.screenRay({10, 10}).direction, o.screenRay({700, 500}).direction), 1.0f, 1e-6);
}

TEST(Picking, RayTriangleAndSegmentDistance) {
    // The ray meets the z = 0 plane at t = 5, at (0.2, 0.2), which is inside the first triangle
    // because 0.2 + 0.2 <= 1.
    const Ray ray{glm::vec3(0.2f, 0.2f, 5), glm::vec3(0, 0, -1)};
    EXPECT_NEAR(rayTriangleIntersect(ray, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 5.0f, 1e-5);
    // A miss returns exactly -1.
    EXPECT_EQ(rayTriangleIntersect(ray, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}), -1.0f);
    EXPECT_EQ(rayTriangleIntersect(ray, {0, 0, 0}, {1, 1, 0}, {2, 2, 0}), -1.0f);  // degenerate
    // The plane z = 9 lies behind the ray origin at z = 5; only the negative sign is checked.
    EXPECT_LT(rayTriangleIntersect(ray, {0, 0, 9}, {1, 0, 9}, {0, 1, 9}), 0.0f);   // behind
    float t = -1;
    // (5, 3) projects onto the segment at x = 5, so t = 5 / 10 = 0.5 and the squared distance is
    // 3² = 9.
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq({5, 3}, {0, 0}, {10, 0}, &t), 9.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // (-3, 4) lies before the start, so t clamps to 0 and the squared distance is 9 + 16 = 25.
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq({-3, 4}, {0, 0}, {10, 0}, &t), 25.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
    // For a zero-length segment the result is the squared distance to that point, 3² + 4² = 25.
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq({3, 4}, {0, 0}, {0, 0}, &t), 25.0f);
}

TEST(Picking, RayMeshDistanceTakesTheNearestFace) {
    Mesh m = cube();
    int32_t face = -1;
    const Ray ray{glm::vec3(0.1f, 0.1f, 5), glm::vec3(0, 0, -1)};
    // The front face is at z = 0.5, so from z = 5 the hit lies at 4.5, on face 0.
    EXPECT_NEAR(rayMeshDistance(m, glm::mat4(1), ray, &face), 4.5f, 1e-5);
    EXPECT_EQ(face, 0);
    const glm::mat4 moved = glm::translate(glm::mat4(1), glm::vec3(0, 0, 2));
    // The world matrix shifts the front face to z = 2.5, so the distance becomes 2.5.
    EXPECT_NEAR(rayMeshDistance(m, moved, ray, &face), 2.5f, 1e-5);
    // Unlike rayTriangleIntersect, a mesh miss gives infinity.
    EXPECT_TRUE(std::isinf(rayMeshDistance(m, glm::mat4(1), Ray{glm::vec3(5, 5, 5), glm::vec3(0, 0, -1)})));
}

TEST(Picking, VertexPickingHonoursOcclusionAndXray) {
    // A quad facing the camera, a loose vertex on its surface and one hidden behind it, both on
    // the same screen point.
    Mesh m;
    // A quad at z = 0.5 faces the eye; both extra vertices sit on the view axis and project to the
    // window centre.
    for (glm::vec3 p : {glm::vec3(-1, -1, 0.5f), glm::vec3(1, -1, 0.5f), glm::vec3(1, 1, 0.5f), glm::vec3(-1, 1, 0.5f)})
        m.addVertex(p);
    m.addFace({0, 1, 2, 3});
    const uint32_t behind = m.addVertex(glm::vec3(0, 0, -0.5f));
    const uint32_t onSurface = m.addVertex(glm::vec3(0, 0, 0.5f));
    for (const PickContext& c : {perspectiveContext(), orthographicContext()}) {
        const glm::vec2 spot(kW / 2, kH / 2);
        PickMesh target{&m, glm::mat4(1), false};
        // The quad lies between the eye and the point at z = -0.5, so it hides that point without
        // x-ray.
        EXPECT_FALSE(isPointVisible(target, c, m.positions[behind]));
        EXPECT_TRUE(isPointVisible(target, c, m.positions[onSurface]));
        EXPECT_EQ(pickVertex(target, c, spot, 12), onSurface);
        target.xray = true;
        EXPECT_TRUE(isPointVisible(target, c, m.positions[behind]));
        // With x-ray both vertices qualify at the same pixel, and the one nearer the eye is
        // chosen.
        EXPECT_EQ(pickVertex(target, c, spot, 12), onSurface);  // tie on screen: nearer to the eye wins
        // Without the surface vertex, x-ray reaches the hidden one; without x-ray nothing is there.
        Mesh noSurface = m;
        // Moves the surface vertex out of the 12-pixel radius while the quad keeps its own four
        // vertices.
        noSurface.positions.edit()[onSurface] = glm::vec3(50, 50, 0.5f);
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
    // Exactly 12 pixels away is still picked and 12.5 is not, so the radius boundary is inclusive.
    EXPECT_EQ(pickVertex(target, c, at + glm::vec2(12, 0), 12), 0u);
    EXPECT_FALSE(pickVertex(target, c, at + glm::vec2(12.5f, 0), 12).has_value());
    // Behind the camera never projects.
    Mesh behind;
    behind.addVertex(glm::vec3(0, 0, 9));
    PickMesh back{&behind, glm::mat4(1), true};
    // A radius of 1e6 covers the whole window, so the only reason for no pick is that z = 9 lies
    // behind the eye at z = 5.
    EXPECT_FALSE(pickVertex(back, c, glm::vec2(kW / 2, kH / 2), 1e6f).has_value());
}

TEST(Picking, EdgeAndFacePicking) {
    Mesh m = cube();
    const PickContext c = perspectiveContext();
    PickMesh target{&m, glm::mat4(1), false};
    // Midpoint of the front top edge (6-7).
    const glm::vec2 mid = (screenOf(c, m.positions[6]) + screenOf(c, m.positions[7])) * 0.5f;
    // 3 pixels below the edge's screen midpoint, well inside the radius of 12.
    auto edge = pickEdge(target, c, mid + glm::vec2(0, 3), 12);
    ASSERT_TRUE(edge.has_value());
    EXPECT_EQ(*edge, EdgeKey(6, 7));
    EXPECT_EQ(pickFace(target, c, glm::vec2(kW / 2, kH / 2)), 0u);
    // The window corner (5, 5) lies outside the cube's outline.
    EXPECT_FALSE(pickFace(target, c, glm::vec2(5, 5)).has_value());
}

TEST(Picking, HiddenEdgeOnlyWithXray) {
    // The back bottom edge (0-1) lies inside the front face's outline, more than 12 points from
    // every front edge: the front face hides it unless x-ray is on.
    Mesh m = cube();
    const PickContext c = perspectiveContext();
    PickMesh target{&m, glm::mat4(1), false};
    const glm::vec2 mid = (screenOf(c, m.positions[0]) + screenOf(c, m.positions[1])) * 0.5f;
    // The front face occludes the back edge and no front edge is within 12 pixels, so nothing is
    // picked.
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

    // At z = 2 the camera object lies between the eye (z = 5) and the box's front face (z = 0.5),
    // so it is nearer along the ray.
    camera->transform.position = glm::vec3(0, 0, 2);  // in front of the box
    EXPECT_EQ(pickObject(scene, c, centre, 12), camera->id);
    camera->transform.position = glm::vec3(0, 0, -2);  // behind it
    EXPECT_EQ(pickObject(scene, c, centre, 12), box->id);
    box->visible = false;  // hidden objects never block
    EXPECT_EQ(pickObject(scene, c, centre, 12), camera->id);
    // 0 means no object was hit.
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
    // A mesh with no vertices never appears in the box selection.
    scene.addObject(ObjectType::Mesh, "Empty");
    const PickContext c = perspectiveContext();

    const std::vector<int32_t> all = {box->id, loose->id, light->id};
    EXPECT_EQ(boxSelectObjects(scene, c, {0, 0}, {kW, kH}), all);
    // Swapped corners give the same result, so the rectangle is normalised first.
    EXPECT_EQ(boxSelectObjects(scene, c, {kW, kH}, {0, 0}), all);
    const glm::vec2 looseAt = screenOf(c, glm::vec3(2, 0, 0));
    // The box spans 5 pixels around the loose vertex, which excludes the box and the light at x =
    // -2.
    EXPECT_EQ(boxSelectObjects(scene, c, looseAt - glm::vec2(5), looseAt + glm::vec2(5)),
              std::vector<int32_t>{loose->id});
    // A mesh without faces is never hit by a click.
    EXPECT_EQ(pickObject(scene, c, looseAt, 12), 0);

    Mesh m = cube();
    PickMesh target{&m, glm::mat4(1), false};
    // Without x-ray, the front face hides the back vertices 0-3, leaving the front vertices 4-7.
    EXPECT_EQ(boxSelectVertices(target, c, {0, 0}, {kW, kH}), (std::vector<uint32_t>{4, 5, 6, 7}));
    target.xray = true;
    EXPECT_EQ(boxSelectVertices(target, c, {kW, kH}, {0, 0}).size(), 8u);
}

// Random meshes that hide much of themselves: a soup of triangles and quads (some concave,
// some degenerate) inside the unit cube around the origin.
Mesh randomSoup(std::mt19937& random, int faces) {
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    std::uniform_real_distribution<float> offset(-0.4f, 0.4f);
    Mesh m;
    for (int f = 0; f < faces; ++f) {
        const glm::vec3 centre(coord(random), coord(random), coord(random));
        const uint32_t first = uint32_t(m.positions.size());
        // Every third face is a quad and the rest are triangles.
        const int corners = f % 3 == 0 ? 4 : 3;
        for (int k = 0; k < corners; ++k) m.addVertex(centre + glm::vec3(offset(random), offset(random), offset(random)));
        if (corners == 3) {
            m.addFace({first, first + 1, first + 2});
        } else {
            m.addFace({first, first + 1, first + 2, first + 3});
        }
    }
    // Repeats vertex 1, so the face has no area.
    m.addFace({0, 1, 1});  // no area: never hit
    // Loose vertices belong to no face, so they can be hidden but never hide anything.
    for (int k = 0; k < 40; ++k) m.addVertex(glm::vec3(coord(random), coord(random), coord(random)));  // loose
    return m;
}

// The plain rule of box selection: each vertex in the rectangle tested against every triangle.
std::vector<uint32_t> plainBoxSelect(const PickMesh& target, const PickContext& c, glm::vec2 a, glm::vec2 b) {
    // Normalises the corners so that either drag direction gives the same rectangle.
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < target.mesh->positions.size(); ++i) {
        // Applies the world transform before projecting and before the visibility test, as the
        // picks under test must.
        const glm::vec3 world(target.world * glm::vec4(target.mesh->positions[i], 1.0f));
        glm::vec2 s;
        if (!c.projectToScreen(world, &s) || s.x < lo.x || s.x > hi.x || s.y < lo.y || s.y > hi.y) continue;
        if (isPointVisible(target, c, world)) out.push_back(i);
    }
    return out;
}

TEST(Picking, CachedAndAcceleratedPicksMatchThePlainRule) {
    std::mt19937 random(19);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const glm::vec3 axisEyes[] = {{0, 0, 6}, {6, 0, 0}, {0, 6, 0.001f}};
    int hidden = 0;
    for (int round = 0; round < 9; ++round) {
        Mesh m = randomSoup(random, 80 + 20 * round);
        // Rounds 2, 5 and 8 are orthographic.
        PickContext c = round % 3 == 2 ? orthographicContext() : perspectiveContext();
        // Some views straight down an axis, where ray directions have exact zeros.
        const glm::vec3 eye = round < 3 ? axisEyes[round]
                                        : glm::vec3(unit(random) * 8 - 4, unit(random) * 8 - 4, 3 + unit(random) * 3);
        // When the eye lies far along Y, the up vector switches to +Z so that it is not parallel
        // to the view direction.
        c.view = glm::lookAt(eye, glm::vec3(0), std::fabs(eye.y) > 1 ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
        // Odd rounds scale z by -1, a mirroring transform, and add a rotation.
        const glm::mat4 world = round % 2 ? glm::rotate(glm::scale(glm::mat4(1), glm::vec3(1.2f, 0.8f, -1.0f)),
                                                        unit(random) * 6, glm::vec3(1, 2, 3))
                                          : glm::mat4(1);
        const PickMesh target{&m, world, false};
        PickCache cache;
        const std::vector<uint32_t> plain = plainBoxSelect(target, c, {0, 0}, {kW, kH});
        EXPECT_EQ(boxSelectVertices(target, c, {0, 0}, {kW, kH}), plain) << "round " << round;
        // The cached call also passes the corners reversed and must still match the plain rule.
        EXPECT_EQ(boxSelectVertices(target, c, {kW, kH}, {0, 0}, &cache), plain) << "round " << round;
        // Counts vertices the full-window box leaves out: those hidden or off-screen.
        hidden += int(m.positions.size() - plain.size());
        for (int click = 0; click < 8; ++click) {
            const glm::vec2 mouse(unit(random) * kW, unit(random) * kH);
            EXPECT_EQ(pickFace(target, c, mouse, &cache), pickFace(target, c, mouse));
            EXPECT_EQ(pickVertex(target, c, mouse, 20, &cache), pickVertex(target, c, mouse, 20));
            EXPECT_EQ(pickEdge(target, c, mouse, 20, &cache), pickEdge(target, c, mouse, 20));
        }
    }
    // Shows that a substantial number of vertices were rejected, so the comparison covered
    // occlusion.
    EXPECT_GT(hidden, 500) << hidden;  // occlusion really was exercised
}

TEST(Picking, CachedObjectPickFollowsEditsAndMoves) {
    std::mt19937 random(7);
    Scene scene;
    SceneObject* a = scene.addObject(ObjectType::Mesh, "A");
    *a->mesh = randomSoup(random, 60);
    SceneObject* b = scene.addObject(ObjectType::Mesh, "B");
    *b->mesh = cube();
    b->transform.position = glm::vec3(0, 0, 2);
    const PickContext c = perspectiveContext();
    PickCache cache;
    const glm::vec2 centre(kW / 2, kH / 2);
    // B's front face, at z = 2.5, is nearer than the soup, and both meshes now have cache entries.
    EXPECT_EQ(pickObject(scene, c, centre, 12, &cache), b->id);
    EXPECT_EQ(cache.meshes.size(), 2u);

    // Moving an object and editing a mesh both reach the cached triangles.
    b->transform.position = glm::vec3(0, 0, -3);
    EXPECT_EQ(pickObject(scene, c, centre, 12, &cache), pickObject(scene, c, centre, 12));
    b->transform.position = glm::vec3(0, 0, 2);
    EXPECT_EQ(pickObject(scene, c, centre, 12, &cache), b->id);
    for (glm::vec3& p : b->mesh->positions.edit()) p += glm::vec3(10, 0, 0);
    // The positions are edited in place, and the revision bump is what tells the cache to rebuild.
    ++b->mesh->revision;
    EXPECT_EQ(pickObject(scene, c, centre, 12, &cache), pickObject(scene, c, centre, 12));
    // Shifted 10 along x, B is off the centre ray and can no longer be the pick.
    EXPECT_NE(pickObject(scene, c, centre, 12, &cache), b->id);

    // Meshes no longer in the scene leave the cache at the next scene-wide pick.
    scene.removeObject(a->id);
    // The result is discarded; this call only prunes the cache.
    pickObject(scene, c, centre, 12, &cache);
    EXPECT_EQ(cache.meshes.size(), 1u);
    for (int click = 0; click < 50; ++click) {
        // A 10 by 5 grid of clicks across the window.
        const glm::vec2 mouse(float(click % 10) * kW / 10, float(click / 10) * kH / 5);
        EXPECT_EQ(pickObject(scene, c, mouse, 12, &cache), pickObject(scene, c, mouse, 12));
    }
}

}  // namespace
}  // namespace kivo
