/*
 * Tests the scene file writer in four ways: the streamed text from sceneToJsonText, saving with
 * saveSceneFile and reopening through loadSceneFile or parseSceneJson, and the project case where
 * textures go to Assets/Textures as files. Several tests compare the streamed text with
 * libraryDump of the reference document from sceneToJson. libraryDump copies only the save time
 * from the text under test, so every other byte must match. Project tests build their folder with
 * makeProject and use fileCount to check how many texture files a save left behind.
 */
#include "io/scene_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <regex>

#include "io/scene_file_reader.h"
#include "io/utf8_sanitize.h"
#include "scene_file_reference_writer.h"
#include "scene_file_test_scenes.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::expectCamerasEqual;
using test::expectScenesEqual;
using test::makeFullScene;
using test::meshToJson;
using test::sceneToJson;

// Gives each shown field a value that differs from OrbitCamera(), so a round trip that dropped a
// field would fail the camera comparison. The pitch sits just short of vertical and orthographic
// is switched on.
OrbitCamera makeCamera() {
    OrbitCamera camera;
    camera.target = glm::vec3(1.0f, -2.0f, 0.3f);
    camera.distance = 7.5f;
    camera.yawDeg = -120.0f;
    camera.pitchDeg = 89.5f;
    camera.fovDeg = 35.0f;
    camera.orthographic = true;
    return camera;
}

std::string withoutSaveTime(const std::string& text) {
    // Every savedUtc value, up to its closing quote, becomes "SAVED", so text saved at any time
    // can equal a fixture. The pattern expects exactly one space after the colon, which is the
    // form the tests expect the writer to produce.
    return std::regex_replace(text, std::regex("\"savedUtc\": \"[^\"]*\""), "\"savedUtc\": \"SAVED\"");
}

// A project folder with its manifest, Scenes and Assets/Textures.
std::string makeProject(const test::TempDir& dir) {
    // The manifest's content does not matter here; these tests only need the file to exist above
    // Scenes.
    const std::string root = dir.file("Game");
    std::filesystem::create_directories(root + "/Scenes");
    std::filesystem::create_directories(root + "/Assets/Textures");
    test::writeText(root + "/project.json", "{}");
    return root;
}

