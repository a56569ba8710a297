/*
 * Tests the UV mapping functions, which write per-corner UVs into a Mesh's faces. uvTargetFaces
 * picks the faces: an empty list means all of them. Face::ensureUVs makes a face's UV list match
 * its corners. Then come box, planar, cylinder, sphere, per-face, fit-to-unit and transform
 * operations. Most tests build a cube (corners at ±1) or an eight-quad ring, run one operation,
 * and compare each face's UVs corner by corner with a lambda applied to the corner positions
 * through projected and expectUVs. The tests also check that each call adds exactly one to
 * mesh.revision, that only the listed faces change, and that positions, corners and smooth flags
 * stay as they were.
 */
#include "scene/uv_mapping.h"

#include <gtest/gtest.h>

#include "support/test_meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace kivo {
namespace {

using Corners = std::vector<uint32_t>;
using UVs = std::vector<glm::vec2>;
using FaceList = std::vector<uint32_t>;

Mesh cube() {
    // Returns a new mesh on each call, so no case sees another case's edits.
    return test::edgeTwoCube(false);
}

// Names for the cube's face indices 0 … 5, in the order the expected projections rely on.
enum CubeFace : uint32_t { Bottom, Top, Front, Back, Right, Left };

// Equal up to 1e-5, relative to the size of the expected value beyond 1.
template <typename Actual>
void expectUVs(const Actual& actual, const UVs& expected) {
    // ASSERT stops the comparison on a size mismatch before the loop indexes past the shorter
    // list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // With a tile clamped to 1e-6, expected values reach about 1e6, so the tolerance there is
        // 1e-5 * 1e6 = 10.
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f * std::max(1.0f, std::fabs(expected[i].x))) << "corner " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f * std::max(1.0f, std::fabs(expected[i].y))) << "corner " << i;
    }
}

using Projection = std::function<glm::vec2(const glm::vec3&)>;

// The UVs `project` gives each corner of `face`, from the corner's position.
UVs projected(const Mesh& mesh, uint32_t face, const Projection& project) {
    UVs result;
    // Corners are vertex indices into positions, so result[i] belongs to corner i just as the
    // face's uvs[i] does.
    for (uint32_t vertex : mesh.faces[face].corners) result.push_back(project(mesh.positions[vertex]));
    return result;
}

