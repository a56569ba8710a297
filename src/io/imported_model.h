// The result of reading a model file, in the plain form the separate reader process hands to the
// editor: objects with their meshes and world matrices, the materials and texture references
// they use, and the counts the import reports as warnings. Also its compact binary encoding.
// Turning it into scene objects is model_import.cpp's job; reading files is the reader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "scene/mesh.h"

namespace kivo {

// A mesh in flat arrays, as the reader makes it and sends it: encoding and decoding it copies
// whole arrays. meshFromImported turns it into an editable mesh.
struct ImportedMesh {
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> faceSizes;  // corners per face, 3 or more
    std::vector<uint8_t> faceFlags;   // per face: kImportedFaceSmooth, kImportedFaceHasUvs
    std::vector<uint32_t> corners;    // vertex indices of all faces, face after face
    std::vector<glm::vec2> uvs;       // one per corner of each face that has UVs, in order
};

inline constexpr uint8_t kImportedFaceSmooth = 1;
inline constexpr uint8_t kImportedFaceHasUvs = 2;

// The editable mesh of an ImportedMesh that decodeImportedModel accepted (or the reader made).
Mesh meshFromImported(const ImportedMesh& source);

struct ImportedTexture {
    std::string reference;         // the texture's name as the model file gives it
    std::vector<uint8_t> embedded;  // encoded image bytes held inside the model file, if any
};

struct ImportedMaterial {
    std::string name;  // never empty
    glm::vec4 baseColor{0.8f, 0.8f, 0.8f, 1.0f};
    float metallic = 0.0f;
    float roughness = 0.5f;
    int32_t texture = -1;  // index into ImportedModel::textures, -1 = none
};

struct ImportedObject {
    std::string name;     // before the scene makes it unique
    int32_t parent = -1;  // index of an earlier object, -1 = the scene root
    glm::mat4 world{1.0f};
    int32_t material = -1;  // index into ImportedModel::materials, -1 = the scene's default
    ImportedMesh mesh;
};

struct ImportedModel {
    // In creation order; materials and textures in order of first use.
    std::vector<ImportedObject> objects;
    std::vector<ImportedMaterial> materials;
    std::vector<ImportedTexture> textures;
    uint32_t cameraCount = 0;
    uint32_t lightCount = 0;
    uint32_t skinnedMeshCount = 0;
    bool hasAnimations = false;
    // Material libraries that were left out on request (file names).
    std::vector<std::string> skippedMaterialLibraries;
};

// Encodes a read model, or a read failure with its message.
std::vector<uint8_t> encodeImportedModel(const ImportedModel& model);
std::vector<uint8_t> encodeReadFailure(const std::string& message);
// Writes encodeImportedModel's bytes to a file descriptor without holding them whole in memory.
// False when a write fails.
bool writeImportedModel(int fd, const ImportedModel& model);

// Decodes what encodeImportedModel or encodeReadFailure made. The bytes come from another
// process and are checked throughout: every count against the bytes left, every index against
// its list, every string is repaired to UTF-8. Returns false with `error` describing damaged
// data; a well-formed failure record also returns false, with `readFailure` set to true and
// `error` holding the reader's message.
bool decodeImportedModel(const uint8_t* data, size_t size, ImportedModel* model, bool* readFailure,
                         std::string* error);

}  // namespace kivo
