// Box, planar, cylindrical and spherical projections, a whole texture per face, fitting into the
// unit square and flipping or rotating UVs about their bounds' centre.
#include "scene/uv_mapping.h"

#include <algorithm>
#include <cmath>

#include "scene/numbers.h"

namespace kivo {

namespace {

// Also turns a NaN tile into the smallest one rather than spreading NaN through the UVs.
float clampedTile(float tile) {
    // A tile of 0 or below becomes 1e-6, so dividing by it stays finite.
    return tile >= 1e-6f ? tile : 1e-6f;
}

// 0 for X, 1 for Y, 2 for Z; ties go to X, then Y.
int dominantAxis(const glm::vec3& n) {
    const glm::vec3 a = glm::abs(n);
    // Example: (1, 1, 0.5) ties X and Y and returns 0.
    if (a.x >= a.y && a.x >= a.z) return 0;
    if (a.y >= a.z) return 1;
    return 2;
}

// The planar mapping along `axis` seen from the positive side, or mirrored for the negative side.
glm::vec2 planarUV(const glm::vec3& q, int axis, bool positiveSide) {
    switch (axis) {
    // Each side's mapping mirrors the opposite side's, so the image is not mirrored on either side
    // when viewed from outside.
    case 0: return positiveSide ? glm::vec2(-q.z, q.y) : glm::vec2(q.z, q.y);
    case 1: return positiveSide ? glm::vec2(q.x, -q.z) : glm::vec2(q.x, q.z);
    default: return positiveSide ? glm::vec2(q.x, q.y) : glm::vec2(-q.x, q.y);
    }
}

glm::vec2 boxUV(const glm::vec3& q, const glm::vec3& signedNormal) {
    const int axis = dominantAxis(signedNormal);
    // A normal component of exactly 0 on the chosen axis counts as the positive side.
    return planarUV(q, axis, signedNormal[axis] >= 0.0f);
}

float signOf(float value) {
    // Gives 0 for 0, so a zero object scale leaves that normal component at 0.
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

bool isListed(const Mesh& mesh, uint32_t face) {
    return face < mesh.faces.size();
}

// Bounding box of the listed faces' corner positions; the empty box without corners.
Bounds3 cornerBounds(const Mesh& mesh, const std::vector<uint32_t>& targets) {
    Bounds3 box;
    for (uint32_t f : targets) {
        for (uint32_t vertex : mesh.faces[f].corners) box.extend(mesh.positions[vertex]);
    }
    return box;
}

// The box's centre, or (0, 0, 0) when no corner went into it.
glm::vec3 centreOf(const Bounds3& box, bool any) {
    return any ? (box.min + box.max) * 0.5f : glm::vec3(0.0f);
}

bool hasCorners(const Mesh& mesh, const std::vector<uint32_t>& targets) {
    // Tells centreOf whether the box took any corner at all.
    return std::any_of(targets.begin(), targets.end(), [&](uint32_t f) { return !mesh.faces[f].corners.empty(); });
}

// A face whose U values span more than half the texture straddles the seam: its low side is
// moved past 1 so the face covers a narrow strip instead of the whole width.
void repairSeam(Face& face) {
    if (face.uvs.empty()) return;
    float low = face.uvs[0].x;
    float high = face.uvs[0].x;
    for (const glm::vec2& uv : face.uvs) {
        low = std::min(low, uv.x);
        high = std::max(high, uv.x);
    }
    // Example: U values 0.95 and 0.05 span 0.9. 0.05 becomes 1.05, and the face then spans only
    // 0.1 across the seam.
    if (high - low <= 0.5f) return;
    for (glm::vec2& uv : face.uvs) {
        if (uv.x < 0.5f) uv.x += 1.0f;
    }
}

// Face indices outside the mesh are skipped rather than read.
std::vector<uint32_t> validTargets(const Mesh& mesh, const std::vector<uint32_t>& faceList) {
    std::vector<uint32_t> targets = uvTargetFaces(mesh, faceList);
    // Out-of-range indices are dropped; duplicates are kept.
    std::erase_if(targets, [&](uint32_t f) { return !isListed(mesh, f); });
    return targets;
}

Bounds2 uvBoundsOf(const Mesh& mesh, const std::vector<uint32_t>& targets) {
    Bounds2 box;
    for (uint32_t f : targets) {
        for (const glm::vec2& uv : mesh.faces[f].uvs) box.extend(uv);
    }
    return box;
}

}  // namespace

// Returns the empty string for values outside the enum.
const char* uvMappingOpLabel(UvMappingOp op) {
    switch (op) {
    case UvMappingOp::Box: return "Box Projection";
    case UvMappingOp::PlanarX: return "Planar: Side (X)";
    case UvMappingOp::PlanarY: return "Planar: Top (Y)";
    case UvMappingOp::PlanarZ: return "Planar: Front (Z)";
    case UvMappingOp::Cylindrical: return "Cylinder Projection";
    case UvMappingOp::Spherical: return "Sphere Projection";
    case UvMappingOp::PerFace: return "Reset: Whole Texture per Face";
    case UvMappingOp::Fit: return "Fit to 0-1";
    case UvMappingOp::FlipU: return "Flip U";
    case UvMappingOp::FlipV: return "Flip V";
    case UvMappingOp::Rotate90: return "Rotate 90°";
    }
    return "";
}

std::vector<uint32_t> uvTargetFaces(const Mesh& mesh, const std::vector<uint32_t>& faceList) {
    // An empty list means every face. A non-empty list is returned as given, unchecked.
    if (!faceList.empty()) return faceList;
    std::vector<uint32_t> all(mesh.faces.size());
    for (size_t f = 0; f < all.size(); ++f) all[f] = static_cast<uint32_t>(f);
    return all;
}

void Face::ensureUVs() {
    // Existing UVs are kept whenever their count matches the corners; otherwise all are reset to
    // 0. This way the fit and transform operations never read past a face's UVs.
    if (uvs.size() == corners.size()) return;
    uvs.assign(corners.size(), glm::vec2(0.0f));
}

void uvBoxProject(Mesh& mesh, const std::vector<uint32_t>& faceList, float tile, const glm::vec3& objectScale) {
    const float t = clampedTile(tile);
    const glm::vec3 mirror(signOf(objectScale.x), signOf(objectScale.y), signOf(objectScale.z));
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : validTargets(mesh, faceList)) {
        // The normal is flipped on each mirrored axis to match the positions, which are scaled by
        // objectScale. Each face therefore picks the box side it faces after scaling.
        const glm::vec3 signedNormal = mirror * mesh.faceNormal(f);
        Face& face = faces[f];
        face.ensureUVs();
        for (size_t i = 0; i < face.corners.size(); ++i) {
            // Dividing by the tile sets the repeat: with tile 2, a face 2 units wide spans 1 in
            // UV.
            face.uvs[i] = boxUV(mesh.positions[face.corners[i]] * objectScale, signedNormal) / t;
        }
    }
    // The revision rises once per call, even when no face was listed or valid.
    ++mesh.revision;
}

void uvPlanarProject(Mesh& mesh, const std::vector<uint32_t>& faceList, int32_t axis, float tile,
                     const glm::vec3& objectScale) {
    const float t = clampedTile(tile);
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : validTargets(mesh, faceList)) {
        Face& face = faces[f];
        face.ensureUVs();
        for (size_t i = 0; i < face.corners.size(); ++i) {
            // Every face takes the positive side of `axis`, whichever way it faces. Axis values
            // other than 0 and 1 project along Z.
            face.uvs[i] = planarUV(mesh.positions[face.corners[i]] * objectScale, axis, true) / t;
        }
    }
    ++mesh.revision;
}

