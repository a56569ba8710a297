#include "import_worker/import_mesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <assimp/mesh.h>

#include "scene/mesh.h"

namespace kivo {

namespace {

// Weld key: the exact bits of a position, with -0 taken as +0 so that equal values meet.
struct PositionKey {
    uint32_t bits[3];
    bool operator==(const PositionKey& other) const {
        return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
    }
};

PositionKey keyOf(const glm::vec3& position) {
    PositionKey key{};
    for (int axis = 0; axis < 3; ++axis) {
        const float value = position[axis] == 0.0f ? 0.0f : position[axis];
        std::memcpy(&key.bits[axis], &value, sizeof(float));
    }
    return key;
}

uint32_t hashOf(const PositionKey& key) {
    uint64_t h = key.bits[0];
    h = h * 0x9E3779B97F4A7C15ull ^ key.bits[1];
    h = h * 0x9E3779B97F4A7C15ull ^ key.bits[2];
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return uint32_t(h);
}

// Position → vertex index, open addressing with linear probing over the welded positions
// themselves: a slot holds a vertex index and its key's hash, 8 bytes, so the table of a mesh
// with millions of corners stays small enough for the cache.
struct WeldTable {
    struct Slot {
        uint32_t vertex;  // kEmpty when the slot is free
        uint32_t hash;
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;
    std::vector<Slot> slots;
    size_t used = 0;

    // Sized for about `expected` vertices; it grows past that when needed.
    explicit WeldTable(size_t expected) {
        size_t size = 1024;
        while (size < expected * 2) size *= 2;
        slots.assign(size, Slot{kEmpty, 0});
    }

    // Asks the processor to fetch the slot where a lookup of `hash` starts.
    void prefetch(uint32_t hash) const { __builtin_prefetch(&slots[hash & (slots.size() - 1)]); }

    // The vertex at `key` (whose hashOf is `hash`) among `positions`, or `next` after recording
    // it; `inserted` tells which.
    uint32_t find(const PositionKey& key, uint32_t hash, const std::vector<glm::vec3>& positions, uint32_t next,
                  bool* inserted) {
        if ((used + 1) * 2 > slots.size()) grow();
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.vertex == kEmpty) {
                slot = {next, hash};
                ++used;
                *inserted = true;
                return next;
            }
            if (slot.hash == hash && keyOf(positions[slot.vertex]) == key) {
                *inserted = false;
                return slot.vertex;
            }
        }
    }

    void grow() {
        std::vector<Slot> old(slots.size() * 2, Slot{kEmpty, 0});
        old.swap(slots);
        const size_t mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.vertex == kEmpty) continue;
            size_t i = slot.hash & mask;
            while (slots[i].vertex != kEmpty) i = (i + 1) & mask;
            slots[i] = slot;
        }
    }
};

// A corner normal marks the face smooth when it leans away from the face normal.
constexpr float kFlatNormalDot = 0.996f;
constexpr float kMinNormalLength = 1e-6f;

// The unit Newell normal of a face, computed as Mesh::faceNormal does.
glm::vec3 faceNormalOf(const std::vector<glm::vec3>& positions, const uint32_t* corners, size_t n) {
    return unitNormalOrUp(newellSum(positions.data(), corners, n));
}

}  // namespace

ImportedMesh convertMeshPart(const aiMesh& source, const glm::mat4& conversion) {
    ImportedMesh mesh;
    if (!source.mVertices || !source.mFaces) return mesh;

    // Normals go through the cofactor matrix, the way the Newell normal of a converted face
    // does: it keeps them perpendicular under uneven scale and flips them with a mirror.
    const glm::mat3 linear(conversion);
    const glm::mat3 normalConversion(glm::cross(linear[1], linear[2]), glm::cross(linear[2], linear[0]),
                                     glm::cross(linear[0], linear[1]));
    const aiVector3D* uvs = source.mTextureCoords[0];
    const aiVector3D* normals = source.mNormals;

    // Every face the part keeps, with its corners' source vertices for now.
    const auto keeps = [&](const aiFace& face) {
        if (face.mNumIndices < 3 || !face.mIndices) return false;
        for (unsigned k = 0; k < face.mNumIndices; ++k) {
            if (face.mIndices[k] >= source.mNumVertices) return false;
        }
        return true;
    };
    mesh.faceSizes.reserve(source.mNumFaces);
    mesh.faceFlags.reserve(source.mNumFaces);
    mesh.corners.reserve(size_t(source.mNumFaces) * 3);
    if (uvs) mesh.uvs.reserve(size_t(source.mNumFaces) * 3);
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (!keeps(face)) continue;
        mesh.corners.insert(mesh.corners.end(), face.mIndices, face.mIndices + face.mNumIndices);
        if (uvs) {
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const aiVector3D& uv = uvs[face.mIndices[k]];
                mesh.uvs.emplace_back(uv.x, uv.y);
            }
        }
        mesh.faceSizes.push_back(face.mNumIndices);
        mesh.faceFlags.push_back(uvs ? kImportedFaceHasUvs : 0);
    }

    // Corners are welded in order, each position's table slot fetched several corners ahead:
    // the lookups land all over the table, and waiting for each in turn would take most of the
    // time. Loaders give every corner its own vertex; a closed mesh of triangles has about one
    // vertex for six corners.
    WeldTable welded(source.mNumVertices / 4);
    mesh.positions.reserve(source.mNumVertices / 4);
    struct Upcoming {
        glm::vec3 position;
        PositionKey key;
        uint32_t hash;
    };
    constexpr size_t kAhead = 16;
    Upcoming upcoming[kAhead];
    const size_t cornerCount = mesh.corners.size();
    const auto prepare = [&](size_t corner) {
        const aiVector3D& v = source.mVertices[mesh.corners[corner]];
        Upcoming next;
        next.position = glm::vec3(conversion * glm::vec4(v.x, v.y, v.z, 1.0f));
        next.key = keyOf(next.position);
        next.hash = hashOf(next.key);
        welded.prefetch(next.hash);
        upcoming[corner % kAhead] = next;
    };
    for (size_t corner = 0; corner < std::min(kAhead, cornerCount); ++corner) prepare(corner);
    for (size_t corner = 0; corner < cornerCount; ++corner) {
        const Upcoming current = upcoming[corner % kAhead];
        if (corner + kAhead < cornerCount) prepare(corner + kAhead);
        bool inserted = false;
        const uint32_t vertex =
            welded.find(current.key, current.hash, mesh.positions, uint32_t(mesh.positions.size()), &inserted);
        if (inserted) mesh.positions.push_back(current.position);
        mesh.corners[corner] = vertex;
    }

    if (normals) {
        size_t firstCorner = 0;
        size_t kept = 0;
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            if (!keeps(face)) continue;
            const glm::vec3 faceNormal = faceNormalOf(mesh.positions, mesh.corners.data() + firstCorner, face.mNumIndices);
            firstCorner += face.mNumIndices;
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const aiVector3D& n = normals[face.mIndices[k]];
                const glm::vec3 normal = normalConversion * glm::vec3(n.x, n.y, n.z);
                const float length = glm::length(normal);
                if (!(length > kMinNormalLength)) continue;
                if (glm::dot(normal / length, faceNormal) < kFlatNormalDot) {
                    mesh.faceFlags[kept] |= kImportedFaceSmooth;
                    break;
                }
            }
            ++kept;
        }
    }
    return mesh;
}

}  // namespace kivo