TEST(UvTargetFaces, EmptyListMeansEveryFace) {
    const Mesh mesh = cube();
    // A non-empty list comes back as given, in its order and with repeats; an empty list expands
    // to 0 … 5.
    EXPECT_EQ(uvTargetFaces(mesh, {}), (FaceList{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(uvTargetFaces(mesh, {4, 1, 4}), (FaceList{4, 1, 4}));
    // A mesh with no faces gives an empty list.
    EXPECT_TRUE(uvTargetFaces(Mesh(), {}).empty());
}

TEST(FaceEnsureUVs, KeepsFullListsAndZeroesOthers) {
    Face full{{0, 1, 2}, {{1, 2}, {3, 4}, {5, 6}}, false};
    // A UV list whose length matches the corners is kept.
    full.ensureUVs();
    EXPECT_EQ(full.uvs, (UVs{{1, 2}, {3, 4}, {5, 6}}));
    Face none{{0, 1, 2}, {}, false};
    none.ensureUVs();
    EXPECT_EQ(none.uvs, UVs(3, glm::vec2(0)));
    Face mismatched{{0, 1, 2, 3}, {{1, 1}}, false};
    mismatched.ensureUVs();
    // A partial list (one UV for four corners) is replaced by one zero per corner, not padded.
    EXPECT_EQ(mismatched.uvs, UVs(4, glm::vec2(0)));
}

TEST(UvBoxProject, CubeFacesUseTheirDominantAxis) {
    struct Case {
        const char* name;
        glm::vec3 scale;
        float tile;
        uint32_t face;
        Projection project;
    };
    const std::vector<Case> cases = {
        {"top", {1, 1, 1}, 1, Top, [](glm::vec3 q) { return glm::vec2(q.x, -q.z); }},
        {"bottom", {1, 1, 1}, 1, Bottom, [](glm::vec3 q) { return glm::vec2(q.x, q.z); }},
        {"front", {1, 1, 1}, 1, Front, [](glm::vec3 q) { return glm::vec2(q.x, q.y); }},
        {"back", {1, 1, 1}, 1, Back, [](glm::vec3 q) { return glm::vec2(-q.x, q.y); }},
        {"right", {1, 1, 1}, 1, Right, [](glm::vec3 q) { return glm::vec2(-q.z, q.y); }},
        {"left", {1, 1, 1}, 1, Left, [](glm::vec3 q) { return glm::vec2(q.z, q.y); }},
        // A mirrored object maps its +X face as an unmirrored one maps its -X face.
        {"right mirrored", {-1, 1, 1}, 1, Right, [](glm::vec3 p) { return glm::vec2(p.z, p.y); }},
        // Positions are scaled before projecting, and divided by the tile.
        {"front scaled and tiled", {2, 3, 1}, 4,
         Front, [](glm::vec3 p) { return glm::vec2(p.x * 2, p.y * 3) / 4.0f; }},
        {"zero tile is clamped", {1, 1, 1}, 0, Front, [](glm::vec3 p) { return glm::vec2(p.x, p.y) / 1e-6f; }},
        {"NaN tile is clamped", {1, 1, 1}, NAN, Front, [](glm::vec3 p) { return glm::vec2(p.x, p.y) / 1e-6f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = cube();
        uvBoxProject(mesh, {}, c.tile, c.scale);
        expectUVs(mesh.faces[c.face].uvs, projected(mesh, c.face, c.project));
        // A new cube is at revision 1, so one call gives 2.
        EXPECT_EQ(mesh.revision, 2u);
    }
}

TEST(UvBoxProject, FlattenedRightFaceFallsToTheXTie) {
    // With scale x = 0 the right face's signed normal is (0, 0, 0): the X tie, positive side.
    Mesh mesh = cube();
    // Only the right face is listed; the others keep their previous UVs.
    uvBoxProject(mesh, {Right}, 1, {0, 1, 1});
    expectUVs(mesh.faces[Right].uvs,
              projected(mesh, Right, [](glm::vec3 p) { return glm::vec2(-p.z, p.y); }));
}

TEST(UvPlanarProject, SameAxisForEveryFace) {
    struct Case {
        int32_t axis;
        Projection project;
    };
    const std::vector<Case> cases = {
        {0, [](glm::vec3 q) { return glm::vec2(-q.z, q.y) / 2.0f; }},
        {1, [](glm::vec3 q) { return glm::vec2(q.x, -q.z) / 2.0f; }},
        {2, [](glm::vec3 q) { return glm::vec2(q.x, q.y) / 2.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Mesh mesh = cube();
        uvPlanarProject(mesh, {}, c.axis, 2.0f, {1, 1, 1});
        for (uint32_t f = 0; f < 6; ++f) expectUVs(mesh.faces[f].uvs, projected(mesh, f, c.project));
        EXPECT_EQ(mesh.revision, 2u);
    }
    Mesh mirrored = cube();
    // The scale is applied, but the mirror is not undone as it is in box projection: q = (-x, 2y,
    // z) projects to (q.x, q.y) = (-x, 2y).
    uvPlanarProject(mirrored, {Front}, 2, 1.0f, {-1, 2, 1});
    expectUVs(mirrored.faces[Front].uvs,
              projected(mirrored, Front, [](glm::vec3 p) { return glm::vec2(-p.x, 2 * p.y); }));
}

TEST(UvMapping, OnlyListedFacesChangeAndGeometryStays) {
    using Apply = std::function<void(Mesh&, const FaceList&)>;
    const std::vector<std::pair<const char*, Apply>> operations = {
        {"box", [](Mesh& m, const FaceList& l) { uvBoxProject(m, l, 1, {1, 1, 1}); }},
        {"planar", [](Mesh& m, const FaceList& l) { uvPlanarProject(m, l, 1, 1, {1, 1, 1}); }},
        {"cylinder", [](Mesh& m, const FaceList& l) { uvCylinderProject(m, l); }},
        {"sphere", [](Mesh& m, const FaceList& l) { uvSphereProject(m, l); }},
        {"per face", [](Mesh& m, const FaceList& l) { uvFaceProject(m, l); }},
        {"fit", [](Mesh& m, const FaceList& l) { uvFitToUnit(m, l); }},
        {"transform", [](Mesh& m, const FaceList& l) { uvTransform(m, l, {0.5f, 0}, {-1, 1}, 90); }},
    };
    for (const auto& [name, apply] : operations) {
        SCOPED_TRACE(name);
        Mesh mesh = cube();
        // edit() gives writable access to the faces; the preset front UVs must survive because
        // front is not listed.
        mesh.faces.edit()[Front].uvs = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
        // A smooth flag on a listed face checks that mapping leaves it unchanged.
        mesh.faces.edit()[Back].smooth = true;
        // Snapshot for comparing geometry and the unlisted faces after the operation.
        const Mesh before = mesh;
        apply(mesh, {Top, Back});
        EXPECT_EQ(mesh.revision, 2u);
        EXPECT_EQ(mesh.positions, before.positions);
        for (uint32_t f = 0; f < 6; ++f) {
            EXPECT_EQ(mesh.faces[f].corners, before.faces[f].corners);
            EXPECT_EQ(mesh.faces[f].smooth, before.faces[f].smooth);
            if (f == Top || f == Back) {
                // Listed faces end up with one UV for each of their four corners.
                EXPECT_EQ(mesh.faces[f].uvs.size(), 4u);
            } else {
                EXPECT_EQ(mesh.faces[f].uvs, before.faces[f].uvs) << "face " << f;
            }
        }

        // A mesh without faces, and a list naming no face of the mesh, still count as a change.
        Mesh empty;
        apply(empty, {});
        EXPECT_EQ(empty.revision, 2u);
        Mesh other = cube();
        // Index 17 names no face of a six-face cube; it is skipped, so no face gets UVs, but the
        // revision still goes up.
        apply(other, {17});
        EXPECT_EQ(other.revision, 2u);
        EXPECT_FALSE(other.hasUVs());
    }
}

// Eight quads around the Y axis between y = 0 and y = 2, vertex i at angle (i + 0.5) * 45
// degrees from +Z towards +X, so that the quad between vertices 3 and 4 straddles -Z.
Mesh ring() {
    Mesh mesh;
    for (float y : {0.0f, 2.0f}) {
        for (int i = 0; i < 8; ++i) {
            // 6.2831855f is 2π in float, so vertex i sits at 22.5 + 45i degrees.
            const float a = (float(i) + 0.5f) * 6.2831855f / 8.0f;
            // Using sin for x and cos for z measures the angle from +Z towards +X.
            mesh.addVertex({std::sin(a), y, std::cos(a)});
        }
    }
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t next = (i + 1) % 8;
        // Two bottom corners and then two top ones; next wraps 7 to 0 so that the last quad closes
        // the ring.
        mesh.addFace({i, next, next + 8, i + 8}, {}, false);
    }
    return mesh;
}

TEST(UvCylinderProject, AngleAroundYAndHeightWithSeamRepair) {
    Mesh mesh = ring();
    uvCylinderProject(mesh, {});
    for (uint32_t f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        const auto& uvs = mesh.faces[f].uvs;
        // u = angle / 360 + 0.5: face 0 starts at 22.5 degrees, so u0 = 0.5625 and u1 = 0.6875;
        // face 4 gives 1.0625, which wraps to 0.0625.
        const float u0 = (float(f) + 0.5f) / 8.0f + 0.5f;
        const float u1 = u0 + 0.125f;
        // Angles past 180 degrees come back from atan2 negative, so they wrap to the low end.
        const auto wrap = [](float u) { return u > 1.0f ? u - 1.0f : u; };
        if (f == 3) {
            // Straddles the seam: the low side runs past 1 instead of across the texture.
            expectUVs(uvs, {{0.9375f, 0}, {1.0625f, 0}, {1.0625f, 1}, {0.9375f, 1}});
        } else {
            expectUVs(uvs, {{wrap(u0), 0}, {wrap(u1), 0}, {wrap(u1), 1}, {wrap(u0), 1}});
        }
    }
}

TEST(UvCylinderProject, HeightComesFromTheListedFacesOnly) {
    Mesh mesh = cube();
    uvCylinderProject(mesh, {Front});
    // The front face spans y -1 … 1 and x -1 … 1 at z = 1; its centre is (0, 0, 1).
    expectUVs(mesh.faces[Front].uvs, {{0.25f, 0}, {0.75f, 0}, {0.75f, 1}, {0.25f, 1}});
}

TEST(UvSphereProject, DirectionFromTheBoundsCentre) {
    Mesh mesh;
    mesh.addVertex({-1, -1, 0});
    mesh.addVertex({1, 1, 0});
    mesh.addVertex({0, 0, 0});
    mesh.addFace({0, 1, 2}, {}, false);
    uvSphereProject(mesh, {});
    // The vertex at the centre takes the direction (0, 1, 0).
    expectUVs(mesh.faces[0].uvs, {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 1.0f}});
}

TEST(UvSphereProject, SeamRepairPerFace) {
    Mesh mesh = ring();
    uvSphereProject(mesh, {});
    // Face 3 straddles the seam, as in the cylinder test.
    const auto& seam = mesh.faces[3].uvs;
    for (const glm::vec2& uv : seam) {
        EXPECT_GE(uv.x, 0.9f);
        EXPECT_LE(uv.x, 1.1f);
    }
    // Corner 1 is vertex 4 at 202.5 degrees, lifted past 1 by the per-face repair.
    EXPECT_NEAR(seam[1].x, 1.0625f, 1e-5f);
    // Poles of the ring's bounds: the bottom corners look down, the top ones up, equally far.
    EXPECT_NEAR(seam[0].y + seam[3].y, 1.0f, 1e-5f);
}

TEST(UvFaceProject, QuadsGetTheUnitSquareOthersKeepTheirAspect) {
    Mesh mesh;
    // A trapezoid quad and a pentagon facing +Z, and a triangle facing -Y.
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(4, 0, 0), glm::vec3(3, 1, 0), glm::vec3(1, 1, 0)}) {
        mesh.addVertex(p);
    }
    for (glm::vec3 p : {glm::vec3(10, 0, 0), glm::vec3(14, 0, 0), glm::vec3(14, 1, 0), glm::vec3(12, 2, 0),
                        glm::vec3(10, 1, 0)}) {
        mesh.addVertex(p);
    }
    for (glm::vec3 p : {glm::vec3(0, 5, 0), glm::vec3(1, 5, 0), glm::vec3(0, 5, 2)}) mesh.addVertex(p);
    // The (9, 9) UVs are overwritten, not kept.
    mesh.addFace({0, 1, 2, 3}, {{9, 9}, {9, 9}, {9, 9}, {9, 9}}, false);
    mesh.addFace({4, 5, 6, 7, 8}, {}, false);
    mesh.addFace({9, 10, 11}, {}, false);
    uvFaceProject(mesh, {});
    expectUVs(mesh.faces[0].uvs, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The pentagon spans 4 by 2 and is divided by the longer side, 4: corner (14, 1) maps to (4,
    // 1) / 4 = (1, 0.25).
    expectUVs(mesh.faces[1].uvs, {{0, 0}, {1, 0}, {1, 0.25f}, {0.5f, 0.5f}, {0, 0.25f}});
    // Facing -Y maps to (x, z), fitted by the longer side (2).
    expectUVs(mesh.faces[2].uvs, {{0, 0}, {0.5f, 0}, {0, 1}});
    EXPECT_EQ(mesh.revision, 2u);
}

TEST(UvFaceProject, DegenerateFaceStaysFinite) {
    Mesh mesh;
    // All three corners share one point, so the bounds have zero size; the UVs must be zeros, not
    // the NaN a division by that size would give.
    for (int i = 0; i < 3; ++i) mesh.addVertex({1, 2, 3});
    mesh.addFace({0, 1, 2}, {}, false);
    uvFaceProject(mesh, {});
    expectUVs(mesh.faces[0].uvs, UVs(3, glm::vec2(0)));
}

TEST(UvFitToUnit, OneBoxForAllListedFaces) {
    Mesh mesh = test::unitQuad({{1, 1}, {3, 1}, {3, 2}, {1, 2}});
    mesh.addFace({0, 1, 2}, {{5, 1}, {5, 1.5f}, {5, 1}}, false);
    // One box covers the UVs of every listed face, not a separate box for each face.
    uvFitToUnit(mesh, {});
    // U spans 1 … 5 and V 1 … 2, each scaled on its own.
    expectUVs(mesh.faces[0].uvs, {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}});
    // The triangle's (5, 1.5) maps to ((5 - 1) / 4, (1.5 - 1) / 1) = (1, 0.5).
    expectUVs(mesh.faces[1].uvs, {{1, 0}, {1, 0.5f}, {1, 0}});

    Mesh same = test::unitQuad(UVs(4, glm::vec2(0.3f, 0.7f)));
    // Equal UVs give a box of zero width and height; they must all map to 0 rather than divide by
    // zero.
    uvFitToUnit(same, {});
    expectUVs(same.faces[0].uvs, UVs(4, glm::vec2(0)));
}

TEST(UvTransform, ScaleRotateOffsetAboutTheBoundsCentre) {
    struct Case {
        const char* name;
        glm::vec2 offset;
        glm::vec2 scale;
        float rotation;
        UVs expected;
    };
    // The UVs span (0, 0) … (2, 1); their centre is (1, 0.5).
    const std::vector<Case> cases = {
        {"flip U", {0, 0}, {-1, 1}, 0, {{2, 0}, {0, 0}, {0, 1}, {2, 1}}},
        {"flip V", {0, 0}, {1, -1}, 0, {{0, 1}, {2, 1}, {2, 0}, {0, 0}}},
        {"rotate 90", {0, 0}, {1, 1}, 90, {{1.5f, -0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}, {0.5f, -0.5f}}},
        {"offset", {0.25f, -1}, {1, 1}, 0, {{0.25f, -1}, {2.25f, -1}, {2.25f, 0}, {0.25f, 0}}},
        // Scale first, then rotation: U doubled, then turned onto V.
        {"scale then rotate", {0, 0}, {2, 1}, 90, {{1.5f, -1.5f}, {1.5f, 2.5f}, {0.5f, 2.5f}, {0.5f, -1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = test::unitQuad({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
        uvTransform(mesh, {}, c.offset, c.scale, c.rotation);
        expectUVs(mesh.faces[0].uvs, c.expected);
    }
}

TEST(UvTransform, FlipsAndQuarterTurnsUndoThemselves) {
    const UVs start = {{0.1f, 0.2f}, {0.9f, 0.25f}, {0.7f, 1.3f}, {-0.4f, 0.6f}};
    Mesh flipped = test::unitQuad(start);
    uvTransform(flipped, {}, {0, 0}, {-1, 1}, 0);
    uvTransform(flipped, {}, {0, 0}, {-1, 1}, 0);
    expectUVs(flipped.faces[0].uvs, start);
    // Two calls raise the revision from 1 to 3, one for each call.
    EXPECT_EQ(flipped.revision, 3u);

    Mesh turned = test::unitQuad(start);
    // Four quarter turns about the same bounds centre bring every corner back.
    for (int i = 0; i < 4; ++i) uvTransform(turned, {}, {0, 0}, {1, 1}, 90);
    expectUVs(turned.faces[0].uvs, start);
}

TEST(UvTransform, FaceWithoutUVsGetsZeros) {
    Mesh mesh = test::unitQuad({});
    uvTransform(mesh, {}, {0, 0}, {-1, 1}, 0);
    // A face with no UVs is given zeros first, and flipping zeros about their centre (0, 0) leaves
    // them zero.
    expectUVs(mesh.faces[0].uvs, UVs(4, glm::vec2(0)));
}

TEST(UvMappingOp, LabelsFollowTheEnumeration) {
    const std::vector<std::string> labels = {"Box Projection", "Planar: Side (X)", "Planar: Top (Y)",
                                             "Planar: Front (Z)", "Cylinder Projection", "Sphere Projection",
                                             "Reset: Whole Texture per Face", "Fit to 0-1", "Flip U", "Flip V",
                                             "Rotate 90°"};
    // Each enumeration value from 0 to 10 maps to its label in this order.
    for (int32_t value = 0; value < int32_t(labels.size()); ++value) {
        EXPECT_EQ(uvMappingOpLabel(UvMappingOp(value)), labels[size_t(value)]);
    }
    // Value 11, one past the last label, gives an empty string.
    EXPECT_STREQ(uvMappingOpLabel(UvMappingOp(11)), "");
}

}  // namespace
}  // namespace kivo
