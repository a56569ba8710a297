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
float polygonArea(const std::vector<glm::vec2>& polygon) {
    float sum = 0.0f;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        sum += polygon[i].y * polygon[j].x - polygon[j].y * polygon[i].x;
    return std::fabs(sum) * 0.5f;
}

// True when some vertex appears at two corners of the face.
bool repeatsVertex(const std::vector<uint32_t>& corners) {
    if (corners.size() <= 8) {
        for (size_t i = 0; i < corners.size(); ++i)
            for (size_t j = i + 1; j < corners.size(); ++j)
                if (corners[i] == corners[j]) return true;
        return false;
    }
    std::vector<uint32_t> sorted = corners;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// The candidate faces around each undirected edge, built once per island query. Vertex indices
// are numbered densely first, so a mesh whose corners name vertices beyond its positions (not
// valid, but possible in memory) still indexes safely.
class UvEdgeFaces {
public:
    static constexpr uint32_t kNone = EdgeIndex::kNone;

    UvEdgeFaces(const Mesh& mesh, const std::vector<uint32_t>& candidates)
        : mesh_(mesh), index_(buildIndex(candidates)), repeats_(mesh.faces.size(), 0) {
        start_.assign(index_.size() + 1, 0);
        for (uint32_t f : candidates) {
            const std::vector<uint32_t>& corners = mesh.faces[f].corners;
            repeats_[f] = repeatsVertex(corners) ? 1 : 0;
            for (size_t m = 0; m < corners.size(); ++m) ++start_[edgeAt(f, m) + 1];
        }
        for (size_t e = 0; e < index_.size(); ++e) start_[e + 1] += start_[e];
        std::vector<uint32_t> cursor(start_.begin(), start_.end() - 1);
        entries_.resize(start_.back());
        for (uint32_t f : candidates) {
            for (size_t m = 0; m < mesh.faces[f].corners.size(); ++m)
                entries_[cursor[edgeAt(f, m)]++] = {f, static_cast<uint32_t>(m)};
        }
    }

    // The edge from corner m to corner m + 1 (wrapping) of any face, kNone when no candidate has it.
    uint32_t edgeAt(uint32_t face, size_t m) const {
        const std::vector<uint32_t>& corners = mesh_.faces[face].corners;
        const uint32_t a = dense(corners[m]);
        const uint32_t b = dense(corners[(m + 1) % corners.size()]);
        if (a == kNone || b == kNone) return kNone;
        return index_.find(a, b);
    }

    // Calls visit(face g, corner of vertex a in g, corner of vertex b in g) for each candidate face
    // with the edge {a, b} in which both vertices occur (the first corner of each, as listed).
    template <typename Visit>
    void forEachFaceOfEdge(uint32_t edge, uint32_t a, uint32_t b, Visit visit) const {
        for (uint32_t i = start_[edge]; i < start_[edge + 1]; ++i) {
            const Entry& entry = entries_[i];
            const std::vector<uint32_t>& corners = mesh_.faces[entry.face].corners;
            size_t cornerA = corners.size(), cornerB = corners.size();
            if (repeats_[entry.face]) {
                // A vertex that repeats makes the listed corner ambiguous: search from the start.
                cornerA = size_t(std::find(corners.begin(), corners.end(), a) - corners.begin());
                cornerB = size_t(std::find(corners.begin(), corners.end(), b) - corners.begin());
            } else {
                const size_t next = (entry.corner + 1) % corners.size();
                const bool forward = corners[entry.corner] == a;
                cornerA = forward ? entry.corner : next;
                cornerB = forward ? next : entry.corner;
                if (corners[cornerA] != a || corners[cornerB] != b) continue;
            }
            if (cornerA < corners.size() && cornerB < corners.size()) visit(entry.face, cornerA, cornerB);
        }
    }

private:
    struct Entry {
        uint32_t face;
        uint32_t corner;  // the edge runs from this corner to the next
    };

    EdgeIndex buildIndex(const std::vector<uint32_t>& candidates) {
        uint32_t highest = 0;
        bool any = false;
        for (uint32_t f : candidates)
            for (uint32_t v : mesh_.faces[f].corners) {
                highest = std::max(highest, v);
                any = true;
            }
        if (any && highest >= mesh_.positions.size()) {
            for (uint32_t f : candidates)
                remap_.insert(remap_.end(), mesh_.faces[f].corners.begin(), mesh_.faces[f].corners.end());
            std::sort(remap_.begin(), remap_.end());
            remap_.erase(std::unique(remap_.begin(), remap_.end()), remap_.end());
        }
        const size_t vertexCount = remap_.empty() ? mesh_.positions.size() : remap_.size();
        std::vector<EdgeKey> edges;
        for (uint32_t f : candidates) {
            const std::vector<uint32_t>& corners = mesh_.faces[f].corners;
            for (size_t m = 0; m < corners.size(); ++m) {
                const uint32_t a = dense(corners[m]);
                const uint32_t b = dense(corners[(m + 1) % corners.size()]);
                edges.emplace_back(std::min(a, b), std::max(a, b));
            }
        }
        return EdgeIndex(vertexCount, edges);
    }

    uint32_t dense(uint32_t vertex) const {
        if (remap_.empty()) return vertex < mesh_.positions.size() ? vertex : kNone;
        const auto found = std::lower_bound(remap_.begin(), remap_.end(), vertex);
        return found != remap_.end() && *found == vertex ? static_cast<uint32_t>(found - remap_.begin()) : kNone;
    }

    const Mesh& mesh_;
    std::vector<uint32_t> remap_;  // sorted vertex ids when some corner lies beyond the positions
    EdgeIndex index_;
    std::vector<uint8_t> repeats_;  // per face: some vertex appears at two corners
    std::vector<uint32_t> start_;   // entries of edge e: start_[e] … start_[e + 1]
    std::vector<Entry> entries_;
};

// One depth-first walk from `start`; faces reached are stamped with `stamp` and appended to
// `island` (unsorted). `start` must be a face with a full UV list.
void walkIsland(const Mesh& mesh, const UvEdgeFaces& edges, uint32_t start, uint32_t stamp,
                std::vector<uint32_t>& reached, std::vector<uint32_t>& island) {
    std::vector<uint32_t> stack{start};
    reached[start] = stamp;
    while (!stack.empty()) {
        const uint32_t d = stack.back();
        stack.pop_back();
        island.push_back(d);
        const Face& face = mesh.faces[d];
        const size_t n = face.corners.size();
        for (size_t m = 0; m < n; ++m) {
            const uint32_t edge = edges.edgeAt(d, m);
            if (edge == UvEdgeFaces::kNone) continue;
            const size_t next = (m + 1) % n;
            const uint32_t a = face.corners[m];
            const uint32_t b = face.corners[next];
            edges.forEachFaceOfEdge(edge, a, b, [&](uint32_t g, size_t cornerA, size_t cornerB) {
                if (reached[g] == stamp) return;
                const Face& other = mesh.faces[g];
                if (nearlyEqual(other.uvs[cornerA], face.uvs[m]) && nearlyEqual(other.uvs[cornerB], face.uvs[next])) {
                    reached[g] = stamp;
                    stack.push_back(g);
                }
            });
        }
    }
}

bool hasFullUvs(const Mesh& mesh, uint32_t face) {
    return face < mesh.faces.size() && !mesh.faces[face].corners.empty() &&
           mesh.faces[face].uvs.size() == mesh.faces[face].corners.size();
}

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
    std::vector<UvPoint> points;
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
        const std::vector<glm::vec2>& uvs = mesh.faces[f].uvs;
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
        const std::vector<glm::vec2>& uvs = mesh.faces[f].uvs;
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
        const std::vector<glm::vec2>& uvs = mesh.faces[f].uvs;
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

bool pointInPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& point) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const glm::vec2& pi = polygon[i];
        const glm::vec2& pj = polygon[j];
        if ((point.y < pi.y) != (point.y < pj.y) && point.x < (pj.x - pi.x) * (point.y - pi.y) / (pj.y - pi.y) + pi.x)
            inside = !inside;
    }
    return inside;
}

