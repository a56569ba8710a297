/*
 * Turns a scene and its viewport camera into the JSON text of a scene file and saves it. sceneText
 * drives the write: it emits the top-level members, then calls the material, object, mesh, texture
 * and camera writers in turn, all sharing one JsonTextWriter, with keys in sorted order at every
 * level. Non-finite floats are replaced by the matching default before they reach the writer.
 * saveSceneFile first checks whether the target sits in a project's scene folder; if so, each
 * texture with data is written to its own file and named by path, otherwise texture bytes are
 * embedded as base64.
 */
#include "io/scene_file_writer.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "io/base64.h"
#include "io/files.h"
#include "io/json_text_writer.h"
#include "io/scene_file_format.h"
#include "io/utf8_sanitize.h"
#include "kivo_version.h"
#include "scene/error_text.h"

namespace kivo {

namespace {

namespace fs = std::filesystem;

// UTC time of the save as "YYYY-MM-DDThh:mm:ssZ"; those 20 characters plus the terminator fit the
// 32-byte buffer.
std::string currentUtcText() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r is the POSIX reentrant form, so no shared static tm is touched.
    gmtime_r(&now, &utc);
    char buffer[32] = {};
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// 64-bit FNV-1a hash of the bytes, used to give each texture's file name a content-derived suffix;
// equal bytes always give the same hash.
uint64_t fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Corner indices all name existing vertices; the normal queries read positions unchecked.
bool cornersInRange(const Mesh& mesh) {
    // An empty mesh, or one with no faces, passes.
    for (const Face& face : mesh.faces) {
        for (const uint32_t corner : face.corners) {
            if (corner >= mesh.positions.size()) return false;
        }
    }
    return true;
}

// NaN or infinite components fall back to the given default, since JSON text cannot hold them;
// e.g. a NaN roughness is written as the default material's roughness.
double numberValue(float value, float fallback) {
    return std::isfinite(value) ? static_cast<double>(value) : static_cast<double>(fallback);
}

void writeNumber(JsonTextWriter& w, std::string_view key, float value, float fallback) {
    w.key(key);
    w.number(numberValue(value, fallback));
}

template <int N>
void writeVector(JsonTextWriter& w, std::string_view key, const glm::vec<N, float>& value,
                 const glm::vec<N, float>& fallback) {
    w.key(key);
    w.beginArray();
    // Each component falls back on its own, so vec3(1, NaN, 3) with fallback (0,0,0) writes [1, 0,
    // 3].
    for (int i = 0; i < N; ++i) w.number(numberValue(value[i], fallback[i]));
    w.endArray();
}

void writeText(JsonTextWriter& w, std::string_view key, const std::string& value) {
    w.key(key);
    w.string(sanitizeUtf8(value));
}

void writeTexture(JsonTextWriter& w, const Texture& texture, bool embed, const std::string& path) {
    w.beginObject();
    // The embedded form carries the base64 bytes with their size and MIME type; a texture without
    // data writes only its name either way.
    if (texture.data && embed) {
        w.key("data");
        w.string(base64Encode(texture.data->bytes));
        w.key("height");
        w.integer(static_cast<int64_t>(texture.data->height));
        writeText(w, "mimeType", texture.data->mimeType);
        writeText(w, "name", texture.name);
        w.key("width");
        w.integer(static_cast<int64_t>(texture.data->width));
    } else {
        writeText(w, "name", texture.name);
        // In the path form a texture with data still gets no "path" when its entry in the path
        // list is empty.
        if (texture.data && !path.empty()) {
            w.key("path");
            w.string(path);
        }
    }
    w.endObject();
}

void writeMaterial(JsonTextWriter& w, const Material& material, size_t textureCount) {
    const Material defaults;
    const int32_t texture = material.baseColorTexture;
    // A texture index outside the scene's texture list is dropped: neither baseColorTexture nor
    // uvTransform is written, so the material reads back as untextured.
    const bool textured = texture >= 0 && size_t(texture) < textureCount;
    w.beginObject();
    writeVector(w, "baseColor", material.baseColor, defaults.baseColor);
    if (textured) {
        w.key("baseColorTexture");
        w.integer(texture);
    }
    writeNumber(w, "metallic", material.metallic, defaults.metallic);
    writeText(w, "name", material.name);
    writeNumber(w, "roughness", material.roughness, defaults.roughness);
    if (textured) {
        w.key("uvTransform");
        w.beginObject();
        writeVector(w, "offset", material.uvOffset, defaults.uvOffset);
        writeNumber(w, "rotationDeg", material.uvRotationDeg, defaults.uvRotationDeg);
        writeVector(w, "scale", material.uvScale, defaults.uvScale);
        w.endObject();
    }
    w.endObject();
}

void writeMesh(JsonTextWriter& w, const Mesh& mesh) {
    // Mesh data is written as flat per-corner arrays: faceVertexCounts splits faceVertexIndices
    // into faces, and cornerNormals and cornerUVs follow that same corner order.
    const bool withUVs = mesh.hasUVs();
    size_t cornerCount = 0;
    for (const Face& face : mesh.faces) cornerCount += face.corners.size();
    // Numbers take about 20 characters and their line's indentation; indices fewer.
    w.reserveMore((mesh.positions.size() * 3 + cornerCount * (withUVs ? 5 : 3)) * 28 + cornerCount * 16 +
                  mesh.faces.size() * 24);
    // When any corner names a missing vertex, no normals are computed and every corner normal is
    // written as zero.
    const bool normalsReadable = cornersInRange(mesh);
    const std::vector<glm::vec3> vertexNormals = normalsReadable ? mesh.vertexNormals() : std::vector<glm::vec3>();
    w.beginObject();
    w.key("cornerNormals");
    w.beginArray();
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Face& face = mesh.faces[f];
        const glm::vec3 faceNormal = normalsReadable ? mesh.faceNormal(f) : glm::vec3(0.0f);
        for (const uint32_t vertex : face.corners) {
            // Smooth faces take the shared vertex normal, flat faces the face normal, so one
            // vertex can carry different normals on its faces.
            const glm::vec3 normal = (face.smooth && normalsReadable) ? vertexNormals[vertex] : faceNormal;
            for (int i = 0; i < 3; ++i) w.number(numberValue(normal[i], 0.0f));
        }
    }
    w.endArray();
    if (withUVs) {
        w.key("cornerUVs");
        w.beginArray();
        for (const Face& face : mesh.faces) {
            // A face whose UV count does not match its corners writes (0,0) for each corner,
            // keeping cornerUVs aligned with faceVertexIndices.
            const bool faceHasUVs = !face.uvs.empty() && face.uvs.size() == face.corners.size();
            for (size_t c = 0; c < face.corners.size(); ++c) {
                const glm::vec2 uv = faceHasUVs ? face.uvs[c] : glm::vec2(0.0f);
                w.number(numberValue(uv.x, 0.0f));
                w.number(numberValue(uv.y, 0.0f));
            }
        }
        w.endArray();
    }
    w.key("faceSmooth");
    w.beginArray();
    for (const Face& face : mesh.faces) w.integer(face.smooth ? 1 : 0);
    w.endArray();
    w.key("faceVertexCounts");
    w.beginArray();
    for (const Face& face : mesh.faces) w.unsignedInteger(face.corners.size());
    w.endArray();
    w.key("faceVertexIndices");
    w.beginArray();
    for (const Face& face : mesh.faces)
        for (const uint32_t vertex : face.corners) w.unsignedInteger(vertex);
    w.endArray();
    w.key("positions");
    w.beginArray();
    for (const glm::vec3& p : mesh.positions)
        for (int i = 0; i < 3; ++i) w.number(numberValue(p[i], 0.0f));
    w.endArray();
    w.endObject();
}

void writeObject(JsonTextWriter& w, const SceneObject& object, const std::unordered_set<int32_t>& ids) {
    const Transform identity;
    // Default camera and light values come from a freshly built object, so a non-finite field is
    // written as the constructor's value.
    const SceneObject defaults(1, ObjectType::SpawnPoint, std::string());
    // Any type other than camera, light or spawn point is treated as a mesh and gets material and
    // mesh members.
    const bool isMesh = object.type != ObjectType::Camera && object.type != ObjectType::Light &&
                        object.type != ObjectType::SpawnPoint;
    w.beginObject();
    if (object.type == ObjectType::Camera) {
        w.key("camera");
        w.beginObject();
        w.key("projection");
        w.string("perspective");
        writeNumber(w, "yfovDeg", object.yfovDeg, defaults.yfovDeg);
        writeNumber(w, "zfar", object.zfar, defaults.zfar);
        writeNumber(w, "znear", object.znear, defaults.znear);
        w.endObject();
    }
    w.key("id");
    w.unsignedInteger(static_cast<uint32_t>(object.id));
    if (object.type == ObjectType::Light) {
        w.key("light");
        w.beginObject();
        writeVector(w, "color", object.color, defaults.color);
        writeNumber(w, "innerConeDeg", object.innerConeDeg, defaults.innerConeDeg);
        writeNumber(w, "intensity", object.intensity, defaults.intensity);
        writeNumber(w, "outerConeDeg", object.outerConeDeg, defaults.outerConeDeg);
        writeNumber(w, "range", object.range, defaults.range);
        w.key("type");
        w.string(lightTypeToken(object.lightType));
        w.endObject();
    }
    if (isMesh) {
        w.key("material");
        w.integer(object.material);
        w.key("mesh");
        // An object without a mesh still writes an empty mesh record.
        writeMesh(w, object.mesh ? *object.mesh : Mesh());
    }
    writeText(w, "name", object.name);
    // A parent id missing from the written objects, or 0, is written as 0.
    const bool parentExists = object.parent != 0 && ids.count(object.parent) > 0;
    w.key("parent");
    w.unsignedInteger(parentExists ? static_cast<uint32_t>(object.parent) : 0u);
    w.key("transform");
    w.beginObject();
    writeVector(w, "position", object.transform.position, identity.position);
    writeVector(w, "rotationEulerDeg", object.transform.rotationEulerDeg, identity.rotationEulerDeg);
    w.key("rotationOrder");
    w.string("XYZ");
    writeVector(w, "scale", object.transform.scale, identity.scale);
    w.endObject();
    w.key("type");
    w.string(objectTypeToken(object.type));
    w.key("visible");
    w.boolean(object.visible);
    w.endObject();
}

void writeCamera(JsonTextWriter& w, const OrbitCamera& camera) {
    const OrbitCamera defaults;
    w.beginObject();
    writeNumber(w, "distance", camera.distance, defaults.distance);
    writeNumber(w, "fovDeg", camera.fovDeg, defaults.fovDeg);
    w.key("orthographic");
    w.boolean(camera.orthographic);
    writeNumber(w, "pitchDeg", camera.pitchDeg, defaults.pitchDeg);
    writeVector(w, "target", camera.target, defaults.target);
    writeNumber(w, "yawDeg", camera.yawDeg, defaults.yawDeg);
    w.endObject();
}

// The document's text. `texturePaths` is empty when every texture is embedded; otherwise it
// holds, per texture, the file that a texture with data refers to.
std::string sceneText(const Scene& scene, const OrbitCamera& camera, const std::vector<std::string>& texturePaths) {
    // Embedding is chosen by an empty path list; a project save with no textures also lands here,
    // which writes the same empty array.
    const bool embed = texturePaths.empty();
    JsonTextWriter w;
    w.beginObject();
    w.key("extensions");
    w.beginObject();
    w.endObject();
    w.key("format");
    w.string(kSceneFormatName);
    w.key("formatVersion");
    w.beginObject();
    w.key("major");
    w.integer(kSceneFormatMajor);
    w.key("minor");
    w.integer(kSceneFormatMinor);
    w.endObject();
    w.key("generator");
    w.beginObject();
    w.key("application");
    w.string(KIVO_PRODUCT_NAME);
    w.key("version");
    w.string(KIVO_VERSION);
    w.endObject();
    w.key("materials");
    w.beginArray();
    for (const Material& material : scene.materials) writeMaterial(w, material, scene.textures.size());
    w.endArray();
    w.key("metadata");
    w.beginObject();
    w.key("savedUtc");
    w.string(currentUtcText());
    w.endObject();

    // All ids are gathered before any object is written, so a parent that appears later in the
    // list still counts; null entries are skipped in both loops.
    std::unordered_set<int32_t> ids;
    ids.reserve(scene.objects.size());
    for (const auto& object : scene.objects) {
        if (object) ids.insert(object->id);
    }
    w.key("objects");
    w.beginArray();
    for (const auto& object : scene.objects) {
        if (object) writeObject(w, *object, ids);
    }
    w.endArray();
    w.key("textures");
    w.beginArray();
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        writeTexture(w, scene.textures[i], embed, embed ? std::string() : texturePaths[i]);
    }
    w.endArray();
    w.key("units");
    w.beginObject();
    w.key("handedness");
    w.string("right");
    w.key("length");
    w.string("meter");
    w.key("upAxis");
    w.string("+Y");
    w.endObject();
    w.key("viewport");
    w.beginObject();
    w.key("camera");
    writeCamera(w, camera);
    w.endObject();
    w.endObject();
    return std::move(w.out);
}

