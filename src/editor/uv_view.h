// The UV editor canvas's view maths: mapping between UV space and screen pixels (V grows up),
// fitting the view to a layout, zooming about the mouse, and planning the texture tiles and grid
// lines of the visible range. Pure arithmetic, safe for any UV values: huge or non-finite ones
// give a bounded plan (never a loop that does not end). Drawing is left to the panel.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "editor/uv_selection.h"

namespace kivo {

// Screen pixels per UV unit stay within these.
constexpr float kUvMinZoom = 2.0f;
constexpr float kUvMaxZoom = 200000.0f;

// The canvas view: the UV at the canvas centre and the zoom (screen pixels per UV unit).
struct UvView {
    glm::vec2 center = glm::vec2(0.5f);
    float zoom = 200.0f;
    bool operator==(const UvView&) const = default;
};

// `zoom` within kUvMinZoom … kUvMaxZoom; NaN becomes the minimum.
float clampUvZoom(float zoom);

// `canvasCentre` is the screen position of the canvas centre.
glm::vec2 uvToScreen(const UvView& view, const glm::vec2& canvasCentre, const glm::vec2& uv);
glm::vec2 screenToUv(const UvView& view, const glm::vec2& canvasCentre, const glm::vec2& screen);

// Centres the view on `bounds` joined with the unit square (which is always shown) and zooms so
// the larger side fills 90 % of the canvas, clamped. Stays finite for bounds near the float limit.
UvView fitUvView(const UvBounds& bounds, const glm::vec2& canvasSize);

// Multiplies the zoom by 1.2 ^ `wheel` (clamped) and moves the centre so that the UV under
// `mouse` (screen) stays under it.
UvView zoomUvViewAt(const UvView& view, const glm::vec2& canvasCentre, const glm::vec2& mouse, float wheel);

// What the canvas draws behind the layout for the visible UV range.
struct UvGridPlan {
    // Whole texture tiles the view touches (+inf when the range is not finite); the texture is
    // repeated per tile and the grid drawn only up to kUvMaxTiles, else the texture shows once.
    double tileCount = 0.0;
    bool tiled = false;
    // With `tiled`: tiles firstTile + (i, j) for i < tiles.x, j < tiles.y (whole numbers).
    glm::vec2 firstTile = glm::vec2(0.0f);
    glm::ivec2 tiles = glm::ivec2(0);
    // Grid lines at firstLine + k × step for k < lines (per axis: x for U, y for V), each an
    // exact float; none on an axis where floats lie further apart than a step.
    float step = 1.0f;
    glm::vec2 firstLine = glm::vec2(0.0f);
    glm::ivec2 lines = glm::ivec2(0);
};

constexpr double kUvMaxTiles = 400.0;
// Beyond this distance from the origin, neighbouring whole UVs are no longer distinct floats
// apart by a tile, so neither tiles nor grid lines are planned.
constexpr float kUvTileLimit = 16777216.0f;

// Plans the tiles and the grid for the canvas of `canvasSize` pixels: the grid steps by 0.125
// above 600 pixels per unit, else by 1.
UvGridPlan planUvGrid(const UvView& view, const glm::vec2& canvasSize);

}  // namespace kivo
