/*
 * Tests the UV editor's view maths: mapping between UV and screen points around a canvas centre,
 * clamping zoom and zooming about the pointer, fitting a view to UV bounds, and planning which
 * texture tiles and grid lines to draw. Each function is called directly with a UvView made of a
 * UV centre and a zoom in pixels per UV unit, so no window or frame is involved. The grid tests
 * sweep huge and non-finite inputs to check that every plan stays bounded and its lines stay
 * distinct floats.
 */
#include "editor/uv_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kivo {
namespace {

// Non-finite values stand for what a broken layout or a runaway wheel could feed in.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(UvViewMapping, VGrowsUpAndScreenMapsBack) {
    // At zoom 200 one UV unit spans 200 pixels, so (1, 1) lies 0.5 × 200 = 100 right of and 100
    // above the centre: v grows up while screen y grows down.
    const UvView view{{0.5f, 0.5f}, 200.0f};
    const glm::vec2 centre(300, 200);
    EXPECT_EQ(uvToScreen(view, centre, {0.5f, 0.5f}), centre);
    EXPECT_EQ(uvToScreen(view, centre, {1.0f, 1.0f}), glm::vec2(400, 100));
    EXPECT_EQ(uvToScreen(view, centre, {0.0f, 0.0f}), glm::vec2(200, 300));
    EXPECT_EQ(screenToUv(view, centre, {400, 100}), glm::vec2(1, 1));
    // Inverse mapping: x 250 gives 0.5 + (250 − 300) / 200 = 0.25, and y 225 gives 0.5 − (225 −
    // 200) / 200 = 0.375.
    EXPECT_EQ(screenToUv(view, centre, {250, 225}), glm::vec2(0.25f, 0.375f));
}

TEST(UvViewZoom, ClampsEveryValue) {
    struct Case {
        float zoom, expected;
    };
    // The accepted range is 2 to 200000; NaN, zero and −inf all fall to the least zoom rather than
    // passing through.
    const Case cases[] = {{1.0f, 2.0f},          {2.0f, 2.0f},   {650.0f, 650.0f}, {200000.0f, 200000.0f},
                          {3e5f, 200000.0f},     {kInf, 200000.0f}, {-kInf, 2.0f}, {kNaN, 2.0f}, {0.0f, 2.0f}};
    for (const Case& test : cases) EXPECT_EQ(clampUvZoom(test.zoom), test.expected) << test.zoom;
}

TEST(UvViewZoom, TheUvUnderTheMouseStays) {
    const glm::vec2 centre(300, 200);
    const glm::vec2 mouse(420, 130);
    const UvView view{{0.25f, 0.75f}, 200.0f};
    const glm::vec2 before = screenToUv(view, centre, mouse);
    for (float wheel : {1.0f, -1.0f, 3.0f, -2.5f}) {
        const UvView zoomed = zoomUvViewAt(view, centre, mouse, wheel);
        // Each wheel notch multiplies the zoom by 1.2, and negative notches divide by it.
        EXPECT_NEAR(zoomed.zoom, 200.0f * std::pow(1.2f, wheel), 1e-3f);
        const glm::vec2 after = screenToUv(zoomed, centre, mouse);
        EXPECT_NEAR(after.x, before.x, 1e-5f);
        EXPECT_NEAR(after.y, before.y, 1e-5f);
    }
    // Wheel values far past the range saturate at either bound, and a NaN wheel lands on the least
    // zoom.
    EXPECT_EQ(zoomUvViewAt(view, centre, mouse, 100.0f).zoom, kUvMaxZoom);
    EXPECT_EQ(zoomUvViewAt(view, centre, mouse, -100.0f).zoom, kUvMinZoom);
    EXPECT_EQ(zoomUvViewAt(view, centre, mouse, kNaN).zoom, kUvMinZoom);
}

