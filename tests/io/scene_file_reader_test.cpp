/*
 * Tests for the scene reader: parseSceneJson takes JSON text, the scene's folder and pointers for
 * the result, the error text and the warning list. It returns false on failure. Most tests start
 * from header() or fullDocument(), which round-trips test::makeFullScene through the writer. They
 * change one JSON member and then check the outcome, the exact message and the loaded values. The
 * checks cover several rules: a failed load leaves the caller's record as it was, warnings are
 * appended to the caller's list, and a bare file name means texture paths are never read. The last
 * test compares the streamed parse with the library's whole-document parse,
 * parseSceneJsonDocument.
 */
#include "io/scene_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "io/base64.h"
#include "io/scene_file_writer.h"
#include "scene_file_test_scenes.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using nlohmann::json;

// Expected messages. kInvalidData is only a prefix: the reader appends the JSON library's
// exception text after it, as the type-error cases below show.
const std::string kMalformed = "The file is not a valid KIVO project (malformed JSON).";
const std::string kNoFormat = "The file is not a KIVO project (missing \"format\": \"KIVO\").";
const std::string kInvalidData = "The project file contains invalid data: ";

// Gathers the four outputs of one parse so a test can check them as one value. ok starts false, so
// a default LoadResult reads as a failed load.
struct LoadResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;
    SceneFileData data;
};

// Hands the reader pointers into the result it returns. The default folder "" means the scene has
// no folder, and TexturePathsStayInsideTheFolderAboveTheScene shows that texture paths are then
// never read.
LoadResult load(const std::string& text, const std::string& folder = "") {
    LoadResult result;
    result.ok = parseSceneJson(text, &result.data, &result.error, &result.warnings, folder);
    return result;
}

// Serialises with dump() so that documents built as json objects still go through the text parser,
// like a file on disk.
LoadResult load(const json& document, const std::string& folder = "") {
    return load(document.dump(), folder);
}

// The smallest header that loads without warnings, version 1.3. NewerMinorVersionWarnsAndLoads
// shows that raising only the minor number adds a warning but still loads.
json header() {
    return {{"format", "KIVO"}, {"formatVersion", {{"major", 1}, {"minor", 3}}}};
}

// Takes the array by value and moves it into the document, so callers can pass a temporary list of
// object records.
json withObjects(json objects) {
    json document = header();
    document["objects"] = std::move(objects);
    return document;
}

std::string base64Of(const std::vector<uint8_t>& bytes) {
    return base64Encode(bytes);
}

// A document that uses every member the reader reads.
json fullDocument() {
    // The cases below rely on its layout: material 1 has a texture, object 0 is a mesh, object 1 a
    // camera and object 2 a light. The viewport camera is a default OrbitCamera.
    return json::parse(sceneToJsonText(test::makeFullScene(), OrbitCamera()));
}

// The cases cover text that is not strict JSON (empty, not an object, trailing comma, trailing
// text, a comment, an unclosed object), then a missing or wrongly spelled format, where case
// matters so "kivo" is refused. Then come versions: a missing or null formatVersion reads as 0.0,
// and a wrongly typed or oversized number passes the library's exception text through.
TEST(SceneFileReader, RefusesTextThatIsNotAKivoObject) {
    const std::pair<std::string, std::string> cases[] = {
        {"", kMalformed},
        {"[]", kMalformed},
        {"42", kMalformed},
        {"{\"format\": \"KIVO\",}", kMalformed},
        {"{\"format\": \"KIVO\"} x", kMalformed},
        {"{/*c*/\"format\": \"KIVO\"}", kMalformed},
        {"{\"format\": \"KIVO\", \"format\": \"KIVO\"", kMalformed},
        {"{}", kNoFormat},
        {"{\"format\": null}", kNoFormat},
        {"{\"format\": \"kivo\"}", kNoFormat},
        {"{\"format\": 5}", kInvalidData + "[json.exception.type_error.302] type must be string, but is number"},
        {"{\"format\": \"KIVO\"}", "Unsupported KIVO format version 0.0 (this build reads version 1.x)."},
        {"{\"format\": \"KIVO\", \"formatVersion\": null}", "Unsupported KIVO format version 0.0 (this build reads version 1.x)."},
        {"{\"format\": \"KIVO\", \"formatVersion\": {\"major\": 2}}", "Unsupported KIVO format version 2.0 (this build reads version 1.x)."},
        {"{\"format\": \"KIVO\", \"formatVersion\": {\"major\": \"1\"}}", kInvalidData + "[json.exception.type_error.302] type must be number, but is string"},
        {"{\"format\": \"KIVO\", \"formatVersion\": {\"major\": 1e300}}", kInvalidData + "[json.exception.out_of_range.406] number 1e+300 does not fit an integer field"},
    };
    // Each case starts from a record holding one object and a camera distance of 3, and from the
    // error "old". The checks then show that a failure overwrites the error and changes nothing in
    // the output.
    for (const auto& [text, message] : cases) {
        SceneFileData out;
        out.scene.addObject(ObjectType::Mesh, "Keep");
        out.camera.distance = 3.0f;
        std::string error = "old";
        // The warnings pointer is null here, so the reader must accept having nowhere to put
        // warnings.
        EXPECT_FALSE(parseSceneJson(text, &out, &error, nullptr, "")) << text;
        EXPECT_EQ(error, message) << text;
        EXPECT_EQ(out.scene.objects.size(), 1u);  // the caller's record is untouched
        EXPECT_EQ(out.camera.distance, 3.0f);
    }
}