// Counts direct entries of any kind, without recursion. The iterator constructor throws if the
// folder is missing, so a missing folder errors the test rather than counting zero.
size_t fileCount(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(SceneFileWriter, SmallSceneTextHasSortedKeysTabsAndNoFinalLineFeed) {
    Scene scene;
    Material material;
    material.name = "Mat";
    scene.materials.push_back(material);
    // The name holds non-ASCII bytes so the fixture also checks that valid UTF-8 is written as it
    // stands.
    SceneObject* spawn = scene.addObject(ObjectType::SpawnPoint, "Spawn \xC3\x84");
    spawn->transform.position = glm::vec3(1.0f, 2.5f, -3.0f);
    // A fractional rotation checks how floats are written, because 0.1f has no short exact decimal
    // form.
    spawn->transform.rotationEulerDeg.y = 0.1f;

    const std::string text = sceneToJsonText(scene, OrbitCamera());
    // The save time must be a UTC stamp of the form 2024-01-31T12:00:00Z; it is the only part of
    // the text that differs between runs.
    EXPECT_TRUE(std::regex_search(text, std::regex("\"savedUtc\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\"")));
    EXPECT_EQ(withoutSaveTime(text), test::readText(test::fixture("scene_file/small_scene.kivo")));
}

TEST(SceneFileWriter, EmptySceneWritesEmptyListsAndViewportLast) {
    const std::string text = sceneToJsonText(Scene(), OrbitCamera());
    // rfind with position 0 is a starts-with check: the text opens with "extensions" and then
    // "format", the first top-level keys in sorted order.
    EXPECT_EQ(text.rfind("{\n\t\"extensions\": {},\n\t\"format\": \"KIVO\",\n", 0), 0u);
    EXPECT_NE(text.find("\t\"materials\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("\t\"objects\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("\t\"textures\": [],\n"), std::string::npos);
    // "viewport" comes after "units", matching sorted order; it is the last of the keys checked
    // here.
    EXPECT_GT(text.find("\"viewport\""), text.find("\"units\""));
    // A final '}' with no line feed after it.
    EXPECT_EQ(text.back(), '}');
}

TEST(SceneFileWriter, FullSceneRoundTripsWithEmbeddedTextures) {
    test::TempDir dir;
    const Scene scene = makeFullScene();
    const OrbitCamera camera = makeCamera();
    const std::string path = dir.file("Level.kivo");
    std::string error;
    // The save writes beside the target under a ".tmp" name, and that file must be gone once the
    // save succeeds.
    ASSERT_TRUE(saveSceneFile(path, scene, camera, &error)) << error;
    EXPECT_FALSE(test::fileExists(path + ".tmp"));

    SceneFileData loaded;
    std::vector<std::string> warnings;
    ASSERT_TRUE(loadSceneFile(path, &loaded, &error, &warnings)) << error;
    // gtest streams the message only when the check fails, so warnings.front() runs only on a
    // non-empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    expectScenesEqual(scene, loaded.scene);
    expectCamerasEqual(camera, loaded.camera);
    // Outside a project textures are embedded, so the loaded textures carry no path.
    for (const Texture& texture : loaded.scene.textures) EXPECT_EQ(texture.path, "");
}

// The ids a scene hands out at the top of its range are ones the reader accepts: adding and
// duplicating up to the last id, saving and reopening works, and the add after that fails
// instead of producing a file that never reopens.
TEST(SceneFileWriter, SceneAtTheLastObjectIdsSavesAndReopens) {
    test::TempDir dir;
    SceneFileData data;
    // Places the Lamp at kMaxObjectId - 2. The next addObject then hands out kMaxObjectId - 1, as
    // the check below expects.
    ASSERT_NE(data.scene.addObjectWithId(kMaxObjectId - 2, ObjectType::Light, "Lamp"), nullptr);
    SceneObject* added = data.scene.addObject(ObjectType::Mesh, "Box");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, kMaxObjectId - 1);
    const std::string path = dir.file("Top.kivo");
    std::string error;
    // Each round saves, reopens and continues from the reopened scene, as a user would.
    for (int round = 0; round < 2; ++round) {
        // Round 0 saves and reopens two objects and then duplicates the Lamp into kMaxObjectId.
        // Round 1 saves and reopens all three.
        SCOPED_TRACE(round);
        ASSERT_TRUE(saveSceneFile(path, data.scene, data.camera, &error)) << error;
        SceneFileData reopened;
        ASSERT_TRUE(loadSceneFile(path, &reopened, &error, nullptr)) << error;
        ASSERT_EQ(reopened.scene.objects.size(), data.scene.objects.size());
        // The next round works on the reopened scene, so the duplicate's id comes from the ids the
        // reader restored.
        data = std::move(reopened);
        if (round == 0) {
            SceneObject* copy = data.scene.duplicateObject(kMaxObjectId - 2);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->id, kMaxObjectId);
        }
    }
    // Every id is now taken, so both adding and duplicating return null and the object count stays
    // at 3.
    EXPECT_EQ(data.scene.addObject(ObjectType::Mesh, "Over"), nullptr);
    EXPECT_EQ(data.scene.duplicateObject(kMaxObjectId), nullptr);
    EXPECT_EQ(data.scene.objects.size(), 3u);
    // Whatever the refused adds left behind still saves into a file that reopens.
    ASSERT_TRUE(saveSceneFile(path, data.scene, data.camera, &error)) << error;
    SceneFileData last;
    EXPECT_TRUE(loadSceneFile(path, &last, &error, nullptr)) << error;
}

TEST(SceneFileWriter, TextureWithoutDataIsWrittenByNameAndReportedOnLoad) {
    Scene scene;
    // A texture with no data and no path.
    scene.textures.push_back(Texture{"Lost", nullptr, ""});
    Material material;
    material.baseColorTexture = 0;
    scene.materials.push_back(material);
    const nlohmann::json document = nlohmann::json::parse(sceneToJsonText(scene, OrbitCamera()));
    // Without data, the texture record holds only its name.
    EXPECT_EQ(document["textures"][0], nlohmann::json({{"name", "Lost"}}));

    SceneFileData loaded;
    std::vector<std::string> warnings;
    // The reader must still accept the document. It reports the texture as unreadable, drops it,
    // and resets the material's reference to -1.
    ASSERT_TRUE(parseSceneJson(document.dump(), &loaded, nullptr, &warnings, ""));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Texture \"Lost\" could not be read: unsupported or damaged image (", 0), 0u);
    EXPECT_TRUE(loaded.scene.textures.empty());
    EXPECT_EQ(loaded.scene.materials[0].baseColorTexture, -1);
}

