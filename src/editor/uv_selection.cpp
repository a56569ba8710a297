// Selection sets, picking, islands and edits of UV points. Every routine that reads a selected
// point's UV checks the point against the mesh first: a selection made before the mesh was
// edited elsewhere may name faces or corners that no longer exist.
#include "editor/uv_selection.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "scene/edge_index.h"

namespace kivo {

namespace {

constexpr float kUvTolerance = 1e-5f;
constexpr float kDegToRad = 0.017453292f;

void sortUnique(std::vector<UvPoint>& points) {
    // Most callers hand over points generated in order; checking is cheaper than sorting.
    if (!std::is_sorted(points.begin(), points.end())) std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

bool nearlyEqual(const glm::vec2& a, const glm::vec2& b) {
    return std::fabs(a.x - b.x) <= kUvTolerance && std::fabs(a.y - b.y) <= kUvTolerance;
}

bool isFinite(const glm::vec2& uv) {
    return std::isfinite(uv.x) && std::isfinite(uv.y);
}

// The candidate faces as a filter routine sees them, without copying the filter when it is empty.
template <typename Visit>
void forEachCandidate(const Mesh& mesh, const std::vector<uint32_t>& filter, Visit visit) {
    if (filter.empty()) {
        for (uint32_t f = 0; f < mesh.faces.size(); ++f)
            if (isUvCandidateFace(mesh, f)) visit(f);
    } else {
        for (uint32_t f : filter)
            if (isUvCandidateFace(mesh, f)) visit(f);
    }
}

// Distance from `p` to the segment a-b; a zero-length (or overflowing) segment measures to `a`.
float distanceToSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    float t = 0.0f;
    if (lengthSquared > 0.0f) {
        t = glm::dot(p - a, ab) / lengthSquared;
        // NaN (from infinite UVs) measures to the segment's start.
        t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
    }
    return glm::length(p - (a + t * ab));
}

// Twice-signed shoelace sum taken absolute and halved: the polygon's area.
template <typename Polygon>
float polygonArea(const Polygon& polygon) {
    float sum = 0.0f;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        sum += polygon[i].y * polygon[j].x - polygon[j].y * polygon[i].x;
    return std::fabs(sum) * 0.5f;
}

// True when some vertex appears at two corners of the face.
bool repeatsVertex(const SmallVector<uint32_t, 4>& corners) {
    if (corners.size() <= 8) {
        for (size_t i = 0; i < corners.size(); ++i)
            for (size_t j = i + 1; j < corners.size(); ++j)
                if (corners[i] == corners[j]) return true;
        return false;
    }
    std::vector<uint32_t> sorted(corners.begin(), corners.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

bool hasFullUvs(const Mesh& mesh, uint32_t face) {
    return face < mesh.faces.size() && !mesh.faces[face].corners.empty() &&
           mesh.faces[face].uvs.size() == mesh.faces[face].corners.size();
}

// Calls visit(index of the point, its face, its corner) for every point valid for the mesh. A
// face's UV list is checked once per run of points on it (selections are sorted by face), so
// reading a large selection touches each face record once. `MeshRef` is Mesh or const Mesh.
// A const mesh is read; a mutable one has its faces made its own once, before the loop.
const std::vector<Face>& facesToVisit(const Mesh& mesh) { return mesh.faces.read(); }
std::vector<Face>& facesToVisit(Mesh& mesh) { return mesh.faces.edit(); }

template <typename MeshRef, typename Visit>
void forEachValidPoint(MeshRef& mesh, const std::vector<UvPoint>& points, Visit visit) {
    auto& faces = facesToVisit(mesh);
    auto* face = static_cast<decltype(&faces[0])>(nullptr);
    size_t cornerCount = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const UvPoint& point = points[i];
        if (i == 0 || point.face != points[i - 1].face) {
            face = hasFullUvs(mesh, point.face) ? &faces[point.face] : nullptr;
            cornerCount = face ? face->corners.size() : 0;
        }
        if (face && point.corner < cornerCount) visit(i, *face, point.corner);
    }
}

// The faces an island walk may visit, copied into flat per-corner arrays (so the walk touches a
// few contiguous arrays instead of every face's own lists), with the candidate faces around each
// undirected edge. Built once per query. Vertex indices are numbered densely, so a mesh whose
// corners name vertices beyond its positions (not valid, but possible in memory) still indexes
// safely.
class UvIslandGraph {
public:
    static constexpr uint32_t kNone = EdgeIndex::kNone;

    // `candidates` may repeat faces; `starts` are the faces walks may begin at, which need not
    // be candidates (those without a full UV list are left out).
    UvIslandGraph(const Mesh& mesh, const std::vector<uint32_t>& candidates, const std::vector<uint32_t>& starts)
        : slot_(mesh.faces.size(), kNone) {
        memberStart_.push_back(0);
        for (uint32_t f : candidates)
            if (slot_[f] == kNone) addMember(mesh, f);
        const size_t candidateCount = memberFace_.size();
        for (uint32_t f : starts)
            if (hasFullUvs(mesh, f) && slot_[f] == kNone) addMember(mesh, f);
        const size_t vertexCount = numberVerticesDensely(mesh.positions.size());

        std::vector<EdgeKey> edges;
        edges.reserve(memberStart_[candidateCount]);
        for (size_t m = 0; m < candidateCount; ++m)
            for (uint32_t c = memberStart_[m]; c < memberStart_[m + 1]; ++c)
                edges.push_back(keyOf(vertex_[c], vertex_[nextCorner(m, c)]));
        const EdgeIndex index(vertexCount, edges);
        edge_.resize(vertex_.size());
        for (size_t m = 0; m < memberFace_.size(); ++m)
            for (uint32_t c = memberStart_[m]; c < memberStart_[m + 1]; ++c)
                edge_[c] = index.find(vertex_[c], vertex_[nextCorner(m, c)]);

        edgeStart_.assign(index.size() + 1, 0);
        for (uint32_t c = 0; c < memberStart_[candidateCount]; ++c) ++edgeStart_[edge_[c] + 1];
        for (size_t e = 0; e < index.size(); ++e) edgeStart_[e + 1] += edgeStart_[e];
        std::vector<uint32_t> cursor(edgeStart_.begin(), edgeStart_.end() - 1);
        entries_.resize(edgeStart_.back());
        for (size_t m = 0; m < candidateCount; ++m)
            for (uint32_t c = memberStart_[m]; c < memberStart_[m + 1]; ++c)
                entries_[cursor[edge_[c]]++] = {static_cast<uint32_t>(m), c - memberStart_[m]};
        reached_.assign(memberFace_.size(), 0);
    }

    // Appends to `island` (unsorted) the faces reached from `face` (one of the starts) that no
    // earlier walk reached.
    void walk(uint32_t face, std::vector<uint32_t>& island) {
        const uint32_t start = slot_[face];
        if (reached_[start]) return;
        stack_.assign(1, start);
        reached_[start] = 1;
        while (!stack_.empty()) {
            const uint32_t d = stack_.back();
            stack_.pop_back();
            island.push_back(memberFace_[d]);
            for (uint32_t c = memberStart_[d]; c < memberStart_[d + 1]; ++c) {
                if (edge_[c] == kNone) continue;
                const uint32_t next = nextCorner(d, c);
                for (uint32_t i = edgeStart_[edge_[c]]; i < edgeStart_[edge_[c] + 1]; ++i) {
                    const uint32_t g = entries_[i].member;
                    if (reached_[g]) continue;
                    uint32_t cornerA = 0, cornerB = 0;
                    if (!findEdgeCorners(entries_[i], vertex_[c], vertex_[next], cornerA, cornerB)) continue;
                    if (nearlyEqual(uv_[cornerA], uv_[c]) && nearlyEqual(uv_[cornerB], uv_[next])) {
                        reached_[g] = 1;
                        stack_.push_back(g);
                    }
                }
            }
        }
    }

private:
    struct Entry {
        uint32_t member;
        uint32_t corner;  // within the member face; the edge runs from this corner to the next
    };

    void addMember(const Mesh& mesh, uint32_t face) {
        const Face& source = mesh.faces[face];
        slot_[face] = static_cast<uint32_t>(memberFace_.size());
        memberFace_.push_back(face);
        repeats_.push_back(repeatsVertex(source.corners) ? 1 : 0);
        vertex_.insert(vertex_.end(), source.corners.begin(), source.corners.end());
        uv_.insert(uv_.end(), source.uvs.begin(), source.uvs.end());
        memberStart_.push_back(static_cast<uint32_t>(vertex_.size()));
    }

    // Renumbers vertex_ when some corner lies beyond the positions; returns the vertex count.
    size_t numberVerticesDensely(size_t positionCount) {
        const auto highest = std::max_element(vertex_.begin(), vertex_.end());
        if (highest == vertex_.end() || *highest < positionCount) return positionCount;
        std::vector<uint32_t> ids = vertex_;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (uint32_t& v : vertex_) v = static_cast<uint32_t>(std::lower_bound(ids.begin(), ids.end(), v) - ids.begin());
        return ids.size();
    }

    static EdgeKey keyOf(uint32_t a, uint32_t b) { return {std::min(a, b), std::max(a, b)}; }

    uint32_t nextCorner(size_t member, uint32_t corner) const {
        return corner + 1 < memberStart_[member + 1] ? corner + 1 : memberStart_[member];
    }

    // The flat indices of the first corner of vertex `a` and of vertex `b` in the entry's face;
    // false when one is missing.
    bool findEdgeCorners(const Entry& entry, uint32_t a, uint32_t b, uint32_t& cornerA, uint32_t& cornerB) const {
        const uint32_t first = memberStart_[entry.member];
        const uint32_t last = memberStart_[entry.member + 1];
        if (repeats_[entry.member]) {
            // A vertex that repeats makes the listed corner ambiguous: search from the start.
            const auto begin = vertex_.begin() + first, end = vertex_.begin() + last;
            cornerA = static_cast<uint32_t>(std::find(begin, end, a) - vertex_.begin());
            cornerB = static_cast<uint32_t>(std::find(begin, end, b) - vertex_.begin());
            return cornerA < last && cornerB < last;
        }
        const uint32_t here = first + entry.corner;
        const uint32_t next = nextCorner(entry.member, here);
        const bool forward = vertex_[here] == a;
        cornerA = forward ? here : next;
        cornerB = forward ? next : here;
        return vertex_[cornerA] == a && vertex_[cornerB] == b;
    }

    std::vector<uint32_t> slot_;         // per mesh face: its member index, kNone when not held
    std::vector<uint32_t> memberFace_;   // per member: the mesh face
    std::vector<uint32_t> memberStart_;  // corners of member m: memberStart_[m] … memberStart_[m + 1]
    std::vector<uint8_t> repeats_;       // per member: some vertex appears at two corners
    std::vector<uint32_t> vertex_;       // per corner: dense vertex id
    std::vector<glm::vec2> uv_;          // per corner
    std::vector<uint32_t> edge_;         // per corner: the edge to the next corner, kNone if no candidate has it
    std::vector<uint32_t> edgeStart_;    // entries of edge e: edgeStart_[e] … edgeStart_[e + 1]
    std::vector<Entry> entries_;         // the candidate corners where each edge starts
    std::vector<uint8_t> reached_;       // per member: some walk reached it
    std::vector<uint32_t> stack_;
};

}  // namespace

// ---- Selection set ----

void UvSelection::apply(std::vector<UvPoint> newPoints, UvSelectOp op) {
    sortUnique(newPoints);
    sortUnique(points);
    if (op == UvSelectOp::Replace) {
        points = std::move(newPoints);
        return;
    }
    if (op == UvSelectOp::Toggle) {
        if (newPoints.empty()) return;
        op = std::includes(points.begin(), points.end(), newPoints.begin(), newPoints.end()) ? UvSelectOp::Subtract
                                                                                             : UvSelectOp::Add;
    }
    std::vector<UvPoint> combined;
    if (op == UvSelectOp::Add) {
        combined.reserve(points.size() + newPoints.size());
        std::set_union(points.begin(), points.end(), newPoints.begin(), newPoints.end(), std::back_inserter(combined));
    } else if (op == UvSelectOp::Subtract) {
        combined.reserve(points.size());
        std::set_difference(points.begin(), points.end(), newPoints.begin(), newPoints.end(),
                            std::back_inserter(combined));
    } else {
        return;  // not a value of the enumeration
    }
    points = std::move(combined);
}

bool UvSelection::contains(const UvPoint& point) const {
    const auto found = std::lower_bound(points.begin(), points.end(), point);
    return found != points.end() && *found == point;
}

void UvSelection::normalize() {
    sortUnique(points);
}

// ---- Faces and point sets ----

bool isUvCandidateFace(const Mesh& mesh, uint32_t face) {
    return hasFullUvs(mesh, face);
}

bool isValidUvPoint(const Mesh& mesh, const UvPoint& point) {
    return hasFullUvs(mesh, point.face) && point.corner < mesh.faces[point.face].corners.size();
}

std::vector<uint32_t> uvCandidateFaces(const Mesh& mesh, const std::vector<uint32_t>& filter) {
    std::vector<uint32_t> faces;
    forEachCandidate(mesh, filter, [&](uint32_t f) { faces.push_back(f); });
    return faces;
}

std::vector<UvPoint> allUvPoints(const Mesh& mesh, const std::vector<uint32_t>& filter) {
    // Counting first spares a large selection the copies of a growing vector.
    size_t total = 0;
    forEachCandidate(mesh, filter, [&](uint32_t f) { total += mesh.faces[f].corners.size(); });
    std::vector<UvPoint> points;
    points.reserve(total);
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const auto n = static_cast<uint32_t>(mesh.faces[f].corners.size());
        for (uint32_t i = 0; i < n; ++i) points.push_back({f, i});
    });
    sortUnique(points);
    return points;
}