// Major 1 with minor 7 is still read. The only sign of the newer version is this single warning.
TEST(SceneFileReader, NewerMinorVersionWarnsAndLoads) {
    json document = header();
    document["formatVersion"]["minor"] = 7;
    const LoadResult result = load(document);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"The project was written by a newer KIVO version; newer data will be ignored."});
}

// Cuts the fixture at every length from 0 to one byte short of whole. Each cut must fail with
// exactly the malformed-JSON message, so no truncated text parses as a shorter valid document.
// ASSERT stops at the first bad length instead of reporting every later one.
TEST(SceneFileReader, EveryPrefixOfAValidFileFailsCleanly) {
    const std::string text = test::readText(test::fixture("scene_file/small_scene.kivo"));
    ASSERT_TRUE(load(text).ok);
    for (size_t length = 0; length < text.size(); ++length) {
        const LoadResult result = load(text.substr(0, length));
        ASSERT_FALSE(result.ok) << length;
        ASSERT_EQ(result.error, kMalformed) << length;
    }
}

// The error names the path that could not be opened. For the folder only the failure is checked,
// not its message.
TEST(SceneFileReader, MissingFileReportsTheReadersMessage) {
    test::TempDir dir;
    SceneFileData out;
    std::string error;
    EXPECT_FALSE(loadSceneFile(dir.file("none.kivo"), &out, &error, nullptr));
    EXPECT_EQ(error, "Cannot open file for reading: " + dir.file("none.kivo"));
    EXPECT_FALSE(loadSceneFile(dir.path, &out, &error, nullptr));  // a folder is no file
}

// Wrong JSON types in every member, as JSON pointer, value, and the outcome: "" for a load
// that succeeds, otherwise the start of the error.
TEST(SceneFileReader, WrongTypesInEveryMember) {
    // pointer selects the member to replace in fullDocument(), value is the JSON put there, and
    // outcome is the expected prefix of the error or "" for success.
    struct Case {
        const char* pointer;
        json value;
        std::string outcome;
    };
    // The library's type errors start like this. The numbers in the cases follow the library: 302
    // for get with the wrong type, 306 for value() on something that is not an object, 406 for a
    // number that does not fit an integer.
    const std::string typeError = kInvalidData + "[json.exception.type_error.";
    // Besides the commented cases, note these: a fractional texture index such as 1.5 loads, a
    // two-element position loads as the default, and a JSON object given as the texture list is
    // read through its values.
    const Case cases[] = {
        {"/textures", json::object(), ""},  // an object's members are visited as the list
        {"/textures", 5, ""},               // a single value counts as one (unreadable) record
        {"/textures/0/name", 5, typeError + "302] type must be string, but is number"},
        {"/textures/0/data", json::array(), typeError + "302"},
        {"/textures/0/path", true, typeError + "302"},
        {"/materials/0", 5, typeError + "306] cannot use value() with number"},
        {"/materials/0/name", json::array(), typeError + "302"},
        {"/materials/0/baseColor", json({1, 2, "x", 4}), typeError + "302"},
        {"/materials/0/baseColor", json({1, 2, 3}), ""},  // wrong length: default
        {"/materials/0/metallic", true, ""},               // true reads as 1
        {"/materials/0/metallic", "0.5", typeError + "302"},
        {"/materials/0/roughness", json::object(), typeError + "302"},
        {"/materials/1/baseColorTexture", 1.5, ""},
        {"/materials/1/baseColorTexture", "1", typeError + "302"},
        {"/materials/1/baseColorTexture", 1e20, kInvalidData + "[json.exception.out_of_range.406]"},
        {"/materials/1/uvTransform", json::array(), ""},  // not an object: identity placement
        {"/materials/1/uvTransform/scale", json({1, "a"}), typeError + "302"},
        {"/materials/1/uvTransform/offset", "x", typeError + "302"},
        {"/materials/1/uvTransform/rotationDeg", json::array(), typeError + "302"},
        {"/objects/0", "text", ""},  // no type: skipped with a warning
        {"/objects/0/type", 1, typeError + "302"},
        {"/objects/0/id", "5", typeError + "302"},
        {"/objects/0/name", false, typeError + "302"},
        {"/objects/0/visible", 1, typeError + "302] type must be boolean, but is number"},
        {"/objects/0/transform", nullptr, typeError + "306] cannot use value() with null"},
        {"/objects/0/transform", json::array(), typeError + "306"},
        {"/objects/0/transform/position", json({1, 2}), ""},
        {"/objects/0/transform/position", json({1, 2, json::object()}), typeError + "302"},
        {"/objects/0/transform/scale", "big", ""},  // not an array: default
        {"/objects/0/parent", "2", typeError + "302"},
        {"/objects/0/material", json::array(), typeError + "302"},
        {"/objects/0/mesh", 5, ""},  // not an object: an empty mesh
        {"/objects/0/mesh/positions", "x", typeError + "302"},
        {"/objects/0/mesh/positions/0", "x", typeError + "302"},
        {"/objects/0/mesh/faceVertexCounts", json({"3"}), typeError + "302"},
        {"/objects/0/mesh/faceVertexIndices", json::object(), typeError + "302"},
        {"/objects/0/mesh/faceVertexIndices/0", -1.5, kInvalidData + "[json.exception.out_of_range.406]"},
        {"/objects/0/mesh/faceSmooth", json({true, false}), ""},
        {"/objects/0/mesh/faceSmooth/0", 3e9, kInvalidData + "[json.exception.out_of_range.406]"},
        {"/objects/0/mesh/cornerUVs", json({json::array()}), typeError + "302"},
        {"/objects/1/camera", json::array(), ""},
        {"/objects/1/camera/yfovDeg", "wide", typeError + "302"},
        {"/objects/2/light", nullptr, typeError + "306"},
        {"/objects/2/light/type", 2, typeError + "302"},
        {"/objects/2/light/color", json({1, 2, "3"}), typeError + "302"},
        {"/objects/2/light/intensity", json::object(), typeError + "302"},
        {"/viewport", 1, typeError + "306"},
        {"/viewport/camera", nullptr, typeError + "306"},
        {"/viewport/camera/target", json({0, "0", 0}), typeError + "302"},
        {"/viewport/camera/orthographic", 0, typeError + "302"},
        {"/viewport/camera/distance", "far", typeError + "302"},
    };
    // Each case starts from a fresh copy of the full document, so one replacement never carries
    // into the next case.
    for (const Case& c : cases) {
        json document = fullDocument();
        // The JSON pointer replaces the member at that path in place. Every other member keeps the
        // value the writer produced.
        document[json::json_pointer(c.pointer)] = c.value;
        const LoadResult result = load(document);
        // The trace is set before any expectation, so every failure message names the pointer and
        // the value that caused it.
        SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
        if (c.outcome.empty()) {
            EXPECT_TRUE(result.ok) << result.error;
        } else {
            EXPECT_FALSE(result.ok);
            // rfind with position 0 can only match at the start, so this checks that the error
            // begins with the expected outcome while allowing any text after it.
            EXPECT_EQ(result.error.rfind(c.outcome, 0), 0u) << result.error;
        }
    }
}

