#include "scene/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "scene/numbers.h"

namespace kivo {

namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// "Cube.004" -> "Cube"; names without a dot followed only by (at least one) digit stay whole.
std::string stripNumericSuffix(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return name;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return name;
    }
    return name.substr(0, dot);
}

// Keeps every parent chain within what the bounded walks can see, so that a cycle can never
// hide beyond their reach: true when making `parentId` the parent of `id` would give a chain of
// more than kMaxParentChainSteps objects. A link that does not lengthen the object's chain
// (in data built around the checks) is never refused.
bool linkOverextendsChain(const Scene& scene, int32_t id, int32_t parentId) {
    // Cheap answers first, so that imports and removals in large scenes do not build the maps
    // below for every link. Moving an object up to one of its ancestors only shortens its chain.
    if (scene.isAncestor(parentId, id)) return false;
    // A leaf adds one object below its new parent: fine when the parent's chain is seen to end
    // within the limit.
    const bool isLeaf = std::none_of(scene.objects.begin(), scene.objects.end(),
                                     [id](const ValuePtr<SceneObject>& other) { return other->parent == id; });
    if (isLeaf) {
        int64_t parentChain = 0;
        const SceneObject* walk = scene.findObject(parentId);
        while (walk && parentChain < kMaxParentChainSteps) {
            ++parentChain;
            walk = walk->parent == 0 ? nullptr : scene.findObject(walk->parent);
        }
        if (!walk && parentChain + 1 <= kMaxParentChainSteps) return false;
    }

    std::unordered_map<int32_t, const SceneObject*> byId;
    std::unordered_map<int32_t, std::vector<int32_t>> childIds;
    byId.reserve(scene.objects.size());
    for (const auto& other : scene.objects) {
        byId.emplace(other->id, other.get());
        if (other->parent != 0) childIds[other->parent].push_back(other->id);
    }
    // Bounded by the object count so that a cycle already in the data cannot hang the walk.
    const int64_t walkLimit = static_cast<int64_t>(scene.objects.size());
    auto objectsFromRoot = [&](int32_t start) {
        int64_t count = 0;
        for (auto it = byId.find(start); it != byId.end() && count < walkLimit; it = byId.find(it->second->parent)) {
            ++count;
            if (it->second->parent == 0) break;
        }
        return count;
    };
    // Objects on the longest path from `id` down through its descendants, `id` included.
    int64_t subtreeLevels = 0;
    std::vector<std::pair<int32_t, int64_t>> pending{{id, 1}};
    std::unordered_set<int32_t> visited{id};
    while (!pending.empty() && subtreeLevels <= kMaxParentChainSteps) {
        const auto [current, level] = pending.back();
        pending.pop_back();
        subtreeLevels = std::max(subtreeLevels, level);
        auto children = childIds.find(current);
        if (children == childIds.end()) continue;
        for (int32_t child : children->second) {
            if (visited.insert(child).second) pending.emplace_back(child, level + 1);
        }
    }
    const int64_t newLength = objectsFromRoot(parentId) + subtreeLevels;
    const int64_t oldLength = objectsFromRoot(byId.at(id)->parent) + subtreeLevels;
    return newLength > kMaxParentChainSteps && newLength > oldLength;
}

}  // namespace

void setLocalForWorld(Transform& local, const glm::mat4& parentWorld, const glm::mat4& world) {
    const Transform candidate = decomposeTransform(glm::inverse(parentWorld) * world);
    for (const glm::vec3* part : {&candidate.position, &candidate.rotationEulerDeg, &candidate.scale}) {
        if (!isFinite(*part)) return;
    }
    local = candidate;
}

uint64_t newSceneSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

SceneObject::SceneObject(int32_t objectId, ObjectType objectType, std::string objectName)
    : name(std::move(objectName)), id(objectId), type(objectType) {
    if (type == ObjectType::Mesh) mesh = std::make_unique<Mesh>();
}

size_t Scene::indexOfObject(int32_t id) const {
    if (id == 0) return kNotFound;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->id == id) return i;
    }
    return kNotFound;
}

SceneObject* Scene::findObject(int32_t id) {
    const size_t index = indexOfObject(id);
    return index == kNotFound ? nullptr : objects[index].get();
}

const SceneObject* Scene::findObject(int32_t id) const {
    const size_t index = indexOfObject(id);
    return index == kNotFound ? nullptr : objects[index].get();
}