std::vector<UvPoint> faceUvPoints(const Mesh& mesh, uint32_t face) {
    std::vector<UvPoint> points;
    if (face >= mesh.faces.size()) return points;
    const auto n = static_cast<uint32_t>(mesh.faces[face].corners.size());
    points.reserve(n);
    for (uint32_t i = 0; i < n; ++i) points.push_back({face, i});
    return points;
}

std::vector<UvPoint> uvPointsInRect(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& cornerA,
                                    const glm::vec2& cornerB) {
    std::vector<UvPoint> points;
    if (glm::any(glm::isnan(cornerA)) || glm::any(glm::isnan(cornerB))) return points;
    const glm::vec2 low = glm::min(cornerA, cornerB);
    const glm::vec2 high = glm::max(cornerA, cornerB);
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const auto& uvs = mesh.faces[f].uvs;
        for (uint32_t i = 0; i < uvs.size(); ++i) {
            const glm::vec2& uv = uvs[i];
            if (low.x <= uv.x && uv.x <= high.x && low.y <= uv.y && uv.y <= high.y) points.push_back({f, i});
        }
    });
    sortUnique(points);
    return points;
}

void pruneUvSelection(const Mesh& mesh, UvSelection& selection) {
    std::erase_if(selection.points, [&](const UvPoint& point) { return !isValidUvPoint(mesh, point); });
}