// A scene file in a folder named exactly "Scenes" whose parent holds a project manifest.
bool isProjectScene(const fs::path& sceneFolder) {
    // Only a folder whose last component equals kSceneFolderName exactly qualifies.
    if (sceneFolder.filename().compare(fs::path(kSceneFolderName)) != 0) return false;
    std::error_code ignored;
    // symlink_status with a discarded error code means a lookup failure reads as a missing
    // manifest, giving a plain embedded save instead of an exception.
    const fs::file_status status = fs::symlink_status(sceneFolder.parent_path() / kProjectManifestName, ignored);
    return fs::exists(status);
}

// Writes every texture with data into Assets/Textures; per texture, the file its record names
// (empty for a texture without data).
bool writeProjectTextures(const Scene& scene, const fs::path& sceneFolder, std::vector<std::string>* paths,
                          std::string* error) {
    // One entry per texture, so sceneText can index the list by texture position; entries stay
    // empty for textures without data.
    paths->assign(scene.textures.size(), std::string());
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        const Texture& texture = scene.textures[i];
        if (!texture.data) continue;
        const std::string relative = kProjectTexturesRelativeFolder + projectTextureFileName(texture.name, *texture.data);
        const std::string target = pathToUtf8(sceneFolder / utf8ToPath(relative));
        const std::vector<uint8_t>& bytes = texture.data->bytes;
        // Stops at the first failed write; files already written stay, and the scene file itself
        // is not written.
        if (!writeFileAtomic(target, bytes.data(), bytes.size(), error)) return false;
        (*paths)[i] = relative;
    }
    return true;
}

}  // namespace

