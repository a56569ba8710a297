// Selection, picking and editing of UV points (the UV of one face corner) for the UV editor:
// the sorted point selection, rectangle and nearest-element picks, linked points, islands, the
// selection centre, capture-and-transform and welding. Plain geometry over kivo::Mesh: no window,
// no undo (the panel wraps changes in the document's edits) and no drawing.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "scene/mesh.h"

namespace kivo {

// One corner's UV of one face. Ordered by face, then corner.
struct UvPoint {
    uint32_t face = 0;
    uint32_t corner = 0;

    friend auto operator<=>(const UvPoint&, const UvPoint&) = default;
};

// How new points combine with a selection. The numbering differs from kivo::SelectOp.
enum class UvSelectOp : int32_t {
    Replace = 0,   // the new points alone
    Add = 1,       // union
    Subtract = 2,  // selection without the new points
    Toggle = 3,    // subtract them all when every new point is selected, otherwise add them all
};

// The UV editor's selection: points sorted and free of duplicates; empty means nothing selected.
struct UvSelection {
    std::vector<UvPoint> points;

    // Combines `newPoints` (any order, repeats allowed) into the selection. Toggle with no points
    // leaves it unchanged. Linear in both sizes when `newPoints` is already sorted.
    void apply(std::vector<UvPoint> newPoints, UvSelectOp op);
    // Binary search; expects the points sorted (as apply and normalize leave them).
    bool contains(const UvPoint& point) const;
    // Sorts the points and removes repeats.
    void normalize();
};

// A point names a corner whose UV exists: the face is in the mesh, has one UV per corner (and at
// least one corner), and the corner is below its corner count.
bool isValidUvPoint(const Mesh& mesh, const UvPoint& point);
// The face takes part in UV editing: inside the mesh with a full, non-empty UV list.
bool isUvCandidateFace(const Mesh& mesh, uint32_t face);

// The faces of `filter` that are candidates, in filter order (repeats kept); for an empty filter
// every candidate face in ascending order. Every routine below that takes a filter uses this.
std::vector<uint32_t> uvCandidateFaces(const Mesh& mesh, const std::vector<uint32_t>& filter);
// Every corner of every candidate face, sorted and unique.
std::vector<UvPoint> allUvPoints(const Mesh& mesh, const std::vector<uint32_t>& filter);
// (face, 0) … (face, n - 1) with n the face's corner count; empty for a face outside the mesh.
std::vector<UvPoint> faceUvPoints(const Mesh& mesh, uint32_t face);
// Candidate corners whose UV lies in the rectangle spanned by `cornerA` and `cornerB` (UV space,
// borders included), sorted and unique. A NaN corner selects nothing.
std::vector<UvPoint> uvPointsInRect(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& cornerA,
                                    const glm::vec2& cornerB);

// Drops every point that is not valid for `mesh` (see isValidUvPoint), keeping the order of the
// rest. The means to make a selection fit a mesh that was edited since it was made.
void pruneUvSelection(const Mesh& mesh, UvSelection& selection);

// What a selection was last checked against: the mesh's id and revision.
struct UvSelectionGuard {
    uint64_t meshId = 0;
    uint64_t revision = 0;
};
// Prunes `selection` when `mesh` is another mesh than, or was edited since, the one `guard` saw
// last, then records it. Call it each frame before reading the selection's UVs; returns true
// when points were dropped.
bool guardUvSelection(const Mesh& mesh, UvSelection& selection, UvSelectionGuard& guard);

// Per-corner selection flags of the whole mesh, for drawing every face each frame without a
// search per corner. Built in one pass over the faces and the selection; stale points are left out.
struct UvCornerFlags {
    std::vector<uint32_t> faceStart;  // flags of face f: faceStart[f] … faceStart[f + 1]
    std::vector<uint8_t> selected;

