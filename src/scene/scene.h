// The scene model: materials, textures and objects (meshes, cameras, lights, spawn points), each
// object with a local transform and an optional parent, plus the transform math every other part
// uses. A Scene is a plain value: copying it is deep (each mesh copy gets a new mesh id and shares
// its geometry until one side changes it), written by the compiler through ValuePtr, so a new
// field is copied without further code.
// Lookups by id are linear searches; nothing is cached. Work on many objects at once goes through
// the batch operations, which index the scene once. No operation throws or reports messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "scene/mesh.h"
#include "scene/texture_data.h"
#include "scene/value_ptr.h"

namespace kivo {

// Longest parent chain, in objects, that the scene lets setParent build; every walk up a chain
// (world matrix, ancestor test, cycle check) takes at most this many steps.
inline constexpr int kMaxParentChainSteps = 4096;

// Object ids run from 1 to kMaxObjectId: the scene hands out no other id and the scene file
// reader accepts no other, so every saved scene reopens. 0 means "no object".
inline constexpr int32_t kMaxObjectId = 2147483646;

// A new number, never handed out before in this process. Every material and object takes one
// when it is made, and a copy keeps it, so an undo that brings back an earlier state brings back
// the same numbers: a number names one material or object whatever index or id it has, and one
// made since (perhaps at the same index, with the same id) has another. Never saved or compared.
uint64_t newSceneSerial();

struct Material {
    std::string name = "Material";
    glm::vec4 baseColor = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    float metallic = 0.0f;
    float roughness = 0.5f;
    int32_t baseColorTexture = -1;  // index into Scene::textures, -1 (or out of range) for none
    glm::vec2 uvScale = glm::vec2(1.0f, 1.0f);
    glm::vec2 uvOffset = glm::vec2(0.0f, 0.0f);
    float uvRotationDeg = 0.0f;
    uint64_t serial = newSceneSerial();  // see newSceneSerial

    // True when any of scale, offset or rotation differs exactly from the identity; NaN counts.
    bool hasTextureTransform() const;
};

struct Texture {
    std::string name;
    std::shared_ptr<const TextureData> data;  // shared, immutable; may be empty
    std::string path;                   // relative to the scene file; empty when held in the scene
};

struct Transform {
    glm::vec3 position = glm::vec3(0.0f);
    glm::vec3 rotationEulerDeg = glm::vec3(0.0f);  // about X, Y and Z, in degrees
    glm::vec3 scale = glm::vec3(1.0f);             // may be negative

    // T(position) × Rz × Ry × Rx × S(scale).
    glm::mat4 matrix() const;
    // The rotation part of matrix() without scale.
    glm::quat rotation() const;
};

enum class ObjectType : int32_t { Mesh = 0, Camera = 1, Light = 2, SpawnPoint = 3 };
enum class LightType : int32_t { Point = 0, Directional = 1, Spot = 2 };

// "Mesh", "Camera", "Light", "Spawn Point"; "Unknown" for any other value.
const char* objectTypeName(ObjectType type);
// "Point", "Directional", "Spot"; "Unknown" for any other value.
const char* lightTypeName(LightType type);

// The inverse of Transform::matrix for matrices without shear (scale sign carried by x,
// near-zero angles and near-one scales snapped).
Transform decomposeTransform(const glm::mat4& matrix);
// Sets `local` so that it places an object at `world` below a parent at `parentWorld`. A parent
// squashed to zero scale has no inverse; the product is then not finite and `local` is left as
// it is, so a flat parent never turns its children's transforms into NaN.
void setLocalForWorld(Transform& local, const glm::mat4& parentWorld, const glm::mat4& world);
// A transform at `position` whose -Z axis points at `target` and whose +Y is as close to world up
// as possible. The target must differ from the position and not lie straight above or below it.
Transform lookAtTransform(const glm::vec3& position, const glm::vec3& target);

struct SceneObject {
    std::string name;
    Transform transform;  // local, relative to the parent
    int32_t parent = 0;   // 0, or an id that names no object, for none
    bool visible = true;
    ValuePtr<Mesh> mesh;         // a new empty mesh for ObjectType::Mesh, else empty
    int32_t material = -1;       // index into Scene::materials, -1 (or out of range) for none
    float yfovDeg = 50.0f;
    float znear = 0.1f;
    float zfar = 1000.0f;
    LightType lightType = LightType::Point;
    glm::vec3 color = glm::vec3(1.0f);
    float intensity = 50.0f;
    float range = 0.0f;  // 0 for unlimited
    float innerConeDeg = 0.0f;
    float outerConeDeg = 45.0f;
    int32_t id = 0;
    ObjectType type = ObjectType::Mesh;
    uint64_t serial = newSceneSerial();  // see newSceneSerial; a duplicate takes a new one