// Values outside the listed cases write "mesh".
const char* objectTypeToken(ObjectType type) {
    switch (type) {
        case ObjectType::Camera: return "camera";
        case ObjectType::Light: return "light";
        case ObjectType::SpawnPoint: return "spawn";
        case ObjectType::Mesh:
        default: return "mesh";
    }
}

// Values outside the listed cases write "point".
const char* lightTypeToken(LightType type) {
    switch (type) {
        case LightType::Directional: return "directional";
        case LightType::Spot: return "spot";
        case LightType::Point:
        default: return "point";
    }
}

std::string projectTextureFileName(const std::string& textureName, const TextureData& data) {
    std::string stem = fileStemOf(textureName);
    for (char& c : stem) {
        // Works byte by byte, so each byte of a multibyte UTF-8 character becomes its own '_';
        // e.g. stem "a b" becomes "a_b".
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        if (!keep) c = '_';
    }
    // A stem that ends up empty is named "Texture", so the file name never starts with '_'.
    if (stem.empty()) stem = "Texture";
    static const char kHex[] = "0123456789abcdef";
    const uint64_t hash = fnv1a64(data.bytes);
    std::string hex(16, '0');
    // Most significant nibble first: a hash of 1 gives "0000000000000001", so equal bytes under
    // the same stem map to the same file.
    for (int i = 0; i < 16; ++i) hex[size_t(i)] = kHex[(hash >> (60 - 4 * i)) & 0xF];
    return stem + "_" + hex + data.fileExtension();
}

std::string sceneToJsonText(const Scene& scene, const OrbitCamera& camera) {
    // With no path list, every texture with data is embedded.
    return sceneText(scene, camera, {});
}

bool saveSceneFile(const std::string& path, const Scene& scene, const OrbitCamera& camera, std::string* error) {
    try {
        const fs::path sceneFolder = utf8ToPath(path).parent_path();
        std::vector<std::string> texturePaths;
        // Project textures are written before the scene file, so the paths the document names
        // already exist when it is saved.
        if (isProjectScene(sceneFolder)) {
            if (!writeProjectTextures(scene, sceneFolder, &texturePaths, error)) return false;
        }
        const std::string content = sceneText(scene, camera, texturePaths);
        return writeFileAtomic(path, content.data(), content.size(), error);
    } catch (const std::system_error& e) {
        setError(error, "Could not save the scene to " + path + ": " + e.what());
    }
    return false;
}

}  // namespace kivo