int32_t Scene::takeNextObjectId() {
    // nextObjectId may have been loaded or set to anything; never hand out 0, a negative or a used id.
    int64_t candidate = nextObjectId;
    if (candidate <= 0 || candidate > kMaxObjectId || findObject(nextObjectId)) {
        int64_t largest = 0;
        for (const auto& object : objects) largest = std::max<int64_t>(largest, object->id);
        candidate = largest + 1;
        if (candidate > kMaxObjectId) return 0;
    }
    // At the top of the range nextObjectId stays on the id just taken, so the next add looks for
    // a free id above the largest and fails instead of wrapping round.
    nextObjectId = static_cast<int32_t>(std::min<int64_t>(candidate + 1, kMaxObjectId));
    return static_cast<int32_t>(candidate);
}

SceneObject* Scene::addObject(ObjectType type, const std::string& name) {
    const int32_t id = takeNextObjectId();
    if (id == 0) return nullptr;
    objects.push_back(std::make_unique<SceneObject>(id, type, uniqueObjectName(name)));
    return objects.back().get();
}

SceneObject* Scene::addObjectWithId(int32_t id, ObjectType type, const std::string& name) {
    if (id <= 0 || id > kMaxObjectId || findObject(id)) return nullptr;
    objects.push_back(std::make_unique<SceneObject>(id, type, name));
    const int64_t following = std::min<int64_t>(static_cast<int64_t>(id) + 1, kMaxObjectId);
    if (nextObjectId <= 0 || following > nextObjectId) nextObjectId = static_cast<int32_t>(following);
    return objects.back().get();
}

SceneObject* Scene::duplicateObject(int32_t id) {
    const size_t index = indexOfObject(id);
    if (index == kNotFound) return nullptr;
    const int32_t copyId = takeNextObjectId();
    if (copyId == 0) return nullptr;
    auto copy = std::make_unique<SceneObject>(*objects[index]);
    copy->id = copyId;
    copy->serial = newSceneSerial();
    copy->name = uniqueObjectName(objects[index]->name);
    auto inserted = objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy));
    return inserted->get();
}