TEST(UvViewFit, UvsAndTheUnitSquareFillNinetyPercent) {
    struct Case {
        const char* name;
        UvBounds bounds;
        glm::vec2 canvas;
        glm::vec2 center;
        float zoom;
    };
    // The fit spans the union of the bounds and the unit square, filling 90% of the canvas's
    // shorter side: the 1 × 1 square at 400 × 300 gives 0.9 × 300 = 270, and bounds from u −3
    // grown to u 1 span 4, giving 0.9 × 400 / 4 = 90 centred at u −1.
    const Case cases[] = {
        {"no UVs: the unit square", {}, {400, 300}, {0.5f, 0.5f}, 270.0f},
        {"inside the unit square", {{0.2f, 0.2f}, {0.4f, 0.6f}, false}, {400, 300}, {0.5f, 0.5f}, 270.0f},
        {"wider than tall", {{0, 0}, {2, 1}, false}, {400, 400}, {1, 0.5f}, 180.0f},
        {"off to one side", {{-3, 0.5f}, {-2, 0.7f}, false}, {400, 400}, {-1, 0.5f}, 90.0f},
        {"tiny canvas clamps to the least zoom", {{0, 0}, {1000, 1}, false}, {64, 64}, {500, 0.5f}, 2.0f},
        {"huge UVs", {{0, 0}, {1e30f, 1e30f}, false}, {400, 400}, {5e29f, 5e29f}, 2.0f},
    };
    for (const Case& test : cases) {
        const UvView view = fitUvView(test.bounds, test.canvas);
        EXPECT_NEAR(view.center.x, test.center.x, 1e-5f * std::max(1.0f, std::fabs(test.center.x))) << test.name;
        EXPECT_NEAR(view.center.y, test.center.y, 1e-5f * std::max(1.0f, std::fabs(test.center.y))) << test.name;
        EXPECT_NEAR(view.zoom, test.zoom, 1e-3f) << test.name;
    }
    // Bounds spanning the whole float range: the size overflows, the view stays finite.
    const UvView widest = fitUvView({{-3e38f, -3e38f}, {3e38f, 3e38f}, false}, {400, 400});
    EXPECT_EQ(widest.center, glm::vec2(0.0f));
    EXPECT_EQ(widest.zoom, kUvMinZoom);
}

TEST(UvGridPlan, TilesAndLinesOfOrdinaryViews) {
    // Centre 0.5, zoom 200, 400 × 400: u and v from -0.5 to 1.5, tiles -1 … 1.
    UvGridPlan plan = planUvGrid({{0.5f, 0.5f}, 200.0f}, {400, 400});
    // At zoom 200 a 400-point canvas shows 1 UV unit each side of 0.5, from −0.5 to 1.5, so tiles
    // −1, 0 and 1 on each axis, 3 × 3 = 9.
    EXPECT_EQ(plan.tileCount, 9.0);
    ASSERT_TRUE(plan.tiled);
    EXPECT_EQ(plan.firstTile, glm::vec2(-1, -1));
    EXPECT_EQ(plan.tiles, glm::ivec2(3, 3));
    EXPECT_EQ(plan.step, 1.0f);
    EXPECT_EQ(plan.firstLine, glm::vec2(-1, -1));
    EXPECT_EQ(plan.lines, glm::ivec2(3, 3));  // -1, 0, 1

    // Zoomed in past 600 pixels per unit: u from 0.3 to 0.7, lines every 0.125 from 0 to 0.625.
    plan = planUvGrid({{0.5f, 0.5f}, 1000.0f}, {400, 400});
    ASSERT_TRUE(plan.tiled);
    EXPECT_EQ(plan.tiles, glm::ivec2(1, 1));
    EXPECT_EQ(plan.step, 0.125f);
    EXPECT_EQ(plan.lines, glm::ivec2(6, 6));

    // Zoomed out to 201 × 201 tiles: texture once, no grid.
    plan = planUvGrid({{0.5f, 0.5f}, 2.0f}, {400, 400});
    // At zoom 2 the canvas shows 100 units each side, tiles −100 … 100, 201 per axis; that count
    // is past kUvMaxTiles, so nothing is tiled.
    EXPECT_EQ(plan.tileCount, 201.0 * 201.0);
    EXPECT_FALSE(plan.tiled);
    EXPECT_EQ(plan.lines, glm::ivec2(0, 0));
}