int32_t pickUvFace(const Mesh& mesh, const std::vector<uint32_t>& filter, const glm::vec2& position) {
    int32_t best = -1;
    float bestArea = 0.0f;
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        const std::vector<glm::vec2>& uvs = mesh.faces[f].uvs;
        if (!pointInPolygon(uvs, position)) return;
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
    const UvEdgeFaces edges(mesh, uvCandidateFaces(mesh, filter));
    std::vector<uint32_t> reached(mesh.faces.size(), 0);
    walkIsland(mesh, edges, startFace, 1, reached, island);
    std::sort(island.begin(), island.end());
    return island;
}

std::vector<UvPoint> islandPoints(const Mesh& mesh, const std::vector<uint32_t>& filter,
                                  const std::vector<uint32_t>& seedFaces) {
    const UvEdgeFaces edges(mesh, uvCandidateFaces(mesh, filter));
    // Each walk stamps its own faces, so walks from different seeds never block one another and
    // every island is exactly the one uvIsland gives; a seed inside an earlier island is skipped.
    std::vector<uint32_t> reached(mesh.faces.size(), 0);
    std::vector<uint8_t> inResult(mesh.faces.size(), 0);
    std::vector<uint32_t> island;
    uint32_t stamp = 0;
    for (uint32_t seed : seedFaces) {
        if (!hasFullUvs(mesh, seed) || inResult[seed]) continue;
        island.clear();
        walkIsland(mesh, edges, seed, ++stamp, reached, island);
        for (uint32_t f : island) inResult[f] = 1;
    }
    std::vector<UvPoint> points;
    for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
        if (!inResult[f]) continue;
        const auto n = static_cast<uint32_t>(mesh.faces[f].corners.size());
        for (uint32_t i = 0; i < n; ++i) points.push_back({f, i});
    }
    return points;
}