// Each null is read as if the member were absent, so the defaults appear: metallic 0, the name
// "Object", visible true, a yaw of 45 degrees and no textures at all.
TEST(SceneFileReader, NullMembersCountAsMissing) {
    json document = fullDocument();
    document["materials"][0]["metallic"] = nullptr;
    document["objects"][0]["name"] = nullptr;
    document["objects"][0]["visible"] = nullptr;
    document["viewport"]["camera"]["yawDeg"] = nullptr;
    document["textures"] = nullptr;
    const LoadResult result = load(document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.data.scene.materials[0].metallic, 0.0f);
    EXPECT_EQ(result.data.scene.objects[0]->name, "Object");
    EXPECT_TRUE(result.data.scene.objects[0]->visible);
    EXPECT_EQ(result.data.camera.yawDeg, 45.0f);
    EXPECT_TRUE(result.data.scene.textures.empty());
}

// Three nulls in three different arrays produce a single warning, not one per null.
TEST(SceneFileReader, NullInsideNumberArraysReadsAsDefaultsWithOneWarning) {
    json document = fullDocument();
    document["objects"][0]["transform"]["scale"][1] = nullptr;
    document["objects"][0]["mesh"]["positions"][0] = nullptr;
    document["viewport"]["camera"]["target"] = {1, 2, nullptr};
    const LoadResult result = load(document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"Some numbers in the file were empty (null) and were read as default values."});
    // Only the y component falls back to 1, the scale default. The -2 and 3 are the full scene's
    // own values, which shows the other elements of the array are still read.
    EXPECT_EQ(result.data.scene.objects[0]->transform.scale, glm::vec3(-2.0f, 1.0f, 3.0f));
    EXPECT_EQ(result.data.scene.objects[0]->mesh->positions[0].x, 0.0f);
    EXPECT_EQ(result.data.camera.target, glm::vec3(1.0f, 2.0f, 0.0f));
}

