/*
 * Builds the JSON tree of a scene file from a Scene and an OrbitCamera: texture, material and
 * object records, the viewport camera and the fixed header members. sceneToJson calls
 * sceneDocument, which gathers the object ids first so parent links can be checked, and then
 * builds each record with the helpers. Every float goes through number(), which writes the field's
 * default in place of a value that is not finite. All text goes through sanitizeUtf8. Meshes are
 * written with per-corner normals derived from Mesh only when every corner index names an existing
 * vertex.
 */
#include "scene_file_reference_writer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "io/base64.h"
#include "io/scene_file_format.h"
#include "io/scene_file_writer.h"
#include "io/utf8_sanitize.h"
#include "kivo_version.h"

namespace kivo::test {

namespace {

// A float as the double the file holds; a value that is not finite would be written as null and
// make the file unreadable, so the field's default stands in for it.
Json number(float value, float fallback) {
    // Example: a NaN roughness is written as the default roughness, and an infinite position
    // coordinate as 0.
    return std::isfinite(value) ? static_cast<double>(value) : static_cast<double>(fallback);
}

Json vec2ToJson(const glm::vec2& value, const glm::vec2& fallback) {
    return Json::array({number(value.x, fallback.x), number(value.y, fallback.y)});
}

// The library's dump refuses strings that are not valid UTF-8, so names and MIME types are cleaned
// before they enter the tree.
Json text(const std::string& value) {
    return sanitizeUtf8(value);
}

// Corner indices all name existing vertices; the normal queries read positions unchecked.
bool cornersInRange(const Mesh& mesh) {
    return std::ranges::all_of(mesh.faces, [&](const Face& face) {
        return std::ranges::all_of(face.corners, [&](uint32_t corner) { return corner < mesh.positions.size(); });
    });
}

// A texture without image data gets a record holding only its name. Width and height are widened
// to int64.
Json textureRecord(const Texture& texture) {
    Json record = Json::object();
    record["name"] = text(texture.name);
    if (texture.data) {
        record["mimeType"] = text(texture.data->mimeType);
        record["width"] = static_cast<int64_t>(texture.data->width);
        record["height"] = static_cast<int64_t>(texture.data->height);
        record["data"] = base64Encode(texture.data->bytes);
    }
    return record;
}

// The defaults supply the fallbacks for non-finite values.
Json materialRecord(const Material& material, size_t textureCount) {
    const Material defaults;
    Json record = Json::object();
    record["name"] = text(material.name);
    record["baseColor"] = vec4ToJson(material.baseColor, defaults.baseColor);
    record["metallic"] = number(material.metallic, defaults.metallic);
    record["roughness"] = number(material.roughness, defaults.roughness);
    const int32_t texture = material.baseColorTexture;
    // The texture index and the UV placement are written only when the index names an existing
    // texture. With 2 textures an index of 3 or -1 leaves both members out.
    if (texture >= 0 && size_t(texture) < textureCount) {
        record["baseColorTexture"] = static_cast<int64_t>(texture);
        record["uvTransform"] = {{"scale", vec2ToJson(material.uvScale, defaults.uvScale)},
                                 {"offset", vec2ToJson(material.uvOffset, defaults.uvOffset)},
                                 {"rotationDeg", number(material.uvRotationDeg, defaults.uvRotationDeg)}};
    }
    return record;
}

// ids holds every object id in the scene. Only a parent found in it is written, and otherwise the
// parent is 0.
Json objectRecord(const SceneObject& object, const std::unordered_set<int32_t>& ids) {
    const Transform identity;
    // A spawn point built with default fields. Only its camera and light fields are used, as
    // fallbacks for non-finite values.
    const SceneObject defaults(1, ObjectType::SpawnPoint, std::string());
    Json record = Json::object();
    // The id is written as its unsigned 32-bit pattern widened to 64 bits, so an id of -1 would
    // appear as 4294967295. The parent below is written the same way.
    record["id"] = static_cast<uint64_t>(static_cast<uint32_t>(object.id));
    record["name"] = text(object.name);
    record["type"] = objectTypeToken(object.type);
    const bool parentExists = object.parent != 0 && ids.count(object.parent) > 0;
    record["parent"] = static_cast<uint64_t>(parentExists ? static_cast<uint32_t>(object.parent) : 0u);
    record["visible"] = object.visible;
    record["transform"] = {{"position", vec3ToJson(object.transform.position, identity.position)},
                           {"rotationEulerDeg", vec3ToJson(object.transform.rotationEulerDeg, identity.rotationEulerDeg)},
                           {"rotationOrder", "XYZ"},
                           {"scale", vec3ToJson(object.transform.scale, identity.scale)}};
    switch (object.type) {
        case ObjectType::Camera:
            record["camera"] = {{"projection", "perspective"},
                                {"yfovDeg", number(object.yfovDeg, defaults.yfovDeg)},
                                {"znear", number(object.znear, defaults.znear)},
                                {"zfar", number(object.zfar, defaults.zfar)}};
            break;
        case ObjectType::Light:
            record["light"] = {{"type", lightTypeToken(object.lightType)},
                               {"color", vec3ToJson(object.color, defaults.color)},
                               {"intensity", number(object.intensity, defaults.intensity)},
                               {"range", number(object.range, defaults.range)},
                               {"innerConeDeg", number(object.innerConeDeg, defaults.innerConeDeg)},
                               {"outerConeDeg", number(object.outerConeDeg, defaults.outerConeDeg)}};
            break;
        case ObjectType::SpawnPoint:
            break;
        // Any type not listed above, Mesh included, gets a material index and a mesh record. A
        // null mesh is written as an empty one.
        case ObjectType::Mesh:
        default:
            record["material"] = static_cast<int64_t>(object.material);
            record["mesh"] = object.mesh ? meshToJson(*object.mesh) : meshToJson(Mesh());
            break;
    }
    return record;
}

Json cameraRecord(const OrbitCamera& camera) {
    const OrbitCamera defaults;
    return {{"target", vec3ToJson(camera.target, defaults.target)},
            {"distance", number(camera.distance, defaults.distance)},
            {"yawDeg", number(camera.yawDeg, defaults.yawDeg)},
            {"pitchDeg", number(camera.pitchDeg, defaults.pitchDeg)},
            {"fovDeg", number(camera.fovDeg, defaults.fovDeg)},
            {"orthographic", camera.orthographic}};
}

// The whole document. Texture records hold their bytes in base64 unless `embedTextures` is
// false, in which case they are left for the caller to fill with file references.
Json sceneDocument(const Scene& scene, const OrbitCamera& camera, bool embedTextures) {
    Json textures = Json::array();
    for (const Texture& texture : scene.textures) {
        // Records for textures without data come from textureRecord too. Only textures that have
        // data are cut down to their name when not embedding.
        if (embedTextures || !texture.data) {
            textures.push_back(textureRecord(texture));
        } else {
            textures.push_back({{"name", text(texture.name)}});
        }
    }

    Json materials = Json::array();
    for (const Material& material : scene.materials) {
        materials.push_back(materialRecord(material, scene.textures.size()));
    }

    // All ids are collected before any record is built, so a parent listed after its child is
    // still found. Null entries are skipped in both loops.
    std::unordered_set<int32_t> ids;
    ids.reserve(scene.objects.size());
    for (const auto& object : scene.objects) {
        if (object) ids.insert(object->id);
    }
    Json objects = Json::array();
    for (const auto& object : scene.objects) {
        if (object) objects.push_back(objectRecord(*object, ids));
    }

    Json document = Json::object();
    document["format"] = kSceneFormatName;
    document["formatVersion"] = {{"major", static_cast<int64_t>(kSceneFormatMajor)},
                                 {"minor", static_cast<int64_t>(kSceneFormatMinor)}};
    document["generator"] = {{"application", KIVO_PRODUCT_NAME}, {"version", KIVO_VERSION}};
    document["metadata"] = {{"savedUtc", ""}};  // a comparison takes the time of the text it checks
    document["units"] = {{"length", "meter"}, {"upAxis", "+Y"}, {"handedness", "right"}};
    document["textures"] = std::move(textures);
    document["materials"] = std::move(materials);
    document["objects"] = std::move(objects);
    document["viewport"] = {{"camera", cameraRecord(camera)}};
    document["extensions"] = Json::object();
    return document;
}

}  // namespace

// Each component falls back separately: the vector (NaN, 1, 2) with fallback (0, 0, 0) is written
// as [0, 1, 2].
Json vec3ToJson(const glm::vec3& value, const glm::vec3& fallback) {
    return Json::array({number(value.x, fallback.x), number(value.y, fallback.y), number(value.z, fallback.z)});
}

Json vec4ToJson(const glm::vec4& value, const glm::vec4& fallback) {
    return Json::array({number(value.x, fallback.x), number(value.y, fallback.y), number(value.z, fallback.z),
                        number(value.w, fallback.w)});
}

// Corner normals come from vertex normals on smooth faces and from the face normal on flat faces.
// When any corner index is out of range, both queries are skipped and every normal is written as
// zero. UVs are written for every corner only if the mesh has UVs at all.
Json meshToJson(const Mesh& mesh) {
    const bool withUVs = mesh.hasUVs();
    const bool normalsReadable = cornersInRange(mesh);
    const std::vector<glm::vec3> vertexNormals = normalsReadable ? mesh.vertexNormals() : std::vector<glm::vec3>();

    // The total corner count sizes the index, normal and UV arrays before they are filled.
    size_t cornerCount = 0;
    for (const Face& face : mesh.faces) cornerCount += face.corners.size();

    Json::array_t positions, counts, indices, smooth, normals, uvs;
    positions.reserve(mesh.positions.size() * 3);
    for (const glm::vec3& p : mesh.positions) {
        positions.emplace_back(number(p.x, 0.0f));
        positions.emplace_back(number(p.y, 0.0f));
        positions.emplace_back(number(p.z, 0.0f));
    }
    counts.reserve(mesh.faces.size());
    smooth.reserve(mesh.faces.size());
    indices.reserve(cornerCount);
    normals.reserve(cornerCount * 3);
    if (withUVs) uvs.reserve(cornerCount * 2);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const Face& face = mesh.faces[f];
        counts.emplace_back(static_cast<uint64_t>(face.corners.size()));
        // The smooth flag is written as the integer 1 or 0, not as a JSON boolean.
        smooth.emplace_back(static_cast<int64_t>(face.smooth ? 1 : 0));
        const glm::vec3 faceNormal = normalsReadable ? mesh.faceNormal(f) : glm::vec3(0.0f);
        // A face whose UV count differs from its corner count writes (0, 0) for every corner. For
        // example, a 4-corner face with 3 UVs gives four zero pairs, which keeps cornerUVs at 2
        // values per corner.
        const bool faceHasUVs = !face.uvs.empty() && face.uvs.size() == face.corners.size();
        for (size_t c = 0; c < face.corners.size(); ++c) {
            const uint32_t vertex = face.corners[c];
            indices.emplace_back(static_cast<uint64_t>(vertex));
            // vertexNormals is filled only when normalsReadable is true, and the index is then in
            // range because cornersInRange checked every corner.
            const glm::vec3 normal = (face.smooth && normalsReadable) ? vertexNormals[vertex] : faceNormal;
            normals.emplace_back(number(normal.x, 0.0f));
            normals.emplace_back(number(normal.y, 0.0f));
            normals.emplace_back(number(normal.z, 0.0f));
            if (withUVs) {
                const glm::vec2 uv = faceHasUVs ? face.uvs[c] : glm::vec2(0.0f);
                uvs.emplace_back(number(uv.x, 0.0f));
                uvs.emplace_back(number(uv.y, 0.0f));
            }
        }
    }

    Json record = Json::object();
    record["positions"] = std::move(positions);
    record["faceVertexCounts"] = std::move(counts);
    record["faceVertexIndices"] = std::move(indices);
    record["faceSmooth"] = std::move(smooth);
    record["cornerNormals"] = std::move(normals);
    // The cornerUVs member appears only when the mesh has UVs, so a mesh without UVs has no such
    // key at all.
    if (withUVs) record["cornerUVs"] = std::move(uvs);
    return record;
}

Json sceneToJson(const Scene& scene, const OrbitCamera& camera) {
    return sceneDocument(scene, camera, true);
}

}  // namespace kivo::test
