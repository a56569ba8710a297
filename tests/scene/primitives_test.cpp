/*
 * Tests for the built-in primitive shapes check, for each enumerated type, its name, its vertex
 * and face counts, UV lists that match the corners, smooth flags with flat caps placed last, and
 * outward winding. The table kPrimitives drives these shared checks. Further tests pin the exact
 * layout of the cube, plane, vertex ring, cylinder, cone and sphere, how too-small segment counts
 * are raised, and how many render vertices and triangles a smooth cylinder produces.
 */
#include "scene/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/render_mesh.h"
#include "support/expect_near.h"

namespace kivo {
namespace {

using test::expectNear;

// None means no face is smooth, All means every face is, and SidesOnly means all faces except the
// trailing flatFaces caps.
enum class Smooth { None, All, SidesOnly };

struct PrimitiveCase {
    PrimitiveType type;
    const char* name;
    size_t vertices;
    size_t faces;
    Smooth smooth;
    size_t flatFaces;  // caps, which are the last faces
};

// The counts follow from 32 segments. The sphere has 15 rings of 32 plus two poles, giving 482
// vertices, and 32 + 32 fans plus 14 × 32 bands, giving 512 faces. The cylinder has two rings,
// giving 64 vertices, with 32 sides and 2 caps. The cone has one ring plus an apex, with 32 sides
// and a base.
const PrimitiveCase kPrimitives[] = {
    {PrimitiveType::Cube, "Cube", 8, 6, Smooth::None, 6},
    {PrimitiveType::Plane, "Plane", 4, 1, Smooth::None, 1},
    {PrimitiveType::Sphere, "Sphere", 482, 512, Smooth::All, 0},
    {PrimitiveType::Cylinder, "Cylinder", 64, 34, Smooth::SidesOnly, 2},
    {PrimitiveType::Cone, "Cone", 33, 33, Smooth::SidesOnly, 1},
};

TEST(Primitives, NamesCountsUvsAndSmoothFlags) {
    for (const PrimitiveCase& c : kPrimitives) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(primitiveName(c.type), c.name);
        const Mesh mesh = makePrimitive(c.type);
        EXPECT_EQ(mesh.revision, 1u);
        EXPECT_EQ(mesh.positions.size(), c.vertices);
        ASSERT_EQ(mesh.faces.size(), c.faces);
        std::string error;
        EXPECT_TRUE(mesh.validate(&error)) << error;
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const Face& face = mesh.faces[f];
            EXPECT_EQ(face.uvs.size(), face.corners.size()) << "face " << f;
            // Caps are the last flatFaces faces; for the sphere flatFaces is 0, so no face counts
            // as a cap.
            const bool isCap = f >= mesh.faces.size() - c.flatFaces;
            EXPECT_EQ(face.smooth, c.smooth != Smooth::None && !isCap) << "face " << f;
        }
    }
}

// A positive dot product between the offset from the box centre and the face normal means the face
// winds counter-clockwise as seen from outside.
TEST(Primitives, EveryFaceOfEveryShapePointsOutward) {
    for (const PrimitiveCase& c : kPrimitives) {
        const Mesh mesh = makePrimitive(c.type);
        const Bounds3 box = mesh.bounds();
        const glm::vec3 centre = (box.min + box.max) * 0.5f;
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const float outward = glm::dot(mesh.faceCenter(f) - centre, mesh.faceNormalUnnormalized(f));
            // The plane's centre lies on its face, so its normal is checked on its own.
            if (c.type == PrimitiveType::Plane) {
                expectNear(mesh.faceNormal(f), {0, 1, 0}, 1e-6f);
            } else {
                EXPECT_GT(outward, 0.0f) << c.name << " face " << f;
            }
        }
    }
}

// Values outside the enumeration give the name "Mesh" and an empty mesh, and each call still
// creates a separate mesh with its own id.
TEST(Primitives, ValuesOutsideTheEnumerationGiveAnEmptyMeshNamedMesh) {
    for (int32_t value : {5, -1, 1000}) {
        const PrimitiveType type = static_cast<PrimitiveType>(value);
        EXPECT_STREQ(primitiveName(type), "Mesh");
        const Mesh a = makePrimitive(type);
        const Mesh b = makePrimitive(type);
        EXPECT_TRUE(a.positions.empty());
        EXPECT_TRUE(a.faces.empty());
        EXPECT_NE(a.id, b.id);
    }
}