// The accepted range is 1 to 2147483646. At the top end nextObjectId, checked below as id + 1, is
// 2147483647, which still fits int32. The error shows the JSON integer as written, while
// fractional and boolean ids appear as their converted value: -0.5 shows as 0, and false shows as
// 0.
TEST(SceneFileReader, ObjectIdsOutsideThePositiveInt32RangeAreRefused) {
    const std::pair<json, std::string> refused[] = {
        {nullptr, "0"},  // missing id
        {0, "0"},
        {-1, "-1"},
        {2147483647, "2147483647"},
        {4294967295u, "4294967295"},
        {4294967297u, "4294967297"},
        {18446744073709551615u, "18446744073709551615"},
        {1e20, "1e+20"},
        {1e300, "1e+300"},
        {-0.5, "0"},
        {false, "0"},
    };
    for (const auto& [id, text] : refused) {
        json object = {{"type", "spawn"}};
        // A null id stands for leaving the member out altogether.
        if (!id.is_null()) object["id"] = id;
        const LoadResult result = load(withObjects({object}));
        EXPECT_FALSE(result.ok) << id;
        EXPECT_EQ(result.error, "Invalid or duplicate object id " + text + ".") << id;
    }
    // Fractions are cut toward zero (2.9 becomes 2) and true reads as 1. Each accepted id also
    // sets nextObjectId to one above it.
    const std::pair<json, int32_t> accepted[] = {{1, 1}, {2147483646, 2147483646}, {2.9, 2}, {true, 1}};
    for (const auto& [id, expected] : accepted) {
        const LoadResult result = load(withObjects({{{"type", "spawn"}, {"id", id}}}));
        ASSERT_TRUE(result.ok) << id << result.error;
        EXPECT_EQ(result.data.scene.objects[0]->id, expected);
        EXPECT_EQ(result.data.scene.nextObjectId, expected + 1);
    }
}

// Three records share id 3. The load fails with the duplicate message, and the warning for the
// unknown type "Mesh", gathered before the failure, stays in the list. Type names are
// case-sensitive, since "mesh" elsewhere loads.
TEST(SceneFileReader, DuplicateIdFailsAfterEarlierWarnings) {
    const LoadResult result = load(withObjects({{{"type", "Mesh"}, {"id", 3}},
                                                {{"type", "spawn"}, {"id", 3}},
                                                {{"type", "light"}, {"id", 3}}}));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Invalid or duplicate object id 3.");
    EXPECT_EQ(result.warnings, std::vector<std::string>{"Skipped object of unknown type \"Mesh\"."});
}

