// The scene file and the scene comparison each list the scene's fields by hand. Every value the
// file keeps must make a loaded scene differ from the saved one, and what the file leaves out
// (mesh ids and revisions, which record holds an image) must not, so a field added to one list
// and forgotten in the other fails here.
#include "scene/scene_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/base64.h"
#include "io/scene_file_reader.h"
#include "io/scene_file_writer.h"
#include "scene/image.h"
#include "scene_file_test_scenes.h"

namespace kivo {
namespace {

// Every object type, every light type, parents, a hidden object, materials with and without a
// placed texture, embedded textures, meshes with and without UVs and smooth flags.
Scene sceneWithEverything() {
    Scene scene = test::makeFullScene();
    scene.addObjectWithId(13, ObjectType::Light, "Bulb")->lightType = LightType::Point;
    scene.addObjectWithId(14, ObjectType::Light, "Sun")->lightType = LightType::Directional;
    return scene;
}

// The document as saved, without the time of saving, which differs from one write to the next.
Json savedDocument(const Scene& scene, const OrbitCamera& camera) {
    Json document = Json::parse(sceneToJsonText(scene, camera));
    document["metadata"].erase("savedUtc");
    return document;
}

// JSON pointers of every number, string and truth value in the document.
void collectLeaves(const Json& value, const std::string& path, std::vector<std::string>* leaves) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) collectLeaves(it.value(), path + "/" + it.key(), leaves);
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) collectLeaves(value[i], path + "/" + std::to_string(i), leaves);
    } else {
        leaves->push_back(path);
    }
}

// The pointer with every index written "*": "/objects/*/mesh/positions/*".
std::string pattern(const std::string& path) {
    std::string out;
    size_t from = 0;
    while (from < path.size()) {
        const size_t end = std::min(path.find('/', from + 1), path.size());
        const std::string token = path.substr(from + 1, end - from - 1);
        const bool index = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
        out += "/" + (index ? std::string("*") : token);
        from = end;
    }
    return out;
}

// A different value for the leaf that the reader takes as it is wherever the format allows one:
// the next token of its list, the other truth value, another image, an id no object holds, a
// parent that exists, a corner on another vertex, a flipped smooth flag; else one more, or a
// longer text.
Json changedValue(const Json& document, const std::string& path) {
    const Json& value = document.at(Json::json_pointer(path));
    const std::string key = path.substr(path.rfind('/') + 1);
    const std::string where = pattern(path);
    if (value.is_boolean()) return !value.get<bool>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        static const std::vector<std::vector<std::string>> kTypeTokens = {{"mesh", "camera", "light", "spawn"},
                                                                             {"point", "directional", "spot"}};
        for (const std::vector<std::string>& tokens : kTypeTokens) {
            const auto it = std::find(tokens.begin(), tokens.end(), text);
            if (key == "type" && it != tokens.end()) return it + 1 != tokens.end() ? *(it + 1) : tokens.front();
        }
        if (key == "data") return base64Encode(makeCheckerTexture(8, 4)->bytes);  // as large as the first image
        return text + " changed";
    }
    if (key == "id") return value.get<int64_t>() + 1000;
    if (key == "parent") {
        if (value.get<int64_t>() != 0) return 0;
        const Json& self = document.at(Json::json_pointer(path.substr(0, path.rfind('/'))));
        for (const Json& other : document["objects"]) {
            if (other["parent"] == 0 && other["id"] != self["id"]) return other["id"];
        }
    }
    if (where == "/objects/*/mesh/faceSmooth/*") return 1 - value.get<int64_t>();
    if (where == "/objects/*/mesh/faceVertexIndices/*") {
        const int64_t vertex = value.get<int64_t>();
        return vertex > 0 ? vertex - 1 : vertex + 1;
    }
    if (value.is_number_float()) return value.get<double>() + 1.0;
    return value.get<int64_t>() + 1;
}

// What a load does with a changed leaf.
enum class Fate { Kept, Refused, Dropped };

const char* fateName(Fate fate) {
    return fate == Fate::Kept ? "kept" : fate == Fate::Refused ? "refused by the reader" : "dropped by the reader";
}

// Leaves that are not scene values, each with what a load does to a change of it. A pattern
// ending in "/" covers everything below it.
struct NotASceneValue {
    const char* pattern;
    Fate fate;
    const char* why;
};