// makeCube takes the edge length, so 3 puts the corners at ±1.5. The faces come in the order +Z,
// -Z, +X, -X, +Y, -Y, each wound counter-clockwise from outside, and all share the same
// unit-square UVs.
TEST(Primitives, CubeLayout) {
    const Mesh cube = makeCube(3.0f);
    const float h = 1.5f;
    const std::vector<glm::vec3> positions = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                              {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    EXPECT_EQ(cube.positions, positions);
    const std::vector<std::vector<uint32_t>> corners = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6},
                                                        {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    const std::vector<glm::vec3> normals = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const std::vector<glm::vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(cube.faces[f].corners, corners[f]);
        EXPECT_EQ(cube.faces[f].uvs, uvs);
        EXPECT_EQ(cube.faceNormal(f), normals[f]);
    }
}

// The plane from the enumeration matches makePlane(2) but is a separate mesh with its own id. A
// plane of size 20 spans ±10 in X and Z at y = 0 and winds counter-clockwise seen from above, so
// its normal is +Y.
TEST(Primitives, PlaneFromTheEnumerationEqualsPlaneOfSizeTwo) {
    const Mesh fromType = makePrimitive(PrimitiveType::Plane);
    const Mesh plane = makePlane(2.0f);
    EXPECT_EQ(fromType.positions, plane.positions);
    ASSERT_EQ(fromType.faces.size(), 1u);
    EXPECT_EQ(fromType.faces[0].corners, plane.faces[0].corners);
    EXPECT_EQ(fromType.faces[0].uvs, plane.faces[0].uvs);
    EXPECT_NE(fromType.id, plane.id);

    const Mesh ground = makePlane(20.0f);
    EXPECT_EQ(ground.positions, (std::vector<glm::vec3>{{-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {-10, 0, -10}}));
    EXPECT_EQ(ground.faces[0].corners, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ground.faces[0].uvs, (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

// addVertexRing appends count vertices on a circle of the given radius and height and returns the
// index of the first one, here 1 because one vertex already exists. The ring starts at +Z, and
// each quarter turn moves toward +X.
TEST(Primitives, RingsStartOnPlusZAndTurnTowardsPlusX) {
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    EXPECT_EQ(addVertexRing(mesh, 2.0f, 0.5f, 4), 1u);
    ASSERT_EQ(mesh.positions.size(), 5u);
    expectNear(mesh.positions[1], {0, 0.5f, 2}, 1e-6f);
    expectNear(mesh.positions[2], {2, 0.5f, 0}, 1e-6f);
    expectNear(mesh.positions[3], {0, 0.5f, -2}, 1e-6f);
    expectNear(mesh.positions[4], {-2, 0.5f, 0}, 1e-6f);
}

// Ring 0 at y = -1 takes indices 0..31 and ring 1 at y = +1 takes 32..63. Side i joins i, i+1,
// 33+i and 32+i. The last side wraps back to vertices 0 and 32 while its U reaches 1, so the seam
// shares vertices but not UVs.
TEST(Primitives, CylinderSidesShareTheSeamAndTheBottomCapIsTurned) {
    const Mesh cylinder = makePrimitive(PrimitiveType::Cylinder);
    expectNear(cylinder.positions[0], {0, -1, 1}, 1e-6f);
    expectNear(cylinder.positions[32], {0, 1, 1}, 1e-6f);

    const Face& first = cylinder.faces[0];
    EXPECT_EQ(first.corners, (std::vector<uint32_t>{0, 1, 33, 32}));
    EXPECT_EQ(first.uvs, (std::vector<glm::vec2>{{0, 0}, {1.0f / 32, 0}, {1.0f / 32, 1}, {0, 1}}));
    const Face& seam = cylinder.faces[31];
    EXPECT_EQ(seam.corners, (std::vector<uint32_t>{31, 0, 32, 63}));
    EXPECT_EQ(seam.uvs, (std::vector<glm::vec2>{{31.0f / 32, 0}, {1, 0}, {1, 1}, {31.0f / 32, 1}}));

    const Face& top = cylinder.faces[32];
    const Face& bottom = cylinder.faces[33];
    // The top cap lists ring 1 in ascending order and the bottom cap lists ring 0 from 31 down to
    // 0, so the bottom faces downward; cap UVs map x and z from [-1,1] to [0,1].
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(top.corners[i], 32 + i);
        EXPECT_EQ(bottom.corners[i], 31 - i);
    }
    for (const Face* cap : {&top, &bottom}) {
        for (size_t i = 0; i < cap->corners.size(); ++i) {
            const glm::vec3& p = cylinder.positions[cap->corners[i]];
            expectNear(cap->uvs[i], {p.x * 0.5f + 0.5f, p.z * 0.5f + 0.5f}, 1e-6f);
        }
    }
}

// The ring holds indices 0..31 and the apex is 32 at y = 1. Side i runs i, i+1, apex, with the
// apex U at the midpoint (i + 0.5)/32 and V = 1. The base, face 32, uses all 32 ring vertices and
// faces -Y.
TEST(Primitives, ConeSidesMeetAtTheApex) {
    const Mesh cone = makePrimitive(PrimitiveType::Cone);
    EXPECT_EQ(cone.positions[32], glm::vec3(0, 1, 0));
    const Face& side = cone.faces[3];
    EXPECT_EQ(side.corners, (std::vector<uint32_t>{3, 4, 32}));
    expectNear(side.uvs[0], {3.0f / 32, 0}, 1e-6f);
    expectNear(side.uvs[1], {4.0f / 32, 0}, 1e-6f);
    expectNear(side.uvs[2], {3.5f / 32, 1}, 1e-6f);
    const Face& base = cone.faces[32];
    EXPECT_EQ(base.corners.size(), 32u);
    expectNear(cone.faceNormal(32), {0, -1, 0}, 1e-6f);
}

// The north pole comes first and the south pole last, and every vertex lies on the unit sphere.
// The north fan pairs the pole, at U (i + 0.5)/32 and V 1, with ring 0 at V 1 - 1/16. The last
// face starts at the south pole, 481, and every UV stays within [0,1].
TEST(Primitives, SphereLayoutAndUvs) {
    const Mesh sphere = makePrimitive(PrimitiveType::Sphere);
    EXPECT_EQ(sphere.positions.front(), glm::vec3(0, 1, 0));
    EXPECT_EQ(sphere.positions.back(), glm::vec3(0, -1, 0));
    for (const glm::vec3& p : sphere.positions) EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);

    const Face& north = sphere.faces[0];
    EXPECT_EQ(north.corners, (std::vector<uint32_t>{0, 1, 2}));
    expectNear(north.uvs[0], {0.5f / 32, 1}, 1e-6f);
    expectNear(north.uvs[1], {0, 1 - 1.0f / 16}, 1e-6f);
    expectNear(north.uvs[2], {1.0f / 32, 1 - 1.0f / 16}, 1e-6f);

    // The first band quad joins ring 0 and ring 1.
    const Face& band = sphere.faces[32];
    EXPECT_EQ(band.corners, (std::vector<uint32_t>{1, 33, 34, 2}));
    expectNear(band.uvs[1], {0, 1 - 2.0f / 16}, 1e-6f);

    const Face& south = sphere.faces[511];
    EXPECT_EQ(south.corners[0], 481u);
    expectNear(south.uvs[0], {31.5f / 32, 0}, 1e-6f);
    for (const Face& face : sphere.faces) {
        for (const glm::vec2& uv : face.uvs) {
            EXPECT_GE(uv.x, 0.0f);
            EXPECT_LE(uv.x, 1.0f);
            EXPECT_GE(uv.y, 0.0f);
            EXPECT_LE(uv.y, 1.0f);
        }
    }
}

// The results match three segments around and one ring between the poles: 3 + 2 = 5 sphere
// vertices and 3 + 3 triangles. The cylinder has 6 vertices with 3 sides and 2 caps, and the cone
// has 4 vertices with 3 sides and a base.
TEST(Primitives, TooFewSegmentsAndRingsAreRaisedToTheMinimum) {
    const Mesh sphere = makeSphere(1.0f, 2, 1);
    EXPECT_EQ(sphere.positions.size(), 5u);
    ASSERT_EQ(sphere.faces.size(), 6u);
    for (const Face& face : sphere.faces) EXPECT_EQ(face.corners.size(), 3u);

    const Mesh cylinder = makeCylinder(1.0f, 2.0f, 1);
    EXPECT_EQ(cylinder.positions.size(), 6u);
    EXPECT_EQ(cylinder.faces.size(), 5u);

    const Mesh cone = makeCone(1.0f, 2.0f, -4);
    EXPECT_EQ(cone.positions.size(), 4u);
    EXPECT_EQ(cone.faces.size(), 4u);
}

TEST(Primitives, SmoothShapesRenderWithSeamsOnlyWhereUvsDiffer) {
    // Cylinder: 32 + 1 seam column per ring for the sides, plus a flat cap copy of every ring vertex.
    const RenderMesh cylinder = makePrimitive(PrimitiveType::Cylinder).buildRenderMesh();
    EXPECT_EQ(cylinder.positions.size(), 2u * 33u + 2u * 32u);
    // Each 32-corner cap fans into 30 triangles, so the 64 side triangles plus 60 from the caps
    // give 124.
    EXPECT_EQ(cylinder.triangleFace.size(), 32u * 2u + 2u * 30u);
}

}  // namespace
}  // namespace kivo