TEST(SceneFileReader, ParentLinks) {
    // 1 → 2 and 2 → 1 close a cycle: the second is refused. 3 names itself, 4 a skipped object,
    // 5 a missing id, 6 values above INT32_MAX or negative; 7's parent 8 comes later in the file.
    const json objects = {
        {{"type", "spawn"}, {"id", 1}, {"parent", 2}},
        {{"type", "spawn"}, {"id", 2}, {"parent", 1}},
        {{"type", "spawn"}, {"id", 3}, {"parent", 3}},
        {{"type", "spawn"}, {"id", 4}, {"parent", 99}},
        {{"type", "robot"}, {"id", 99}},
        {{"type", "spawn"}, {"id", 5}, {"parent", 12345}},
        {{"type", "spawn"}, {"id", 6}, {"parent", 4294967295u}},
        {{"type", "spawn"}, {"id", 9}, {"parent", -2}},
        {{"type", "spawn"}, {"id", 10}, {"parent", 1e300}},
        {{"type", "spawn"}, {"id", 7}, {"parent", 8.7}},
        {{"type", "spawn"}, {"id", 8}, {"parent", 0}},
    };
    // The "robot" warning comes before object 2's warning even though robot appears later in the
    // file. So parent links are checked only after every object has been read, which also lets 7
    // link to the later 8.
    const LoadResult result = load(withObjects(objects));
    ASSERT_TRUE(result.ok) << result.error;
    const std::vector<std::string> expected = {
        "Skipped object of unknown type \"robot\".",        "Ignored invalid parent link of object 2.",
        "Ignored invalid parent link of object 3.",         "Ignored invalid parent link of object 4.",
        "Ignored invalid parent link of object 5.",         "Ignored invalid parent link of object 6.",
        "Ignored invalid parent link of object 9.",         "Ignored invalid parent link of object 10.",
    };
    EXPECT_EQ(result.warnings, expected);
    const Scene& scene = result.data.scene;
    // In the cycle the first link read (1 to 2) is kept and the link that would close the loop (2
    // to 1) is dropped. Object 8's parent 0 means no parent and gives no warning.
    EXPECT_EQ(scene.findObject(1)->parent, 2);
    EXPECT_EQ(scene.findObject(2)->parent, 0);
    for (const int32_t id : {3, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(scene.findObject(id)->parent, 0) << id;
    EXPECT_EQ(scene.findObject(7)->parent, 8);
}

// A chain built top-down (each object's parent listed before it) and one built bottom-up (each
// object's parent listed after it): both stop at the longest chain the scene's walks follow.
TEST(SceneFileReader, ParentChainsLongerThanTheWalkLimitAreCut) {
    // Three objects more than the limit, so a chain of every object would be too long by three
    // links.
    const int count = kMaxParentChainSteps + 3;
    for (const bool topDown : {true, false}) {
        json objects = json::array();
        for (int i = 1; i <= count; ++i) {
            // Top-down: object i's parent is i-1, and object 1 gets 0. Bottom-up: i's parent is
            // i+1, and the last object, count, has none.
            objects.push_back({{"type", "spawn"}, {"id", i}, {"parent", topDown ? i - 1 : (i < count ? i + 1 : 0)}});
        }
        const LoadResult result = load(withObjects(objects));
        ASSERT_TRUE(result.ok) << result.error;
        // With L as the limit, top-down cuts object L+1's link, so objects 1 to L form a chain of
        // L and L+1 to L+3 a chain of 3. Bottom-up, depth grows downward from object count, so
        // object L is cut and becomes a root, which leaves objects 1 to L as the chain of L.
        // Exactly one link is dropped in each case.
        EXPECT_EQ(result.warnings, std::vector<std::string>{"Ignored invalid parent link of object " +
                                                            std::to_string(kMaxParentChainSteps + (topDown ? 1 : 0)) + "."})
            << topDown;
        // Longest chain: the depth of every object, counted once per object from its parent's.
        std::unordered_map<int32_t, int32_t> parentOf, depthOf;
        // The parent of each loaded object, keyed by id. Depths are filled in lazily below.
        for (const auto& object : result.data.scene.objects) parentOf[object->id] = object->parent;
        int longest = 0;
        for (const auto& object : result.data.scene.objects) {
            std::vector<int32_t> pending;
            int32_t id = object->id;
            // Walks up until it reaches a root (id 0) or an object whose depth is already known.
            // The size bound stops the walk after count + 1 steps even if a loop had been loaded.
            while (id != 0 && !depthOf.count(id) && pending.size() <= size_t(count)) {
                pending.push_back(id);
                id = parentOf[id];
            }
            // The walk's top is either above a root (depth 0) or a known depth. The pending ids
            // then get depths counting down from there, so each object is measured only once.
            int depth = id == 0 ? 0 : depthOf[id];
            for (auto it = pending.rbegin(); it != pending.rend(); ++it) depthOf[*it] = ++depth;
            longest = std::max(longest, depthOf[object->id]);
        }
        EXPECT_EQ(longest, kMaxParentChainSteps) << topDown;
    }
}

// Two materials exist, so index 5 is out of range: it warns, naming the object "Five", and reads
// as -1. The negative -7 is kept without a warning.
TEST(SceneFileReader, ObjectsTypesAndMaterials) {
    json document = header();
    document["materials"] = {{{"name", "A"}}, {{"name", "B"}}};
    document["objects"] = {
        {{"type", "mesh"}, {"id", 1}, {"material", 5}, {"name", "Five"}},
        {{"type", "mesh"}, {"id", 2}, {"material", -7}},
        {{"type", "mesh"}, {"id", 3}, {"material", 1}, {"mesh", nullptr}},
        {{"type", "light"}, {"id", 4}, {"light", {{"type", "laser"}}}},
        {{"type", "camera"}, {"id", 5}},
        {{"id", 6}},
    };
    const LoadResult result = load(document);
    ASSERT_TRUE(result.ok) << result.error;
    // The record with no type member is skipped with an empty type name in its warning.
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"Object \"Five\" references a missing material.",
                                                         "Skipped object of unknown type \"\"."}));
    const Scene& scene = result.data.scene;
    EXPECT_EQ(scene.findObject(1)->material, -1);
    EXPECT_EQ(scene.findObject(2)->material, -7);
    EXPECT_EQ(scene.findObject(2)->name, "Object");
    EXPECT_EQ(scene.findObject(3)->material, 1);
    EXPECT_TRUE(scene.findObject(3)->mesh->positions.empty());
    // The unknown light type "laser" falls back to Point. The camera with no camera member gets
    // the defaults 50, 0.1 and 1000.
    EXPECT_EQ(scene.findObject(4)->lightType, LightType::Point);
    EXPECT_EQ(scene.findObject(5)->yfovDeg, 50.0f);
    EXPECT_EQ(scene.findObject(5)->znear, 0.1f);
    EXPECT_EQ(scene.findObject(5)->zfar, 1000.0f);
    // The highest loaded id is 5, so the next is 6. The skipped record with id 6 does not raise
    // it.
    EXPECT_EQ(scene.nextObjectId, 6);
}

