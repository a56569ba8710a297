#include "io/glb_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "io/files.h"
#include "kivo_version.h"
#include "scene/error_text.h"
#include "scene/numbers.h"
#include "scene/render_mesh.h"
#include "scene/scene.h"

namespace kivo {

namespace {

using Json = nlohmann::ordered_json;

// The largest float not above pi/2 (the float nearest to pi/2 lies above it).
constexpr float kHalfPi = 1.5707962f;

// The numbers glTF takes from OpenGL's enumerations.
namespace gl {
constexpr int32_t kUnsignedInt = 5125;            // accessor componentType
constexpr int32_t kFloat = 5126;                  // accessor componentType
constexpr int32_t kArrayBuffer = 34962;           // bufferView target: vertex attributes
constexpr int32_t kElementArrayBuffer = 34963;    // bufferView target: indices
constexpr int32_t kTriangles = 4;                 // primitive mode
constexpr int32_t kLinear = 9729;                 // sampler magFilter
constexpr int32_t kLinearMipmapLinear = 9987;     // sampler minFilter
constexpr int32_t kRepeat = 10497;                // sampler wrapS and wrapT
}  // namespace gl

// The GLB container: header magic "glTF", version 2, chunk types "JSON" and "BIN\0".
constexpr uint32_t kGlbMagic = 0x46546C67;
constexpr uint32_t kGlbVersion = 2;
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
constexpr size_t kGlbHeaderLength = 12;
constexpr size_t kChunkHeaderLength = 8;

// The shortest decimal that reads back as the same float, as a double, so the JSON shows "0.8"
// rather than the float's exact binary value. Non-finite values must be replaced beforehand.
double jsonFloat(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = double(value);
    std::from_chars(text, written.ptr, result);
    return result;
}

Json jsonVec(const float* values, int count) {
    Json array = Json::array();
    for (int i = 0; i < count; ++i) array.push_back(jsonFloat(values[i]));
    return array;
}

void appendU32LE(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}

// Pads the blob with zeros to a multiple of 4, appends the data there and returns its offset.
size_t appendAligned(std::vector<uint8_t>& blob, const void* data, size_t size) {
    blob.resize((blob.size() + 3) & ~size_t(3), 0);
    const size_t offset = blob.size();
    const auto* bytes = static_cast<const uint8_t*>(data);
    blob.insert(blob.end(), bytes, bytes + size);
    return offset;
}

// Which kind of data a buffer view holds; images have no target.
enum class ViewTarget { None, Vertices, Indices };

struct GlbBufferViewSpec {
    size_t offset = 0;
    size_t size = 0;
    ViewTarget target = ViewTarget::None;
};

struct MeshEntry {
    std::string name;
    int32_t position = -1;
    int32_t normal = -1;
    int32_t texcoord = -1;
    int32_t indices = -1;
    int32_t material = -1;
};

bool validIndex(int32_t index, size_t count) {
    return index >= 0 && size_t(index) < count;
}

// Keeps the vertex data finite: a bad coordinate becomes 0, a bad normal points up.
void sanitizeRenderMesh(RenderMesh& mesh) {
    for (glm::vec3& p : mesh.positions) {
        for (int axis = 0; axis < 3; ++axis) p[axis] = finiteOr(p[axis], 0.0f);
    }
    for (glm::vec3& n : mesh.normals) {
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) n = glm::vec3(0, 1, 0);
    }
    for (glm::vec2& uv : mesh.uvs) {
        uv.x = finiteOr(uv.x, 0.0f);
        uv.y = 1.0f - finiteOr(uv.y, 0.0f);
    }
}

Json accessor(int32_t view, int32_t componentType, size_t count, const char* type) {
    return Json{{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
}

Json materialJson(const Material& material, int32_t texture, bool* usesTextureTransform) {
    float color[4];
    const float defaults[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    for (int i = 0; i < 4; ++i) color[i] = std::clamp(finiteOr(material.baseColor[i], defaults[i]), 0.0f, 1.0f);
    Json pbr{{"baseColorFactor", jsonVec(color, 4)},
             {"metallicFactor", jsonFloat(std::clamp(finiteOr(material.metallic, 0.0f), 0.0f, 1.0f))},
             {"roughnessFactor", jsonFloat(std::clamp(finiteOr(material.roughness, 0.5f), 0.0f, 1.0f))}};
    if (texture >= 0) {
        Json textureInfo{{"index", texture}, {"texCoord", 0}};
        if (material.hasTextureTransform()) {
            const float offset[2] = {finiteOr(material.uvOffset.x, 0.0f), finiteOr(material.uvOffset.y, 0.0f)};
            const float scale[2] = {finiteOr(material.uvScale.x, 1.0f), finiteOr(material.uvScale.y, 1.0f)};
            const float rotation = finiteOr(material.uvRotationDeg * kDegToRad, 0.0f);
            textureInfo["extensions"]["KHR_texture_transform"] = Json{
                {"offset", jsonVec(offset, 2)}, {"rotation", jsonFloat(rotation)}, {"scale", jsonVec(scale, 2)}};
            *usesTextureTransform = true;
        }
        pbr["baseColorTexture"] = std::move(textureInfo);
    }
    // alphaCutoff keeps its default of 0.5 and is therefore not written.
    return Json{{"name", material.name},
                {"pbrMetallicRoughness", std::move(pbr)},
                {"alphaMode", color[3] < 1.0f ? "BLEND" : "OPAQUE"}};
}

Json cameraJson(const SceneObject& object) {
    // glTF needs yfov > 0, znear > 0 and zfar > znear; without a usable zfar the projection is
    // infinite, which glTF expresses by leaving zfar out.
    float yfov = object.yfovDeg * kDegToRad;
    if (!std::isfinite(yfov) || yfov <= 0.0f) yfov = 50.0f * kDegToRad;
    float znear = object.znear;
    if (!std::isfinite(znear) || znear <= 0.0f) znear = 0.1f;
    Json perspective{{"yfov", jsonFloat(yfov)}, {"znear", jsonFloat(znear)}};
    if (std::isfinite(object.zfar) && object.zfar > znear) perspective["zfar"] = jsonFloat(object.zfar);
    return Json{{"name", object.name}, {"type", "perspective"}, {"perspective", std::move(perspective)}};
}

Json lightJson(const SceneObject& object) {
    float color[3];
    for (int i = 0; i < 3; ++i) color[i] = std::clamp(finiteOr(object.color[i], 1.0f), 0.0f, 1.0f);
    Json light{{"name", object.name},
               {"color", jsonVec(color, 3)},
               {"intensity", jsonFloat(std::max(finiteOr(object.intensity, 50.0f), 0.0f))}};
    switch (object.lightType) {
    case LightType::Directional: light["type"] = "directional"; break;
    case LightType::Spot: light["type"] = "spot"; break;
    default: light["type"] = "point"; break;
    }
    // A range of 0 means unlimited here; glTF says so by leaving range out.
    if (std::isfinite(object.range) && object.range > 0.0f) {
        light["range"] = jsonFloat(object.range);
    }
    if (object.lightType == LightType::Spot) {
        // glTF: 0 <= inner < outer <= pi/2.
        const float outer = std::clamp(finiteOr(object.outerConeDeg * kDegToRad, kHalfPi / 2), 1e-4f, kHalfPi);
        float inner = std::max(finiteOr(object.innerConeDeg * kDegToRad, 0.0f), 0.0f);
        if (inner >= outer) inner = outer * 0.99f;
        light["spot"] = Json{{"innerConeAngle", jsonFloat(inner)}, {"outerConeAngle", jsonFloat(outer)}};
    }
    return light;
}

// Translation, rotation and scale of the node, always finite and with a unit quaternion.
void writeNodeTransform(const glm::mat4& local, Json& node) {
    Transform transform = decomposeTransform(local);
    glm::quat rotation = transform.rotation();
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                   rotation.w * rotation.w);
    if (std::isfinite(length) && length > 0.0f) {
        rotation = glm::quat(rotation.w / length, rotation.x / length, rotation.y / length, rotation.z / length);
    } else {
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    float translation[3];
    float scale[3];
    for (int i = 0; i < 3; ++i) {
        translation[i] = finiteOr(transform.position[i], 0.0f);
        scale[i] = finiteOr(transform.scale[i], 1.0f);
    }
    const float quaternion[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    node["translation"] = jsonVec(translation, 3);
    node["rotation"] = jsonVec(quaternion, 4);
    node["scale"] = jsonVec(scale, 3);
}

// Node index of each exported object's nearest exported ancestor, -1 for roots.
std::vector<int32_t> nodeParents(const Scene& scene, const std::vector<const SceneObject*>& nodes,
                                 const std::vector<std::pair<int32_t, int32_t>>& nodeOfId) {
    auto nodeIndexOf = [&](int32_t id) {
        auto it = std::lower_bound(nodeOfId.begin(), nodeOfId.end(), std::make_pair(id, INT32_MIN));
        return (it != nodeOfId.end() && it->first == id) ? it->second : -1;
    };
    std::vector<int32_t> parents(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        int32_t id = nodes[i]->parent;
        for (int step = 0; id != 0 && step < kMaxParentChainSteps; ++step) {
            const int32_t node = nodeIndexOf(id);
            if (node >= 0) {
                parents[i] = node;
                break;
            }
            const SceneObject* object = scene.findObject(id);
            id = object ? object->parent : 0;
        }
    }
    // A cyclic parent chain (only possible in a damaged scene) would make a node its own
    // ancestor, which glTF forbids: the link that closes a cycle is cut.
    std::vector<uint8_t> state(nodes.size(), 0);  // 0 unvisited, 1 on the current path, 2 done
    for (size_t start = 0; start < nodes.size(); ++start) {
        int32_t node = int32_t(start);
        while (node >= 0 && state[size_t(node)] == 0) {
            state[size_t(node)] = 1;
            const int32_t parent = parents[size_t(node)];
            if (parent >= 0 && state[size_t(parent)] == 1) parents[size_t(node)] = -1;
            node = parents[size_t(node)];
        }
        for (node = int32_t(start); node >= 0 && state[size_t(node)] == 1; node = parents[size_t(node)]) {
            state[size_t(node)] = 2;
        }
    }
    return parents;
}

// One export's state. The steps below fill it in the order glTF indexes refer to each other:
// nodes, then meshes (with their accessors and buffer views), then the materials and textures
// the meshes use; the JSON sections and the container are written from it last.
struct GlbWriter {
    const Scene& scene;
    Json gltf;
    std::vector<std::string> extensionsUsed;

    // Nodes: the exported objects in scene order, with their world matrices.
    std::vector<const SceneObject*> nodes;
    std::vector<glm::mat4> nodeWorlds;
    std::vector<std::pair<int32_t, int32_t>> nodeOfId;  // sorted (object id, node index)
    std::vector<int32_t> nodeMesh;                      // glTF mesh of each node, -1 for none

    // The binary chunk and its views.
    std::vector<uint8_t> bin;
    std::vector<GlbBufferViewSpec> views;
    Json accessors = Json::array();

    std::vector<MeshEntry> meshes;
    std::vector<int32_t> gltfMaterialOf;  // per scene material, -1 when unused
    std::vector<int32_t> usedMaterials;   // scene material indices in first-use order
    std::vector<int32_t> gltfTextureOf;   // per scene texture, -1 when unused
    std::vector<int32_t> usedTextures;    // scene texture indices in first-use order
    std::vector<int32_t> imageViews;      // buffer view of each used texture's image

    explicit GlbWriter(const Scene& source)
        : scene(source),
          gltfMaterialOf(source.materials.size(), -1),
          gltfTextureOf(source.textures.size(), -1) {}

    int32_t addBufferView(const void* data, size_t size, ViewTarget target) {
        const size_t offset = appendAligned(bin, data, size);
        views.push_back({offset, size, target});
        return int32_t(views.size() - 1);
    }

    // A float accessor over a new vertex buffer view; returns the accessor's index.
    int32_t addVertexAccessor(const void* data, size_t count, size_t componentCount, const char* type) {
        const int32_t view = addBufferView(data, count * componentCount * sizeof(float), ViewTarget::Vertices);
        accessors.push_back(accessor(view, gl::kFloat, count, type));
        return int32_t(accessors.size() - 1);
    }
};

// The exported objects in scene order; false (with the message) when there is none.
bool collectNodes(GlbWriter& writer, const GlbExportOptions& options, std::string* error) {
    const Scene& scene = writer.scene;
    const std::unordered_set<int32_t> chosen(options.objectIds.begin(), options.objectIds.end());
    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject* object = scene.objects[i].get();
        if (!object || (options.selectedOnly && !chosen.count(object->id))) continue;
        writer.nodeOfId.emplace_back(object->id, int32_t(writer.nodes.size()));
        writer.nodes.push_back(object);
        writer.nodeWorlds.push_back(worlds[i]);
    }
    if (writer.nodes.empty()) {
        setError(error, options.selectedOnly ? "No objects are selected." : "The scene is empty.");
        return false;
    }
    std::sort(writer.nodeOfId.begin(), writer.nodeOfId.end());
    writer.nodeMesh.assign(writer.nodes.size(), -1);
    return true;
}

// One glTF mesh per mesh node with triangles: positions (with bounds), normals, UVs when the
// mesh has them or its material is textured, and 32-bit indices. Materials are numbered in the
// order meshes first use them.
void addMeshes(GlbWriter& writer) {
    const Scene& scene = writer.scene;
    for (size_t nodeIndex = 0; nodeIndex < writer.nodes.size(); ++nodeIndex) {
        const SceneObject& object = *writer.nodes[nodeIndex];
        if (object.type != ObjectType::Mesh || !object.mesh) continue;
        RenderMesh render = object.mesh->buildRenderMesh();
        if (render.indices.empty()) continue;
        sanitizeRenderMesh(render);

        const bool materialValid = validIndex(object.material, scene.materials.size());
        const bool wantsUVs =
            object.mesh->hasUVs() || (materialValid && scene.materials[size_t(object.material)].baseColorTexture >= 0);
        const size_t vertexCount = render.positions.size();

        MeshEntry entry;
        entry.name = object.name;
        Bounds3 bounds;
        for (const glm::vec3& p : render.positions) bounds.extend(p);
        entry.position = writer.addVertexAccessor(render.positions.data(), vertexCount, 3, "VEC3");
        // Exact float values, so the bounds match the data bit for bit.
        writer.accessors.back()["min"] = {double(bounds.min.x), double(bounds.min.y), double(bounds.min.z)};
        writer.accessors.back()["max"] = {double(bounds.max.x), double(bounds.max.y), double(bounds.max.z)};
        entry.normal = writer.addVertexAccessor(render.normals.data(), vertexCount, 3, "VEC3");
        if (wantsUVs) entry.texcoord = writer.addVertexAccessor(render.uvs.data(), vertexCount, 2, "VEC2");
        const int32_t indexView = writer.addBufferView(render.indices.data(), render.indices.size() * sizeof(uint32_t),
                                                       ViewTarget::Indices);
        entry.indices = int32_t(writer.accessors.size());
        writer.accessors.push_back(accessor(indexView, gl::kUnsignedInt, render.indices.size(), "SCALAR"));
        if (materialValid) {
            int32_t& mapped = writer.gltfMaterialOf[size_t(object.material)];
            if (mapped < 0) {
                mapped = int32_t(writer.usedMaterials.size());
                writer.usedMaterials.push_back(object.material);
            }
            entry.material = mapped;
        }
        writer.nodeMesh[nodeIndex] = int32_t(writer.meshes.size());
        writer.meshes.push_back(std::move(entry));
    }
}

// The images of the used materials' textures go into the binary chunk, in first-use order.
void addTextureImages(GlbWriter& writer) {
    const Scene& scene = writer.scene;
    for (int32_t materialIndex : writer.usedMaterials) {
        const int32_t texture = scene.materials[size_t(materialIndex)].baseColorTexture;
        if (!validIndex(texture, scene.textures.size()) || !scene.textures[size_t(texture)].data) continue;
        if (writer.gltfTextureOf[size_t(texture)] >= 0) continue;
        writer.gltfTextureOf[size_t(texture)] = int32_t(writer.usedTextures.size());
        writer.usedTextures.push_back(texture);
        const std::vector<uint8_t>& bytes = scene.textures[size_t(texture)].data->bytes;
        writer.imageViews.push_back(writer.addBufferView(bytes.data(), bytes.size(), ViewTarget::None));
    }
}

// "buffers", "bufferViews" and "accessors", when there is binary data.
void writeBuffers(GlbWriter& writer) {
    if (!writer.bin.empty()) {
        writer.gltf["buffers"] = Json::array({Json{{"byteLength", writer.bin.size()}}});
        Json views = Json::array();
        for (const GlbBufferViewSpec& view : writer.views) {
            Json entry{{"buffer", 0}, {"byteOffset", view.offset}, {"byteLength", view.size}};
            if (view.target == ViewTarget::Vertices) entry["target"] = gl::kArrayBuffer;
            if (view.target == ViewTarget::Indices) entry["target"] = gl::kElementArrayBuffer;
            views.push_back(std::move(entry));
        }
        writer.gltf["bufferViews"] = std::move(views);
    }
    if (!writer.accessors.empty()) writer.gltf["accessors"] = std::move(writer.accessors);
}

// "samplers", "images", "textures" and "materials": one repeating, trilinear sampler shared by
// every texture.
void writeMaterialsAndTextures(GlbWriter& writer) {
    const Scene& scene = writer.scene;
    if (!writer.usedTextures.empty()) {
        writer.gltf["samplers"] = Json::array({Json{{"magFilter", gl::kLinear},
                                                    {"minFilter", gl::kLinearMipmapLinear},
                                                    {"wrapS", gl::kRepeat},
                                                    {"wrapT", gl::kRepeat}}});
        Json images = Json::array();
        Json textures = Json::array();
        for (size_t i = 0; i < writer.usedTextures.size(); ++i) {
            const Texture& texture = scene.textures[size_t(writer.usedTextures[i])];
            images.push_back(Json{{"name", texture.name},
                                  {"mimeType", texture.data->mimeType},
                                  {"bufferView", writer.imageViews[i]}});
            textures.push_back(Json{{"name", texture.name}, {"sampler", 0}, {"source", int32_t(i)}});
        }
        writer.gltf["images"] = std::move(images);
        writer.gltf["textures"] = std::move(textures);
    }
    if (!writer.usedMaterials.empty()) {
        bool usesTextureTransform = false;
        Json materials = Json::array();
        for (int32_t materialIndex : writer.usedMaterials) {
            const Material& material = scene.materials[size_t(materialIndex)];
            const int32_t texture = validIndex(material.baseColorTexture, scene.textures.size())
                                        ? writer.gltfTextureOf[size_t(material.baseColorTexture)]
                                        : -1;
            materials.push_back(materialJson(material, texture, &usesTextureTransform));
        }
        writer.gltf["materials"] = std::move(materials);
        if (usesTextureTransform) writer.extensionsUsed.push_back("KHR_texture_transform");
    }
}

// "meshes": one triangle-list primitive each.
void writeMeshes(GlbWriter& writer) {
    if (writer.meshes.empty()) return;
    Json meshList = Json::array();
    for (const MeshEntry& mesh : writer.meshes) {
        Json attributes{{"POSITION", mesh.position}, {"NORMAL", mesh.normal}};
        if (mesh.texcoord >= 0) attributes["TEXCOORD_0"] = mesh.texcoord;
        Json primitive{{"attributes", std::move(attributes)}, {"indices", mesh.indices}, {"mode", gl::kTriangles}};
        if (mesh.material >= 0) primitive["material"] = mesh.material;
        meshList.push_back(Json{{"name", mesh.name}, {"primitives", Json::array({std::move(primitive)})}});
    }
    writer.gltf["meshes"] = std::move(meshList);
}

// "cameras", "nodes", "scenes", "scene" and the punctual lights: each node's transform is local
// to its nearest exported ancestor; cameras and lights are numbered in node order.
void writeNodes(GlbWriter& writer) {
    const size_t count = writer.nodes.size();
    const std::vector<int32_t> parents = nodeParents(writer.scene, writer.nodes, writer.nodeOfId);
    std::vector<std::vector<int32_t>> children(count);
    Json roots = Json::array();
    for (size_t i = 0; i < count; ++i) {
        if (parents[i] >= 0) {
            children[size_t(parents[i])].push_back(int32_t(i));
        } else {
            roots.push_back(int32_t(i));
        }
    }
    Json cameras = Json::array();
    Json lights = Json::array();
    Json nodeList = Json::array();
    for (size_t i = 0; i < count; ++i) {
        const SceneObject& object = *writer.nodes[i];
        Json node{{"name", object.name}};
        if (!children[i].empty()) node["children"] = children[i];
        const glm::mat4 parentWorld = parents[i] >= 0 ? writer.nodeWorlds[size_t(parents[i])] : glm::mat4(1.0f);
        writeNodeTransform(glm::inverse(parentWorld) * writer.nodeWorlds[i], node);
        if (writer.nodeMesh[i] >= 0) node["mesh"] = writer.nodeMesh[i];
        if (object.type == ObjectType::Camera) {
            node["camera"] = cameras.size();
            cameras.push_back(cameraJson(object));
        } else if (object.type == ObjectType::Light) {
            node["extensions"]["KHR_lights_punctual"]["light"] = lights.size();
            lights.push_back(lightJson(object));
        }
        nodeList.push_back(std::move(node));
    }
    if (!cameras.empty()) writer.gltf["cameras"] = std::move(cameras);
    writer.gltf["nodes"] = std::move(nodeList);
    writer.gltf["scenes"] = Json::array({Json{{"name", "Scene"}, {"nodes", std::move(roots)}}});
    writer.gltf["scene"] = 0;
    if (!lights.empty()) {
        writer.extensionsUsed.insert(writer.extensionsUsed.begin(), "KHR_lights_punctual");
        writer.gltf["extensions"]["KHR_lights_punctual"]["lights"] = std::move(lights);
    }
}

// The container: header, the JSON chunk padded with blanks, the BIN chunk (when there is data)
// padded with zeros. Names that are not valid UTF-8 are written with U+FFFD.
bool frameGlb(const Json& gltf, const std::vector<uint8_t>& bin, std::vector<uint8_t>& out, std::string* error) {
    std::string jsonText;
    try {
        jsonText = gltf.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        setError(error, std::string("Failed to generate glTF JSON: ") + e.what());
        return false;
    }
    if (jsonText.empty()) {
        setError(error, "Failed to generate glTF JSON.");
        return false;
    }
    jsonText.resize((jsonText.size() + 3) & ~size_t(3), ' ');
    const size_t paddedBinLength = (bin.size() + 3) & ~size_t(3);
    const uint64_t totalLength = glbFileLength(jsonText.size(), paddedBinLength);
    if (totalLength > kMaxGlbFileLength) {
        setError(error, "The scene is too large for a GLB file.");
        return false;
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(totalLength));
    appendU32LE(bytes, kGlbMagic);
    appendU32LE(bytes, kGlbVersion);
    appendU32LE(bytes, uint32_t(totalLength));
    appendU32LE(bytes, uint32_t(jsonText.size()));
    appendU32LE(bytes, kChunkJson);
    bytes.insert(bytes.end(), jsonText.begin(), jsonText.end());
    if (paddedBinLength > 0) {
        appendU32LE(bytes, uint32_t(paddedBinLength));
        appendU32LE(bytes, kChunkBin);
        bytes.insert(bytes.end(), bin.begin(), bin.end());
        bytes.resize(bytes.size() + (paddedBinLength - bin.size()), 0);
    }
    out = std::move(bytes);
    return true;
}

}  // namespace

uint64_t glbFileLength(uint64_t jsonLength, uint64_t binLength) {
    return binLength == 0 ? kGlbHeaderLength + kChunkHeaderLength + jsonLength
                          : kGlbHeaderLength + 2 * kChunkHeaderLength + jsonLength + binLength;
}

bool exportGlb(const Scene& scene, const GlbExportOptions& options, std::vector<uint8_t>& out,
               std::string* error) {
    GlbWriter writer(scene);
    if (!collectNodes(writer, options, error)) return false;
    addMeshes(writer);
    addTextureImages(writer);

    // The JSON sections in the order readers expect to find them.
    writer.gltf["asset"] =
        Json{{"version", "2.0"}, {"generator", std::string(KIVO_PRODUCT_NAME) + " " + KIVO_VERSION}};
    writeBuffers(writer);
    writeMaterialsAndTextures(writer);
    writeMeshes(writer);
    writeNodes(writer);
    if (!writer.extensionsUsed.empty()) writer.gltf["extensionsUsed"] = writer.extensionsUsed;
    return frameGlb(writer.gltf, writer.bin, out, error);
}

bool exportGlbFile(const Scene& scene, const std::string& path, const GlbExportOptions& options,
                   std::string* error) {
    std::vector<uint8_t> bytes;
    if (!exportGlb(scene, options, bytes, error)) return false;
    return writeFileAtomic(path, bytes.data(), bytes.size(), error);
}

}  // namespace kivo