    // False for a face or corner outside the mesh the flags were built for.
    bool isSelected(uint32_t face, uint32_t corner) const;
    // Every corner of the face is selected (false for a face without corners).
    bool allSelected(uint32_t face) const;
};
UvCornerFlags uvCornerFlags(const Mesh& mesh, const UvSelection& selection);

// The number of distinct mesh vertices among the valid selected points. Linear.
size_t countSelectedVertices(const Mesh& mesh, const UvSelection& selection);

// Faces all of whose corners are selected, ascending. Expects the selection sorted; points that
// are not valid for the mesh count for nothing.
std::vector<uint32_t> fullySelectedFaces(const Mesh& mesh, const UvSelection& selection);

// The candidate corner nearest to `position` within `radius` (Euclidean, UV units); on equal
// distances the one met later wins. False, with `hit` unchanged, when none is within the radius.
bool pickUvPoint(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position, float radius,
                 UvPoint& hit);
// The candidate face edge (corner i to corner i + 1, wrapping) nearest to `position` within
// `radius`; equal distances go to the edge met later. `first` and `second` are the edge's corners.
bool pickUvEdge(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position, float radius,
                UvPoint& first, UvPoint& second);
// The smallest-area candidate face whose UV polygon contains `position` (even-odd rule); equal
// areas keep the face met first. -1 when no face contains it.
int32_t pickUvFace(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position);
// Even-odd crossing test; an empty polygon contains nothing.
bool pointInPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& point);

// The candidate corners of `point`'s vertex whose UV agrees with `point`'s within 1e-5 per axis
// (a UV seam separates them), sorted; `point` alone when none agrees. Empty for an invalid point.
std::vector<UvPoint> linkedUvPoints(const Mesh& mesh, const std::vector<uint32_t>& filter, const UvPoint& point);

// The UV island of `startFace`: the faces reached from it across edges whose two sides carry the
// same UVs (within 1e-5), ascending. Faces meeting only at a vertex, or along a seam, are not
// joined. The start face is always included when it has a full UV list; empty otherwise.
std::vector<uint32_t> uvIsland(const Mesh& mesh, const std::vector<uint32_t>& filter, uint32_t startFace);
// The points of the islands of all `seedFaces` (each island as uvIsland gives it), sorted and
// unique. Builds the edge lookup once, so selecting every island of a mesh stays linear.
std::vector<UvPoint> islandPoints(const Mesh& mesh, const std::vector<uint32_t>& filter,
                                  const std::vector<uint32_t>& seedFaces);

// A bounding box of UVs; finite values only, so one bad UV cannot spread NaN through a pivot,
// a fit or a view. Unlike Bounds2 it starts from no sentinel, so UVs beyond ±1e30 are measured
// as they are.
struct UvBounds {
    glm::vec2 min = glm::vec2(0.0f);
    glm::vec2 max = glm::vec2(0.0f);
    bool empty = true;  // no finite UV was seen; min and max are then (0, 0)

    // Takes in a finite UV; others are ignored.
    void extend(const glm::vec2& uv);
};
// Bounds of the finite UVs of the candidate faces, for fitting a view.
UvBounds uvBounds(const Mesh& mesh, const std::vector<uint32_t>& filter);
// Bounds of the finite UVs of the valid selected points.
UvBounds uvSelectionBounds(const Mesh& mesh, const UvSelection& selection);
// Centre of uvSelectionBounds; (0.5, 0.5) when it is empty. Stays finite near the float limit.
glm::vec2 uvSelectionCenter(const Mesh& mesh, const UvSelection& selection);

// The UV of each selected point in selection order; (0, 0) stands in for an invalid point so that
// the list stays aligned with the selection.
std::vector<glm::vec2> captureUvs(const Mesh& mesh, const UvSelection& selection);
// Sets each selected point i (below the sizes of both lists) to its captured UV scaled by `scale`
// about `pivot`, rotated by `rotationDeg` (counter-clockwise) and moved by `translation`. Always
// from the captured values, so repeating it with new parameters does not accumulate. Invalid
// points are skipped. Revision + 1.
void transformUvPoints(Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                       const glm::vec2& pivot, const glm::vec2& translation, float rotationDeg, const glm::vec2& scale);
// Sets each selected point i to its captured UV moved by `translation`, as transformUvPoints
// without a pivot: an axis the translation leaves at 0 keeps the captured value bit for bit.
// The sum is taken in double, so a translation wider than the float range (from one end of it
// to the other) still lands where it says. Revision + 1.
void moveUvPoints(Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                  const glm::dvec2& translation);
// Whether moveUvPoints with the same arguments leaves every coordinate it writes finite.
bool uvMoveStaysFinite(const Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                       const glm::dvec2& translation);
// Groups the valid selected points by vertex; each group of two or more moves to its average UV.
// Returns the number of groups that were split (some UV more than 1e-5 from the average per axis).
// Revision + 1.
int32_t weldUvPoints(Mesh& mesh, const UvSelection& selection);

}  // namespace kivo
