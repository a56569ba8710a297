/*
 * Draws the UV Editor canvas into an ImGui draw list in three stages. beginUvCanvas pushes a clip
 * rectangle and paints the fill, the texture tiles, the grid and the unit-square outline.
 * recordUvLayout turns the shown faces into a flat list of lines, filled rects, convex polygons
 * and dots, which replayUvLayout later emits without reading the mesh again. endUvCanvas writes
 * the face count, pops the clip rectangle and draws the border. Calls must pair beginUvCanvas with
 * endUvCanvas because one pushes the clip rectangle and the other pops it. Per-colour DotCells
 * grids keep a dense layout down to one mark per few-pixel cell.
 */
#include "editor/uv_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/mesh.h"

namespace kivo {

namespace {

constexpr ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

constexpr ImU32 kSelectedColor = rgba(255, 150, 40, 255);
constexpr ImU32 kHoverColor = rgba(120, 200, 255, 255);

ImVec2 im(const glm::vec2& v) { return ImVec2(v.x, v.y); }

// Screen positions can overflow to infinity when a far-off UV is multiplied by a large zoom; such
// points are skipped rather than passed to the draw list.
bool finite2(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Clips the segment to the rectangle (Liang-Barsky, in double so that far-off UVs stay exact
// enough); false when nothing of it is inside.
bool clipSegment(glm::vec2& a, glm::vec2& b, const glm::vec2& lo, const glm::vec2& hi) {
    // t0 and t1 are the parameters along a→b of the visible part's ends. Starting them at 0 and 1
    // keeps the result inside the original segment.
    double t0 = 0.0, t1 = 1.0;
    const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
    // For each edge (low x, high x, low y, high y), a point at parameter t is inside that edge
    // when p*t <= q. Here p is how fast the segment moves outward across the edge, and q is a's
    // distance to the edge on its inner side.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(a.x) - double(lo.x), double(hi.x) - double(a.x), double(a.y) - double(lo.y),
                         double(hi.y) - double(a.y)};
    for (int i = 0; i < 4; ++i) {
        // With p zero the segment runs parallel to this edge. If a lies outside it (q < 0), none
        // of the segment can show; otherwise this edge sets no limit on t.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters through this edge, so t raises the lower end; a
        // positive p means it leaves there, so t lowers the upper end. Example: a=(-10,5),
        // b=(10,5) in lo=(0,0), hi=(4,10): the low-x edge gives t=-10/-20=0.5 and the high-x edge
        // gives 14/20=0.7, clipping to (0,5)-(4,5).
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        // An empty interval means the segment passes by the rectangle without touching it.
        if (t0 > t1) {
            return false;
        }
    }
    // start copies a before a is overwritten, so b is also computed from the original first point.
    const glm::dvec2 start(a), d(dx, dy);
    a = glm::vec2(start + d * t0);
    b = glm::vec2(start + d * t1);
    return true;
}

// Marks drawn dots on a coarse cell grid over the canvas so that a dense layout draws one dot
// per few pixels instead of one per corner (the picture is the same at that density).
struct DotCells {
    // Cell side in pixels. recordUvLayout also uses it as the size below which a face counts as
    // tiny.
    static constexpr float kCell = 3.0f;
    int width = 0, height = 0;
    glm::vec2 origin{0.0f};
    std::vector<uint8_t> taken;

    void reset(const glm::vec2& pos, const glm::vec2& size) {
        origin = pos;
        // The two extra columns and rows give one border cell before the origin and room after the
        // last full cell. With size.x = 300, width is 102, and claim accepts x from origin-3 up to
        // origin+303.
        width = static_cast<int>(size.x / kCell) + 2;
        height = static_cast<int>(size.y / kCell) + 2;
        taken.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    // Screen position of the top-left corner of the cell holding `p`.
    glm::vec2 cellOrigin(const glm::vec2& p) const {
        // floor rounds negative offsets down, so a point 1 px left of the origin lands in the
        // border cell at origin-3, the same cell claim indexes.
        return origin + glm::floor((p - origin) / kCell) * kCell;
    }
    // True the first time a dot falls into its cell; dots off the canvas are never drawn.
    bool claim(const glm::vec2& p) {
        const float fx = (p.x - origin.x) / kCell, fy = (p.y - origin.y) / kCell;
        // Written as a negated range test so a NaN coordinate, whose comparisons are all false, is
        // also rejected.
        if (!(fx >= -1.0f && fy >= -1.0f && fx < float(width - 1) && fy < float(height - 1))) {
            return false;
        }
        // The +1 shifts the border cell to index 0. Since fx+1 >= 0 here, the int conversion
        // equals floor.
        uint8_t& cell = taken[static_cast<size_t>(int(fy + 1.0f)) * static_cast<size_t>(width) +
                              static_cast<size_t>(int(fx + 1.0f))];
        const bool first = cell == 0;
        cell = 1;
        return first;
    }
};

}  // namespace

void beginUvCanvas(ImDrawList* draw, const UvCanvasArea& area, ImTextureID texture) {
    const glm::vec2 lo = area.pos, hi = area.pos + area.size;
    // The clip rectangle intersects with the current one, so nothing drawn before endUvCanvas
    // leaves the canvas; endUvCanvas pops it.
    draw->PushClipRect(im(lo), im(hi), true);
    draw->AddRectFilled(im(lo), im(hi), rgba(34, 34, 38, 255));

    // The plan fixes the tile and line counts for the whole view up front, so no loop below
    // depends on how far the UVs or the view reach.
    const UvGridPlan plan = planUvGrid(area.view, area.size);
    // Texture, once per tile while few tiles show, else on the unit tile only.
    auto drawTile = [&](float u, float v, ImU32 tint) {
        // UV v grows upward while screen y grows downward, so the tile's top-left on screen is its
        // high-v corner, (u, v+1). Image coordinates (0,0)-(1,1) then put the texture's top row at
        // high v.
        const glm::vec2 a = area.toScreen({u, v + 1.0f}), b = area.toScreen({u + 1.0f, v});
        if (finite2(a) && finite2(b)) {
            draw->AddImage(ImTextureRef(texture), im(a), im(b), ImVec2(0, 0), ImVec2(1, 1), tint);
        }
    };
    // ImTextureID(0) means no texture to show; the grid and outline still draw.
    if (texture != ImTextureID(0)) {
        if (plan.tiled) {
            for (int32_t j = 0; j < plan.tiles.y; ++j) {
                for (int32_t i = 0; i < plan.tiles.x; ++i) {
                    const float u = plan.firstTile.x + float(i), v = plan.firstTile.y + float(j);
                    // The unit tile shows the texture at full brightness; repeats around it are
                    // dimmed to set it apart.
                    drawTile(u, v, u == 0.0f && v == 0.0f ? rgba(255, 255, 255, 255) : rgba(170, 170, 170, 255));
                }
            }
        } else {
            drawTile(0.0f, 0.0f, rgba(255, 255, 255, 255));
        }
    }

    // Grid: counts planned up front, so any UV range draws a bounded number of lines.
    if (plan.tiled) {
        for (int32_t k = 0; k < plan.lines.x; ++k) {
            const float u = plan.firstLine.x + float(k) * plan.step;
            const float x = area.toScreen({u, 0.0f}).x;
            // Whole-number lines, the tile borders, are brighter than the subdivisions between
            // them. With step 0.25, u = 1.0 is bright and u = 1.25 is faint.
            draw->AddLine(ImVec2(x, lo.y), ImVec2(x, hi.y),
                          std::fmod(u, 1.0f) == 0.0f ? rgba(255, 255, 255, 40) : rgba(255, 255, 255, 16), 1.0f);
        }
        for (int32_t k = 0; k < plan.lines.y; ++k) {
            const float v = plan.firstLine.y + float(k) * plan.step;
            const float y = area.toScreen({0.0f, v}).y;
            draw->AddLine(ImVec2(lo.x, y), ImVec2(hi.x, y),
                          std::fmod(v, 1.0f) == 0.0f ? rgba(255, 255, 255, 40) : rgba(255, 255, 255, 16), 1.0f);
        }
    }
    glm::vec2 a = area.toScreen({0.0f, 1.0f}), b = area.toScreen({1.0f, 0.0f});
    if (finite2(a) && finite2(b)) {
        // At deep zoom the unit square's corners can lie millions of pixels away. Clamping them to
        // 1e5 px beyond the canvas keeps the coordinates moderate, and a clamped corner is still
        // outside the canvas, so none of its edges moves into view.
        const glm::vec2 margin(1e5f);
        a = glm::clamp(a, lo - margin, hi + margin);
        b = glm::clamp(b, lo - margin, hi + margin);
        draw->AddRect(im(a), im(b), rgba(90, 170, 255, 220), 0.0f, 0, 1.5f);
    }
}

void endUvCanvas(ImDrawList* draw, const UvCanvasArea& area, size_t facesShown, size_t meshFaces, bool editMode) {
    const glm::vec2 lo = area.pos, hi = area.pos + area.size;
    char text[64];
    // The count says "selected" only in Edit Mode when fewer faces are shown than the mesh has,
    // that is, when the viewport selection limits the faces.
    if (editMode && facesShown < meshFaces) {
        std::snprintf(text, sizeof text, "%zu selected face(s)", facesShown);
    } else {
        std::snprintf(text, sizeof text, "%zu face(s)", facesShown);
    }
    draw->AddText(ImVec2(lo.x + 6.0f, lo.y + 4.0f), rgba(220, 220, 225, 170), text);
    if (facesShown == 0) {
        draw->AddText(ImVec2(lo.x + 6.0f, lo.y + 22.0f), rgba(220, 220, 225, 200),
                      "No UVs yet: use UV Mapping in the Tools panel.");
    }
    // The border is drawn after the pop so the clip rectangle does not cut its line along the
    // canvas edge.
    draw->PopClipRect();
    draw->AddRect(im(lo), im(hi), rgba(255, 255, 255, 40), 0.0f, 0, 1.0f);
}

void recordUvLayout(UvCanvasPicture& picture, const Mesh& mesh, const std::vector<uint32_t>& faces,
                    const UvCornerFlags& flags, const UvCanvasArea& area, ElementSelectMode mode, bool editMode) {
    // The picture is refilled from scratch on every record; prims and polyPoints must start empty
    // so that polyStart indices match this record.
    picture.prims.clear();
    picture.polyPoints.clear();
    const glm::vec2 lo = area.pos, hi = area.pos + area.size;
    // Read by poly: the polygon's points are those pushed to polyPoints since this index.
    uint32_t polyStart = 0;
    const auto line = [&](const glm::vec2& a, const glm::vec2& b, ImU32 color, float thickness) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Line;
        prim.a = im(a);
        prim.b = im(b);
        prim.color = color;
        prim.size = thickness;
        picture.prims.push_back(prim);
    };
    const auto rect = [&](const ImVec2& a, const ImVec2& b, ImU32 color) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Rect;
        prim.a = a;
        prim.b = b;
        prim.color = color;
        picture.prims.push_back(prim);
    };
    const auto poly = [&](ImU32 color) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Poly;
        prim.polyStart = polyStart;
        prim.polyCount = static_cast<uint32_t>(picture.polyPoints.size()) - polyStart;
        prim.color = color;
        picture.prims.push_back(prim);
    };
    const auto dot = [&](const glm::vec2& c, float radius, ImU32 color) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Dot;
        prim.a = im(c);
        prim.size = radius;
        prim.color = color;
        picture.prims.push_back(prim);
    };
    // Faces and points. Far-off corners are clipped in double precision; corners that are not
    // finite leave their edges out. A face smaller than a pixel or two shows as a dot, and dense
    // layouts draw one dot per few pixels: the picture is the same, the draw list stays small.
    const bool edit = editMode;
    const glm::vec2 viewCenter = area.view.center;
    const float zoom = area.view.zoom;
    // uvToScreen, inlined for the per-corner loop.
    const glm::vec2 screenCentre = area.centre();
    const auto toScreen = [&](const glm::vec2& uv) {
        return glm::vec2(screenCentre.x + (uv.x - viewCenter.x) * zoom, screenCentre.y + (viewCenter.y - uv.y) * zoom);
    };
    // The 4 px margin lets 5 px point squares and 2 px selected edges centred just outside the
    // canvas still draw their inner halves.
    const glm::vec2 clipLo = lo - glm::vec2(4.0f), clipHi = hi + glm::vec2(4.0f);
    // Fill corners are clamped this far outside the canvas so a selected face reaching far off
    // keeps its coordinates bounded.
    const glm::vec2 fillLo = clipLo - glm::vec2(1e5f), fillHi = clipHi + glm::vec2(1e5f);
    const ImU32 plainEdge = rgba(230, 230, 235, 170);
    std::vector<glm::vec2> screen;
    // Each colour class claims its own cells, so a plain mark claiming a cell first never hides a
    // selected mark in the same cell.
    DotCells plainDots, selectedDots, pointDots, selectedPointDots;
    plainDots.reset(lo, area.size);
    selectedDots.reset(lo, area.size);
    pointDots.reset(lo, area.size);
    selectedPointDots.reset(lo, area.size);
    // Point squares show only in Edit Mode for the point and edge modes. In edge mode only
    // selected corners get one (see the loop below).
    const bool points = edit && (mode == ElementSelectMode::Vertex || mode == ElementSelectMode::Edge);
    for (uint32_t f : faces) {
        const Face& face = mesh.faces[f];
        const size_t n = face.uvs.size();
        screen.resize(n);
        // The box starts inverted at ±HUGE_VALF so the first corner sets it. mean sums UVs, not
        // screen positions, for the face-centre dot.
        glm::vec2 mean(0.0f), boxLo(HUGE_VALF), boxHi(-HUGE_VALF);
        bool allFinite = true;
        for (size_t i = 0; i < n; ++i) {
            screen[i] = toScreen(face.uvs[i]);
            mean += face.uvs[i];
            allFinite = allFinite && finite2(screen[i]);
            boxLo = glm::min(boxLo, screen[i]);
            boxHi = glm::max(boxHi, screen[i]);
        }
        // Culling by the box is only possible when every corner is finite. A face with a
        // non-finite corner goes on, and its finite edges are drawn one by one below.
        if (allFinite && (boxHi.x < clipLo.x || boxHi.y < clipLo.y || boxLo.x > clipHi.x || boxLo.y > clipHi.y)) {
            continue;  // wholly off the canvas
        }
        const bool faceSelected = edit && flags.allSelected(f);
        // Example: a face spanning 2 by 1 px is tiny and draws as one 3 by 3 px square in its
        // cell; one spanning 4 by 1 px draws its edges.
        const bool tiny = allFinite && boxHi.x - boxLo.x < DotCells::kCell && boxHi.y - boxLo.y < DotCells::kCell;
        if (tiny) {
            // Edges this close together read as a solid patch: the face fills its cell.
            const glm::vec2 c = (boxLo + boxHi) * 0.5f;
            DotCells& cells = faceSelected ? selectedDots : plainDots;
            if (cells.claim(c)) {
                const glm::vec2 cell = cells.cellOrigin(c);
                rect(im(cell), im(cell + glm::vec2(DotCells::kCell)),
                                    faceSelected ? kSelectedColor : plainEdge);
            }
        } else {
            // A selected face's fill needs at least three finite corners. It is recorded before
            // the face's edges so the edges paint over it on replay.
            if (faceSelected && n > 2 && allFinite) {
                const auto first = static_cast<uint32_t>(picture.polyPoints.size());
                for (size_t i = 0; i < n; ++i) {
                    picture.polyPoints.push_back(im(glm::clamp(screen[i], fillLo, fillHi)));
                }
                polyStart = first;
                poly(rgba(255, 150, 40, 45));
            }
            for (size_t i = 0; i < n; ++i) {
                // j wraps to 0 after the last corner, which closes the face outline.
                const size_t j = (i + 1) % n;
                glm::vec2 a = screen[i], b = screen[j];
                if (!finite2(a) || !finite2(b) || !clipSegment(a, b, clipLo, clipHi)) {
                    continue;
                }
                // An edge draws as selected only when both its corners are selected.
                const bool both = edit && flags.isSelected(f, uint32_t(i)) && flags.isSelected(f, uint32_t(j));
                // Here a and b are already clipped, so the test measures the visible part of the
                // edge.
                if (std::fabs(a.x - b.x) < 1.0f && std::fabs(a.y - b.y) < 1.0f) {
                    // A sub-pixel edge shows as a dot; one per cell is enough.
                    if ((both ? selectedDots : plainDots).claim(a)) {
                        rect(im(a), ImVec2(a.x + 1.0f, a.y + 1.0f), both ? kSelectedColor : plainEdge);
                    }
                } else if (both) {
                    line(a, b, kSelectedColor, 2.0f);
                } else {
                    line(a, b, plainEdge, 1.0f);
                }
            }
        }
        if (edit && mode == ElementSelectMode::Face && n > 0) {
            // The face's dot sits at its mean UV, mapped through area.toScreen; it is skipped when
            // that lands off the finite range or its cell is already taken.
            const glm::vec2 c = area.toScreen(mean / float(n));
            if (finite2(c) && (faceSelected ? selectedPointDots : pointDots).claim(c)) {
                dot(c, 2.5f, faceSelected ? kSelectedColor : rgba(200, 200, 205, 160));
            }
        }
        if (points && tiny) {
            // Every corner lies within one cell: one square for the selected corners and one for
            // the others stand for them all.
            bool anySelected = false, anyPlain = false;
            for (size_t i = 0; i < n; ++i) {
                (flags.isSelected(f, uint32_t(i)) ? anySelected : anyPlain) = true;
            }
            const glm::vec2 p = (boxLo + boxHi) * 0.5f;
            // Unselected corners get a square only in point mode, matching the per-corner loop
            // below.
            if (anyPlain && mode == ElementSelectMode::Vertex && pointDots.claim(p)) {
                rect(ImVec2(p.x - 2.5f, p.y - 2.5f), ImVec2(p.x + 2.5f, p.y + 2.5f), rgba(20, 20, 22, 255));
            }
            if (anySelected && selectedPointDots.claim(p)) {
                rect(ImVec2(p.x - 2.5f, p.y - 2.5f), ImVec2(p.x + 2.5f, p.y + 2.5f), kSelectedColor);
            }
        } else if (points) {
            for (size_t i = 0; i < n; ++i) {
                const glm::vec2 p = screen[i];
                const bool selected = flags.isSelected(f, uint32_t(i));
                // In edge mode an unselected corner draws nothing.
                if (!selected && mode != ElementSelectMode::Vertex) {
                    continue;
                }
                if (finite2(p) && (selected ? selectedPointDots : pointDots).claim(p)) {
                    rect(ImVec2(p.x - 2.5f, p.y - 2.5f), ImVec2(p.x + 2.5f, p.y + 2.5f),
                                        selected ? kSelectedColor : rgba(20, 20, 22, 255));
                }
            }
        }
    }
}