// Each case breaks one rule: the positions length must divide by 3, the face counts must sum to
// the index count, the UVs must hold 2 values per corner (7 corners need 14, here 12), each face
// needs 3 or more vertices, and each index must name an existing vertex.
TEST(SceneFileReader, InconsistentMeshesFailTheLoad) {
    const std::string triangle = R"("positions": [0,0,0, 1,0,0, 0,1,0])";
    const std::pair<std::string, std::string> cases[] = {
        {R"("positions": [0,0,0, 1,0,0, 0])", "mesh positions array length is not a multiple of 3"},
        {triangle + R"(, "faceVertexCounts": [3, 4], "faceVertexIndices": [0,1,2,0,1,2])",
         "mesh face index count does not match faceVertexCounts"},
        // A 32-bit sum would wrap to 0 and match the empty index list.
        {triangle + R"(, "faceVertexCounts": [4294967295, 1], "faceVertexIndices": [])",
         "mesh face index count does not match faceVertexCounts"},
        {triangle + R"(, "faceVertexCounts": [3, 4], "faceVertexIndices": [0,1,2,0,1,2,0], "cornerUVs": [0,0,0,0,0,0,0,0,0,0,0,0])",
         "mesh cornerUVs length does not match the number of face corners"},
        {triangle + R"(, "faceVertexCounts": [3, 2], "faceVertexIndices": [0,1,2,0,1])", "face 1 has fewer than 3 vertices"},
        {triangle + R"(, "faceVertexCounts": [3], "faceVertexIndices": [0,1,3])", "face 0 references missing vertex 3"},
        {triangle + R"(, "faceVertexCounts": [3], "faceVertexIndices": [0,1,-1])", "face 0 references missing vertex 4294967295"},
    };
    for (const auto& [mesh, message] : cases) {
        // The mesh text is spliced into a fixed object named "M", so every error carries the
        // prefix Object "M".
        const std::string text = R"({"format": "KIVO", "formatVersion": {"major": 1}, "objects": [{"type": "mesh", "id": 1, "name": "M", "mesh": {)" + mesh + "}}]}";
        const LoadResult result = load(text);
        EXPECT_FALSE(result.ok) << mesh;
        EXPECT_EQ(result.error, "Object \"M\": " + message) << mesh;
    }
    // An empty cornerUVs list means the mesh has no UVs. A faceSmooth list longer than the face
    // list still loads, and a nonzero value such as 1 reads as smooth.
    const LoadResult withoutUVs = load(R"({"format": "KIVO", "formatVersion": {"major": 1}, "objects": [{"type": "mesh", "id": 1, "mesh": {)" +
                                       triangle + R"(, "faceVertexCounts": [3], "faceVertexIndices": [0,1,2], "cornerUVs": [], "faceSmooth": [1, 0, 1]}}]})");
    ASSERT_TRUE(withoutUVs.ok) << withoutUVs.error;
    EXPECT_TRUE(withoutUVs.data.scene.objects[0]->mesh->faces[0].uvs.empty());
    EXPECT_TRUE(withoutUVs.data.scene.objects[0]->mesh->faces[0].smooth);
}

// Each case nests 100000 arrays in a different member. A bare nested array is not an object, so it
// fails. A nested array of the wrong shape gives an error where an object or number is required
// (transform, positions, the material list), and the default where it is optional (the mesh, the
// viewport target).
TEST(SceneFileReader, DeeplyNestedValuesNeitherCrashNorRecurse) {
    const int depth = 100000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    const std::string prefix = R"({"format": "KIVO", "formatVersion": {"major": 1}, )";
    const std::pair<std::string, bool> cases[] = {
        {nested, false},
        {prefix + R"("objects": )" + nested + "}", true},  // one element that is no object: skipped
        {prefix + R"("objects": [{"type": "mesh", "id": 1, "mesh": )" + nested + "}]}", true},
        {prefix + R"("objects": [{"type": "mesh", "id": 1, "transform": )" + nested + "}]}", false},
        {prefix + R"("objects": [{"type": "mesh", "id": 1, "mesh": {"positions": )" + nested + "}}]}", false},
        {prefix + R"("materials": )" + nested + "}", false},
        {prefix + R"("viewport": {"camera": {"target": )" + nested + "}}}", true},
    };
    for (const auto& [text, ok] : cases) {
        const LoadResult result = load(text);
        // Only the first 120 characters are printed, since each text is about 200000 characters
        // long.
        EXPECT_EQ(result.ok, ok) << text.substr(0, 120) << result.error;
    }
}

// Five texture records. Only "good" and "wrapped" decode: the leading and trailing line breaks
// around the base64 are accepted. The other three give warnings and are dropped.
TEST(SceneFileReader, TexturesFromDataAndTheirFailures) {
    const auto png = makeCheckerTexture(4, 2);
    json document = header();
    document["textures"] = {
        {{"name", "good"}, {"data", base64Of(png->bytes)}},
        {{"name", "garbage"}, {"data", "@@@not base64@@@"}},
        {{"name", "text"}, {"data", base64Of({'h', 'e', 'l', 'l', 'o'})}},
        {{"name", "none"}},
        {{"name", "wrapped"}, {"data", "\n" + base64Of(png->bytes) + "\r\n"}},
    };
    document["materials"] = {{{"baseColorTexture", 0}}, {{"baseColorTexture", 1}}, {{"baseColorTexture", 4}},
                             {{"baseColorTexture", 5}}, {{"baseColorTexture", -1}}};
    const LoadResult result = load(document);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.warnings.size(), 3u);
    // Text that is not base64 yields the prefix with nothing after the colon. A record with no
    // data and no path fails as a damaged image, like the bytes of "hello".
    EXPECT_EQ(result.warnings[0], "Texture \"garbage\" could not be read: ");
    EXPECT_EQ(result.warnings[1].rfind("Texture \"text\" could not be read: unsupported or damaged image (", 0), 0u);
    EXPECT_EQ(result.warnings[2].rfind("Texture \"none\" could not be read: unsupported or damaged image (", 0), 0u);
    const Scene& scene = result.data.scene;
    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[0].data->bytes, png->bytes);
    EXPECT_EQ(scene.textures[1].name, "wrapped");
    EXPECT_NE(scene.textures[0].data->id, scene.textures[1].data->id);  // no merging of equal images
    // Dropping textures shifts the later indices. Index 0 stays 0, index 4 ("wrapped") becomes 1,
    // and references to dropped records (1), to records out of range (5) and the value -1 all
    // become -1.
    const int32_t expected[] = {0, -1, 1, -1, -1};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(scene.materials[i].baseColorTexture, expected[i]) << i;
}

