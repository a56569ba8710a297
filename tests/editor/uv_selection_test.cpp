#include "editor/uv_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "scene/primitives.h"
#include "scene/uv_mapping.h"
#include "support/expect_near.h"
#include "support/test_meshes.h"

namespace kivo {
namespace {

using Points = std::vector<UvPoint>;
using FaceList = std::vector<uint32_t>;
using UVs = std::vector<glm::vec2>;
using test::expectNear;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct FaceSpec {
    std::vector<uint32_t> corners;
    UVs uvs;
};

// A mesh with `vertexCount` vertices along the X axis and the faces given (positions do not
// matter to the UV routines; only the vertex indices and UVs do).
Mesh meshOf(uint32_t vertexCount, const std::vector<FaceSpec>& faces) {
    Mesh mesh;
    for (uint32_t v = 0; v < vertexCount; ++v) mesh.addVertex({float(v), 0, 0});
    for (const FaceSpec& face : faces) mesh.faces.edit().push_back(Face{face.corners, face.uvs, false});
    return mesh;
}

// Two unit quads side by side sharing the edge of vertices 1 and 4: vertices 0 1 2 on the bottom
// row, 3 4 5 on the top. `rightOffsetU` shifts the right quad's UVs; 0 keeps the shared edge's
// UVs equal on both sides, anything else cuts a seam along it.
Mesh twoQuads(float rightOffsetU) {
    const float o = rightOffsetU;
    return meshOf(6, {{{0, 1, 4, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                      {{1, 2, 5, 4}, {{1 + o, 0}, {2 + o, 0}, {2 + o, 1}, {1 + o, 1}}}});
}

// 2 × 2 quads around the centre vertex 4 of a 3 × 3 vertex grid, with continuous UVs (0 … 2), so
// vertex 4 sits at UV (1, 1) in all four faces. `seamAtU1` moves the right column's UVs up by 5 in
// V, cutting the grid along u = 1.
Mesh gridAroundCentre(bool seamAtU1) {
    std::vector<FaceSpec> faces;
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t a = r * 3 + c;
            const float lift = seamAtU1 && c == 1 ? 5.0f : 0.0f;
            const float u = float(c), v = float(r) + lift;
            faces.push_back({{a, a + 1, a + 4, a + 3}, {{u, v}, {u + 1, v}, {u + 1, v + 1}, {u, v + 1}}});
        }
    return meshOf(9, faces);
}

std::string text(const Points& points) {
    std::string s;
    for (const UvPoint& p : points) {
        s += '(';
        s += std::to_string(p.face);
        s += ',';
        s += std::to_string(p.corner);
        s += ')';
    }
    return s;
}

// ---- Selection set ----

TEST(UvSelection, ApplyCombinesPointsByOperation) {
    const UvPoint a{0, 0}, b{0, 1}, c{2, 3}, d{5, 0};
    struct Case {
        const char* name;
        Points start;
        Points incoming;
        UvSelectOp op;
        Points expected;
    };
    const Case cases[] = {
        {"replace", {a, b}, {d, c}, UvSelectOp::Replace, {c, d}},
        {"replace with nothing clears", {a, b}, {}, UvSelectOp::Replace, {}},
        {"add is the sorted union", {a, d}, {c, b, c}, UvSelectOp::Add, {a, b, c, d}},
        {"subtract", {a, b, c}, {b, d}, UvSelectOp::Subtract, {a, c}},
        {"subtract of unselected points changes nothing", {a, b}, {c, d}, UvSelectOp::Subtract, {a, b}},
        {"toggle with one missing adds the group", {a}, {a, b}, UvSelectOp::Toggle, {a, b}},
        {"toggle with all present removes the group", {a, b, c}, {b, a}, UvSelectOp::Toggle, {c}},
        {"toggle with nothing changes nothing", {a, b}, {}, UvSelectOp::Toggle, {a, b}},
        {"toggle on an empty selection adds", {}, {d}, UvSelectOp::Toggle, {d}},
        {"unknown operation changes nothing", {a}, {b}, static_cast<UvSelectOp>(7), {a}},
    };
    for (const Case& test : cases) {
        UvSelection selection{test.start};
        selection.apply(test.incoming, test.op);
        EXPECT_EQ(text(selection.points), text(test.expected)) << test.name;
    }
}

TEST(UvSelection, ToggleTwiceRestoresAndContainsFindsSortedPoints) {
    UvSelection selection{{{0, 0}}};
    selection.apply({{0, 0}, {1, 2}}, UvSelectOp::Toggle);
    EXPECT_EQ(text(selection.points), "(0,0)(1,2)");
    selection.apply({{1, 2}, {0, 0}}, UvSelectOp::Toggle);
    EXPECT_TRUE(selection.points.empty());

    selection.points = {{3, 1}, {0, 2}, {3, 1}, {1, 0}};
    selection.normalize();
    EXPECT_EQ(text(selection.points), "(0,2)(1,0)(3,1)");
    EXPECT_TRUE(selection.contains({1, 0}));
    EXPECT_FALSE(selection.contains({1, 1}));
    EXPECT_FALSE(selection.contains({4, 0}));
}

// ---- Candidate faces and point sets ----

// Face 0 full UVs, 1 no UVs, 2 full UVs (a triangle), 3 no corners, 4 a UV list one short.
Mesh mixedFaces() {
    Mesh mesh = meshOf(4, {{{0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                           {{0, 1, 2}, {}},
                           {{1, 2, 3}, {{2, 2}, {3, 2}, {3, 3}}},
                           {{}, {}},
                           {{0, 1, 2}, {{0, 0}, {1, 1}}}});
    return mesh;
}

TEST(UvCandidateFaces, KeepFilterOrderAndDropFacesWithoutFullUvs) {
    const Mesh mesh = mixedFaces();
    EXPECT_EQ(uvCandidateFaces(mesh, {}), (FaceList{0, 2}));
    EXPECT_EQ(uvCandidateFaces(mesh, {2, 1, 99, 0, 2, 3, 4}), (FaceList{2, 0, 2}));
    EXPECT_TRUE(uvCandidateFaces(Mesh(), {}).empty());

    EXPECT_EQ(text(allUvPoints(mesh, {})), "(0,0)(0,1)(0,2)(0,3)(2,0)(2,1)(2,2)");
    EXPECT_EQ(text(allUvPoints(mesh, {2, 0, 2})), "(0,0)(0,1)(0,2)(0,3)(2,0)(2,1)(2,2)");
    EXPECT_EQ(text(faceUvPoints(mesh, 2)), "(2,0)(2,1)(2,2)");
    EXPECT_TRUE(faceUvPoints(mesh, 5).empty());
}

TEST(UvPointsInRect, BordersCountAndCornersMayComeInAnyOrder) {
    const Mesh mesh = mixedFaces();
    struct Case {
        const char* name;
        glm::vec2 a, b;
        FaceList filter;
        std::string expected;
    };
    const Case cases[] = {
        {"exactly the unit square", {0, 0}, {1, 1}, {}, "(0,0)(0,1)(0,2)(0,3)"},
        {"swapped corners", {1, 1}, {0, 0}, {}, "(0,0)(0,1)(0,2)(0,3)"},
        {"mixed corners", {1, 0}, {0, 1}, {}, "(0,0)(0,1)(0,2)(0,3)"},
        {"a line on the border u = 1", {1, -5}, {1, 5}, {}, "(0,1)(0,2)"},
        {"a point rectangle on a UV", {3, 3}, {3, 3}, {}, "(2,2)"},
        {"filter excludes face 0", {-10, -10}, {10, 10}, {2}, "(2,0)(2,1)(2,2)"},
        {"infinite corners take every finite UV", {-kInf, -kInf}, {kInf, kInf}, {2}, "(2,0)(2,1)(2,2)"},
        {"NaN corner selects nothing", {kNaN, 0}, {5, 5}, {}, ""},
        {"NaN second corner selects nothing", {1, 1}, {kNaN, kNaN}, {}, ""},
    };
    for (const Case& test : cases) EXPECT_EQ(text(uvPointsInRect(mesh, test.filter, test.a, test.b)), test.expected) << test.name;
}

TEST(FullySelectedFaces, ReportsOnlyFacesWithEveryCornerSelected) {
    const Mesh mesh = mixedFaces();
    struct Case {
        Points selection;
        FaceList expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{{0, 0}, {0, 1}, {0, 2}}, {}},
        {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 1}}, {0}},
        {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {2, 1}, {2, 2}}, {0, 2}},
        // Stale points past a face's corners or past the mesh never make up a face.
        {{{2, 0}, {2, 1}, {2, 7}}, {}},
        {{{1, 0}, {1, 1}, {1, 2}}, {}},
        {{{9, 0}, {9, 1}}, {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(fullySelectedFaces(mesh, UvSelection{test.selection}), test.expected) << text(test.selection);
}

TEST(UvCornerFlags, FlagSelectedCornersAndCountTheirVertices) {
    // Face 2 names vertex 40, beyond the positions; face 3 has no UVs.
    Mesh mesh = gridAroundCentre(false);
    mesh.faces.edit()[2].corners[3] = 40;
    mesh.faces.edit()[3].uvs.clear();
    struct Case {
        const char* name;
        Points selection;
        size_t vertices;
        std::vector<bool> allSelected;  // per face
    };
    const Case cases[] = {
        {"nothing", {}, 0, {false, false, false, false}},
        {"the centre vertex from three faces", {{0, 2}, {1, 3}, {2, 1}}, 1, {false, false, false, false}},
        {"face 0 whole", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 4, {true, false, false, false}},
        {"a vertex beyond the positions is counted too", {{2, 0}, {2, 3}}, 2, {false, false, false, false}},
        {"stale and UV-less points count for nothing", {{0, 7}, {3, 0}, {9, 1}}, 0, {false, false, false, false}},
    };
    for (const Case& test : cases) {
        const UvSelection selection{test.selection};
        EXPECT_EQ(countSelectedVertices(mesh, selection), test.vertices) << test.name;
        const UvCornerFlags flags = uvCornerFlags(mesh, selection);
        for (uint32_t f = 0; f < 4; ++f) {
            EXPECT_EQ(flags.allSelected(f), test.allSelected[f]) << test.name << ", face " << f;
            for (uint32_t c = 0; c < 5; ++c) {
                const bool expected = c < 4 && f != 3 && selection.contains({f, c});
                EXPECT_EQ(flags.isSelected(f, c), expected) << test.name << ", face " << f << " corner " << c;
            }
        }
        EXPECT_FALSE(flags.isSelected(4, 0));
        EXPECT_FALSE(flags.allSelected(4));
    }
}

// ---- Picking ----

TEST(PickUvPoint, NearestWithinRadiusAndLaterOnTies) {
    // Shared corners: faces 0 and 1 meet at UV (1, 0) and (1, 1).
    const Mesh mesh = twoQuads(0.0f);
    struct Case {
        const char* name;
        glm::vec2 position;
        float radius;
        FaceList filter;
        bool found;
        UvPoint expected;
    };
    const Case cases[] = {
        {"nearest corner", {0.1f, 0.05f}, 0.5f, {}, true, {0, 0}},
        {"shared corner goes to the later face", {1.0f, 0.0f}, 0.5f, {}, true, {1, 0}},
        {"filter order decides ties", {1.0f, 0.0f}, 0.5f, {1, 0}, true, {0, 1}},
        {"equal distance to two corners of one face: the later corner", {0.5f, 1.0f}, 0.5f, {0}, true, {0, 3}},
        {"radius is inclusive", {0.0f, -0.25f}, 0.25f, {}, true, {0, 0}},
        {"nothing within the radius", {0.5f, 0.5f}, 0.1f, {}, false, {}},
        {"NaN radius finds nothing", {0.0f, 0.0f}, kNaN, {}, false, {}},
        {"NaN position finds nothing", {kNaN, 0.0f}, 10.0f, {}, false, {}},
    };
    for (const Case& test : cases) {
        UvPoint hit{77, 77};
        EXPECT_EQ(pickUvPoint(mesh, test.filter, test.position, test.radius, hit), test.found) << test.name;
        if (test.found) {
            EXPECT_EQ(text({hit}), text({test.expected})) << test.name;
        } else {
            EXPECT_EQ(text({hit}), "(77,77)") << test.name;
        }
    }
}

TEST(PickUvEdge, NearestSegmentWithLaterEdgesWinningTies) {
    const Mesh mesh = twoQuads(0.0f);
    struct Case {
        const char* name;
        glm::vec2 position;
        float radius;
        bool found;
        UvPoint first, second;
    };
    const Case cases[] = {
        {"bottom edge of the left quad", {0.5f, -0.05f}, 0.1f, true, {0, 0}, {0, 1}},
        {"wrapping edge from the last corner", {-0.05f, 0.5f}, 0.1f, true, {0, 3}, {0, 0}},
        {"the shared edge goes to the later face", {1.0f, 0.5f}, 0.1f, true, {1, 3}, {1, 0}},
        {"beyond a segment's end measures to the end", {2.05f, -0.05f}, 0.1f, true, {1, 1}, {1, 2}},
        {"too far", {0.5f, 0.5f}, 0.1f, false, {}, {}},
    };
    for (const Case& test : cases) {
        UvPoint first{77, 77}, second{77, 77};
        EXPECT_EQ(pickUvEdge(mesh, {}, test.position, test.radius, first, second), test.found) << test.name;
        if (test.found) {
            EXPECT_EQ(text({first, second}), text({test.first, test.second})) << test.name;
        }
    }
}

TEST(PickUvEdge, DegenerateAndHugeSegmentsAreMeasuredSafely) {
    // A face whose corners collapse onto one UV (zero-length edges) and a face with huge and
    // infinite UVs, whose segment lengths overflow.
    const Mesh mesh = meshOf(6, {{{0, 1, 2}, {{3, 3}, {3, 3}, {3, 3}}},
                                 {{3, 4, 5}, {{-3e38f, 0}, {3e38f, 0}, {kInf, kNaN}}}});
    UvPoint first, second;
    ASSERT_TRUE(pickUvEdge(mesh, {0}, {3.0f, 3.05f}, 0.1f, first, second));
    EXPECT_EQ(text({first, second}), "(0,2)(0,0)");
    EXPECT_FALSE(pickUvEdge(mesh, {1}, {0.5f, 7.0f}, 0.1f, first, second));
    UvPoint hit;
    EXPECT_FALSE(pickUvPoint(mesh, {1}, {0, 0}, 1.0f, hit));
}

TEST(PointInPolygon, EvenOddRule) {
    const UVs square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A bow tie: the two triangles (0,0)-(1,1)-(1,0)… crossing at (0.5, 0.5).
    const UVs bowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    // A pentagram: its centre is covered twice, its points once.
    UVs star;
    for (int i = 0; i < 5; ++i) {
        const float a = 1.5707964f + float(i * 2) * 1.2566371f;
        star.push_back({std::cos(a), std::sin(a)});
    }
    struct Case {
        const char* name;
        UVs polygon;
        glm::vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {"square centre", square, {0.5f, 0.5f}, true},
        {"square outside", square, {1.5f, 0.5f}, false},
        {"bow tie left lobe", bowTie, {0.2f, 0.5f}, true},
        {"bow tie right lobe", bowTie, {0.8f, 0.5f}, true},
        {"bow tie upper gap", bowTie, {0.5f, 0.8f}, false},
        {"pentagram point", star, {0.0f, 0.8f}, true},
        {"pentagram centre covered twice", star, {0.0f, 0.0f}, false},
        {"empty polygon", {}, {0, 0}, false},
        {"one vertex", {{0, 0}}, {0, 0}, false},
        {"collinear, no area", {{0, 0}, {1, 1}, {2, 2}}, {1, 1}, false},
        {"NaN point", square, {kNaN, 0.5f}, false},
    };
    for (const Case& test : cases) EXPECT_EQ(pointInPolygon(test.polygon, test.point), test.inside) << test.name;
}

TEST(PickUvFace, SmallestContainingFaceAndFirstOnEqualAreas) {
    // 0: the unit square; 1: a small square inside it; 2: the unit square again (equal area to 0);
    // 3: a face collapsed to a line (no area, contains nothing); 4: the small square again.
    const UVs unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const UVs small = {{0.25f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.5f}};
    const Mesh mesh = meshOf(4, {{{0, 1, 2, 3}, unit},
                                 {{0, 1, 2, 3}, small},
                                 {{0, 1, 2, 3}, unit},
                                 {{0, 1, 2}, {{0, 0}, {1, 1}, {0.5f, 0.5f}}},
                                 {{0, 1, 2, 3}, small}});
    struct Case {
        const char* name;
        glm::vec2 position;
        FaceList filter;
        int32_t expected;
    };
    const Case cases[] = {
        {"inside the small square: the smallest, met first", {0.3f, 0.3f}, {}, 1},
        {"filter order decides equal areas", {0.3f, 0.3f}, {4, 1}, 4},
        {"outside the small squares: the first unit square", {0.8f, 0.8f}, {}, 0},
        {"filter order again", {0.8f, 0.8f}, {2, 0}, 2},
        {"on the degenerate face's line", {0.6f, 0.6f}, {3}, -1},
        {"outside every face", {2.0f, 2.0f}, {}, -1},
        {"empty mesh filter", {0.3f, 0.3f}, {99}, -1},
    };
    for (const Case& test : cases) EXPECT_EQ(pickUvFace(mesh, test.filter, test.position), test.expected) << test.name;
}

// ---- Linked points ----

TEST(LinkedUvPoints, SharedCornersLinkUnlessASeamSeparatesThem) {
    struct Case {
        const char* name;
        Mesh mesh;
        FaceList filter;
        UvPoint point;
        std::string expected;
    };
    // The centre vertex 4 is corner 2 of face 0, 3 of face 1, 1 of face 2 and 0 of face 3.
    const Case cases[] = {
        {"four faces share the centre UV", gridAroundCentre(false), {}, {0, 2}, "(0,2)(1,3)(2,1)(3,0)"},
        {"across a seam only the picked side", gridAroundCentre(true), {}, {0, 2}, "(0,2)(2,1)"},
        {"the other side of the seam", gridAroundCentre(true), {}, {3, 0}, "(1,3)(3,0)"},
        {"the filter hides faces", gridAroundCentre(false), {0, 3}, {0, 2}, "(0,2)(3,0)"},
        {"a point outside the filter with no partner stands alone", gridAroundCentre(true), {1}, {0, 2}, "(0,2)"},
        {"a corner nobody shares", twoQuads(0.0f), {}, {0, 0}, "(0,0)"},
        {"a point past the face's corners", twoQuads(0.0f), {}, {0, 4}, ""},
        {"a point past the mesh", twoQuads(0.0f), {}, {2, 0}, ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(text(linkedUvPoints(test.mesh, test.filter, test.point)), test.expected) << test.name;
}

// ---- Islands ----

TEST(UvIsland, JoinsFacesOnlyAcrossEdgesWithEqualUvs) {
    struct Case {
        const char* name;
        Mesh mesh;
        FaceList filter;
        uint32_t start;
        FaceList expected;
    };
    // Two quads that touch only at vertex 2 (UV (1, 1) on both sides).
    const Mesh cornerTouch = meshOf(7, {{{0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                        {{2, 4, 5, 6}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}});
    // Face 1 is degenerate: vertex 1 appears twice, the second time with another UV; its edge 1-4
    // matches face 0 through the first corner of vertex 1.
    const Mesh repeated = meshOf(6, {{{0, 1, 4, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                     {{1, 2, 1, 4}, {{1, 0}, {2, 0}, {9, 9}, {1, 1}}}});
    // Face 1 is the same degenerate face, but the first corner of vertex 1 carries the wrong UV.
    const Mesh repeatedMismatch = meshOf(6, {{{0, 1, 4, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                             {{1, 2, 1, 4}, {{9, 9}, {2, 0}, {1, 0}, {1, 1}}}});
    // A two-corner face lying along the shared edge of two quads, and a one-corner face.
    const Mesh slivers = meshOf(6, {{{0, 1, 4, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                    {{4, 1}, {{1, 1}, {1, 0}}},
                                    {{1, 2, 5, 4}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}},
                                    {{5}, {{2, 1}}}});
    Mesh noUvStart = twoQuads(0.0f);
    noUvStart.faces.edit()[0].uvs.clear();
    // The joined pair of quads, and a third quad joined to the second across a seam-free edge but
    // whose corners name vertices beyond the positions (an invalid mesh must still not misbehave).
    Mesh beyondPositions = twoQuads(0.0f);
    beyondPositions.faces.edit().push_back(Face{{2, 100, 101, 5}, {{2, 0}, {3, 0}, {3, 1}, {2, 1}}, false});
    const Case cases[] = {
        {"a shared edge with equal UVs joins", twoQuads(0.0f), {}, 0, {0, 1}},
        {"a seam along the shared edge separates", twoQuads(0.5f), {}, 0, {0}},
        {"the other side of the seam", twoQuads(0.5f), {}, 1, {1}},
        {"islands that touch at a point stay apart", cornerTouch, {}, 0, {0}},
        {"connected through a shared corner ring", gridAroundCentre(false), {}, 3, {0, 1, 2, 3}},
        {"a seam through the grid cuts it in two", gridAroundCentre(true), {}, 0, {0, 2}},
        {"the filter stops the walk", gridAroundCentre(false), {0, 3}, 0, {0}},
        {"a start outside the filter is still included", gridAroundCentre(false), {1, 2}, 0, {0, 1, 2}},
        {"repeated vertex: first corner matches", repeated, {}, 0, {0, 1}},
        {"repeated vertex: walk from the degenerate face", repeated, {}, 1, {0, 1}},
        {"repeated vertex: first corner differs", repeatedMismatch, {}, 0, {0}},
        {"two-corner and one-corner faces", slivers, {}, 0, {0, 1, 2}},
        {"a one-corner start face", slivers, {}, 3, {3}},
        {"a start without UVs has no island", noUvStart, {}, 0, {}},
        {"a start past the mesh has no island", twoQuads(0.0f), {}, 5, {}},
        {"corners beyond the positions", beyondPositions, {}, 0, {0, 1, 2}},
    };
    for (const Case& test : cases) EXPECT_EQ(uvIsland(test.mesh, test.filter, test.start), test.expected) << test.name;
}

TEST(UvIsland, PrimitivesSplitWhereTheirUvsAreCut) {
    Mesh cube = test::edgeTwoCube(false);
    uvBoxProject(cube, {}, 1.0f, glm::vec3(1.0f));
    for (uint32_t f = 0; f < cube.faces.size(); ++f) EXPECT_EQ(uvIsland(cube, {}, f), (FaceList{f})) << "cube face " << f;

    // The U seam and the pole triangles do not join across their edges, yet every face is
    // reached through its other edges.
    const Mesh sphere = makePrimitive(PrimitiveType::Sphere);
    ASSERT_EQ(sphere.faces.size(), 512u);
    EXPECT_EQ(uvIsland(sphere, {}, 0).size(), 512u);
    EXPECT_EQ(uvIsland(sphere, {}, 300).size(), 512u);
}

// islandPoints builds its edge lookup once; it must give exactly the union of the islands that
// uvIsland gives seed by seed, skipping seeds already inside an earlier island and seeds that
// have no island.
TEST(IslandPoints, EqualsTheUnionOfEachSeedsIsland) {
    Mesh cube = test::edgeTwoCube(false);
    uvBoxProject(cube, {}, 1.0f, glm::vec3(1.0f));
    struct Case {
        const char* name;
        Mesh mesh;
        FaceList filter;
        FaceList seeds;
    };
    const Case cases[] = {
        {"two islands of a seamed grid", gridAroundCentre(true), {}, {3, 0}},
        {"one island, seeds repeated", gridAroundCentre(false), {}, {2, 2, 0}},
        {"filtered grid with a seed outside the filter", gridAroundCentre(false), {1, 2}, {0, 3}},
        {"box-projected cube", cube, {}, {5, 1, 3}},
        {"invalid seeds", twoQuads(0.5f), {}, {9, 1}},
        {"the sphere", makePrimitive(PrimitiveType::Sphere), {}, {0, 511}},
        {"no seeds", twoQuads(0.0f), {}, {}},
    };
    for (const Case& test : cases) {
        Points expected;
        std::vector<bool> reached(test.mesh.faces.size(), false);
        for (uint32_t seed : test.seeds) {
            if (seed < reached.size() && reached[seed]) continue;
            const FaceList island = uvIsland(test.mesh, test.filter, seed);
            // A seed without an island adds nothing (an empty face list would mean every face).
            if (island.empty()) continue;
            for (uint32_t f : island) reached[f] = true;
            const Points points = allUvPoints(test.mesh, island);
            expected.insert(expected.end(), points.begin(), points.end());
        }
        UvSelection sorted{expected};
        sorted.normalize();
        EXPECT_EQ(text(islandPoints(test.mesh, test.filter, test.seeds)), text(sorted.points)) << test.name;
    }
}

// ---- Centre, capture, transform, weld ----

TEST(UvSelectionCenter, BoundingBoxCentreOfFiniteSelectedUvs) {
    const Mesh mesh = meshOf(4, {{{0, 1, 2, 3}, {{0, 0}, {4, 1}, {2, 3}, {1, -1}}},
                                 {{0, 1, 2, 3}, {{kNaN, 0}, {1, kInf}, {-3e38f, 3e38f}, {3e38f, -3e38f}}}});
    struct Case {
        const char* name;
        Points selection;
        glm::vec2 expected;
    };
    const Case cases[] = {
        {"empty selection", {}, {0.5f, 0.5f}},
        {"one point", {{0, 1}}, {4, 1}},
        {"bounding box, not the mean", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, {2, 1}},
        {"non-finite UVs are left out", {{0, 0}, {1, 0}, {1, 1}, {0, 2}}, {1, 1.5f}},
        {"only non-finite UVs", {{1, 0}, {1, 1}}, {0.5f, 0.5f}},
        {"near the float limit the centre stays finite", {{1, 2}, {1, 3}}, {0, 0}},
        {"stale points are left out", {{0, 1}, {0, 9}, {5, 0}}, {4, 1}},
    };
    for (const Case& test : cases)
        expectNear(uvSelectionCenter(mesh, UvSelection{test.selection}), test.expected, test::kNearTolerance, test.name);
}

TEST(UvBounds, FiniteUvsOfCandidateFacesOnly) {
    const Mesh mesh = meshOf(4, {{{0, 1, 2}, {{1e30f, -2}, {kNaN, 50}, {3, kInf}}},
                                 {{0, 1, 2}, {}},
                                 {{0, 1, 2}, {{-1, 7}, {kNaN, kNaN}, {0, 0}}}});
    UvBounds bounds = uvBounds(mesh, {});
    ASSERT_FALSE(bounds.empty);
    expectNear(bounds.min, {-1, -2});
    EXPECT_EQ(bounds.max.x, 1e30f);
    EXPECT_EQ(bounds.max.y, 7.0f);
    bounds = uvBounds(mesh, {0});
    EXPECT_EQ(bounds.min, glm::vec2(1e30f, -2));
    EXPECT_TRUE(uvBounds(mesh, {1}).empty);
    EXPECT_TRUE(uvBounds(Mesh(), {}).empty);
    // Beyond ±1e30 the box is measured as it is (no sentinel to hide behind).
    const Mesh far = meshOf(3, {{{0, 1, 2}, {{5e30f, -5e30f}, {6e30f, -4e30f}, {5e30f, -4e30f}}}});
    bounds = uvBounds(far, {});
    EXPECT_EQ(bounds.min, glm::vec2(5e30f, -5e30f));
    EXPECT_EQ(bounds.max, glm::vec2(6e30f, -4e30f));

    // The selection's bounds: finite UVs of valid points only.
    bounds = uvSelectionBounds(mesh, UvSelection{{{0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 9}, {7, 0}}});
    ASSERT_FALSE(bounds.empty);
    EXPECT_EQ(bounds.min, glm::vec2(-1, 7));
    EXPECT_EQ(bounds.max, glm::vec2(-1, 7));
    EXPECT_TRUE(uvSelectionBounds(mesh, UvSelection{{{0, 1}, {2, 1}}}).empty);
}

TEST(TransformUvPoints, RecomputesFromTheCapturedUvs) {
    Mesh mesh = twoQuads(0.0f);
    const UvSelection selection{{{0, 0}, {0, 1}, {0, 2}, {1, 1}}};
    const std::vector<glm::vec2> captured = captureUvs(mesh, selection);
    ASSERT_EQ(captured, (UVs{{0, 0}, {1, 0}, {1, 1}, {2, 0}}));

    // The same translation applied three times moves once.
    for (int i = 0; i < 3; ++i) transformUvPoints(mesh, selection, captured, {0.3f, 0.7f}, {0.1f, 0}, 0, {1, 1});
    expectNear(mesh.faces[0].uvs[0], {0.1f, 0});
    expectNear(mesh.faces[0].uvs[2], {1.1f, 1});
    expectNear(mesh.faces[1].uvs[1], {2.1f, 0});
    expectNear(mesh.faces[0].uvs[3], {0, 1});  // not selected

    // 90 degrees counter-clockwise about (1, 0): (2, 0) goes to (1, 1); then scaling by (2, 0.5).
    transformUvPoints(mesh, selection, captured, {1, 0}, {0, 0}, 90, {1, 1});
    expectNear(mesh.faces[1].uvs[1], {1, 1});
    expectNear(mesh.faces[0].uvs[0], {1, -1});
    transformUvPoints(mesh, selection, captured, {1, 0}, {0, 0}, 0, {2, 0.5f});
    expectNear(mesh.faces[1].uvs[1], {3, 0});
    expectNear(mesh.faces[0].uvs[2], {1, 0.5f});

    // Identity restores the captured UVs exactly, and every call raises the revision by 1.
    const uint64_t revision = mesh.revision;
    transformUvPoints(mesh, selection, captured, {0, 0}, {0, 0}, 0, {1, 1});
    EXPECT_EQ(captureUvs(mesh, selection), captured);
    EXPECT_EQ(mesh.revision, revision + 1);

    // A captured list shorter than the selection moves only the points it covers.
    transformUvPoints(mesh, selection, {{5, 5}}, {0, 0}, {0, 0}, 0, {1, 1});
    EXPECT_EQ(mesh.faces[0].uvs[0], glm::vec2(5, 5));
    EXPECT_EQ(mesh.faces[0].uvs[1], glm::vec2(1, 0));
}

TEST(WeldUvPoints, SplitGroupsOfOneVertexMeetAtTheirAverage) {
    struct Case {
        const char* name;
        Mesh mesh;
        Points selection;
        int32_t welded;
        UVs after;  // every UV of the mesh in face and corner order
    };
    // Vertex 1 is corner 1 of face 0 and corner 0 of face 1.
    const Mesh split = meshOf(4, {{{0, 1, 2}, {{0, 0}, {0, 0}, {0, 1}}}, {{1, 3, 2}, {{1, 0}, {2, 0}, {0.9f, 1}}}});
    const Mesh agreeing =
        meshOf(4, {{{0, 1, 2}, {{0, 0}, {1, 0}, {0, 1}}}, {{1, 3, 2}, {{1.000004f, 0}, {2, 0}, {0, 1}}}});
    const Case cases[] = {
        {"two corners at (0, 0) and (1, 0)", split, {{0, 1}, {1, 0}}, 1, {{0, 0}, {0.5f, 0}, {0, 1}, {0.5f, 0}, {2, 0}, {0.9f, 1}}},
        {"two vertices at once", split, {{0, 1}, {0, 2}, {1, 0}, {1, 2}}, 2,
         {{0, 0}, {0.5f, 0}, {0.45f, 1}, {0.5f, 0}, {2, 0}, {0.45f, 1}}},
        {"agreeing corners count for nothing but still average", agreeing, {{0, 1}, {1, 0}}, 0,
         {{0, 0}, {1.000002f, 0}, {0, 1}, {1.000002f, 0}, {2, 0}, {0, 1}}},
        {"single corners of different vertices are left alone", split, {{0, 0}, {1, 1}}, 0,
         {{0, 0}, {0, 0}, {0, 1}, {1, 0}, {2, 0}, {0.9f, 1}}},
        {"stale points are ignored", split, {{0, 1}, {0, 5}, {1, 0}, {8, 0}}, 1,
         {{0, 0}, {0.5f, 0}, {0, 1}, {0.5f, 0}, {2, 0}, {0.9f, 1}}},
    };
    for (const Case& test : cases) {
        Mesh mesh = test.mesh;
        const uint64_t revision = mesh.revision;
        EXPECT_EQ(weldUvPoints(mesh, UvSelection{test.selection}), test.welded) << test.name;
        EXPECT_EQ(mesh.revision, revision + 1) << test.name;
        UVs after;
        for (const Face& face : mesh.faces) after.insert(after.end(), face.uvs.begin(), face.uvs.end());
        ASSERT_EQ(after.size(), test.after.size());
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(std::string(test.name) + ", UV " + std::to_string(i));
            expectNear(after[i], test.after[i], 1e-6f);
        }
    }
}

TEST(WeldUvPoints, HugeUvsAverageWithoutOverflow) {
    Mesh mesh = meshOf(2, {{{0, 1}, {{3e38f, 0}, {0, 0}}}, {{1, 0}, {{0, 0}, {3e38f, 2}}}});
    EXPECT_EQ(weldUvPoints(mesh, UvSelection{{{0, 0}, {1, 1}}}), 1);
    EXPECT_EQ(mesh.faces[0].uvs[0], glm::vec2(3e38f, 1));
    EXPECT_EQ(mesh.faces[1].uvs[1], glm::vec2(3e38f, 1));
}

// ---- A selection made before the mesh was edited elsewhere ----

// Every routine that reads selected UVs, run on a selection that names faces and corners the mesh
// no longer has: none may read past the mesh (the sanitizer build checks), and each must behave
// as if only the surviving points were selected.
TEST(StaleUvSelection, RoutinesReadOnlyPointsTheMeshStillHas) {
    struct Case {
        const char* name;
        void (*edit)(Mesh&);
    };
    const Case cases[] = {
        {"faces deleted in Edit Mode",
         [](Mesh& mesh) {
             VertexSelection vertices(mesh.positions.size(), 0);
             for (uint32_t v : mesh.faces[1].corners) vertices[v] = 1;
             mesh.deleteFaces(vertices);
         }},
        {"vertices merged, faces shrink",
         [](Mesh& mesh) {
             VertexSelection vertices(mesh.positions.size(), 0);
             vertices[2] = vertices[6] = 1;
             mesh.mergeAtCenter(vertices);
         }},
        {"replaced by a smaller mesh keeping the id", [](Mesh& mesh) { mesh = test::edgeTwoCube(true); }},
        {"UVs removed from every face", [](Mesh& mesh) {
             for (Face& face : mesh.faces.edit()) face.uvs.clear();
             ++mesh.revision;
         }},
        {"cleared", [](Mesh& mesh) { mesh.clear(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A cube with a pentagon and a triangle added, everything selected.
        Mesh mesh = test::edgeTwoCube(true);
        mesh.addFace({0, 1, 2, 6, 7}, {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}});
        mesh.addFace({0, 4, 7}, {{0, 0}, {1, 0}, {0, 1}});
        UvSelection selection{allUvPoints(mesh, {})};
        UvSelectionGuard guard;
        guardUvSelection(mesh, selection, guard);
        const uint64_t id = mesh.id;

        test.edit(mesh);
        ASSERT_EQ(mesh.id, id);

        // Without pruning: every reader skips what is gone.
        UvSelection stale = selection;
        UvSelection survivors = selection;
        pruneUvSelection(mesh, survivors);
        EXPECT_LT(survivors.points.size(), stale.points.size());
        expectNear(uvSelectionCenter(mesh, stale), uvSelectionCenter(mesh, survivors));
        EXPECT_EQ(fullySelectedFaces(mesh, stale), fullySelectedFaces(mesh, survivors));
        EXPECT_EQ(countSelectedVertices(mesh, stale), countSelectedVertices(mesh, survivors));
        EXPECT_EQ(uvCornerFlags(mesh, stale).selected, uvCornerFlags(mesh, survivors).selected);
        const std::vector<glm::vec2> captured = captureUvs(mesh, stale);
        ASSERT_EQ(captured.size(), stale.points.size());
        transformUvPoints(mesh, stale, captured, {0.5f, 0.5f}, {1, 0}, 30, {2, 2});
        transformUvPoints(mesh, stale, captured, {0, 0}, {0, 0}, 0, {1, 1});
        Mesh welded = mesh;
        weldUvPoints(welded, stale);
        for (const UvPoint& point : stale.points) linkedUvPoints(mesh, {}, point);

        // The guard notices the edit and prunes exactly the points that are gone.
        EXPECT_TRUE(guardUvSelection(mesh, selection, guard));
        EXPECT_EQ(text(selection.points), text(survivors.points));
        EXPECT_FALSE(guardUvSelection(mesh, selection, guard));
        for (const UvPoint& point : selection.points) EXPECT_TRUE(isValidUvPoint(mesh, point));
    }
}

TEST(StaleUvSelection, GuardPrunesOnAnotherMeshAndKeepsOrderOfSurvivors) {
    Mesh first = twoQuads(0.0f);
    Mesh second = meshOf(3, {{{0, 1, 2}, {{0, 0}, {1, 0}, {0, 1}}}});
    UvSelection selection{{{0, 1}, {0, 3}, {1, 0}}};
    UvSelectionGuard guard;
    EXPECT_FALSE(guardUvSelection(first, selection, guard));
    EXPECT_EQ(guard.meshId, first.id);
    EXPECT_TRUE(guardUvSelection(second, selection, guard));
    EXPECT_EQ(text(selection.points), "(0,1)");
    EXPECT_EQ(guard.meshId, second.id);
    EXPECT_EQ(guard.revision, second.revision);
}

// ---- Random small meshes against the rules written out plainly ----

// The island rule step by step: a map from each undirected edge to its candidate faces, then a
// depth-first walk joining a face across an edge when its first corners of the edge's two
// vertices carry the same UVs.
FaceList islandByTheRule(const Mesh& mesh, const FaceList& filter, uint32_t start) {
    if (start >= mesh.faces.size() || mesh.faces[start].corners.empty() ||
        mesh.faces[start].uvs.size() != mesh.faces[start].corners.size())
        return {};
    std::map<std::pair<uint32_t, uint32_t>, FaceList> edgeFaces;
    for (uint32_t f : uvCandidateFaces(mesh, filter)) {
        const auto& c = mesh.faces[f].corners;
        for (size_t m = 0; m < c.size(); ++m) {
            const uint32_t a = c[m], b = c[(m + 1) % c.size()];
            edgeFaces[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    }
    std::vector<bool> reached(mesh.faces.size(), false);
    FaceList island, stack{start};
    reached[start] = true;
    while (!stack.empty()) {
        const uint32_t d = stack.back();
        stack.pop_back();
        island.push_back(d);
        const Face& face = mesh.faces[d];
        const size_t n = face.corners.size();
        for (size_t m = 0; m < n; ++m) {
            const uint32_t a = face.corners[m], b = face.corners[(m + 1) % n];
            for (uint32_t g : edgeFaces[{std::min(a, b), std::max(a, b)}]) {
                if (reached[g]) continue;
                const auto& gc = mesh.faces[g].corners;
                const size_t ia = size_t(std::find(gc.begin(), gc.end(), a) - gc.begin());
                const size_t ib = size_t(std::find(gc.begin(), gc.end(), b) - gc.begin());
                if (ia == gc.size() || ib == gc.size()) continue;
                const auto same = [](const glm::vec2& p, const glm::vec2& q) {
                    return std::fabs(p.x - q.x) <= 1e-5f && std::fabs(p.y - q.y) <= 1e-5f;
                };
                if (same(mesh.faces[g].uvs[ia], face.uvs[m]) && same(mesh.faces[g].uvs[ib], face.uvs[(m + 1) % n])) {
                    reached[g] = true;
                    stack.push_back(g);
                }
            }
        }
    }
    std::sort(island.begin(), island.end());
    return island;
}

// Meshes of up to 12 faces of 0 to 5 corners over 6 vertices (repeats allowed, now and then one
// beyond the positions), UVs from a small grid so that many coincide, some faces without UVs.
Mesh randomMesh(std::mt19937& random) {
    std::uniform_int_distribution<int> faceCount(0, 12), cornerCount(0, 5), vertex(0, 5), coordinate(0, 2),
        percent(0, 99);
    Mesh mesh;
    for (int v = 0; v < 6; ++v) mesh.addVertex({float(v), 0, 0});
    const int faces = faceCount(random);
    for (int f = 0; f < faces; ++f) {
        Face face;
        const int corners = cornerCount(random);
        for (int c = 0; c < corners; ++c) {
            face.corners.push_back(percent(random) < 3 ? 40u : uint32_t(vertex(random)));
            face.uvs.push_back({float(coordinate(random)) * 0.5f, float(coordinate(random)) * 0.5f});
        }
        if (percent(random) < 15) face.uvs.clear();
        mesh.faces.edit().push_back(face);
    }
    return mesh;
}

TEST(RandomMeshes, IslandsAndWeldsFollowTheRules) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Mesh mesh = randomMesh(random);
        FaceList filter;
        if (round % 3 == 0)
            for (uint32_t f = 0; f < mesh.faces.size() + 1; ++f)
                if (random() % 2) filter.push_back(f);

        FaceList seeds;
        for (uint32_t f = 0; f < mesh.faces.size() + 1; ++f) {
            ASSERT_EQ(uvIsland(mesh, filter, f), islandByTheRule(mesh, filter, f)) << "face " << f;
            if (random() % 3 == 0) seeds.push_back(f);
        }
        Points expected;
        std::vector<bool> reached(mesh.faces.size(), false);
        for (uint32_t seed : seeds) {
            if (seed < reached.size() && reached[seed]) continue;
            const FaceList island = islandByTheRule(mesh, filter, seed);
            if (island.empty()) continue;
            for (uint32_t f : island) reached[f] = true;
            const Points points = allUvPoints(mesh, island);
            expected.insert(expected.end(), points.begin(), points.end());
        }
        UvSelection sorted{expected};
        sorted.normalize();
        ASSERT_EQ(text(islandPoints(mesh, filter, seeds)), text(sorted.points));

        // Weld by the rule: groups by vertex in ascending order, each averaged.
        UvSelection selection;
        for (const UvPoint& point : allUvPoints(mesh, filter))
            if (random() % 2) selection.points.push_back(point);
        Mesh welded = mesh;
        Mesh byRule = mesh;
        std::map<uint32_t, Points> groups;
        for (const UvPoint& point : selection.points) groups[mesh.faces[point.face].corners[point.corner]].push_back(point);
        int32_t split = 0;
        for (const auto& [vertex, group] : groups) {
            if (group.size() < 2) continue;
            glm::dvec2 sum(0.0);
            for (const UvPoint& p : group) sum += glm::dvec2(mesh.faces[p.face].uvs[p.corner]);
            const glm::vec2 mean(sum / double(group.size()));
            bool differs = false;
            for (const UvPoint& p : group) {
                glm::vec2& uv = byRule.faces.edit()[p.face].uvs[p.corner];
                differs = differs || std::fabs(uv.x - mean.x) > 1e-5f || std::fabs(uv.y - mean.y) > 1e-5f;
                uv = mean;
            }
            if (differs) ++split;
        }
        ASSERT_EQ(weldUvPoints(welded, selection), split);
        for (size_t f = 0; f < mesh.faces.size(); ++f) ASSERT_EQ(welded.faces[f].uvs, byRule.faces[f].uvs);
    }
}

}  // namespace
}  // namespace kivo