void replayUvLayout(ImDrawList* draw, const UvCanvasPicture& picture) {
    // Primitives are emitted in recorded order, so later ones paint over earlier ones: a face's
    // fill under its edges, and its points over both.
    for (const UvCanvasPrim& prim : picture.prims) {
        switch (prim.kind) {
            case UvCanvasPrim::Line:
                draw->AddLine(prim.a, prim.b, prim.color, prim.size);
                break;
            case UvCanvasPrim::Rect:
                draw->AddRectFilled(prim.a, prim.b, prim.color);
                break;
            case UvCanvasPrim::Poly:
                // A Poly prim names a range of the same picture's polyPoints, so prims and
                // polyPoints must come from one recordUvLayout call.
                draw->AddConvexPolyFilled(picture.polyPoints.data() + prim.polyStart, static_cast<int>(prim.polyCount),
                                          prim.color);
                break;
            case UvCanvasPrim::Dot:
                draw->AddCircleFilled(prim.a, prim.size, prim.color);
                break;
        }
    }
}

void drawUvHover(ImDrawList* draw, const UvCanvasArea& area, const Mesh& mesh, const std::vector<UvPoint>& hits,
                 ElementSelectMode mode) {
    const glm::vec2 clipLo = area.pos - glm::vec2(4.0f), clipHi = area.pos + area.size + glm::vec2(4.0f);
    // In face mode the hits are the corners of one face, so the first hit names the face to
    // outline.
    if (!hits.empty() && mode == ElementSelectMode::Face) {
        const Face& face = mesh.faces[hits.front().face];
        std::vector<ImVec2> outline;
        for (const glm::vec2& uv : face.uvs) {
            // Corners are clamped 1e5 px beyond the canvas, as for the fills in recordUvLayout, to
            // keep far-off outline coordinates bounded.
            outline.push_back(im(glm::clamp(area.toScreen(uv), clipLo - glm::vec2(1e5f), clipHi + glm::vec2(1e5f))));
        }
        draw->AddPolyline(outline.data(), static_cast<int>(outline.size()), kHoverColor, ImDrawFlags_Closed, 2.0f);
    } else {
        // In the point and edge modes each hit corner gets its own ring.
        for (const UvPoint& hit : hits) {
            draw->AddCircle(im(area.toScreen(mesh.faces[hit.face].uvs[hit.corner])), 5.0f, kHoverColor, 0, 1.5f);
        }
    }
}

void drawUvSelectionBox(ImDrawList* draw, const glm::vec2& start, const glm::vec2& end) {
    // min and max order the corners, so a box dragged up or to the left draws the same way as one
    // dragged down and right.
    const ImVec2 a(std::min(start.x, end.x), std::min(start.y, end.y));
    const ImVec2 b(std::max(start.x, end.x), std::max(start.y, end.y));
    draw->AddRectFilled(a, b, rgba(120, 200, 255, 30));
    draw->AddRect(a, b, rgba(120, 200, 255, 200), 0.0f, 0, 1.0f);
}

void drawUvPivotLine(ImDrawList* draw, const UvCanvasArea& area, const glm::vec2& pivot, const glm::vec2& mouse) {
    const glm::vec2 p = area.toScreen(pivot);
    // The pivot is in UV space and can overflow on screen at deep zoom; the mouse end is already a
    // screen position.
    if (finite2(p)) {
        draw->AddLine(im(p), im(mouse), rgba(255, 255, 255, 120), 1.0f);
    }
}

}  // namespace kivo