// Any view a layout can lead to, including UVs of 1e30, the float limit and non-finite values,
// gives a bounded plan whose lines are exact, distinct and inside the visible range.
TEST(UvGridPlan, BoundedForAnyView) {
    // Centres straddle 2^23 and 2^24, where consecutive floats grow to one and then two units
    // apart, so grid steps and whole tiles stop being representable.
    const float centres[] = {0.0f, 0.5f, -3.7f, 1000.5f, 1e6f, 1048575.9f, 8388607.0f, 1.6e7f, 1e8f,
                             1e30f, 3e38f, -3e38f, kInf, -kInf, kNaN};
    const float zooms[] = {kUvMinZoom, 200.0f, 601.0f, kUvMaxZoom, kInf, 0.0f};
    const glm::vec2 canvases[] = {{64, 64}, {1920, 1080}, {4000, 64}, {64, 400 * 64}};
    // v runs both at 0.5 and equal to u, so each axis is tried alone and together.
    for (float u : centres)
        for (float v : {0.5f, u})
            for (float zoom : zooms)
                for (const glm::vec2& canvas : canvases) {
                    const UvView view{{u, v}, zoom};
                    SCOPED_TRACE("centre " + std::to_string(u) + ", " + std::to_string(v) + " zoom " +
                                 std::to_string(zoom) + " canvas " + std::to_string(canvas.x));
                    const UvGridPlan plan = planUvGrid(view, canvas);
                    if (!plan.tiled) {
                        EXPECT_EQ(plan.lines, glm::ivec2(0, 0));
                        EXPECT_EQ(plan.tiles, glm::ivec2(0, 0));
                        continue;
                    }
                    EXPECT_LE(plan.tileCount, kUvMaxTiles);
                    // The tile count must be exactly the product of the per-axis counts, computed
                    // in double so large counts cannot overflow int.
                    EXPECT_EQ(double(plan.tiles.x) * double(plan.tiles.y), plan.tileCount);
                    const glm::vec2 half = canvas * 0.5f / zoom;
                    const glm::vec2 high = view.center + half;
                    for (int axis = 0; axis < 2; ++axis) {
                        const int32_t lines = plan.lines[axis];
                        ASSERT_GE(lines, 0);
                        // At most eight lines per tile, one per 0.125 step, plus the closing line.
                        ASSERT_LE(lines, int32_t(kUvMaxTiles * 8 + 1));
                        // Starting below every float lets the first line pass; a strict increase
                        // after that proves no two lines round to the same float.
                        float previous = -kInf;
                        for (int32_t k = 0; k < lines; ++k) {
                            const float at = plan.firstLine[axis] + float(k) * plan.step;
                            ASSERT_GT(at, previous) << "line " << k << " of axis " << axis;
                            ASSERT_LE(at, high[axis]);
                            previous = at;
                        }
                    }
                }
}

TEST(UvGridPlan, CollapsedOrNonFiniteRangesDrawNoGrid) {
    struct Case {
        const char* name;
        UvView view;
        bool finite;
    };
    // Only the collapsed ranges keep a finite tile count; an infinite or NaN centre, or a zero
    // zoom that makes the half-extent infinite, give a non-finite one.
    const Case cases[] = {
        {"UVs of 1e30 collapse the range to one float", {{1e30f, 1e30f}, 2.0f}, true},
        {"beyond exact whole tiles", {{3e7f, 0.5f}, kUvMaxZoom}, true},
        {"infinite centre", {{kInf, 0.5f}, 200.0f}, false},
        {"NaN centre", {{0.5f, kNaN}, 200.0f}, false},
        {"zero zoom", {{0.5f, 0.5f}, 0.0f}, false},
    };
    for (const Case& test : cases) {
        const UvGridPlan plan = planUvGrid(test.view, {400, 400});
        EXPECT_FALSE(plan.tiled) << test.name;
        EXPECT_EQ(plan.lines, glm::ivec2(0, 0)) << test.name;
        EXPECT_EQ(std::isfinite(plan.tileCount), test.finite) << test.name;
    }
    // Far out but within exact whole tiles: tiles are drawn, while lines a step apart would no
    // longer be distinct floats and are left out.
    const UvGridPlan far = planUvGrid({{1e7f, 0.5f}, kUvMaxZoom}, {400, 400});
    EXPECT_TRUE(far.tiled);
    EXPECT_EQ(far.step, 0.125f);
    EXPECT_EQ(far.lines.x, 0);
    EXPECT_GT(far.lines.y, 0);
}

}  // namespace
}  // namespace kivo