bool guardUvSelection(const Mesh& mesh, UvSelection& selection, UvSelectionGuard& guard) {
    if (mesh.id == guard.meshId && mesh.revision == guard.revision) return false;
    guard.meshId = mesh.id;
    guard.revision = mesh.revision;
    const size_t before = selection.points.size();
    pruneUvSelection(mesh, selection);
    return selection.points.size() != before;
}

bool UvCornerFlags::isSelected(uint32_t face, uint32_t corner) const {
    if (size_t(face) + 1 >= faceStart.size()) return false;
    const size_t flag = size_t(faceStart[face]) + corner;
    return flag < faceStart[face + 1] && selected[flag] != 0;
}

bool UvCornerFlags::allSelected(uint32_t face) const {
    if (size_t(face) + 1 >= faceStart.size() || faceStart[face] == faceStart[face + 1]) return false;
    return std::all_of(selected.begin() + faceStart[face], selected.begin() + faceStart[face + 1],
                       [](uint8_t flag) { return flag != 0; });
}

UvCornerFlags uvCornerFlags(const Mesh& mesh, const UvSelection& selection) {
    UvCornerFlags flags;
    flags.faceStart.reserve(mesh.faces.size() + 1);
    flags.faceStart.push_back(0);
    for (const Face& face : mesh.faces)
        flags.faceStart.push_back(flags.faceStart.back() + static_cast<uint32_t>(face.corners.size()));
    flags.selected.assign(flags.faceStart.back(), 0);
    forEachValidPoint(mesh, selection.points, [&](size_t i, const Face&, uint32_t corner) {
        flags.selected[flags.faceStart[selection.points[i].face] + corner] = 1;
    });
    return flags;
}

