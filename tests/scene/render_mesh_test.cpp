#include "scene/render_mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

namespace kivo {
namespace {

using Triples = std::vector<CornerTriple>;

// A mesh with one face over the given points, in order.
Mesh polygonMesh(const std::vector<glm::vec3>& points) {
    Mesh mesh;
    std::vector<uint32_t> corners;
    for (const glm::vec3& p : points) corners.push_back(mesh.addVertex(p));
    mesh.addFace(corners);
    return mesh;
}

// The eight corners of the unit cube and its six outward quads, without UVs.
Mesh cubeMesh(bool smooth) {
    Mesh mesh;
    for (int i = 0; i < 8; ++i) mesh.addVertex(glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    mesh.addFace({0, 2, 3, 1}, {}, smooth);  // -Z
    mesh.addFace({4, 5, 7, 6}, {}, smooth);  // +Z
    mesh.addFace({0, 4, 6, 2}, {}, smooth);  // -X
    mesh.addFace({1, 3, 7, 5}, {}, smooth);  // +X
    mesh.addFace({0, 1, 5, 4}, {}, smooth);  // -Y
    mesh.addFace({2, 6, 7, 3}, {}, smooth);  // +Y
    return mesh;
}

double signedArea2d(const std::vector<glm::dvec2>& p) {
    double area = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const glm::dvec2& a = p[i];
        const glm::dvec2& b = p[(i + 1) % p.size()];
        area += a.x * b.y - a.y * b.x;
    }
    return area * 0.5;
}

double triangleArea2d(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c) {
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5;
}

TEST(Triangulation, ConvexPentagonClipsTheFirstCornerEachTime) {
    std::vector<glm::vec3> points;
    for (int i = 0; i < 5; ++i) {
        const float a = float(i) * 6.2831855f / 5.0f;
        points.push_back({std::cos(a), std::sin(a), 0.0f});
    }
    const Mesh mesh = polygonMesh(points);
    EXPECT_EQ(mesh.triangulateFace(0), (Triples{{4, 0, 1}, {4, 1, 2}, {2, 3, 4}}));
}

TEST(Triangulation, TriangleAndQuad) {
    EXPECT_EQ(polygonMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).triangulateFace(0), (Triples{{0, 1, 2}}));
    EXPECT_EQ(polygonMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).triangulateFace(0),
              (Triples{{3, 0, 1}, {1, 2, 3}}));
}

TEST(Triangulation, FacesWithTooFewCornersGiveNothing) {
    Mesh mesh;
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addFace({});
    mesh.addFace({0, 1});
    EXPECT_TRUE(mesh.triangulateFace(0).empty());
    EXPECT_TRUE(mesh.triangulateFace(1).empty());
}