TEST(SceneFileWriter, ProjectSceneWritesTextureFilesAndRelativePaths) {
    test::TempDir dir;
    const std::string root = makeProject(dir);
    const Scene scene = makeFullScene();
    const std::string path = root + "/Scenes/Level.kivo";
    std::string error;
    ASSERT_TRUE(saveSceneFile(path, scene, makeCamera(), &error)) << error;

    const nlohmann::json document = nlohmann::json::parse(test::readText(path));
    // Expected file names come from the same function the writer uses, with each texture's name
    // and data.
    const std::string brick = projectTextureFileName("Brick Wall.png", *scene.textures[0].data);
    const std::string photo = projectTextureFileName("photo.jpg", *scene.textures[1].data);
    // Paths are relative to the scene file in Scenes, so they climb one level into
    // Assets/Textures.
    EXPECT_EQ(document["textures"][0], nlohmann::json({{"name", "Brick Wall.png"}, {"path", "../Assets/Textures/" + brick}}));
    EXPECT_EQ(document["textures"][1], nlohmann::json({{"name", "photo.jpg"}, {"path", "../Assets/Textures/" + photo}}));
    const auto stored = test::readBytes(root + "/Assets/Textures/" + photo);
    // The stored file holds exactly the texture's bytes.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), scene.textures[1].data->bytes);

    SceneFileData loaded;
    std::vector<std::string> warnings;
    ASSERT_TRUE(loadSceneFile(path, &loaded, &error, &warnings)) << error;
    EXPECT_TRUE(warnings.empty());
    expectScenesEqual(scene, loaded.scene);
    // The reopened texture keeps its relative path.
    EXPECT_EQ(loaded.scene.textures[0].path, "../Assets/Textures/" + brick);

    // Saving again lands in the same files.
    ASSERT_TRUE(saveSceneFile(path, loaded.scene, loaded.camera, &error)) << error;
    // File names depend only on the name and the data, so a second save overwrites the same two
    // files instead of adding two more.
    EXPECT_EQ(fileCount(root + "/Assets/Textures"), 2u);
}

// A scene opened through a path relative to the project folder finds its texture files too.
TEST(SceneFileWriter, ProjectSceneOpenedByARelativePathReadsItsTextureFiles) {
    test::TempDir dir;
    const std::string root = makeProject(dir);
    const Scene scene = makeFullScene();
    ASSERT_TRUE(saveSceneFile(root + "/Scenes/Level.kivo", scene, OrbitCamera(), nullptr));

    const std::filesystem::path previous = std::filesystem::current_path();
    // Running from the project root makes "Scenes/Level.kivo" a relative path. Texture paths must
    // then be resolved against the scene file's folder.
    std::filesystem::current_path(root);
    SceneFileData loaded;
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = loadSceneFile("Scenes/Level.kivo", &loaded, &error, &warnings);
    // The working directory is restored before any ASSERT can return early, so a failure here does
    // not leave it changed for later tests.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(ok) << error;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    expectScenesEqual(scene, loaded.scene);
}

TEST(SceneFileWriter, ProjectSceneWritesNoFileForATextureWithoutData) {
    test::TempDir dir;
    const std::string root = makeProject(dir);
    Scene scene;
    scene.textures.push_back(Texture{"Lost.png", nullptr, ""});
    const std::string path = root + "/Scenes/Level.kivo";
    ASSERT_TRUE(saveSceneFile(path, scene, OrbitCamera(), nullptr));
    const nlohmann::json document = nlohmann::json::parse(test::readText(path));
    // A texture without data gets a name-only record and no file in the project.
    EXPECT_EQ(document["textures"], nlohmann::json::array({{{"name", "Lost.png"}}}));
    EXPECT_EQ(fileCount(root + "/Assets/Textures"), 0u);
}