size_t countSelectedVertices(const Mesh& mesh, const UvSelection& selection) {
    std::vector<uint8_t> seen(mesh.positions.size(), 0);
    std::vector<uint32_t> beyond;  // corners naming vertices past the positions (an invalid mesh)
    size_t count = 0;
    forEachValidPoint(mesh, selection.points, [&](size_t, const Face& face, uint32_t corner) {
        const uint32_t vertex = face.corners[corner];
        if (vertex >= seen.size()) {
            beyond.push_back(vertex);
        } else if (!seen[vertex]) {
            seen[vertex] = 1;
            ++count;
        }
    });
    std::sort(beyond.begin(), beyond.end());
    return count + size_t(std::unique(beyond.begin(), beyond.end()) - beyond.begin());
}

std::vector<uint32_t> fullySelectedFaces(const Mesh& mesh, const UvSelection& selection) {
    std::vector<uint32_t> faces;
    const std::vector<UvPoint>& points = selection.points;
    for (size_t i = 0; i < points.size();) {
        const uint32_t face = points[i].face;
        size_t validInRun = 0;
        for (; i < points.size() && points[i].face == face; ++i)
            if (isValidUvPoint(mesh, points[i])) ++validInRun;
        if (validInRun > 0 && validInRun == mesh.faces[face].corners.size()) faces.push_back(face);
    }
    return faces;
}