void uvCylinderProject(Mesh& mesh, const std::vector<uint32_t>& faceList) {
    const std::vector<uint32_t> targets = validTargets(mesh, faceList);
    const Bounds3 box = cornerBounds(mesh, targets);
    const bool any = hasCorners(mesh, targets);
    const glm::vec3 c = centreOf(box, any);
    const float minY = box.min.y;
    // Clamped so a flat mesh does not divide by zero; its corners then get v near 0.
    const float h = std::max(box.max.y - box.min.y, 1e-6f);
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : targets) {
        Face& face = faces[f];
        face.ensureUVs();
        for (size_t i = 0; i < face.corners.size(); ++i) {
            const glm::vec3& p = mesh.positions[face.corners[i]];
            // atan2 of the offset around the centre's vertical axis spans -pi to pi, mapped to 0
            // to 1. A corner toward +Z gets 0.5, toward +X gets 0.75, and toward -Z gets 0 or 1.
            const float u = std::atan2(p.x - c.x, p.z - c.z) / kTwoPi + 0.5f;
            // Height above the lowest corner over the full height: 0 at the bottom, 1 at the top.
            const float v = (c.y + (p.y - c.y) - minY) / h;
            face.uvs[i] = glm::vec2(u, v);
        }
        // Without this, faces crossing the -Z direction would get U near both 0 and 1 and stretch
        // across the whole texture.
        repairSeam(face);
    }
    ++mesh.revision;
}