// The scene is read from Game/Scenes, and paths may reach only as far as Game, one level above. A
// path that is refused or not found falls back to the record's base64 data when there is any. The
// widths 4, 6 and 8 tell which image was read.
TEST(SceneFileReader, TexturePathsStayInsideTheFolderAboveTheScene) {
    test::TempDir dir;
    const std::string root = dir.file("Game");
    std::filesystem::create_directories(root + "/Scenes");
    std::filesystem::create_directories(root + "/Assets/Textures");
    const auto inside = makeCheckerTexture(4, 1);
    const auto outside = makeCheckerTexture(6, 1);
    const auto fallback = makeCheckerTexture(8, 1);
    test::writeText(root + "/Assets/Textures/in.png", std::string(inside->bytes.begin(), inside->bytes.end()));
    test::writeText(dir.file("out.png"), std::string(outside->bytes.begin(), outside->bytes.end()));
    test::writeText(root + "/Assets/Textures/notimage.png", "plain text");
    // The link sits inside the allowed folder but leads to out.png outside it. The case below
    // shows the check goes by where the link leads, not by where it sits.
    std::filesystem::create_symlink(dir.file("out.png"), root + "/Assets/Textures/link.png");
    const std::string data = base64Of(fallback->bytes);

    struct Case {
        std::string path;
        bool withData;
        int width;  // of the texture read; 0 when none
    };
    const Case cases[] = {
        {"../Assets/Textures/in.png", true, 4},        // inside: read from disk, data not used
        {"../Assets/Textures/missing.png", true, 8},   // missing file: data
        {"../Assets/Textures/missing.png", false, 0},  // missing file, no data: unreadable
        {"../../out.png", true, 8},                    // two steps up: refused, data
        {"../../out.png", false, 0},
        {dir.file("out.png"), true, 8},                 // absolute: refused
        {"../Assets/Textures/link.png", true, 8},       // symbolic link leading out: refused
        {"../Assets/Textures/notimage.png", true, 0},   // readable file wins even when not an image
        {std::string("../Assets/Textures/in.png\0/x", 29), true, 8},  // NUL inside: refused
    };
    for (const Case& c : cases) {
        json record = {{"name", "t"}, {"path", c.path}};
        if (c.withData) record["data"] = data;
        json document = header();
        document["textures"] = {record};
        const LoadResult result = load(document, root + "/Scenes");
        ASSERT_TRUE(result.ok) << result.error;
        SCOPED_TRACE(c.path);
        // Width 0 means no texture was kept and exactly one warning explains why. That warning
        // also covers notimage.png, whose read succeeds but which is not an image.
        if (c.width == 0) {
            EXPECT_TRUE(result.data.scene.textures.empty());
            EXPECT_EQ(result.warnings.size(), 1u);
        } else {
            ASSERT_EQ(result.data.scene.textures.size(), 1u);
            EXPECT_EQ(result.data.scene.textures[0].data->width, c.width);
            // The path is kept as written in the record, even when the data fallback supplied the
            // image.
            EXPECT_EQ(result.data.scene.textures[0].path, c.path);
        }
    }
    // Without a folder (a bare file name), paths are never read.
    json document = header();
    document["textures"] = {{{"name", "t"}, {"path", "../Assets/Textures/in.png"}}};
    // The same inside path that loads in the first case above yields no texture without a folder.
    EXPECT_TRUE(load(document, "").data.scene.textures.empty());
}

TEST(SceneFileReader, HugeCountsAreAnsweredWithoutLargeAllocations) {
    // Claims that would need gigabytes if trusted: a face of 4 billion corners, a texture of
    // 16385 pixels, numbers beyond every integer range.
    const std::string prefix = R"({"format": "KIVO", "formatVersion": {"major": 1}, )";
    const std::string cases[] = {
        prefix + R"("objects": [{"type": "mesh", "id": 1, "mesh": {"faceVertexCounts": [4294967295], "faceVertexIndices": [0]}}]})",
        prefix + R"("objects": [{"type": "mesh", "id": 1, "mesh": {"faceVertexCounts": [1e30]}}]})",
        prefix + R"("objects": [{"type": "mesh", "id": 1, "mesh": {"faceVertexCounts": [1e400]}}]})",
        prefix + R"("objects": [{"type": "mesh", "id": 1, "material": -1e400}]})",
    };
    // Only the failure is checked. The point is that each case ends without building anything
    // sized from the claimed count.
    for (const std::string& text : cases) {
        const LoadResult result = load(text);
        EXPECT_FALSE(result.ok) << text;
    }
}