// ---- Picking ----

bool pickUvPoint(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position, float radius,
                 UvPoint& hit) {
    float best = radius;
    bool found = false;
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const auto& uvs = mesh.faces[f].uvs;
        for (uint32_t i = 0; i < uvs.size(); ++i) {
            const float d = glm::length(uvs[i] - position);
            if (d <= best) {
                best = d;
                hit = {f, i};
                found = true;
            }
        }
    });
    return found;
}

bool pickUvEdge(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position, float radius,
                UvPoint& first, UvPoint& second) {
    float best = radius;
    bool found = false;
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const auto& uvs = mesh.faces[f].uvs;
        const auto n = static_cast<uint32_t>(uvs.size());
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = (i + 1) % n;
            const float d = distanceToSegment(position, uvs[i], uvs[j]);
            if (d <= best) {
                best = d;
                first = {f, i};
                second = {f, j};
                found = true;
            }
        }
    });
    return found;
}

namespace {

template <typename Polygon>
bool pointInPolygonOf(const Polygon& polygon, const glm::vec2& point) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const glm::vec2& pi = polygon[i];
        const glm::vec2& pj = polygon[j];
        if ((point.y < pi.y) != (point.y < pj.y) && point.x < (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y) + pi.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace

bool pointInPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& point) {
    return pointInPolygonOf(polygon, point);
}

int32_t pickUvFace(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position) {
    int32_t best = -1;
    float bestArea = 0.0f;
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const auto& uvs = mesh.faces[f].uvs;
        if (!pointInPolygonOf(uvs, position)) return;
        const float area = polygonArea(uvs);
        if (best < 0 || area < bestArea) {
            best = static_cast<int32_t>(f);
            bestArea = area;
        }
    });
    return best;
}