    SceneObject(int32_t id, ObjectType type, std::string name);
    // Deep copies: the mesh is copied (new mesh id, revision 1); every other field, id and parent
    // included, is kept.
    SceneObject(const SceneObject&) = default;
    SceneObject& operator=(const SceneObject&) = default;
    SceneObject(SceneObject&&) noexcept = default;
    SceneObject& operator=(SceneObject&&) noexcept = default;
    ~SceneObject() = default;
};

class Scene;

// The object names of a scene, indexed once, for giving out many unique names in a row: take
// answers as Scene::uniqueObjectName would on the scene holding every name taken so far, without
// rescanning. Numbered names are found from a per-stem mark below which every number is in use.
struct ObjectNameIndex {
    std::unordered_map<std::string, uint32_t> used;      // name -> objects holding it
    std::unordered_map<std::string, int32_t> firstFree;  // stem -> every lower suffix is in use

    ObjectNameIndex() = default;
    explicit ObjectNameIndex(const Scene& scene);
    bool contains(const std::string& name) const { return used.count(name) != 0; }
    void add(const std::string& name) { ++used[name]; }
    // The unique name for `base`, recorded as in use.
    std::string take(const std::string& base);
};

class Scene {
public:
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<ValuePtr<SceneObject>> objects;  // scene order
    int32_t nextObjectId = 1;

    Scene() = default;
    // Deep copies: every mesh copy gets a new mesh id; mesh geometry (copied on write) and texture
    // data are shared.
    Scene(const Scene&) = default;
    Scene& operator=(const Scene&) = default;
    Scene(Scene&&) noexcept = default;
    Scene& operator=(Scene&&) noexcept = default;
    ~Scene() = default;

    // Null for 0 or an id that no object has.
    SceneObject* findObject(int32_t id);
    const SceneObject* findObject(int32_t id) const;

    // Appends a new object with a unique name and the id nextObjectId (then incremented). When
    // nextObjectId is not a usable id (outside 1 … kMaxObjectId, or in use), the largest id + 1 is
    // taken instead; null when that would exceed kMaxObjectId. The id handed out is never 0,
    // negative, above kMaxObjectId or in use.
    SceneObject* addObject(ObjectType type, const std::string& name);
    // Appends an object with the given id and the name unchanged; null for an id outside
    // 1 … kMaxObjectId or in use. nextObjectId becomes id + 1 when that is larger, at most
    // kMaxObjectId.
    SceneObject* addObjectWithId(int32_t id, ObjectType type, const std::string& name);
    // Deep copy inserted right after the source, with a new id (as addObject) and a unique name;
    // children stay with the source. Null when no object has the id or no id is left.
    SceneObject* duplicateObject(int32_t id);
    // Children move to the removed object's parent, keeping their world transform. False when no
    // object has the id.
    bool removeObject(int32_t id);
    // duplicateObject for each id in turn, with the same ids, names, order and results, in time
    // linear in the objects: the copy's id for each entry, 0 where duplicateObject gives null.
    std::vector<int32_t> duplicateObjects(const std::vector<int32_t>& ids);
    // removeObject for each id in turn, with the same results, in time linear in the objects and
    // the moved children's chains; returns how many were removed.
    int32_t removeObjects(const std::vector<int32_t>& ids);

    // Ids of the objects whose parent is `id`, in scene order; for 0 the roots (parent 0 or an id
    // that names no object).
    std::vector<int32_t> childrenOf(int32_t id) const;
    // True when ancestorId occurs on the object's parent chain; an object is not its own ancestor.
    bool isAncestor(int32_t ancestorId, int32_t id) const;
    // Refused (false, nothing changed) for id 0, an unknown id or parent, id == parentId, a link
    // that would close a cycle, or one that would make a chain longer than kMaxParentChainSteps
    // objects. With keepWorld the object's world matrix is kept (shear is lost); under a parent
    // squashed to zero scale, which cannot be inverted, the local transform stays instead.
    bool setParent(int32_t id, int32_t parentId, bool keepWorld);

    // local(root) × … × local(object); identity for 0 or an unknown id.
    glm::mat4 worldMatrix(int32_t id) const;
    // worldMatrix of every object, in scene order, with the same arithmetic but looking parents
    // up through a hash map once, so the whole list costs objects × chain depth.
    std::vector<glm::mat4> worldMatrices() const;
    // World matrix of the object's parent; identity for an unknown id or no parent.
    glm::mat4 parentWorldMatrix(int32_t id) const;
    // Sets the local transform so that the world matrix becomes `world`; nothing for an unknown id,
    // or when no finite transform gives it (a parent squashed to zero scale, a non-finite `world`).
    void setWorldMatrix(int32_t id, const glm::mat4& world);

    // The base ("Object" when empty) when free; otherwise its numeric suffix ".N" stripped and
    // the first free ".001" … ".99999"; the stripped name when all are taken.
    std::string uniqueObjectName(const std::string& base) const;
    // Index of an entry holding the same TextureData record (pointer identity), else appends.
    int32_t addTexture(Texture texture);
    // Appends the default material when there is none; always returns 0.
    int32_t ensureDefaultMaterial();

private:
    // The id the next new object receives (see addObject), or 0 when none is left.
    int32_t takeNextObjectId();
    size_t indexOfObject(int32_t id) const;
};

}  // namespace kivo