bool Scene::removeObject(int32_t id) {
    const SceneObject* removed = findObject(id);
    if (!removed) return false;
    // A parent id that names no object means none: the children then become roots.
    const int32_t grandparent = findObject(removed->parent) ? removed->parent : 0;
    for (int32_t child : childrenOf(id)) setParent(child, grandparent, true);
    const size_t index = indexOfObject(id);
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::vector<int32_t> Scene::childrenOf(int32_t id) const {
    std::vector<int32_t> result;
    if (id != 0) {
        for (const auto& object : objects) {
            if (object->parent == id) result.push_back(object->id);
        }
        return result;
    }
    std::unordered_set<int32_t> ids;
    ids.reserve(objects.size());
    for (const auto& object : objects) ids.insert(object->id);
    for (const auto& object : objects) {
        if (object->parent == 0 || !ids.count(object->parent)) result.push_back(object->id);
    }
    return result;
}

bool Scene::isAncestor(int32_t ancestorId, int32_t id) const {
    const SceneObject* current = findObject(id);
    for (int step = 0; current && step < kMaxParentChainSteps; ++step) {
        if (current->parent == 0) return false;
        const SceneObject* parent = findObject(current->parent);
        if (!parent) return false;
        if (parent->id == ancestorId) return true;
        current = parent;
    }
    return false;
}

bool Scene::setParent(int32_t id, int32_t parentId, bool keepWorld) {
    SceneObject* object = findObject(id);
    if (!object || id == parentId) return false;
    if (parentId != 0) {
        const SceneObject* walk = findObject(parentId);
        if (!walk) return false;
        for (int step = 0; walk && step < kMaxParentChainSteps; ++step) {
            if (walk->id == id) return false;
            walk = walk->parent == 0 ? nullptr : findObject(walk->parent);
        }
    }

    // A chain holds each object at most once, so only scenes with more objects than the walks'
    // reach can build one too long for them.
    if (parentId != 0 && parentId != object->parent && objects.size() > size_t(kMaxParentChainSteps) &&
        linkOverextendsChain(*this, id, parentId)) {
        return false;
    }

    const glm::mat4 world = worldMatrix(id);
    object->parent = parentId;
    if (keepWorld) setLocalForWorld(object->transform, worldMatrix(parentId), world);
    return true;
}

namespace {

// local(root) × … × local(object), at most kMaxParentChainSteps links; `find` maps an id to
// its object or null.
template <typename Find>
glm::mat4 chainMatrix(const SceneObject* object, const Find& find) {
    glm::mat4 accumulated(1.0f);
    for (int step = 0; object && step < kMaxParentChainSteps; ++step) {
        accumulated = object->transform.matrix() * accumulated;
        object = object->parent == 0 ? nullptr : find(object->parent);
    }
    return accumulated;
}

}  // namespace

glm::mat4 Scene::worldMatrix(int32_t id) const {
    return chainMatrix(findObject(id), [this](int32_t parent) { return findObject(parent); });
}

std::vector<glm::mat4> Scene::worldMatrices() const {
    std::unordered_map<int32_t, const SceneObject*> byId;
    byId.reserve(objects.size());
    for (const auto& object : objects) {
        if (object) byId.emplace(object->id, object.get());
    }
    const auto find = [&byId](int32_t id) -> const SceneObject* {
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    std::vector<glm::mat4> worlds;
    worlds.reserve(objects.size());
    for (const auto& object : objects) worlds.push_back(chainMatrix(object.get(), find));
    return worlds;
}

glm::mat4 Scene::parentWorldMatrix(int32_t id) const {
    const SceneObject* object = findObject(id);
    return object ? worldMatrix(object->parent) : glm::mat4(1.0f);
}

void Scene::setWorldMatrix(int32_t id, const glm::mat4& world) {
    SceneObject* object = findObject(id);
    if (!object) return;
    setLocalForWorld(object->transform, worldMatrix(object->parent), world);
}

std::string Scene::uniqueObjectName(const std::string& base) const {
    const std::string name = base.empty() ? std::string("Object") : base;
    // Most names are free: a plain scan answers that without hashing every name of a large scene
    // on every add.
    const bool taken = std::any_of(objects.begin(), objects.end(),
                                   [&name](const ValuePtr<SceneObject>& object) { return object->name == name; });
    if (!taken) return name;

    std::unordered_set<std::string> used;
    used.reserve(objects.size());
    for (const auto& object : objects) used.insert(object->name);
    const std::string stem = stripNumericSuffix(name);
    char suffix[16];
    for (int n = 1; n <= 99999; ++n) {
        std::snprintf(suffix, sizeof(suffix), ".%03d", n);
        std::string candidate = stem + suffix;
        if (!used.count(candidate)) return candidate;
    }
    return stem;
}

namespace {

std::string numberedName(const std::string& stem, int n) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), ".%03d", n);
    return stem + suffix;
}

constexpr int kLastNameNumber = 99999;

}  // namespace

ObjectNameIndex::ObjectNameIndex(const Scene& scene) {
    used.reserve(scene.objects.size());
    for (const auto& object : scene.objects) add(object->name);
}

std::string ObjectNameIndex::take(const std::string& base) {
    std::string name = base.empty() ? std::string("Object") : base;
    if (!contains(name)) {
        add(name);
        return name;
    }
    std::string stem = stripNumericSuffix(name);
    // Names are only ever added here, so the first free number never moves down.
    int32_t& n = firstFree.try_emplace(stem, 1).first->second;
    while (n <= kLastNameNumber) {
        std::string candidate = numberedName(stem, n);
        if (!contains(candidate)) {
            add(candidate);
            return candidate;
        }
        ++n;
    }
    add(stem);
    return stem;
}