TEST(SceneFileWriter, OnlyScenesInAProjectScenesFolderExternalizeTextures) {
    test::TempDir dir;
    const std::string root = makeProject(dir);
    std::filesystem::create_directories(root + "/scenes");
    std::filesystem::create_directories(root + "/Levels");
    std::filesystem::create_directories(dir.file("Loose/Scenes"));  // no manifest above it
    const Scene scene = makeFullScene();
    // Each path fails one condition: a lower-case scenes folder, a folder not named Scenes, and a
    // Scenes folder with no manifest above it. Each save is expected to embed.
    for (const std::string& path : {root + "/scenes/A.kivo", root + "/Levels/A.kivo", dir.file("Loose/Scenes/A.kivo")}) {
        ASSERT_TRUE(saveSceneFile(path, scene, OrbitCamera(), nullptr)) << path;
        const nlohmann::json document = nlohmann::json::parse(test::readText(path));
        EXPECT_TRUE(document["textures"][0].contains("data")) << path;
        EXPECT_FALSE(document["textures"][0].contains("path")) << path;
    }
    // None of these saves wrote into the project's texture folder.
    EXPECT_EQ(fileCount(root + "/Assets/Textures"), 0u);
}

TEST(SceneFileWriter, MissingTextureFolderFailsAndKeepsThePreviousSceneFile) {
    test::TempDir dir;
    const std::string root = makeProject(dir);
    const std::string path = root + "/Scenes/Level.kivo";
    test::writeText(path, "previous");
    // With the texture folder gone, writing the first texture file fails before the scene file is
    // touched.
    std::filesystem::remove_all(root + "/Assets/Textures");
    std::string error;
    EXPECT_FALSE(saveSceneFile(path, makeFullScene(), OrbitCamera(), &error));
    // The error names the texture file through the scene folder's unnormalized "Scenes/.." path,
    // followed by the start of the file name derived from "Brick Wall.png".
    EXPECT_EQ(error.rfind("Cannot open file for writing: " + root + "/Scenes/../Assets/Textures/Brick_Wall_", 0), 0u)
        << error;
    // The earlier content survives the failed save.
    EXPECT_EQ(test::readText(path), "previous");
}

TEST(SceneFileWriter, UnwritableTargetReportsTheAtomicWritersMessage) {
    test::TempDir dir;
    // The parent folder does not exist, so the scene file itself cannot be opened.
    const std::string path = dir.file("missing/Level.kivo");
    std::string error;
    EXPECT_FALSE(saveSceneFile(path, makeFullScene(), OrbitCamera(), &error));
    EXPECT_EQ(error, "Cannot open file for writing: " + path);
    // The save also fails, without crashing, when no error string is passed and the scene is
    // empty.
    EXPECT_FALSE(saveSceneFile(path, Scene(), OrbitCamera(), nullptr));
}

TEST(SceneFileWriter, ProjectTextureFileNames) {
    const auto png = createTextureData("image/png", {'a'}, 1, 1);
    const auto jpeg = createTextureData("image/jpeg", {'a'}, 1, 1);
    const std::string hashOfA = "af63dc4c8601ec8c";  // FNV-1a 64 of "a"
    // Every case uses the data bytes {'a'}, so the hash part is the same in all of them: it comes
    // from the data, not the name. The extension follows the data's image type, so "Brick
    // Wall.png" with JPEG data ends in ".jpg" and a ".tga" name ends in ".png". The space, dots
    // and each non-ASCII byte become '_', while '-', '_' and digits are kept. Folder parts are
    // dropped, an empty name becomes "Texture", and a leading dot is treated as part of the name
    // rather than as an extension.
    const std::tuple<std::string, std::shared_ptr<const TextureData>, std::string> cases[] = {
        {"Brick Wall.png", jpeg, "Brick_Wall_" + hashOfA + ".jpg"},
        {".png", png, "_png_" + hashOfA + ".png"},
        {"", png, "Texture_" + hashOfA + ".png"},
        {"a.b.png", png, "a_b_" + hashOfA + ".png"},
        {"\xC3\xA4-x_1.tga", png, "__-x_1_" + hashOfA + ".png"},
        {"../../evil.png", png, "evil_" + hashOfA + ".png"},
    };
    for (const auto& [name, data, expected] : cases) EXPECT_EQ(projectTextureFileName(name, *data), expected) << name;
    const auto empty = createTextureData("image/png", {}, 1, 1);
    // A name without an extension keeps its text and gets the extension from the image type.
    EXPECT_EQ(projectTextureFileName("x", *empty), "x_cbf29ce484222325.png");
}

