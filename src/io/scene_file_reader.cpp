#include "io/scene_file_reader.h"

#include <cstring>
#include <filesystem>
#include <type_traits>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "io/base64.h"
#include "io/files.h"
#include "io/scene_file_document.h"
#include "io/scene_file_format.h"
#include "scene/error_text.h"
#include "scene/image.h"

namespace kivo {

namespace {

namespace fs = std::filesystem;

const Json kNullJson;
const Json kEmptyObject = Json::object();
const Json kEmptyArray = Json::array();

// One load's working state besides the scene itself.
struct LoadContext {
    std::vector<std::string>* warnings = nullptr;
    bool sawNull = false;
    bool reportedNull = false;

    void warn(std::string message) {
        if (warnings) warnings->push_back(std::move(message));
    }
    // Files written before non-finite numbers were replaced on saving may hold null inside
    // number arrays; those read as defaults, reported once.
    void reportNulls() {
        if (sawNull && !reportedNull) {
            reportedNull = true;
            warn("Some numbers in the file were empty (null) and were read as default values.");
        }
    }
};

struct ParentLink {
    int32_t id = 0;
    int64_t parent = 0;    // as read; only 1 … INT32_MAX can name an object
    bool parentValid = true;  // false when the value lies outside the int64 range
};

// Parent links of the loaded objects, indexed by id, so that checking a link costs one walk up
// the chain through pointers instead of a scene search per step.
struct LinkNode {
    SceneObject* object = nullptr;
    LinkNode* parent = nullptr;  // accepted parent, null for none
    int32_t height = 1;          // objects on the longest chain from this object down, itself included
};

// An optional vector member taken only with exactly N numbers (after converting every element).
template <int N, typename Vec>
Vec optionalFixedVector(const Json& container, const char* key, const Vec& fallback, bool* sawNull) {
    if (!container.is_object()) return fallback;
    const auto it = container.find(key);
    if (it == container.end() || it->is_null()) return fallback;
    std::vector<float> values;
    jsonFloatArray(*it, 0.0f, &values, nullptr);
    if (values.size() != N) return fallback;
    Vec result;
    for (int i = 0; i < N; ++i) {
        if ((*it)[size_t(i)].is_null()) {
            *sawNull = true;
            result[i] = fallback[i];
        } else {
            result[i] = values[size_t(i)];
        }
    }
    return result;
}

// A texture "path" may be read only when it is relative and stays inside the folder above the
// scene's folder once symbolic links and ".." steps are resolved.
bool texturePathAllowed(const std::string& folder, const std::string& path) {
    const fs::path relative = utf8ToPath(path);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return false;
    // A relative folder of one element ("Scenes") has an empty parent, which would resolve to
    // an empty path and so refuse every texture; resolving against the working folder first
    // keeps both sides absolute.
    std::error_code absoluteError, fullError, baseError;
    const fs::path folderPath = fs::absolute(utf8ToPath(folder), absoluteError);
    if (absoluteError) return false;
    const fs::path full = fs::weakly_canonical(folderPath / relative, fullError);
    const fs::path base = fs::weakly_canonical(folderPath.parent_path(), baseError);
    if (fullError || baseError) return false;
    const fs::path inside = full.lexically_relative(base);
    return !inside.empty() && *inside.begin() != "..";
}

void readTextures(const Json& list, const std::string& folder, Scene* scene, std::vector<int32_t>* textureMap,
                  LoadContext* context) {
    for (const Json& record : list) {
        const std::string path = jsonValueOr<std::string>(record, "path", std::string());
        std::vector<uint8_t> bytes;
        bool obtained = false;
        if (!path.empty() && !folder.empty() && texturePathAllowed(folder, path)) {
            std::string content;
            if (readFile(pathToUtf8(utf8ToPath(folder) / utf8ToPath(path)), &content, nullptr)) {
                bytes.assign(content.begin(), content.end());
                obtained = true;
            }
        }
        if (!obtained) {
            obtained = base64Decode(jsonValueOr<std::string>(record, "data", std::string()), &bytes);
        }
        std::string reason;
        std::shared_ptr<const TextureData> data = obtained ? makeTextureData(std::move(bytes), &reason) : nullptr;
        if (data) {
            textureMap->push_back(static_cast<int32_t>(scene->textures.size()));
            scene->textures.push_back(Texture{jsonValueOr<std::string>(record, "name", "Texture"), std::move(data), path});
        } else {
            context->warn("Texture \"" + jsonValueOr<std::string>(record, "name", std::string()) +
                          "\" could not be read: " + reason);
            textureMap->push_back(-1);
        }
    }
}

void readMaterials(const Json& list, const std::vector<int32_t>& textureMap, Scene* scene, LoadContext* context) {
    for (const Json& record : list) {
        Material material;
        material.name = jsonValueOr<std::string>(record, "name", "Material");
        material.baseColor = readVec4(jsonSubObject(record, "baseColor", kNullJson), material.baseColor, &context->sawNull);
        material.metallic = jsonValueOr<float>(record, "metallic", material.metallic);
        material.roughness = jsonValueOr<float>(record, "roughness", material.roughness);
        const int32_t texture = jsonValueOr<int32_t>(record, "baseColorTexture", -1);
        material.baseColorTexture =
            (texture >= 0 && size_t(texture) < textureMap.size()) ? textureMap[size_t(texture)] : -1;
        const Json& placement = jsonSubObject(record, "uvTransform", kEmptyObject);
        material.uvScale = optionalFixedVector<2>(placement, "scale", material.uvScale, &context->sawNull);
        material.uvOffset = optionalFixedVector<2>(placement, "offset", material.uvOffset, &context->sawNull);
        material.uvRotationDeg = jsonValueOr<float>(placement, "rotationDeg", material.uvRotationDeg);
        scene->materials.push_back(std::move(material));
        context->reportNulls();
    }
}

bool objectTypeFromToken(const std::string& token, ObjectType* type) {
    if (token == "mesh") *type = ObjectType::Mesh;
    else if (token == "camera") *type = ObjectType::Camera;
    else if (token == "light") *type = ObjectType::Light;
    else if (token == "spawn") *type = ObjectType::SpawnPoint;
    else return false;
    return true;
}

// The id as the file spells it, for messages: the whole number when it has one, else the JSON text.
std::string idText(const Json& value, bool inRange, int64_t number) {
    return inRange ? std::to_string(number) : value.dump();
}

void readTransform(const Json& record, SceneObject* object, LoadContext* context) {
    object->visible = jsonValueOr<bool>(record, "visible", true);
    const Json& transform = jsonSubObject(record, "transform", kEmptyObject);
    object->transform.position =
        readVec3(jsonSubObject(transform, "position", kNullJson), glm::vec3(0.0f), &context->sawNull);
    object->transform.rotationEulerDeg =
        readVec3(jsonSubObject(transform, "rotationEulerDeg", kNullJson), glm::vec3(0.0f), &context->sawNull);
    object->transform.scale = readVec3(jsonSubObject(transform, "scale", kNullJson), glm::vec3(1.0f), &context->sawNull);
}

void readCameraFields(const Json& record, SceneObject* object) {
    const Json& camera = jsonSubObject(record, "camera", kEmptyObject);
    object->yfovDeg = jsonValueOr<float>(camera, "yfovDeg", object->yfovDeg);
    object->znear = jsonValueOr<float>(camera, "znear", object->znear);
    object->zfar = jsonValueOr<float>(camera, "zfar", object->zfar);
}

void readLightFields(const Json& record, SceneObject* object, LoadContext* context) {
    const Json& light = jsonSubObject(record, "light", kEmptyObject);
    const std::string lightType = jsonValueOr<std::string>(light, "type", "point");
    object->lightType = lightType == "directional" ? LightType::Directional
                        : lightType == "spot"      ? LightType::Spot
                                                   : LightType::Point;
    object->color = readVec3(jsonSubObject(light, "color", kNullJson), object->color, &context->sawNull);
    object->intensity = jsonValueOr<float>(light, "intensity", object->intensity);
    object->range = jsonValueOr<float>(light, "range", object->range);
    object->innerConeDeg = jsonValueOr<float>(light, "innerConeDeg", object->innerConeDeg);
    object->outerConeDeg = jsonValueOr<float>(light, "outerConeDeg", object->outerConeDeg);
}

// Material index and geometry of a mesh object. False with the message for an inconsistent mesh.
bool readMeshFields(const Json& record, const std::string& name, size_t materialCount, SceneObject* object,
                    LoadContext* context, std::string* error) {
    const int32_t material = jsonValueOr<int32_t>(record, "material", -1);
    object->material = material;
    if (material >= 0 && size_t(material) >= materialCount) {
        context->warn("Object \"" + name + "\" references a missing material.");
        object->material = -1;
    }
    if (!record.contains("mesh")) return true;
    std::string meshError;
    if (!meshFromJson(record["mesh"], object->mesh.get(), &meshError, &context->sawNull)) {
        setError(error, "Object \"" + name + "\": " + meshError);
        return false;
    }
    return true;
}

// Reads the objects into the scene and collects their parent links. False with the message
// for a bad id or an inconsistent mesh.
bool readObjects(const Json& list, Scene* scene, std::vector<ParentLink>* links,
                 std::unordered_map<int32_t, LinkNode>* nodes, LoadContext* context, std::string* error) {
    for (const Json& record : list) {
        const std::string typeToken = jsonValueOr<std::string>(record, "type", std::string());
        ObjectType type = ObjectType::Mesh;
        if (!objectTypeFromToken(typeToken, &type)) {
            context->warn("Skipped object of unknown type \"" + typeToken + "\".");
            continue;
        }

        int64_t id = 0;
        bool idInRange = true;
        const Json& idValue = record.is_object() && record.contains("id") ? record["id"] : kNullJson;
        if (!idValue.is_null()) idInRange = jsonToInt64(idValue, &id);
        const std::string name = jsonValueOr<std::string>(record, "name", "Object");
        // The same range the scene hands ids out from, so what it saves always reopens.
        if (!idInRange || id < 1 || id > kMaxObjectId || nodes->count(int32_t(id)) > 0) {
            setError(error, "Invalid or duplicate object id " + idText(idValue, idInRange, id) + ".");
            return false;
        }
        // Same effect as Scene::addObjectWithId, with the duplicate test done through the index
        // instead of a scene search per object.
        scene->objects.push_back(std::make_unique<SceneObject>(int32_t(id), type, name));
        SceneObject* object = scene->objects.back().get();
        if (id + 1 > scene->nextObjectId) scene->nextObjectId = int32_t(id + 1);
        (*nodes)[int32_t(id)].object = object;

        readTransform(record, object, context);

        ParentLink link;
        link.id = int32_t(id);
        const auto parentIt = record.find("parent");
        if (parentIt != record.end() && !parentIt->is_null()) link.parentValid = jsonToInt64(*parentIt, &link.parent);
        links->push_back(link);

        if (type == ObjectType::Mesh) {
            if (!readMeshFields(record, name, scene->materials.size(), object, context, error)) return false;
        } else if (type == ObjectType::Camera) {
            readCameraFields(record, object);
        } else if (type == ObjectType::Light) {
            readLightFields(record, object, context);
        }
        context->reportNulls();
    }
    return true;
}

// Links every object to its parent in file order. A link is refused when the parent is missing
// or out of range, is the object itself, would close a cycle, or would make a chain longer than
// the scene's walks follow.
void linkParents(const std::vector<ParentLink>& links, std::unordered_map<int32_t, LinkNode>* nodes,
                 LoadContext* context) {
    for (const ParentLink& link : links) {
        if (link.parentValid && link.parent == 0) continue;
        LinkNode& child = nodes->at(link.id);
        const bool named = link.parentValid && link.parent >= 1 && link.parent <= std::numeric_limits<int32_t>::max();
        const auto parentIt = named ? nodes->find(int32_t(link.parent)) : nodes->end();
        LinkNode* parent = parentIt != nodes->end() ? &parentIt->second : nullptr;
        bool accepted = parent != nullptr && parent != &child;
        if (accepted) {
            // Objects from the root down to the new parent; accepted links never form a cycle
            // and never exceed the limit, so this walk ends within kMaxParentChainSteps steps.
            int32_t depth = 0;
            for (const LinkNode* node = parent; node; node = node->parent) {
                if (node == &child) {
                    accepted = false;
                    break;
                }
                ++depth;
            }
            if (accepted && depth + child.height > kMaxParentChainSteps) accepted = false;
        }
        if (!accepted) {
            context->warn("Ignored invalid parent link of object " + std::to_string(link.id) + ".");
            continue;
        }
        child.parent = parent;
        child.object->parent = parent->object->id;  // as Scene::setParent without keeping the world transform
        // Heights above the new link grow until a node already stands over a longer chain.
        int32_t height = child.height;
        for (LinkNode* node = parent; node && node->height < height + 1; node = node->parent) {
            node->height = height + 1;
            height = node->height;
        }
    }
}

OrbitCamera readViewportCamera(const Json& document, LoadContext* context) {
    const Json& viewport = jsonSubObject(document, "viewport", kEmptyObject);
    const Json& stored = jsonSubObject(viewport, "camera", kEmptyObject);
    OrbitCamera camera;
    camera.target = readVec3(jsonSubObject(stored, "target", kNullJson), camera.target, &context->sawNull);
    camera.distance = jsonValueOr<float>(stored, "distance", camera.distance);
    camera.yawDeg = jsonValueOr<float>(stored, "yawDeg", camera.yawDeg);
    camera.pitchDeg = jsonValueOr<float>(stored, "pitchDeg", camera.pitchDeg);
    camera.fovDeg = jsonValueOr<float>(stored, "fovDeg", camera.fovDeg);
    camera.orthographic = jsonValueOr<bool>(stored, "orthographic", camera.orthographic);
    context->reportNulls();
    return camera;
}

bool parseDocument(const Json& document, SceneFileData* out, std::string* error, LoadContext* context,
                   const std::string& folder) {
    if (jsonValueOr<std::string>(document, "format", std::string()) != kSceneFormatName) {
        setError(error, "The file is not a KIVO project (missing \"format\": \"KIVO\").");
        return false;
    }
    const Json& version = jsonSubObject(document, "formatVersion", kEmptyObject);
    const int32_t major = jsonValueOr<int32_t>(version, "major", 0);
    const int32_t minor = jsonValueOr<int32_t>(version, "minor", 0);
    if (major != kSceneFormatMajor) {
        setError(error, "Unsupported KIVO format version " + std::to_string(major) + "." + std::to_string(minor) +
                            " (this build reads version " + std::to_string(kSceneFormatMajor) + ".x).");
        return false;
    }
    if (minor > kSceneFormatMinor) {
        context->warn("The project was written by a newer KIVO version; newer data will be ignored.");
    }

    Scene scene;
    std::vector<int32_t> textureMap;
    readTextures(jsonSubObject(document, "textures", kEmptyArray), folder, &scene, &textureMap, context);
    readMaterials(jsonSubObject(document, "materials", kEmptyArray), textureMap, &scene, context);

    std::vector<ParentLink> links;
    std::unordered_map<int32_t, LinkNode> nodes;
    if (!readObjects(jsonSubObject(document, "objects", kEmptyArray), &scene, &links, &nodes, context, error)) {
        return false;
    }
    linkParents(links, &nodes, context);
    const OrbitCamera camera = readViewportCamera(document, context);

    out->scene = std::move(scene);
    out->camera = camera;
    return true;
}

// A mesh array either packed by the document parser or converted from ordinary JSON.
template <typename T>
struct MeshArray {
    const uint8_t* packed = nullptr;
    size_t packedCount = 0;
    std::vector<T> values;