// ---- Centre, bounds, transform and weld ----

glm::vec2 uvSelectionCenter(const Mesh& mesh, const UvSelection& selection) {
    glm::vec2 low(0.0f), high(0.0f);
    bool any = false;
    for (const UvPoint& point : selection.points) {
        if (!isValidUvPoint(mesh, point)) continue;
        const glm::vec2& uv = mesh.faces[point.face].uvs[point.corner];
        if (!isFinite(uv)) continue;
        low = any ? glm::min(low, uv) : uv;
        high = any ? glm::max(high, uv) : uv;
        any = true;
    }
    // Halving first keeps the centre finite for UVs near the float limit.
    return any ? low * 0.5f + high * 0.5f : glm::vec2(0.5f);
}

UvBounds uvBounds(const Mesh& mesh, const std::vector<uint32_t>& filter) {
    UvBounds bounds;
    forEachCandidate(mesh, filter, [&](uint32_t f) {
        for (const glm::vec2& uv : mesh.faces[f].uvs) {
            if (!isFinite(uv)) continue;
            bounds.min = bounds.empty ? uv : glm::min(bounds.min, uv);
            bounds.max = bounds.empty ? uv : glm::max(bounds.max, uv);
            bounds.empty = false;
        }
    });
    return bounds;
}

std::vector<glm::vec2> captureUvs(const Mesh& mesh, const UvSelection& selection) {
    std::vector<glm::vec2> uvs;
    uvs.reserve(selection.points.size());
    for (const UvPoint& point : selection.points)
        uvs.push_back(isValidUvPoint(mesh, point) ? mesh.faces[point.face].uvs[point.corner] : glm::vec2(0.0f));
    return uvs;
}

void transformUvPoints(Mesh& mesh, const UvSelection& selection, const std::vector<glm::vec2>& captured,
                       const glm::vec2& pivot, const glm::vec2& translation, float rotationDeg, const glm::vec2& scale) {
    const float angle = rotationDeg * kDegToRad;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const size_t count = std::min(selection.points.size(), captured.size());
    for (size_t i = 0; i < count; ++i) {
        const UvPoint& point = selection.points[i];
        if (!isValidUvPoint(mesh, point)) continue;
        const float x = (captured[i].x - pivot.x) * scale.x;
        const float y = (captured[i].y - pivot.y) * scale.y;
        mesh.faces[point.face].uvs[point.corner] =
            glm::vec2(pivot.x + translation.x + x * c - y * s, pivot.y + translation.y + x * s + y * c);
    }
    ++mesh.revision;
}

int32_t weldUvPoints(Mesh& mesh, const UvSelection& selection) {
    struct Corner {
        uint32_t vertex;
        UvPoint point;
    };
    std::vector<Corner> corners;
    corners.reserve(selection.points.size());
    for (const UvPoint& point : selection.points)
        if (isValidUvPoint(mesh, point)) corners.push_back({mesh.faces[point.face].corners[point.corner], point});
    std::stable_sort(corners.begin(), corners.end(),
                     [](const Corner& a, const Corner& b) { return a.vertex < b.vertex; });
    int32_t welded = 0;
    for (size_t first = 0; first < corners.size();) {
        size_t last = first + 1;
        while (last < corners.size() && corners[last].vertex == corners[first].vertex) ++last;
        if (last - first >= 2) {
            // Summed in double so that large UVs average without overflowing.
            glm::dvec2 sum(0.0);
            for (size_t i = first; i < last; ++i)
                sum += glm::dvec2(mesh.faces[corners[i].point.face].uvs[corners[i].point.corner]);
            const glm::vec2 mean(sum / double(last - first));
            bool split = false;
            for (size_t i = first; i < last; ++i) {
                glm::vec2& uv = mesh.faces[corners[i].point.face].uvs[corners[i].point.corner];
                if (!nearlyEqual(uv, mean)) split = true;
                uv = mean;
            }
            if (split) ++welded;
        }
        first = last;
    }
    ++mesh.revision;
    return welded;
}

}  // namespace kivo