TEST(SceneFileWriter, MeshRecordWithMixedUVsAndNormals) {
    Mesh mesh;
    mesh.addVertex(glm::vec3(0, 0, 0));
    mesh.addVertex(glm::vec3(2, 0, 0));
    mesh.addVertex(glm::vec3(0, 2, 0));
    mesh.addVertex(glm::vec3(0, 0, 2));
    // The first face has UVs and is flat; the second has no UVs and is smooth.
    mesh.addFace({0, 1, 2}, {{0.5f, 0.25f}, {1, 0}, {0, 1}}, false);
    mesh.addFace({0, 3, 1}, {}, true);
    const nlohmann::json record = meshToJson(mesh);
    // The counts, flattened indices and smooth flags come out in face order, with 0 and 1 for the
    // flags.
    EXPECT_EQ(record["faceVertexCounts"], nlohmann::json({3, 3}));
    EXPECT_EQ(record["faceVertexIndices"], nlohmann::json({0, 1, 2, 0, 3, 1}));
    EXPECT_EQ(record["faceSmooth"], nlohmann::json({0, 1}));
    // There are two values per corner across six corners. The second face has no UVs, so its three
    // corners are written as zeros.
    EXPECT_EQ(record["cornerUVs"], nlohmann::json({0.5, 0.25, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    // Flat face: its face normal (0, 0, 1) at every corner; smooth face: vertex normals, which
    // for a vertex used only by flat faces (2) would be (0, 1, 0).
    const std::vector<glm::vec3> vertexNormals = mesh.vertexNormals();
    // There are three values per corner across six corners, so 18. The first face covers entries 0
    // to 8 and the smooth face entries 9 to 17.
    const nlohmann::json& normals = record["cornerNormals"];
    ASSERT_EQ(normals.size(), 18u);
    // Only z is checked for the flat face; index 3c + 2 is corner c's z.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(normals[size_t(3 * c + 2)], 1.0);
    const uint32_t smoothCorners[] = {0, 3, 1};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) {
            // Smooth corners use mesh.vertexNormals() for their vertices 0, 3 and 1, exactly as
            // float values widened to double.
            EXPECT_EQ(normals[size_t(9 + 3 * c + k)].get<double>(), double(vertexNormals[smoothCorners[c]][k]));
        }
    }
    // Four vertices with three coordinates each.
    EXPECT_EQ(record["positions"].size(), 12u);

    Mesh back;
    ASSERT_TRUE(meshFromJson(record, &back, nullptr));
    // Reading the record back gives the face that had no UVs three zero UVs, not an empty list.
    EXPECT_EQ(back.faces[1].uvs, std::vector<glm::vec2>(3, glm::vec2(0.0f)));

    Mesh withoutUVs;
    withoutUVs.addVertex(glm::vec3(0));
    // This mesh has a vertex but no faces, so the record leaves out "cornerUVs" altogether.
    EXPECT_FALSE(meshToJson(withoutUVs).contains("cornerUVs"));
    // An empty mesh still writes each remaining array, empty and in sorted key order.
    EXPECT_EQ(meshToJson(Mesh()).dump(),
              R"({"cornerNormals":[],"faceSmooth":[],"faceVertexCounts":[],"faceVertexIndices":[],"positions":[]})");
}

TEST(SceneFileWriter, MaterialTextureAndParentReferencesOutsideTheSceneAreLeftOut) {
    Scene scene;
    scene.textures.push_back(Texture{"t", makeCheckerTexture(2, 1), ""});
    // With one texture, only index 0 is in range: -1 and 1 both refer outside the scene.
    for (const int32_t index : {-1, 1, 0}) {
        Material material;
        material.baseColorTexture = index;
        scene.materials.push_back(material);
    }
    SceneObject* object = scene.addObject(ObjectType::Mesh, "Orphan");
    object->parent = 42;
    object->mesh.reset();  // written as an empty mesh record
    const nlohmann::json document = nlohmann::json::parse(sceneToJsonText(scene, OrbitCamera()));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(document["materials"][i].contains("baseColorTexture"));
        EXPECT_FALSE(document["materials"][i].contains("uvTransform"));
    }
    // An in-range reference also writes the UV transform, here with zero offset and rotation and
    // unit scale.
    EXPECT_EQ(document["materials"][2]["baseColorTexture"], 0);
    EXPECT_EQ(document["materials"][2]["uvTransform"],
              nlohmann::json({{"offset", {0.0, 0.0}}, {"rotationDeg", 0.0}, {"scale", {1.0, 1.0}}}));
    // Parent 42 is not in the scene, so the record holds 0.
    EXPECT_EQ(document["objects"][0]["parent"], 0);
    EXPECT_EQ(document["objects"][0]["mesh"], meshToJson(Mesh()));
}