std::vector<int32_t> Scene::duplicateObjects(const std::vector<int32_t>& ids) {
    std::vector<int32_t> copyIds(ids.size(), 0);
    // The first object with an id, as the linear search finds it.
    std::unordered_map<int32_t, SceneObject*> byId;
    byId.reserve(objects.size() + ids.size());
    int64_t largest = 0;
    for (const auto& object : objects) {
        byId.emplace(object->id, object.get());
        largest = std::max<int64_t>(largest, object->id);
    }
    ObjectNameIndex names(*this);
    // Copies waiting to be inserted after each object, in the order they were made: each one
    // goes right after its source, so the later copies of one source come first.
    std::unordered_map<const SceneObject*, std::vector<ValuePtr<SceneObject>>> inserted;
    size_t copyCount = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto found = ids[i] == 0 ? byId.end() : byId.find(ids[i]);
        if (found == byId.end()) continue;
        // takeNextObjectId over the scene with every copy made so far.
        int64_t candidate = nextObjectId;
        if (candidate <= 0 || candidate > kMaxObjectId || byId.count(nextObjectId)) {
            candidate = largest + 1;
            if (candidate > kMaxObjectId) continue;
        }
        nextObjectId = static_cast<int32_t>(std::min<int64_t>(candidate + 1, kMaxObjectId));
        const SceneObject* source = found->second;
        auto copy = std::make_unique<SceneObject>(*source);
        copy->id = static_cast<int32_t>(candidate);
        copy->serial = newSceneSerial();
        copy->name = names.take(source->name);
        byId.emplace(copy->id, copy.get());
        largest = std::max<int64_t>(largest, candidate);
        copyIds[i] = copy->id;
        inserted[source].push_back(std::move(copy));
        ++copyCount;
    }
    if (copyCount == 0) return copyIds;

    std::vector<ValuePtr<SceneObject>> ordered;
    ordered.reserve(objects.size() + copyCount);
    // Depth first: an object, then its copies newest first, each followed by its own copies.
    std::vector<ValuePtr<SceneObject>> pending;
    for (auto& object : objects) {
        pending.push_back(std::move(object));
        while (!pending.empty()) {
            ValuePtr<SceneObject> current = std::move(pending.back());
            pending.pop_back();
            const auto copies = inserted.find(current.get());
            if (copies != inserted.end()) {
                for (auto& copy : copies->second) pending.push_back(std::move(copy));
                inserted.erase(copies);
            }
            ordered.push_back(std::move(current));
        }
    }
    objects = std::move(ordered);
    return copyIds;
}

int32_t Scene::removeObjects(const std::vector<int32_t>& ids) {
    std::unordered_map<int32_t, SceneObject*> byId;
    std::unordered_map<int32_t, std::vector<SceneObject*>> children;  // by parent id, scene order
    byId.reserve(objects.size());
    for (const auto& object : objects) {
        byId.emplace(object->id, object.get());
        if (object->parent != 0) children[object->parent].push_back(object.get());
    }
    // As findObject: 0 names no object.
    const auto find = [&byId](int32_t id) -> SceneObject* {
        const auto found = id == 0 ? byId.end() : byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    std::unordered_set<const SceneObject*> removed;
    for (int32_t id : ids) {
        SceneObject* object = find(id);
        if (!object) continue;
        const int32_t grandparent = find(object->parent) ? object->parent : 0;
        std::vector<SceneObject*> moving;
        if (const auto list = children.find(id); list != children.end()) {
            moving = std::move(list->second);
            children.erase(list);
        }
        for (SceneObject* child : moving) {
            // Lists are not pruned as parents change: skip entries that moved away since.
            if (child->parent != id || removed.count(child) || find(child->id) != child) continue;
            // setParent(child, grandparent, true). Moving up to the grandparent never lengthens a
            // chain, so only the cycle walk of setParent can refuse it.
            if (child->id == grandparent) continue;
            bool refused = false;
            if (grandparent != 0) {
                const SceneObject* walk = find(grandparent);
                for (int step = 0; walk && step < kMaxParentChainSteps; ++step) {
                    if (walk->id == child->id) {
                        refused = true;
                        break;
                    }
                    walk = walk->parent == 0 ? nullptr : find(walk->parent);
                }
            }
            if (refused) continue;
            const glm::mat4 world = chainMatrix(child, find);
            child->parent = grandparent;
            setLocalForWorld(child->transform, chainMatrix(find(grandparent), find), world);
            if (grandparent != 0) children[grandparent].push_back(child);
        }
        byId.erase(id);
        removed.insert(object);
    }
    if (removed.empty()) return 0;
    std::erase_if(objects, [&removed](const ValuePtr<SceneObject>& object) { return removed.count(object.get()); });
    return static_cast<int32_t>(removed.size());
}

int32_t Scene::addTexture(Texture texture) {
    for (size_t i = 0; i < textures.size(); ++i) {
        if (textures[i].data == texture.data) return static_cast<int32_t>(i);
    }
    textures.push_back(std::move(texture));
    return static_cast<int32_t>(textures.size() - 1);
}

int32_t Scene::ensureDefaultMaterial() {
    if (materials.empty()) materials.push_back(Material{});
    return 0;
}

}  // namespace kivo