// ---- Linked points and islands ----

std::vector<UvPoint> linkedUvPoints(const Mesh& mesh, const std::vector<uint32_t>& filter, const UvPoint& point) {
    std::vector<UvPoint> linked;
    if (!isValidUvPoint(mesh, point)) return linked;
    const uint32_t vertex = mesh.faces[point.face].corners[point.corner];
    const glm::vec2 uv = mesh.faces[point.face].uvs[point.corner];
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const Face& face = mesh.faces[f];
        for (uint32_t i = 0; i < face.corners.size(); ++i)
            if (face.corners[i] == vertex && nearlyEqual(face.uvs[i], uv)) linked.push_back({f, i});
    });
    if (linked.empty()) linked.push_back(point);
    sortUnique(linked);
    return linked;
}

std::vector<uint32_t> uvIsland(const Mesh& mesh, const std::vector<uint32_t>& filter, uint32_t startFace) {
    std::vector<uint32_t> island;
    if (!hasFullUvs(mesh, startFace)) return island;
    UvIslandGraph graph(mesh, uvCandidateFaces(mesh, filter), {startFace});
    graph.walk(startFace, island);
    std::sort(island.begin(), island.end());
    return island;
}

std::vector<UvPoint> islandPoints(const Mesh& mesh, const std::vector<uint32_t>& filter,
                                  const std::vector<uint32_t>& seedFaces) {
    UvIslandGraph graph(mesh, uvCandidateFaces(mesh, filter), seedFaces);
    // The walks share their marks. A walk that meets a face an earlier one reached stops there,
    // but whatever lies beyond that face is in the earlier island already, so the union is the
    // same as that of uvIsland seed by seed.
    std::vector<uint32_t> island;
    for (uint32_t seed : seedFaces)
        if (hasFullUvs(mesh, seed)) graph.walk(seed, island);
    std::vector<uint8_t> inResult(mesh.faces.size(), 0);
    for (uint32_t f : island) inResult[f] = 1;
    std::vector<UvPoint> points;
    for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
        if (!inResult[f]) continue;
        const auto n = static_cast<uint32_t>(mesh.faces[f].corners.size());
        for (uint32_t i = 0; i < n; ++i) points.push_back({f, i});
    }
    return points;
}

// ---- Centre, bounds, transform and weld ----

void UvBounds::extend(const glm::vec2& uv) {
    if (!isFinite(uv)) return;
    min = empty ? uv : glm::min(min, uv);
    max = empty ? uv : glm::max(max, uv);
    empty = false;
}

UvBounds uvBounds(const Mesh& mesh, const std::vector<uint32_t>& filter) {
    UvBounds bounds;
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        for (const glm::vec2& uv : mesh.faces[f].uvs) bounds.extend(uv);
    });
    return bounds;
}

UvBounds uvSelectionBounds(const Mesh& mesh, const UvSelection& selection) {
    UvBounds bounds;
    forEachValidPoint(mesh, selection.points,
                      [&](size_t, const Face& face, uint32_t corner) { bounds.extend(face.uvs[corner]); });
    return bounds;
}

glm::vec2 uvSelectionCenter(const Mesh& mesh, const UvSelection& selection) {
    const UvBounds bounds = uvSelectionBounds(mesh, selection);
    // Halving first keeps the centre finite for UVs near the float limit.
    return bounds.empty ? glm::vec2(0.5f) : bounds.min * 0.5f + bounds.max * 0.5f;
}

std::vector<glm::vec2> captureUvs(const Mesh& mesh, const UvSelection& selection) {
    std::vector<glm::vec2> uvs(selection.points.size(), glm::vec2(0.0f));
    forEachValidPoint(mesh, selection.points,
                      [&](size_t i, const Face& face, uint32_t corner) { uvs[i] = face.uvs[corner]; });
    return uvs;
}