// Every non-finite value is written as its default, so the file never contains JSON null. Finite
// components beside them are kept, as the (2, nan, inf) scale loading back as (2, 1, 1) shows. The
// defaults the test expects are 0.5 roughness, 0.8 for a colour channel, 1 for alpha and scale, 0
// for positions and UVs, 50 for light intensity and 12 for camera distance.
TEST(SceneFileWriter, NonFiniteNumbersAreWrittenAsDefaultsSoTheFileStaysReadable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Scene scene;
    Material material;
    material.roughness = nan;
    material.baseColor = glm::vec4(inf, 0.5f, nan, -inf);
    material.uvScale = glm::vec2(nan, 2.0f);
    scene.textures.push_back(Texture{"t", makeCheckerTexture(2, 1), ""});
    material.baseColorTexture = 0;
    scene.materials.push_back(material);
    SceneObject* object = scene.addObject(ObjectType::Mesh, "Broken");
    object->transform.position = glm::vec3(nan, 1.0f, inf);
    object->transform.scale = glm::vec3(2.0f, nan, inf);
    object->mesh->addVertex(glm::vec3(nan, 0, 0));
    object->mesh->addVertex(glm::vec3(1, 0, 0));
    object->mesh->addVertex(glm::vec3(0, 1, 0));
    object->mesh->addFace({0, 1, 2}, {{nan, 0}, {1, 0}, {0, 1}}, true);
    SceneObject* light = scene.addObject(ObjectType::Light, "Light");
    light->intensity = inf;
    OrbitCamera camera;
    camera.distance = nan;

    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(saveSceneFile(dir.file("a.kivo"), scene, camera, &error)) << error;
    // The JSON library would write NaN and infinities as null, so the absence of "null" shows each
    // one was replaced.
    EXPECT_EQ(test::readText(dir.file("a.kivo")).find("null"), std::string::npos);
    SceneFileData loaded;
    ASSERT_TRUE(loadSceneFile(dir.file("a.kivo"), &loaded, &error, nullptr)) << error;
    const Material& m = loaded.scene.materials[0];
    EXPECT_EQ(m.roughness, 0.5f);
    EXPECT_EQ(m.baseColor, glm::vec4(0.8f, 0.5f, 0.8f, 1.0f));
    EXPECT_EQ(m.uvScale, glm::vec2(1.0f, 2.0f));
    const SceneObject& o = *loaded.scene.objects[0];
    EXPECT_EQ(o.transform.position, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(o.transform.scale, glm::vec3(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(o.mesh->positions[0], glm::vec3(0.0f));
    EXPECT_EQ(o.mesh->faces[0].uvs[0], glm::vec2(0.0f));
    EXPECT_EQ(loaded.scene.objects[1]->intensity, 50.0f);
    EXPECT_EQ(loaded.camera.distance, 12.0f);
}

TEST(SceneFileWriter, InvalidUtf8NamesAreRepairedInsteadOfFailingTheSave) {
    Scene scene;
    // Each of these names holds invalid UTF-8: a stray lead byte, a byte that can never appear,
    // and a sequence cut off at the end.
    scene.textures.push_back(Texture{"caf\xE9.png", makeCheckerTexture(2, 1), ""});
    Material material;
    material.name = "\xFFmat";
    scene.materials.push_back(material);
    scene.addObject(ObjectType::SpawnPoint, "bad\xC3");
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(saveSceneFile(dir.file("a.kivo"), scene, OrbitCamera(), &error)) << error;
    EXPECT_TRUE(isValidUtf8(test::readText(dir.file("a.kivo"))));
    SceneFileData loaded;
    ASSERT_TRUE(loadSceneFile(dir.file("a.kivo"), &loaded, &error, nullptr)) << error;
    // Each invalid byte becomes one three-byte replacement sequence, and the bytes around it are
    // kept.
    EXPECT_EQ(loaded.scene.textures[0].name, "caf\xEF\xBF\xBD.png");
    EXPECT_EQ(loaded.scene.materials[0].name, "\xEF\xBF\xBDmat");
    EXPECT_EQ(loaded.scene.objects[0]->name, "bad\xEF\xBF\xBD");
}

TEST(SceneFileWriter, TypeAndLightTokens) {
    EXPECT_STREQ(objectTypeToken(ObjectType::Mesh), "mesh");
    EXPECT_STREQ(objectTypeToken(ObjectType::Camera), "camera");
    EXPECT_STREQ(objectTypeToken(ObjectType::Light), "light");
    EXPECT_STREQ(objectTypeToken(ObjectType::SpawnPoint), "spawn");
    // Out-of-range enum values fall back to "mesh" and "point" rather than failing.
    EXPECT_STREQ(objectTypeToken(static_cast<ObjectType>(9)), "mesh");
    EXPECT_STREQ(lightTypeToken(LightType::Point), "point");
    EXPECT_STREQ(lightTypeToken(LightType::Directional), "directional");
    EXPECT_STREQ(lightTypeToken(LightType::Spot), "spot");
    EXPECT_STREQ(lightTypeToken(static_cast<LightType>(-1)), "point");
}

// The document as a JSON value, dumped by the library: what the streamed text must equal.
std::string libraryDump(nlohmann::json document, const std::string& streamed) {
    // The document is taken by value, so the caller's copy keeps its own save time. Parsing the
    // streamed text throws, failing the test, if that text is not valid JSON.
    document["metadata"]["savedUtc"] = nlohmann::json::parse(streamed)["metadata"]["savedUtc"];
    // This dump uses one tab per level and leaves non-ASCII as it stands. The replace handler
    // turns invalid UTF-8 into replacement characters instead of throwing.
    return document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

// Scenes that reach every record and every odd value the text can hold.
std::vector<Scene> variedScenes() {
    std::vector<Scene> scenes;
    // The scenes are the empty scene, the full test scene and a "strange" scene built below.
    scenes.push_back(Scene());
    scenes.push_back(makeFullScene());

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values include signed zero, a value that rounds to the smallest subnormal, the smallest
    // normal float, large magnitudes, both infinities and NaN.
    const float odd[] = {0.0f, -0.0f, 0.1f, -1.0f / 3.0f, 1e-7f, 1e-5f, 1e-4f, 123456789.0f, 1e15f, 1e16f, 1e20f,
                         -3.4e38f, 1e-45f, 1.17549435e-38f, 2.5f, 100.0f, inf, -inf, nan};
    Scene strange;
    // The name needs escapes: a quote, a backslash, a tab and control bytes.
    strange.textures.push_back(Texture{"quote\"back\\slash\ttab\x01\x1f\x7f", makeCheckerTexture(2, 2), ""});
    // This texture has no data but does have a path.
    strange.textures.push_back(Texture{"no data \xE2\x82\xAC \xF0\x9F\x8E\xB2", nullptr, "gone.png"});
    Material material;
    material.name = "bad \xC3 utf8 \xFF\xFE \xED\xA0\x80 end";
    material.baseColor = glm::vec4(nan, inf, -0.0f, 1e-30f);
    material.metallic = -inf;
    material.baseColorTexture = 0;
    material.uvRotationDeg = nan;
    material.uvScale = glm::vec2(inf, 1e10f);
    strange.materials.push_back(material);
    // A second copy of the same material, referring to a texture index the scene does not have.
    material.baseColorTexture = 5;  // out of range: no texture fields
    strange.materials.push_back(material);
    // The fixed seed makes every run pick the same values from odd with a given standard library.
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> anyOdd(0, std::size(odd) - 1);
    const auto oddVector = [&] { return glm::vec3(odd[anyOdd(random)], odd[anyOdd(random)], odd[anyOdd(random)]); };
    for (int i = 0; i < 12; ++i) {
        // Names alternate between characters that JSON escapes and an empty string.
        SceneObject* object = strange.addObject(ObjectType(i % 5), i % 2 ? "\n\r\b\f/\u00e9" : "");
        object->transform.position = oddVector();
        object->transform.rotationEulerDeg = oddVector();
        object->transform.scale = oddVector();
        // Every third object points at a parent that does not exist; the others point at the id
        // before their own.
        object->parent = i % 3 == 0 ? 9999 : object->id - 1;
        object->visible = i % 4 != 0;
        // This gives material indices from -3 to 8, but only 0 and 1 exist.
        object->material = i - 3;
        object->yfovDeg = odd[anyOdd(random)];
        object->zfar = odd[anyOdd(random)];
        object->color = oddVector();
        object->intensity = odd[anyOdd(random)];
        object->range = odd[anyOdd(random)];
        object->lightType = LightType(i % 4);
        if (object->mesh) {
            Mesh& mesh = *object->mesh;
            for (int v = 0; v < 6; ++v) mesh.addVertex(oddVector());
            // Smooth flags alternate on the first face. The quad has no UVs, so corner UVs mix
            // present and missing.
            mesh.addFace({0, 1, 2}, {{odd[anyOdd(random)], 0.5f}, {1, 1}, {0, 1}}, i % 2 == 0);
            mesh.addFace({3, 4, 5, 0}, {}, true);
            // The mesh has only six vertices, so index 7 is out of range.
            if (i % 3 == 1) mesh.addFace({1, 7, 2});  // names a vertex that does not exist
            // These meshes keep vertices but have no faces.
            if (i % 3 == 2) mesh.faces.clear();
        }
    }
    strange.objects.push_back(nullptr);  // skipped
    scenes.push_back(std::move(strange));
    return scenes;
}

TEST(SceneFileWriter, StreamedTextIsTheLibraryDumpOfTheDocument) {
    OrbitCamera oddCamera = makeCamera();
    oddCamera.distance = std::numeric_limits<float>::quiet_NaN();
    // The target holds negative zero, a subnormal and a value near the float maximum.
    oddCamera.target = glm::vec3(-0.0f, 1e-38f, 3e38f);
    // Three cameras times three scenes gives nine comparisons.
    for (const OrbitCamera& camera : {OrbitCamera(), makeCamera(), oddCamera}) {
        for (const Scene& scene : variedScenes()) {
            const std::string streamed = sceneToJsonText(scene, camera);
            // The streamed text must equal the library's dump byte for byte.
            EXPECT_EQ(streamed, libraryDump(sceneToJson(scene, camera), streamed));
        }
    }
}

TEST(SceneFileWriter, SavedProjectSceneIsTheLibraryDumpWithTexturePaths) {
    test::TempDir dir;
    const std::string root = makeProject(dir);
    std::vector<Scene> scenes = variedScenes();
    // The third scene is the strange one. Another texture with data is added so two files are
    // written.
    Scene& scene = scenes[2];
    scene.textures.push_back(Texture{"second.png", makeCheckerTexture(3, 1), ""});
    const std::string path = root + "/Scenes/Level.kivo";
    std::string error;
    ASSERT_TRUE(saveSceneFile(path, scene, makeCamera(), &error)) << error;
    const std::string saved = test::readText(path);

    // The expected document is the embedded one, with each texture that has data swapped for its
    // sanitized name and project path. Textures without data keep sceneToJson's record.
    nlohmann::json document = sceneToJson(scene, makeCamera());
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        if (!scene.textures[i].data) continue;
        document["textures"][i] = {{"name", sanitizeUtf8(scene.textures[i].name)},
                                   {"path", "../Assets/Textures/" +
                                                projectTextureFileName(scene.textures[i].name, *scene.textures[i].data)}};
    }
    EXPECT_EQ(saved, libraryDump(document, saved));
    // Outside a project the same scene embeds its textures.
    ASSERT_TRUE(saveSceneFile(dir.file("loose.kivo"), scene, makeCamera(), &error)) << error;
    // The same scene saved outside a project must match the embedded reference unchanged.
    const std::string loose = test::readText(dir.file("loose.kivo"));
    EXPECT_EQ(loose, libraryDump(sceneToJson(scene, makeCamera()), loose));
}

}  // namespace
}  // namespace kivo