    size_t size() const { return packed ? packedCount : values.size(); }
    bool empty() const { return size() == 0; }
    T operator[](size_t i) const {
        if (!packed) return values[i];
        T value;
        std::memcpy(&value, packed + 4 * i, sizeof value);
        return value;
    }
};

// The member as the reader converts it, taken straight from a packed array when it is one.
template <typename T>
MeshArray<T> meshArray(const Json& record, const char* key, bool* sawNull) {
    MeshArray<T> array;
    if (!record.is_object()) return array;
    const auto it = record.find(key);
    if (it == record.end()) return array;
    PackedArray kind;
    if (packedArray(*it, &kind, &array.packed, &array.packedCount)) {
        if (kind == PackedArray::FloatsWithNulls) *sawNull = true;
        return array;
    }
    if constexpr (std::is_same_v<T, float>) {
        jsonFloatArray(*it, 0.0f, &array.values, sawNull);
    } else {
        if (!it->is_null()) jsonConvert(*it, &array.values);
    }
    return array;
}

}  // namespace

bool meshFromJson(const Json& value, Mesh* mesh, std::string* error, bool* sawNull) {
    mesh->clear();
    bool nulls = false;
    const MeshArray<float> positions = meshArray<float>(value, "positions", &nulls);
    const MeshArray<uint32_t> counts = meshArray<uint32_t>(value, "faceVertexCounts", &nulls);
    const MeshArray<uint32_t> indices = meshArray<uint32_t>(value, "faceVertexIndices", &nulls);
    const MeshArray<int32_t> smooth = meshArray<int32_t>(value, "faceSmooth", &nulls);
    const MeshArray<float> uvs = meshArray<float>(value, "cornerUVs", &nulls);
    if (nulls && sawNull) *sawNull = true;

    if (positions.size() % 3 != 0) {
        setError(error, "mesh positions array length is not a multiple of 3");
        return false;
    }
    uint64_t cornerCount = 0;
    for (size_t f = 0; f < counts.size(); ++f) cornerCount += counts[f];
    if (cornerCount != indices.size()) {
        setError(error, "mesh face index count does not match faceVertexCounts");
        return false;
    }
    if (!uvs.empty() && uvs.size() != 2 * cornerCount) {
        setError(error, "mesh cornerUVs length does not match the number of face corners");
        return false;
    }

    mesh->positions.edit().reserve(positions.size() / 3);
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        mesh->addVertex(glm::vec3(positions[i], positions[i + 1], positions[i + 2]));
    }
    std::vector<Face>& faces = mesh->faces.edit();
    faces.reserve(counts.size());
    size_t next = 0;
    for (size_t f = 0; f < counts.size(); ++f) {
        Face face;
        face.smooth = f < smooth.size() && smooth[f] != 0;
        const uint32_t count = counts[f];
        face.corners.reserve(count);
        for (size_t c = next; c < next + count; ++c) face.corners.push_back(indices[c]);
        if (!uvs.empty()) {
            face.uvs.reserve(count);
            for (size_t c = next; c < next + count; ++c) face.uvs.emplace_back(uvs[2 * c], uvs[2 * c + 1]);
        }
        next += count;
        faces.push_back(std::move(face));
    }
    ++mesh->revision;
    return mesh->validate(error);
}