TEST(SceneFileReader, FailedLoadKeepsEarlierWarnings) {
    json document = header();
    document["formatVersion"]["minor"] = 9;
    document["objects"] = {{{"type", "thing"}}, {{"type", "mesh"}, {"id", 0}}};
    // The list already holds "earlier". The reader appends the newer-minor warning and the
    // skipped-type warning, and keeps both when id 0 then fails the load.
    std::vector<std::string> warnings = {"earlier"};
    SceneFileData out;
    std::string error;
    EXPECT_FALSE(parseSceneJson(document.dump(), &out, &error, &warnings, ""));
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[2], "Skipped object of unknown type \"thing\".");
    // Null error and warning pointers must also be accepted on a failing load.
    EXPECT_FALSE(parseSceneJson(document.dump(), &out, nullptr, nullptr, ""));
}

// The reader of the streamed parse against the reader of the library's whole-document parse:
// same outcome, message, warnings and scene, for mesh arrays holding anything at all.
TEST(SceneFileReader, StreamedParseReadsAsTheWholeDocumentDoes) {
    const json inf = json::parse("1e308") ;
    const std::pair<const char*, json> cases[] = {
        {"/objects/0/mesh/positions/1", "x"},
        {"/objects/0/mesh/positions/5", nullptr},
        {"/objects/0/mesh/positions/0", true},
        {"/objects/0/mesh/positions/2", json::array()},
        {"/objects/0/mesh/positions/3", json::object()},
        {"/objects/0/mesh/positions/4", inf},
        {"/objects/0/mesh/positions/4", -7},
        {"/objects/0/mesh/positions/4", 18446744073709551615ull},
        {"/objects/0/mesh/positions", json::object({{"a", 1}})},
        {"/objects/0/mesh/positions", 3},
        {"/objects/0/mesh/positions", nullptr},
        {"/objects/0/mesh/cornerUVs/0", nullptr},
        {"/objects/0/mesh/cornerUVs/3", "0.5"},
        {"/objects/0/mesh/faceVertexIndices/0", 2.9},
        {"/objects/0/mesh/faceVertexIndices/0", -1},
        {"/objects/0/mesh/faceVertexIndices/2", true},
        {"/objects/0/mesh/faceVertexIndices/1", nullptr},
        {"/objects/0/mesh/faceVertexIndices/1", 1e20},
        {"/objects/0/mesh/faceVertexIndices/1", 4294967296ull},
        {"/objects/0/mesh/faceVertexCounts/0", 4.0},
        {"/objects/0/mesh/faceVertexCounts/1", "3"},
        {"/objects/0/mesh/faceVertexCounts", json::array()},
        {"/objects/0/mesh/faceSmooth/0", -3000000000ll},
        {"/objects/0/mesh/faceSmooth/1", 3000000000ull},
        {"/objects/0/mesh/faceSmooth/0", -2.5},
        {"/objects/0/mesh/faceSmooth/0", 1e10},
        {"/objects/0/mesh/faceSmooth/0", json::array({1})},
        {"/objects/0/mesh/cornerNormals/0", json::array({json::object({{"k", json::array({"v"})}})})},
        {"/objects/0/mesh/cornerNormals", "no normals"},
        {"/objects/1/mesh", json::object({{"positions", "not read for a camera"}})},
        {"/objects/0/mesh/extra", json::array({1, 2, 3})},
        {"/objects/0/positions", json::array({"x"})},
        {"/materials/0/baseColor/0", nullptr},
    };
    const json base = fullDocument();
    std::vector<std::string> texts;
    for (const auto& [pointer, value] : cases) {
        json document = base;
        document[json::json_pointer(pointer)] = value;
        // Printed with a space-free indent of one tab, so the streamed parser also meets line
        // breaks and tabs between tokens.
        texts.push_back(document.dump(1, '\t'));
    }
    // Repeated keys: the last one counts, in the mesh and at the top.
    const std::string full = base.dump();
    // Puts a bad positions array before every positions key, so the real array comes second and
    // must be the one read.
    texts.push_back(std::regex_replace(full, std::regex("\"positions\":"), "\"positions\":[1,\"x\"],\"positions\":"));
    // Matches only keys whose value starts with an array, and puts an array holding a string
    // before each one.
    texts.push_back(std::regex_replace(full, std::regex("\"positions\":\\["), "\"positions\":[\"x\"],\"positions\":["));
    // A bad objects value appears first in the text and the real list later. The real list must
    // win.
    texts.push_back("{\"objects\": 5, " + full.substr(1));
    // An empty objects list is added after the real one. It must win and leave the scene without
    // objects.
    texts.push_back(full.substr(0, full.size() - 1) + ", \"objects\": []}");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 400));
        const LoadResult streamed = load(text);
        LoadResult plain;
        // The library parses the whole text into a tree first, then parseSceneJsonDocument reads
        // that tree. Every outcome of it must match the streamed parse.
        plain.ok = parseSceneJsonDocument(json::parse(text), &plain.data, &plain.error, &plain.warnings, "");
        EXPECT_EQ(streamed.ok, plain.ok);
        EXPECT_EQ(streamed.error, plain.error);
        EXPECT_EQ(streamed.warnings, plain.warnings);
        // Scenes are compared only when both loads succeeded.
        if (streamed.ok && plain.ok) test::expectScenesEqual(streamed.data.scene, plain.data.scene);
    }
}

}  // namespace
}  // namespace kivo