TEST(Triangulation, CollinearFaceEndsInAFan) {
    const Mesh mesh = polygonMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(mesh.triangulateFace(0), (Triples{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
}

TEST(Triangulation, CoincidentCornersEndInAFan) {
    const Mesh mesh = polygonMesh({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    EXPECT_EQ(mesh.triangulateFace(0), (Triples{{0, 1, 2}, {0, 2, 3}}));
}

// A corner counts as convex only when its cross product clearly exceeds the threshold; a NaN
// anywhere in the face makes no corner convex, so the face ends in the fan.
TEST(Triangulation, NanCornerEndsInAFan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Mesh mesh = polygonMesh({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {nan, 2, 0}, {0, 2, 0}});
    EXPECT_EQ(mesh.triangulateFace(0), (Triples{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}));
}

TEST(Triangulation, SelfIntersectingBowTieStillGivesTwoTriangles) {
    const Mesh mesh = polygonMesh({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}});
    const Triples triples = mesh.triangulateFace(0);
    ASSERT_EQ(triples.size(), 2u);
    for (const CornerTriple& t : triples) {
        EXPECT_EQ(std::set<uint32_t>(t.begin(), t.end()).size(), 3u);
        for (uint32_t corner : t) EXPECT_LT(corner, 4u);
    }
}

// Simple polygons, counter-clockwise in the XY plane before they are turned into other planes.
struct ConcaveCase {
    std::string name;
    std::vector<glm::dvec2> points;
};

std::vector<ConcaveCase> concaveCases() {
    std::vector<ConcaveCase> cases;
    cases.push_back({"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}});
    cases.push_back({"dart", {{0, 0}, {2, -1}, {1, 0}, {2, 1}}});
    cases.push_back({"reflexFirst", {{1, 0.5}, {0, 0}, {2, 0}, {2, 2}, {0, 2}}});
    cases.push_back({"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}});
    cases.push_back({"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}});
    std::vector<glm::dvec2> star;
    for (int i = 0; i < 10; ++i) {
        const double a = i * 6.283185307179586 / 10.0;
        const double r = i % 2 ? 0.4 : 1.0;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    cases.push_back({"star", star});
    // A collinear run along the bottom edge next to a notch.
    cases.push_back({"collinearRun", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 2}, {1.5, 0.8}, {0, 2}}});
    std::vector<glm::dvec2> circle;
    for (int i = 0; i < 200; ++i) {
        const double a = i * 6.283185307179586 / 200.0;
        circle.push_back({std::cos(a), std::sin(a)});
    }
    cases.push_back({"circle200", circle});
    return cases;
}

// Places 2D point p into 3D: in the XY plane facing +Z, in XZ facing +Y, in YZ facing +X, or on
// a tilted plane.
glm::vec3 place(const glm::dvec2& p, int plane) {
    const float x = float(p.x), y = float(p.y);
    switch (plane) {
    case 0: return {x, y, 0.0f};
    case 1: return {x, 0.0f, -y};
    case 2: return {0.0f, x, y};
    default: return {x, y * 0.6f, y * 0.8f + 3.0f};
    }
}

// Every concave case in four planes and both windings: n - 2 triangles, all wound like the face,
// covering exactly the polygon's area (so none covers a notch or overlaps another).
TEST(Triangulation, ConcaveFacesAreCoveredExactlyWithTheFaceWinding) {
    for (const ConcaveCase& c : concaveCases()) {
        for (int plane = 0; plane < 4; ++plane) {
            for (bool reversed : {false, true}) {
                std::vector<glm::dvec2> points = c.points;
                if (reversed) std::reverse(points.begin(), points.end());
                std::vector<glm::vec3> placed;
                for (const glm::dvec2& p : points) placed.push_back(place(p, plane));
                const Mesh mesh = polygonMesh(placed);
                SCOPED_TRACE(c.name + " plane " + std::to_string(plane) + (reversed ? " reversed" : ""));

                const Triples triples = mesh.triangulateFace(0);
                ASSERT_EQ(triples.size(), points.size() - 2);
                const double polygonArea = signedArea2d(points);
                double total = 0.0;
                for (const CornerTriple& t : triples) {
                    const double area = triangleArea2d(points[t[0]], points[t[1]], points[t[2]]);
                    EXPECT_GT(area * polygonArea, 0.0) << "triangle " << t[0] << "," << t[1] << "," << t[2];
                    total += area;
                }
                EXPECT_NEAR(total, polygonArea, 1e-5 * std::abs(polygonArea));
            }
        }
    }
}

TEST(Triangulation, LShapeNeverCoversTheNotch) {
    // The notch is the square (1, 1) ... (2, 2); its centre must lie in no triangle.
    const std::vector<glm::dvec2> points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<glm::vec3> placed;
    for (const glm::dvec2& p : points) placed.push_back(place(p, 0));
    const glm::dvec2 notch(1.5, 1.5);
    for (const CornerTriple& t : polygonMesh(placed).triangulateFace(0)) {
        const glm::dvec2 &a = points[t[0]], &b = points[t[1]], &c = points[t[2]];
        const bool inside = triangleArea2d(a, b, notch) > 0 && triangleArea2d(b, c, notch) > 0 &&
                            triangleArea2d(c, a, notch) > 0;
        EXPECT_FALSE(inside);
    }
}

// The ear clipper written plainly: every scan tests every corner from the start of the list.
Triples plainEarClipping(const Mesh& mesh, size_t face) {
    const auto& corners = mesh.faces[face].corners;
    const size_t n = corners.size();
    if (n < 3) return {};
    if (n == 3) return {{0, 1, 2}};
    const glm::vec3 normal = mesh.faceNormalUnnormalized(face);
    const glm::vec3 a = glm::abs(normal);
    const int drop = (a.x >= a.y && a.x >= a.z) ? 0 : (a.y >= a.z ? 1 : 2);
    std::vector<glm::dvec2> p;
    for (uint32_t c : corners) {
        const glm::vec3& q = mesh.positions[c];
        p.push_back(drop == 0 ? glm::dvec2(q.y, q.z) : drop == 1 ? glm::dvec2(q.x, q.z) : glm::dvec2(q.x, q.y));
    }
    double area = 0;
    for (size_t i = 0; i < n; ++i) area += p[i].x * p[(i + 1) % n].y - p[i].y * p[(i + 1) % n].x;
    const double s = area >= 0 ? 1 : -1;
    const double threshold = (std::abs(area) + 1e-30) * 1e-12;
    const auto cross = [&](uint32_t i, uint32_t j, uint32_t k) {
        return (p[j].x - p[i].x) * (p[k].y - p[i].y) - (p[j].y - p[i].y) * (p[k].x - p[i].x);
    };
    std::vector<uint32_t> list(n);
    for (size_t i = 0; i < n; ++i) list[i] = uint32_t(i);
    Triples out;
    while (list.size() > 3) {
        const size_t m = list.size();
        bool clipped = false;
        for (size_t j = 0; j < m && !clipped; ++j) {
            const uint32_t prev = list[(j + m - 1) % m], cur = list[j], next = list[(j + 1) % m];
            if (!(cross(prev, cur, next) * s > threshold)) continue;
            bool blocked = false;
            for (uint32_t o : list) {
                if (o == prev || o == cur || o == next) continue;
                if (cross(prev, cur, o) * s >= 0 && cross(cur, next, o) * s >= 0 && cross(next, prev, o) * s >= 0) {
                    blocked = true;
                }
            }
            if (blocked) continue;
            out.push_back({prev, cur, next});
            list.erase(list.begin() + std::ptrdiff_t(j));
            clipped = true;
        }
        if (!clipped) {
            for (size_t k = 1; k + 1 < m; ++k) out.push_back({list[0], list[k], list[k + 1]});
            return out;
        }
    }
    out.push_back({list[0], list[1], list[2]});
    return out;
}

// Random faces of three kinds: star-shaped concave ones, arbitrary (mostly self-intersecting)
// ones, and ones on a small integer grid full of collinear and coincident corners, each in a
// random plane orientation.
TEST(Triangulation, MatchesThePlainEarClipperOnRandomFaces) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 600; ++trial) {
        const int kind = trial % 3;
        const int n = 4 + int(random() % 40);
        std::vector<glm::vec3> points;
        for (int i = 0; i < n; ++i) {
            float x, y;
            if (kind == 0) {
                const float angle = float(i) * 6.2831855f / float(n);
                const float radius = 0.2f + unit(random);
                x = radius * std::cos(angle);
                y = radius * std::sin(angle);
            } else if (kind == 1) {
                x = unit(random) * 10.0f;
                y = unit(random) * 10.0f;
            } else {
                x = float(random() % 5);
                y = float(random() % 5);
            }
            points.push_back(place(glm::dvec2(x, y), trial % 4));
        }
        if (trial % 2) std::reverse(points.begin(), points.end());
        const Mesh mesh = polygonMesh(points);
        const Triples triples = mesh.triangulateFace(0);
        ASSERT_EQ(triples, plainEarClipping(mesh, 0)) << "trial " << trial;
        ASSERT_EQ(triples.size(), size_t(n - 2));
    }
}

// Quads take a shorter path than longer faces; on corners from a tiny integer grid (convex,
// concave, bow-tie, collinear and coincident quads all come up), on arbitrary ones and on ones
// with a NaN corner, in every plane and both windings, it must agree with the plain ear clipper.
TEST(Triangulation, QuadsMatchThePlainEarClipper) {
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::set<Triples> outcomes;
    for (int trial = 0; trial < 4000; ++trial) {
        std::vector<glm::vec3> points;
        for (int i = 0; i < 4; ++i) {
            const glm::dvec2 p = trial % 2 ? glm::dvec2(double(random() % 3), double(random() % 3))
                                           : glm::dvec2(unit(random), unit(random));
            points.push_back(place(p, trial % 4));
        }
        // Now and then a NaN corner, which no test may take for convex.
        if (trial % 50 == 0) points[size_t(trial / 50) % 4].x = std::numeric_limits<float>::quiet_NaN();
        const Mesh mesh = polygonMesh(points);
        const Triples triples = mesh.triangulateFace(0);
        ASSERT_EQ(triples, plainEarClipping(mesh, 0)) << "trial " << trial;
        outcomes.insert(triples);
    }
    // Each of the four corners is clipped first somewhere (the fan is the same as clipping corner 1).
    EXPECT_EQ(outcomes.size(), 4u);
}

TEST(Triangulation, LargeConcaveFaceIsCoveredExactly) {
    // A comb of 300 teeth: 1,200 corners, most of them reflex or blocked on every scan.
    std::vector<glm::dvec2> points = {{0, 0}, {600, 0}};
    for (int t = 299; t >= 0; --t) {
        const double x = 2.0 * t;
        points.insert(points.end(), {{x + 2, 3}, {x + 1, 3}, {x + 1, 1}, {x, 1}});
    }
    points.pop_back();
    std::vector<glm::vec3> placed;
    for (const glm::dvec2& p : points) placed.push_back(place(p, 0));
    const Triples triples = polygonMesh(placed).triangulateFace(0);
    ASSERT_EQ(triples.size(), points.size() - 2);
    double total = 0.0;
    for (const CornerTriple& t : triples) {
        const double area = triangleArea2d(points[t[0]], points[t[1]], points[t[2]]);
        EXPECT_GT(area, 0.0);
        total += area;
    }
    EXPECT_NEAR(total, signedArea2d(points), 1e-6);
}

TEST(RenderMesh, EmptyMeshAndFacesWithTooFewCornersGiveNothing) {
    Mesh mesh;
    EXPECT_TRUE(mesh.buildRenderMesh().positions.empty());
    mesh.addVertex({0, 0, 0});
    mesh.addVertex({1, 0, 0});
    mesh.addFace({});
    mesh.addFace({0, 1});
    const RenderMesh render = mesh.buildRenderMesh();
    EXPECT_TRUE(render.positions.empty());
    EXPECT_TRUE(render.sourceVertex.empty());
    EXPECT_TRUE(render.indices.empty());
    EXPECT_TRUE(render.triangleFace.empty());
}

TEST(RenderMesh, FlatCubeSplitsEveryCornerAndSmoothCubeSharesThem) {
    const RenderMesh flat = cubeMesh(false).buildRenderMesh();
    EXPECT_EQ(flat.positions.size(), 24u);
    EXPECT_EQ(flat.indices.size(), 36u);
    EXPECT_EQ(flat.triangleFace, (LargeArray<uint32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));

    const Mesh smoothMesh = cubeMesh(true);
    const RenderMesh smooth = smoothMesh.buildRenderMesh();
    ASSERT_EQ(smooth.positions.size(), 8u);
    EXPECT_EQ(smooth.indices.size(), 36u);
    const std::vector<glm::vec3> vertexNormals = smoothMesh.vertexNormals();
    for (size_t r = 0; r < smooth.positions.size(); ++r) {
        const uint32_t v = smooth.sourceVertex[r];
        EXPECT_EQ(smooth.positions[r], smoothMesh.positions[v]);
        EXPECT_EQ(smooth.normals[r], vertexNormals[v]);
    }
}

TEST(RenderMesh, VertexArraysMatchTheirSourceAndFlatFacesUseTheFaceNormal) {
    const Mesh mesh = cubeMesh(false);
    const RenderMesh render = mesh.buildRenderMesh();
    ASSERT_EQ(render.normals.size(), render.positions.size());
    ASSERT_EQ(render.uvs.size(), render.positions.size());
    ASSERT_EQ(render.sourceVertex.size(), render.positions.size());
    for (size_t r = 0; r < render.positions.size(); ++r) {
        EXPECT_EQ(render.positions[r], mesh.positions[render.sourceVertex[r]]);
        EXPECT_EQ(render.uvs[r], glm::vec2(0.0f));
    }
    // Each triangle points its face's way and is made of that face's vertices.
    for (size_t t = 0; t < render.triangleFace.size(); ++t) {
        const uint32_t f = render.triangleFace[t];
        const glm::vec3 faceNormal = mesh.faceNormal(f);
        const glm::vec3 a = render.positions[render.indices[3 * t]];
        const glm::vec3 b = render.positions[render.indices[3 * t + 1]];
        const glm::vec3 c = render.positions[render.indices[3 * t + 2]];
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), faceNormal), 0.0f);
        for (int k = 0; k < 3; ++k) {
            const uint32_t r = render.indices[3 * t + k];
            EXPECT_EQ(render.normals[r], faceNormal);
            const auto& corners = mesh.faces[f].corners;
            EXPECT_NE(std::find(corners.begin(), corners.end(), render.sourceVertex[r]), corners.end());
        }
    }
}

// Two smooth quads side by side sharing the edge 1-4; `rightUvs` are the UVs of the second quad.
Mesh twoSmoothQuads(const std::vector<glm::vec2>& rightUvs) {
    Mesh mesh;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) mesh.addVertex(glm::vec3(float(x), float(y), 0.0f));
    }
    // 0 1 2 along the bottom, 3 4 5 along the top.
    mesh.addFace({0, 1, 4, 3}, {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}, true);
    mesh.addFace({1, 2, 5, 4}, rightUvs, true);
    return mesh;
}

TEST(RenderMesh, SmoothSurfaceSplitsOnlyAtUvSeams) {
    const RenderMesh continuous = twoSmoothQuads({{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}).buildRenderMesh();
    EXPECT_EQ(continuous.positions.size(), 6u);
    const RenderMesh seam = twoSmoothQuads({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).buildRenderMesh();
    EXPECT_EQ(seam.positions.size(), 8u);
    EXPECT_EQ(seam.uvs[1], glm::vec2(0.5f, 0.0f));
}

TEST(RenderMesh, NegativeZeroSharesWithPositiveZero) {
    const RenderMesh render =
        twoSmoothQuads({{0.5f, -0.0f}, {1, 0}, {1, 1}, {0.5f, 1}}).buildRenderMesh();
    EXPECT_EQ(render.positions.size(), 6u);
    const RenderMesh both = twoSmoothQuads({{0.5f, 0}, {1, -0.0f}, {1, 1}, {0.5f, 1}}).buildRenderMesh();
    EXPECT_EQ(both.positions.size(), 6u);
}

TEST(RenderMesh, FaceWithMismatchedUvListUsesZeroUvs) {
    Mesh mesh = polygonMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    mesh.faces.edit()[0].uvs = {{0.3f, 0.3f}, {0.6f, 0.6f}};
    const RenderMesh render = mesh.buildRenderMesh();
    ASSERT_EQ(render.uvs.size(), 4u);
    for (const glm::vec2& uv : render.uvs) EXPECT_EQ(uv, glm::vec2(0.0f));
}

TEST(RenderMesh, DegenerateFaceGetsUpNormalAndStillProducesTriangles) {
    Mesh mesh = polygonMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const RenderMesh render = mesh.buildRenderMesh();
    EXPECT_EQ(render.triangleFace.size(), 2u);
    for (const glm::vec3& n : render.normals) EXPECT_EQ(n, glm::vec3(0, 1, 0));
}

TEST(RenderMesh, TrianglesFollowFaceOrderAndTheTriangulatorsOrder) {
    Mesh mesh;
    for (int i = 0; i < 5; ++i) {
        const float a = float(i) * 6.2831855f / 5.0f;
        mesh.addVertex({std::cos(a), std::sin(a), 0.0f});
    }
    mesh.addVertex({0, 0, -1});
    mesh.addFace({0, 1, 2, 3, 4});  // pentagon
    mesh.addFace({0, 1});           // skipped
    mesh.addFace({1, 0, 5});        // triangle
    const RenderMesh render = mesh.buildRenderMesh();
    EXPECT_EQ(render.triangleFace, (LargeArray<uint32_t>{0, 0, 0, 2}));
    std::vector<uint32_t> sources;
    for (uint32_t index : render.indices) sources.push_back(render.sourceVertex[index]);
    EXPECT_EQ(sources, (std::vector<uint32_t>{4, 0, 1, 4, 1, 2, 2, 3, 4, 1, 0, 5}));
}

// A fan of flat triangles around one apex gives the apex one render vertex per triangle; a second
// copy of every triangle must find and reuse all of them, however many the apex has.
TEST(RenderMesh, ManyDistinctNormalsOnOneVertexAreStillShared) {
    for (int count : {3, 7, 8, 9, 40}) {
        Mesh mesh;
        const uint32_t apex = mesh.addVertex({0, 1, 0});
        for (int i = 0; i < count; ++i) {
            const float a = float(i) * 6.2831855f / float(count);
            mesh.addVertex({std::sin(a), 0.0f, std::cos(a)});
        }
        for (int copy = 0; copy < 2; ++copy) {
            for (int i = 0; i < count; ++i) {
                mesh.addFace({apex, 1 + uint32_t(i), 1 + uint32_t((i + 1) % count)});
            }
        }
        const RenderMesh render = mesh.buildRenderMesh();
        SCOPED_TRACE(count);
        EXPECT_EQ(render.positions.size(), size_t(3 * count));
        ASSERT_EQ(render.triangleFace.size(), size_t(2 * count));
        for (int i = 0; i < 3 * count; ++i) EXPECT_EQ(render.indices[i], render.indices[i + 3 * count]);
    }
}

// The render mesh built the plain way: one ordered map from (vertex, normal bits, UV bits) to the
// render vertex, filled corner by corner in face order, and every face's own triangulation.
RenderMesh plainRenderMesh(const Mesh& mesh) {
    const std::vector<glm::vec3> vertexNormals = mesh.vertexNormals();
    const auto bits = [](float value) { return value == 0.0f ? 0u : std::bit_cast<uint32_t>(value); };
    std::map<std::array<uint32_t, 6>, uint32_t> renderVertex;
    RenderMesh out;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Face& face = mesh.faces[f];
        const size_t n = face.corners.size();
        if (n < 3) continue;
        std::vector<uint32_t> cornerVertex;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = face.corners[i];
            const glm::vec3 normal = face.smooth ? vertexNormals[v] : mesh.faceNormal(f);
            const glm::vec2 uv = face.uvs.size() == n ? face.uvs[i] : glm::vec2(0.0f);
            const std::array<uint32_t, 6> key = {v, bits(normal.x), bits(normal.y), bits(normal.z), bits(uv.x), bits(uv.y)};
            const auto [it, added] = renderVertex.emplace(key, uint32_t(out.positions.size()));
            if (added) {
                out.positions.push_back(mesh.positions[v]);
                out.normals.push_back(normal);
                out.uvs.push_back(uv);
                out.sourceVertex.push_back(v);
            }
            cornerVertex.push_back(it->second);
        }
        for (const CornerTriple& t : mesh.triangulateFace(f)) {
            for (uint32_t corner : t) out.indices.push_back(cornerVertex[corner]);
            out.triangleFace.push_back(uint32_t(f));
        }
    }
    return out;
}

template <typename T>
std::vector<uint32_t> floatBits(const LargeArray<T>& values) {
    std::vector<uint32_t> words(values.size() * sizeof(T) / sizeof(uint32_t));
    if (!words.empty()) std::memcpy(words.data(), values.data(), words.size() * sizeof(uint32_t));
    return words;
}

void expectSameRenderMesh(const RenderMesh& actual, const RenderMesh& expected) {
    EXPECT_EQ(floatBits(actual.positions), floatBits(expected.positions));
    EXPECT_EQ(floatBits(actual.normals), floatBits(expected.normals));
    EXPECT_EQ(floatBits(actual.uvs), floatBits(expected.uvs));
    EXPECT_EQ(actual.sourceVertex, expected.sourceVertex);
    EXPECT_EQ(actual.indices, expected.indices);
    EXPECT_EQ(actual.triangleFace, expected.triangleFace);
}

// Small random meshes that mix everything the builder tells apart: quads on a flat plane (equal
// face normals, so flat faces share corners there) with continuous UVs, UV seams, -0 UVs or no
// UVs; random n-gons between plane and lifted vertices; faces of fewer than three corners; smooth
// and flat faces on the same vertices; and an apex with more distinct corners than a short list
// holds. Every array must come out bit for bit as the plain construction builds it.
TEST(RenderMesh, MatchesThePlainConstructionOnRandomMeshes) {
    std::mt19937 random(777);
    const auto pick = [&random](uint32_t count) { return uint32_t(random() % count); };
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Mesh mesh;
        const uint32_t side = 3 + pick(4);
        for (uint32_t y = 0; y <= side; ++y) {
            for (uint32_t x = 0; x <= side; ++x) mesh.addVertex(glm::vec3(float(x), float(y), 0.0f));
        }
        const uint32_t planeVertices = uint32_t(mesh.positions.size());
        for (int i = 0; i < 6; ++i) {
            mesh.addVertex(glm::vec3(float(pick(7)) * 0.5f, float(pick(7)) * 0.5f, 1.0f + float(pick(3))));
        }
        const uint32_t vertexCount = uint32_t(mesh.positions.size());
        const int faceCount = 4 + int(pick(30));
        for (int k = 0; k < faceCount; ++k) {
            const bool smooth = pick(3) == 0;
            const uint32_t kind = pick(6);
            if (kind <= 2) {
                const uint32_t x = pick(side), y = pick(side);
                const uint32_t a = y * (side + 1) + x;
                SmallVector<uint32_t, 4> corners = {a, a + 1, a + side + 2, a + side + 1};
                SmallVector<glm::vec2, 4> uvs;
                if (kind == 0) {
                    for (uint32_t c : corners) {
                        const glm::vec3& p = mesh.positions[c];
                        uvs.push_back(glm::vec2(p.x * 0.25f, p.y * 0.25f));
                    }
                } else if (kind == 1) {
                    uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    if (pick(2)) uvs[0] = glm::vec2(-0.0f, -0.0f);
                }
                mesh.addFace(corners, uvs, smooth);
            } else if (kind <= 4) {
                const uint32_t n = 3 + pick(5);
                SmallVector<uint32_t, 4> corners;
                SmallVector<glm::vec2, 4> uvs;
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t v = pick(vertexCount);
                    while (std::find(corners.begin(), corners.end(), v) != corners.end()) v = (v + 1) % vertexCount;
                    corners.push_back(v);
                    uvs.push_back(glm::vec2(float(pick(3)) * 0.5f, float(pick(2))));
                }
                mesh.addFace(corners, kind == 3 ? uvs : SmallVector<glm::vec2, 4>{}, smooth);
            } else {
                mesh.addFace(pick(2) ? SmallVector<uint32_t, 4>{pick(vertexCount), pick(vertexCount)} : SmallVector<uint32_t, 4>{});
            }
        }
        if (trial % 4 == 0) {
            // A fan of flat triangles around one plane vertex, each leaning its own way, twice over.
            const uint32_t apex = pick(planeVertices);
            for (int copy = 0; copy < 2; ++copy) {
                for (uint32_t i = 0; i < 12; ++i) {
                    const uint32_t lifted = planeVertices + i % 6;
                    const uint32_t other = (apex + 1 + i) % planeVertices;
                    mesh.addFace({apex, lifted, other}, {}, false);
                }
            }
        }
        expectSameRenderMesh(mesh.buildRenderMesh(), plainRenderMesh(mesh));
    }
}

}  // namespace
}  // namespace kivo
