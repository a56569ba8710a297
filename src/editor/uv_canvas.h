// The UV Editor's canvas drawing: the background (texture tiles, grid, the unit square), the
// layout of faces, edges and points, the hover, box and pivot marks and the face count. The
// layout is recorded as primitives and replayed while nothing it shows changed: a still frame
// with a large mesh costs a replay of at most one primitive per few pixels. Everything here only
// reads the mesh and draws into the draw list given; input and edits belong to the panel.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <imgui.h>

#include "editor/uv_selection.h"
#include "editor/uv_view.h"
#include "scene/scene_state.h"

namespace kivo {

// Where the canvas lies on screen and what part of UV space it shows.
struct UvCanvasArea {
    glm::vec2 pos = glm::vec2(0.0f);
    glm::vec2 size = glm::vec2(1.0f);
    UvView view;

    glm::vec2 centre() const { return pos + size * 0.5f; }
    glm::vec2 toScreen(const glm::vec2& uv) const { return uvToScreen(view, centre(), uv); }
    bool operator==(const UvCanvasArea&) const = default;
};

// The dark fill, the texture (0 for none) once per tile while few tiles show, else on the unit
// tile only, the grid and the outline of the unit square. Clips to the canvas until
// `endUvCanvas`.
void beginUvCanvas(ImDrawList* draw, const UvCanvasArea& area, ImTextureID texture);
// The face count in the corner ("N selected face(s)" when Edit Mode shows part of the mesh), the
// hint when there are no faces, and the canvas border.
void endUvCanvas(ImDrawList* draw, const UvCanvasArea& area, size_t facesShown, size_t meshFaces, bool editMode);

// What the recorded layout shows; it is recorded again when any of it changed. The stamps are
// those of the panel's caches of the faces shown and of the selection (0 outside Edit Mode).
struct UvPictureKey {
    uint64_t meshId = 0;
    uint64_t revision = 0;
    uint64_t facesStamp = 0;
    uint64_t selectionStamp = 0;
    UvCanvasArea area;
    ElementSelectMode mode = ElementSelectMode::Vertex;
    bool editMode = false;
    bool operator==(const UvPictureKey&) const = default;
};

struct UvCanvasPrim {
    enum Kind : uint8_t { Line, Rect, Poly, Dot } kind = Line;
    ImU32 color = 0;
    float size = 1.0f;  // line thickness or dot radius
    ImVec2 a, b;
    uint32_t polyStart = 0, polyCount = 0;
};

struct UvCanvasPicture {
    std::vector<UvCanvasPrim> prims;
    std::vector<ImVec2> polyPoints;
};

// Records the faces shown. Far-off corners are clipped in double precision; corners that are not
// finite leave their edges out. A face smaller than a pixel or two shows as a dot, and dense
// layouts draw one dot per few pixels. `flags` marks the selected corners in Edit Mode.
void recordUvLayout(UvCanvasPicture& picture, const Mesh& mesh, const std::vector<uint32_t>& faces,
                    const UvCornerFlags& flags, const UvCanvasArea& area, ElementSelectMode mode, bool editMode);
void replayUvLayout(ImDrawList* draw, const UvCanvasPicture& picture);

// The points or, in the face mode, the face under the mouse.
void drawUvHover(ImDrawList* draw, const UvCanvasArea& area, const Mesh& mesh, const std::vector<UvPoint>& hits,
                 ElementSelectMode mode);
// The box of a box selection between two screen positions.
void drawUvSelectionBox(ImDrawList* draw, const glm::vec2& a, const glm::vec2& b);
// The line from a rotation's or scale's pivot (UV) to the mouse (screen).
void drawUvPivotLine(ImDrawList* draw, const UvCanvasArea& area, const glm::vec2& pivot, const glm::vec2& mouse);

}  // namespace kivo