bool parseSceneJson(const std::string& text, SceneFileData* out, std::string* error,
                    std::vector<std::string>* warnings, const std::string& folder) {
    Json document;
    if (!parseSceneDocument(text, &document)) document = Json(Json::value_t::discarded);
    return parseSceneJsonDocument(document, out, error, warnings, folder);
}

bool parseSceneJsonDocument(const Json& document, SceneFileData* out, std::string* error,
                            std::vector<std::string>* warnings, const std::string& folder) {
    if (!document.is_object()) {
        setError(error, "The file is not a valid KIVO project (malformed JSON).");
        return false;
    }
    LoadContext context;
    context.warnings = warnings;
    try {
        return parseDocument(document, out, error, &context, folder);
    } catch (const Json::exception& e) {
        setError(error, std::string("The project file contains invalid data: ") + e.what());
    } catch (const std::system_error& e) {
        setError(error, std::string("The project file could not be read: ") + e.what());
    }
    return false;
}

bool loadSceneFile(const std::string& path, SceneFileData* out, std::string* error,
                   std::vector<std::string>* warnings) {
    try {
        Json document;
        {
            std::string text;
            if (!readFile(path, &text, error)) return false;
            if (!parseSceneDocument(text, &document)) document = Json(Json::value_t::discarded);
        }
        // The text is freed before the scene is built from the document, so a large file's text
        // and its meshes are never held at once.
        const std::string folder = pathToUtf8(utf8ToPath(path).parent_path());
        return parseSceneJsonDocument(document, out, error, warnings, folder);
    } catch (const std::system_error& e) {
        setError(error, "Cannot open file for reading: " + path + " (" + e.what() + ")");
    }
    return false;
}

}  // namespace kivo