void uvSphereProject(Mesh& mesh, const std::vector<uint32_t>& faceList) {
    const std::vector<uint32_t> targets = validTargets(mesh, faceList);
    const glm::vec3 c = centreOf(cornerBounds(mesh, targets), hasCorners(mesh, targets));
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : targets) {
        Face& face = faces[f];
        face.ensureUVs();
        for (size_t i = 0; i < face.corners.size(); ++i) {
            const glm::vec3 d = mesh.positions[face.corners[i]] - c;
            const float length = glm::length(d);
            // A corner at the centre has no direction and is sent to the top pole.
            const glm::vec3 n = length > 1e-8f ? d / length : glm::vec3(0.0f, 1.0f, 0.0f);
            const float u = std::atan2(n.x, n.z) / kTwoPi + 0.5f;
            // The asin of the height runs from -pi/2 at the bottom pole to pi/2 at the top, so v
            // runs 0 to 1 with the equator at 0.5. The clamp keeps rounding above 1 out of asin's
            // domain.
            const float v = std::asin(std::clamp(n.y, -1.0f, 1.0f)) / kPi + 0.5f;
            face.uvs[i] = glm::vec2(u, v);
        }
        repairSeam(face);
    }
    ++mesh.revision;
}

void uvFaceProject(Mesh& mesh, const std::vector<uint32_t>& faceList) {
    // Quads get these four values in corner order: the first corner gets (0, 0), and the others go
    // round the square.
    static const std::vector<glm::vec2> kQuadUVs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : validTargets(mesh, faceList)) {
        Face& face = faces[f];
        if (face.corners.size() == 4) {
            face.uvs = kQuadUVs;
            continue;
        }
        face.ensureUVs();
        // Faces with no corners get nothing more.
        if (face.corners.empty()) continue;
        const glm::vec3 normal = mesh.faceNormal(f);
        Bounds2 box;
        for (size_t i = 0; i < face.corners.size(); ++i) {
            face.uvs[i] = boxUV(mesh.positions[face.corners[i]], normal);
            box.extend(face.uvs[i]);
        }
        // Dividing both axes by the larger side keeps the face's shape. A triangle 2 wide and 1
        // high ends up 1 by 0.5, with its lower-left bound at (0, 0).
        const float k = std::max(std::max(box.max.x - box.min.x, 1e-6f), std::max(box.max.y - box.min.y, 1e-6f));
        for (glm::vec2& uv : face.uvs) uv = (uv - box.min) / k;
    }
    ++mesh.revision;
}

void uvFitToUnit(Mesh& mesh, const std::vector<uint32_t>& faceList) {
    const std::vector<uint32_t> targets = validTargets(mesh, faceList);
    std::vector<Face>& faces = mesh.faces.edit();
    // UVs are made first so the bounds below see every corner of every target.
    for (uint32_t f : targets) faces[f].ensureUVs();
    const Bounds2 box = uvBoundsOf(mesh, targets);
    // Each axis is scaled on its own, so the shape is not kept: U 2 to 4 and V 0 to 1 both become
    // 0 to 1. The 1e-6 floor avoids dividing by a zero span.
    const glm::vec2 extent(std::max(box.max.x - box.min.x, 1e-6f), std::max(box.max.y - box.min.y, 1e-6f));
    for (uint32_t f : targets) {
        for (glm::vec2& uv : faces[f].uvs) uv = (uv - box.min) / extent;
    }
    ++mesh.revision;
}

void uvTransform(Mesh& mesh, const std::vector<uint32_t>& faceList, const glm::vec2& offset, const glm::vec2& scale,
                 float rotationDeg) {
    const std::vector<uint32_t> targets = validTargets(mesh, faceList);
    std::vector<Face>& faces = mesh.faces.edit();
    for (uint32_t f : targets) faces[f].ensureUVs();
    const Bounds2 box = uvBoundsOf(mesh, targets);
    // The pivot is the centre of all targets' UV bounds taken together, so the faces move as one
    // piece.
    const glm::vec2 m((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f);
    const float a = rotationDeg * kDegToRad;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    for (uint32_t f : targets) {
        for (glm::vec2& uv : faces[f].uvs) {
            const float x = (uv.x - m.x) * scale.x;
            const float y = (uv.y - m.y) * scale.y;
            // Scale about the pivot, rotate counter-clockwise by rotationDeg, then offset. At 90
            // degrees, a UV one unit right of the pivot moves to about one unit above it.
            uv = glm::vec2(m.x + (x * cosA - y * sinA) + offset.x, m.y + (x * sinA + y * cosA) + offset.y);
        }
    }
    ++mesh.revision;
}

}  // namespace kivo