const NotASceneValue kNotSceneValues[] = {
    {"/format", Fate::Refused, "the tag that makes the text a scene file"},
    {"/formatVersion/major", Fate::Refused, "another major version is not read"},
    {"/formatVersion/minor", Fate::Dropped, "a newer minor version only adds a warning"},
    {"/generator/", Fate::Dropped, "the program that wrote the file"},
    {"/units/", Fate::Dropped, "fixed: metres, +Y up, right-handed"},
    {"/viewport/camera/", Fate::Dropped, "the document's view, kept beside the scene, not in it"},
    {"/objects/*/camera/projection", Fate::Dropped, "every scene camera is a perspective camera"},
    {"/objects/*/transform/rotationOrder", Fate::Dropped, "rotations always apply about X, Y, then Z"},
    {"/objects/*/mesh/cornerNormals/*", Fate::Dropped, "worked out from positions and smooth flags"},
    {"/objects/*/mesh/faceVertexCounts/*", Fate::Refused,
     "one count cannot change while the corner list stays whole; the corners are leaves themselves"},
    {"/textures/*/width", Fate::Dropped, "read from the image data"},
    {"/textures/*/height", Fate::Dropped, "read from the image data"},
    {"/textures/*/mimeType", Fate::Dropped, "read from the image data"},
};

const NotASceneValue* listed(const std::string& where) {
    for (const NotASceneValue& entry : kNotSceneValues) {
        const std::string p = entry.pattern;
        if (where == p || (p.back() == '/' && where.compare(0, p.size(), p) == 0)) return &entry;
    }
    return nullptr;
}

TEST(SceneCompareAndFile, EveryValueTheFileKeepsMakesTheScenesDiffer) {
    const Scene original = sceneWithEverything();
    const OrbitCamera camera;
    const Json document = savedDocument(original, camera);

    // The file as saved reads back as the same scene.
    SceneFileData unchanged;
    std::string error;
    ASSERT_TRUE(parseSceneJson(document.dump(), &unchanged, &error, nullptr, std::string())) << error;
    ASSERT_TRUE(sameScene(original, unchanged.scene));
    ASSERT_EQ(savedDocument(unchanged.scene, camera), document);

    std::vector<std::string> leaves;
    collectLeaves(document, std::string(), &leaves);
    std::vector<const NotASceneValue*> used;
    for (const std::string& leaf : leaves) {
        const std::string where = pattern(leaf);
        Json edited = document;
        const Json value = changedValue(document, leaf);
        edited[Json::json_pointer(leaf)] = value;
        SceneFileData loaded;
        const bool read = parseSceneJson(edited.dump(), &loaded, nullptr, nullptr, std::string());
        // A change the loaded scene keeps shows when the scene is written again.
        const Fate fate = !read                                            ? Fate::Refused
                          : savedDocument(loaded.scene, camera) == document ? Fate::Dropped
                                                                            : Fate::Kept;
        const std::string change =
            leaf + " (" + document.at(Json::json_pointer(leaf)).dump() + " to " + value.dump() + ")";
        const NotASceneValue* entry = listed(where);
        if (fate == Fate::Kept) {
            if (entry != nullptr) {
                ADD_FAILURE() << change << " is kept in the scene, but listed as not a scene value (" << entry->why
                              << ")";
            }
            EXPECT_FALSE(sameScene(original, loaded.scene))
                << change << " is kept in the scene, but sameScene misses it";
            continue;
        }
        if (entry == nullptr) {
            ADD_FAILURE() << change << " is " << fateName(fate) << "; list it with the reason, or change it otherwise";
            continue;
        }
        used.push_back(entry);
        EXPECT_EQ(entry->fate, fate) << change << " is " << fateName(fate) << ", listed as "
                                     << fateName(entry->fate) << " (" << entry->why << ")";
        if (fate == Fate::Dropped) {
            EXPECT_TRUE(sameScene(original, loaded.scene)) << change;
        }
    }
    for (const NotASceneValue& entry : kNotSceneValues) {
        EXPECT_NE(std::find(used.begin(), used.end(), &entry), used.end())
            << entry.pattern << " is listed but not in the file";
    }
}

TEST(SceneCompareAndFile, WhatTheFileDoesNotKeepLeavesTheScenesTheSame) {
    const Scene original = sceneWithEverything();
    const struct {
        const char* name;
        void (*change)(Scene&);
    } cases[] = {
        {"a copy, whose meshes take new ids", [](Scene& scene) { scene = Scene(scene); }},
        {"a mesh's id", [](Scene& scene) { scene.findObject(5)->mesh->id += 1000; }},
        {"a mesh's revision", [](Scene& scene) { scene.findObject(11)->mesh->revision += 7; }},
        {"an image in a new record with the same bytes", [](Scene& scene) {
             for (Texture& texture : scene.textures) {
                 const TextureData& data = *texture.data;
                 texture.data = createTextureData(data.mimeType, data.bytes, data.width, data.height);
             }
         }},
    };
    const OrbitCamera camera;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene changed = original;
        c.change(changed);
        ASSERT_EQ(savedDocument(changed, camera), savedDocument(original, camera)) << "the file keeps it after all";
        EXPECT_TRUE(sameScene(original, changed));
    }
}

}  // namespace
}  // namespace kivo
