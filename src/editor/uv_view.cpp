// View mapping, fitting, zooming and the tile and grid plan of the UV canvas. Counts are worked
// out up front in double precision and capped, so a range that collapses to one float (UVs of
// 1e30) or is not finite cannot turn a drawing loop into one that never ends.
#include "editor/uv_view.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr float kFitMargin = 0.9f;
constexpr float kFineGridZoom = 600.0f;
constexpr float kFineGridStep = 0.125f;
// Lines per axis never exceed this (400 tiles in a row at 8 lines per tile, and the last line).
constexpr double kMaxLinesPerAxis = kUvMaxTiles * 8.0 + 1.0;

bool allFinite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Lines at first + k × step up to `last`, counted in double and capped; 0 when floats near the
// range's largest value lie further apart than a step, so that every line is an exact, distinct
// float (they would otherwise pile onto one another).
int32_t lineCount(float first, float last, float step) {
    const float largest = std::max(std::fabs(first), std::fabs(last));
    if (std::nextafter(largest, HUGE_VALF) - largest > step || last < first) return 0;
    const double count = std::floor((double(last) - double(first)) / double(step)) + 1.0;
    return static_cast<int32_t>(std::min(count, kMaxLinesPerAxis));
}

}  // namespace

float clampUvZoom(float zoom) {
    if (!(zoom >= kUvMinZoom)) return kUvMinZoom;  // also NaN
    return std::min(zoom, kUvMaxZoom);
}

glm::vec2 uvToScreen(const UvView& view, const glm::vec2& canvasCentre, const glm::vec2& uv) {
    return {canvasCentre.x + (uv.x - view.center.x) * view.zoom, canvasCentre.y + (view.center.y - uv.y) * view.zoom};
}

glm::vec2 screenToUv(const UvView& view, const glm::vec2& canvasCentre, const glm::vec2& screen) {
    return {view.center.x + (screen.x - canvasCentre.x) / view.zoom,
            view.center.y - (screen.y - canvasCentre.y) / view.zoom};
}

UvView fitUvView(const UvBounds& bounds, const glm::vec2& canvasSize) {
    glm::vec2 low(0.0f), high(1.0f);
    if (!bounds.empty) {
        low = glm::min(low, bounds.min);
        high = glm::max(high, bounds.max);
    }
    // The size may overflow to infinity near the float limit; the zoom then clamps to its minimum.
    const glm::vec2 size = high - low;
    UvView view;
    view.center = low * 0.5f + high * 0.5f;
    view.zoom = clampUvZoom(kFitMargin * std::min(canvasSize.y / std::max(0.001f, size.y),
                                                  canvasSize.x / std::max(0.001f, size.x)));
    return view;
}

UvView zoomUvViewAt(const UvView& view, const glm::vec2& canvasCentre, const glm::vec2& mouse, float wheel) {
    const glm::vec2 mouseUv = screenToUv(view, canvasCentre, mouse);
    UvView zoomed;
    zoomed.zoom = clampUvZoom(view.zoom * std::pow(1.2f, wheel));
    zoomed.center = {mouseUv.x - (mouse.x - canvasCentre.x) / zoomed.zoom,
                     mouseUv.y + (mouse.y - canvasCentre.y) / zoomed.zoom};
    return zoomed;
}

UvGridPlan planUvGrid(const UvView& view, const glm::vec2& canvasSize) {
    UvGridPlan plan;
    const glm::vec2 half = canvasSize * 0.5f / view.zoom;
    const float uLeft = view.center.x - half.x, uRight = view.center.x + half.x;
    const float vBottom = view.center.y - half.y, vTop = view.center.y + half.y;
    if (!allFinite(uLeft, uRight, vBottom, vTop)) {
        plan.tileCount = HUGE_VAL;
        return plan;
    }
    const double tilesU = std::ceil(double(uRight)) - std::floor(double(uLeft));
    const double tilesV = std::ceil(double(vTop)) - std::floor(double(vBottom));
    plan.tileCount = tilesU * tilesV;
    const float extent = std::max({std::fabs(uLeft), std::fabs(uRight), std::fabs(vBottom), std::fabs(vTop)});
    if (plan.tileCount > kUvMaxTiles || extent > kUvTileLimit) return plan;

    plan.tiled = true;
    plan.firstTile = {std::floor(uLeft), std::floor(vBottom)};
    plan.tiles = {static_cast<int32_t>(tilesU), static_cast<int32_t>(tilesV)};
    plan.step = view.zoom > kFineGridZoom ? kFineGridStep : 1.0f;
    plan.firstLine = plan.firstTile;
    plan.lines = {lineCount(plan.firstLine.x, uRight, plan.step), lineCount(plan.firstLine.y, vTop, plan.step)};
    return plan;
}

}  // namespace kivo
