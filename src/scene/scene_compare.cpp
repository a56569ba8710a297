/*
 * Two scenes are compared slot by slot in the order they are stored: first the next object id and
 * the three list sizes, then each material, texture and object against the one at the same index,
 * so the same objects in another order count as different. Floats and glm vectors are compared by
 * their raw bytes with memcmp, never with ==. Mesh arrays whose storage is shared between the two
 * sides are taken as equal without reading them. Object and material serials, and mesh ids and
 * revisions, are never looked at.
 */
#include "scene/scene_compare.h"

#include <cstring>

namespace kivo {

namespace {

// Plain float aggregates (glm vectors, floats) by their bits.
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A count of 0 returns true before memcmp is reached, because an empty vector's data() may be null
// on either side.
template <typename T>
bool sameBits(const T* a, const T* b, size_t count) {
    return count == 0 || std::memcmp(a, b, count * sizeof(T)) == 0;
}

// Corners and uvs are compared as raw bytes, so the face types must be compared by their bytes
// too; sizes are checked first so that memcmp only runs over equal lengths.
bool sameFace(const Face& a, const Face& b) {
    return a.smooth == b.smooth && a.corners.size() == b.corners.size() && a.uvs.size() == b.uvs.size() &&
           sameBits(a.corners.data(), b.corners.data(), a.corners.size()) &&
           sameBits(a.uvs.data(), b.uvs.data(), a.uvs.size());
}

bool sameMaterial(const Material& a, const Material& b) {
    return a.name == b.name && sameBits(a.baseColor, b.baseColor) && sameBits(a.metallic, b.metallic) &&
           sameBits(a.roughness, b.roughness) && a.baseColorTexture == b.baseColorTexture &&
           sameBits(a.uvScale, b.uvScale) && sameBits(a.uvOffset, b.uvOffset) &&
           sameBits(a.uvRotationDeg, b.uvRotationDeg);
}

// Copies of a scene share the record, so the bytes are read only for two records holding an
// image each, as a scene loaded again from its file has.
bool sameImage(const std::shared_ptr<const TextureData>& a, const std::shared_ptr<const TextureData>& b) {
    // Equal pointers, both null included, match at once; one null and one set never match.
    if (a == b) return true;
    return a && b && a->mimeType == b->mimeType && a->width == b->width && a->height == b->height &&
           a->bytes == b->bytes;
}

bool sameTexture(const Texture& a, const Texture& b) {
    return a.name == b.name && a.path == b.path && sameImage(a.data, b.data);
}

// Plain fields are checked before the mesh, since the mesh comparison may read every position and
// face.
bool sameObject(const SceneObject& a, const SceneObject& b) {
    if (a.id != b.id || a.type != b.type || a.name != b.name || a.parent != b.parent || a.visible != b.visible ||
        a.material != b.material || a.lightType != b.lightType) {
        return false;
    }
    if (!sameBits(a.transform.position, b.transform.position) ||
        !sameBits(a.transform.rotationEulerDeg, b.transform.rotationEulerDeg) ||
        !sameBits(a.transform.scale, b.transform.scale)) {
        return false;
    }
    if (!sameBits(a.yfovDeg, b.yfovDeg) || !sameBits(a.znear, b.znear) || !sameBits(a.zfar, b.zfar) ||
        !sameBits(a.color, b.color) || !sameBits(a.intensity, b.intensity) || !sameBits(a.range, b.range) ||
        !sameBits(a.innerConeDeg, b.innerConeDeg) || !sameBits(a.outerConeDeg, b.outerConeDeg)) {
        return false;
    }
    // Exactly one side without a mesh is a difference; with both null the objects match.
    if ((a.mesh == nullptr) != (b.mesh == nullptr)) {
        return false;
    }
    return a.mesh == nullptr || sameMesh(*a.mesh, *b.mesh);
}

}  // namespace

bool sameMesh(const Mesh& a, const Mesh& b) {
    if (a.positions.size() != b.positions.size() || a.faces.size() != b.faces.size()) {
        return false;
    }
    // sharesWith is false when both arrays are empty (no storage), but the size check has then
    // already passed and a count of 0 compares as equal.
    if (!a.positions.sharesWith(b.positions) && !sameBits(a.positions.data(), b.positions.data(), a.positions.size())) {
        return false;
    }
    // Shared face storage settles the rest, because positions are already known to match at this
    // point.
    if (a.faces.sharesWith(b.faces)) {
        return true;
    }
    for (size_t i = 0; i < a.faces.size(); ++i) {
        if (!sameFace(a.faces[i], b.faces[i])) {
            return false;
        }
    }
    return true;
}

// nextObjectId takes part, so two scenes with the same objects but different counters are not the
// same.
bool sameScene(const Scene& a, const Scene& b) {
    if (a.nextObjectId != b.nextObjectId || a.materials.size() != b.materials.size() ||
        a.textures.size() != b.textures.size() || a.objects.size() != b.objects.size()) {
        return false;
    }
    for (size_t i = 0; i < a.materials.size(); ++i) {
        if (!sameMaterial(a.materials[i], b.materials[i])) {
            return false;
        }
    }
    for (size_t i = 0; i < a.textures.size(); ++i) {
        if (!sameTexture(a.textures[i], b.textures[i])) {
            return false;
        }
    }
    for (size_t i = 0; i < a.objects.size(); ++i) {
        if (!sameObject(*a.objects[i], *b.objects[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace kivo