void transformUvPoints(Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                       const glm::vec2& pivot, const glm::vec2& translation, float rotationDeg, const glm::vec2& scale) {
    const float angle = rotationDeg * kDegToRad;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    forEachValidPoint(mesh, selection.points, [&](size_t i, Face& face, uint32_t corner) {
        if (i >= captured.size()) return;
        const float x = (captured[i].x - pivot.x) * scale.x;
        const float y = (captured[i].y - pivot.y) * scale.y;
        face.uvs[corner] = glm::vec2(pivot.x + translation.x + x * c - y * s, pivot.y + translation.y + x * s + y * c);
    });
    ++mesh.revision;
}

namespace {

glm::vec2 movedUv(const glm::vec2& uv, const glm::dvec2& translation) {
    glm::vec2 moved = uv;
    if (translation.x != 0.0) moved.x = static_cast<float>(static_cast<double>(uv.x) + translation.x);
    if (translation.y != 0.0) moved.y = static_cast<float>(static_cast<double>(uv.y) + translation.y);
    return moved;
}

}  // namespace

void moveUvPoints(Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                  const glm::dvec2& translation) {
    forEachValidPoint(mesh, selection.points, [&](size_t i, Face& face, uint32_t corner) {
        if (i >= captured.size()) return;
        face.uvs[corner] = movedUv(captured[i], translation);
    });
    ++mesh.revision;
}

bool uvMoveStaysFinite(const Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                       const glm::dvec2& translation) {
    bool finite = true;
    forEachValidPoint(mesh, selection.points, [&](size_t i, const Face&, uint32_t) {
        if (i >= captured.size()) return;
        const glm::vec2 moved = movedUv(captured[i], translation);
        finite = finite && std::isfinite(moved.x) && std::isfinite(moved.y);
    });
    return finite;
}

int32_t weldUvPoints(Mesh& mesh, const UvSelection& selection) {
    // Per-vertex sums in two passes over the selection, in its own (face) order, rather than
    // sorting the points by vertex: linear, and the mesh is read in the order it is stored.
    std::vector<UvPoint> points;
    std::vector<uint32_t> vertex;
    points.reserve(selection.points.size());
    vertex.reserve(selection.points.size());
    for (const UvPoint& point : selection.points) {
        if (!isValidUvPoint(mesh, point)) continue;
        points.push_back(point);
        vertex.push_back(mesh.faces[point.face].corners[point.corner]);
    }
    size_t vertexCount = mesh.positions.size();
    if (std::any_of(vertex.begin(), vertex.end(), [&](uint32_t v) { return v >= vertexCount; })) {
        // Corners beyond the positions (an invalid mesh): number the vertices densely.
        std::vector<uint32_t> ids = vertex;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (uint32_t& v : vertex) v = static_cast<uint32_t>(std::lower_bound(ids.begin(), ids.end(), v) - ids.begin());
        vertexCount = ids.size();
    }
    // Summed in double so that large UVs average without overflowing.
    std::vector<glm::dvec2> sum(vertexCount, glm::dvec2(0.0));
    std::vector<uint32_t> count(vertexCount, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        sum[vertex[i]] += glm::dvec2(mesh.faces[points[i].face].uvs[points[i].corner]);
        ++count[vertex[i]];
    }
    std::vector<uint8_t> split(vertexCount, 0);
    std::vector<Face>& faces = mesh.faces.edit();
    for (size_t i = 0; i < points.size(); ++i) {
        const uint32_t v = vertex[i];
        if (count[v] < 2) continue;
        const glm::vec2 mean(sum[v] / double(count[v]));
        glm::vec2& uv = faces[points[i].face].uvs[points[i].corner];
        if (!nearlyEqual(uv, mean)) split[v] = 1;
        uv = mean;
    }
    ++mesh.revision;
    return static_cast<int32_t>(std::count(split.begin(), split.end(), uint8_t(1)));
}

}  // namespace kivo
