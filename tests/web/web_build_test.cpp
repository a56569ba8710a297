/*
 * Tests the web build. This covers the table of embedded runtime files, the htmlEscape and
 * replaceAll text helpers, choosing a spawn from a scene, and buildWebGame, which writes the
 * runtime files, an index.html with the title filled in, game.json and scene.glb into a folder. It
 * also covers the helpers that pick the build folder and the game title. Build tests write into a
 * TempDir and read the files back, comparing them with the embedded rows or parsing them as JSON
 * and GLB.
 */
#include "web/web_build.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "io/files.h"
#include "scene/image.h"
#include "scene/primitives.h"
#include "scene/scene.h"
#include "support/embedded_file_checks.h"
#include "support/test_meshes.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using nlohmann::json;
using test::expectRgbaPng;
using test::rowText;
using test::TempDir;

// Expected table order. Row 0 is index.html, whose title slot is filled during a build, and rows 4
// to 7 are the three.js files whose sizes are pinned below.
const std::vector<std::string> kRuntimeNames = {
    "index.html", "kivo-player.js", "assets/kivo-icon.png", "assets/kivo-wordmark.png",
    "lib/three.module.min.js", "lib/loaders/GLTFLoader.js", "lib/utils/BufferGeometryUtils.js",
    "lib/THREE_LICENSE.txt"};

// Linear scan by exact name; returns nullptr when no row matches.
const EmbeddedFile* findRow(const EmbeddedFile* rows, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; ++i) {
        if (name == rows[i].name) return &rows[i];
    }
    return nullptr;
}

TEST(WebRuntimeFiles, TableHoldsTheEightFilesInOrderWithThreeJsByteForByte) {
    size_t count = 0;
    const EmbeddedFile* rows = embeddedWebFiles(&count);
    ASSERT_EQ(count, kRuntimeNames.size());
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(kRuntimeNames[i], rows[i].name);

    // Rows 4 and 5 are also compared in full with the installed three package, while rows 6 and 7
    // are checked only by size.
    EXPECT_EQ(rows[4].size, 691648u);
    EXPECT_EQ(rows[5].size, 110273u);
    EXPECT_EQ(rows[6].size, 31768u);
    EXPECT_EQ(rows[7].size, 1081u);
    const std::string three = std::string(KIVO_NODE_MODULES) + "/three/";
    EXPECT_EQ(rowText(rows[4]), test::readText(three + "build/three.module.min.js"));
    EXPECT_EQ(rowText(rows[5]), test::readText(three + "examples/jsm/loaders/GLTFLoader.js"));

    // Both images must decode as RGBA PNGs of the given width and height: 64×64 for the icon and
    // 512×152 for the wordmark.
    expectRgbaPng(rows[2], 64, 64);
    expectRgbaPng(rows[3], 512, 152);
}

TEST(WebRuntimeFiles, PageAndScriptAreCrlfTextWithTheTitleSlotTwice) {
    size_t count = 0;
    const EmbeddedFile* rows = embeddedWebFiles(&count);
    for (const char* name : {"index.html", "kivo-player.js"}) {
        SCOPED_TRACE(name);
        const std::string text = rowText(*findRow(rows, count, name));
        size_t bareLineFeeds = 0;
        // Any '\n' not directly preceded by '\r' counts as bare; a '\n' at index 0 always counts.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bareLineFeeds;
        }
        EXPECT_EQ(bareLineFeeds, 0u);
        EXPECT_GT(text.size(), 1000u);
    }
    const std::string page = rowText(*findRow(rows, count, "index.html"));
    // "{{TITLE}}" is 9 bytes, so removing every slot shrinks the page by exactly 18 only when it
    // appears exactly twice, for the title and the heading.
    EXPECT_EQ(replaceAll(page, "{{TITLE}}", "").size(), page.size() - 2 * 9);
    EXPECT_NE(page.find(R"("three":"./lib/three.module.min.js")"), std::string::npos);
    EXPECT_NE(page.find(R"(<script type="module" src="./kivo-player.js">)"), std::string::npos);
}

TEST(HtmlEscape, EntitiesForMarkupBytesOnly) {
    EXPECT_EQ(htmlEscape("Tom & Jerry's"), "Tom &amp; Jerry&#39;s");
    EXPECT_EQ(htmlEscape("<a href=\"x\">"), "&lt;a href=&quot;x&quot;&gt;");
    // Bytes that are not markup pass through unchanged, including UTF-8 letters, tabs and control
    // bytes.
    EXPECT_EQ(htmlEscape("Grüße\t\x01"), "Grüße\t\x01");
}

TEST(ReplaceAll, InsertedTextIsNotSearchedAgain) {
    struct Case {
        std::string text, pattern, replacement, expected;
    };
    // The second and third cases put the pattern inside its own replacement, which would grow
    // without end if inserted text were searched again; an empty pattern leaves the text as it is.
    const Case cases[] = {
        {"a{{T}}b{{T}}", "{{T}}", "x", "axbx"},
        {"aa", "a", "aa", "aaaa"},
        {"{{T}}{{T}}", "{{T}}", "{{T}}{{T}}", "{{T}}{{T}}{{T}}{{T}}"},
        {"none", "zz", "y", "none"},
        {"abc", "", "y", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
}

// Adds a SpawnPoint with a position and Euler angles in degrees, and returns it so callers can
// reparent it or hide it.
SceneObject* addSpawn(Scene& scene, const std::string& name, glm::vec3 position, glm::vec3 rotationDeg) {
    SceneObject* spawn = scene.addObject(ObjectType::SpawnPoint, name);
    spawn->transform.position = position;
    spawn->transform.rotationEulerDeg = rotationDeg;
    return spawn;
}

TEST(ResolveSpawn, FirstVisibleSpawnPointGivesPositionYawAndPitch) {
    struct Case {
        glm::vec3 rotationDeg;
        float yawDeg;
        float pitchDeg;
    };
    // Yaw comes from the Y angle and pitch from the X angle. At 180 degrees the yaw may come back
    // as -180, so the signed check is skipped there and only the absolute value is compared.
    const Case cases[] = {
        {{0, 0, 0}, 0, 0},
        {{0, 90, 0}, 90, 0},
        {{0, -45, 0}, -45, 0},
        {{30, 0, 0}, 0, 30},
        {{0, 180, 0}, 180, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        // The hidden spawn comes first and "Later" comes after "Start", so choosing "Start" shows
        // that the first visible spawn in object order wins.
        addSpawn(scene, "Hidden", {9, 9, 9}, {0, 0, 0})->visible = false;
        test::addMesh(scene, "Box", makeCube(2.0f));
        SceneObject* parent = scene.addObject(ObjectType::Mesh, "Parent");
        parent->transform.position = {1, 0, 0};
        parent->visible = false;  // its own flag only counts for itself
        SceneObject* spawn = addSpawn(scene, "Start", {0, 2, 3}, c.rotationDeg);
        ASSERT_TRUE(scene.setParent(spawn->id, parent->id, false));
        addSpawn(scene, "Later", {5, 5, 5}, {0, 0, 0});

        // Expected position {1,2,3} is the parent's {1,0,0} plus the spawn's {0,2,3}, so the
        // reported position includes the parent's transform even though the parent is hidden.
        const SpawnInfo info = resolveSpawn(scene);
        EXPECT_TRUE(info.found);
        EXPECT_EQ(info.name, "Start");
        EXPECT_NEAR(info.position.x, 1.0f, 1e-5f);
        EXPECT_NEAR(info.position.y, 2.0f, 1e-5f);
        EXPECT_NEAR(info.position.z, 3.0f, 1e-5f);
        EXPECT_NEAR(std::abs(info.yawDeg), std::abs(c.yawDeg), 1e-3f) << c.rotationDeg.y;
        if (std::abs(c.yawDeg) < 179.0f) {
            EXPECT_NEAR(info.yawDeg, c.yawDeg, 1e-3f);
        }
        EXPECT_NEAR(info.pitchDeg, c.pitchDeg, 1e-3f) << c.rotationDeg.x;
    }
}

TEST(ResolveSpawn, WithoutSpawnPointStandsAboveAndBehindVisibleMeshes) {
    Scene scene;
    test::addMesh(scene, "Cube", makeCube(2.0f));
    // The hidden cube sits far away at 100, so the expected {0,1.5,4} shows that only visible
    // meshes shape the fallback.
    test::addMesh(scene, "Far away", makeCube(2.0f))->visible = false;
    scene.objects.back()->transform.position = {100, 100, 100};
    SpawnInfo info = resolveSpawn(scene);
    EXPECT_FALSE(info.found);
    EXPECT_TRUE(info.name.empty());
    EXPECT_EQ(info.position, glm::vec3(0.0f, 1.5f, 4.0f));
    EXPECT_EQ(info.yawDeg, 0.0f);

    Scene noMeshes;
    noMeshes.addObject(ObjectType::Camera, "Camera");
    noMeshes.addObject(ObjectType::Light, "Light");
    // With no meshes at all, the fallback is {0,0,5}.
    info = resolveSpawn(noMeshes);
    EXPECT_FALSE(info.found);
    EXPECT_EQ(info.position, glm::vec3(0.0f, 0.0f, 5.0f));
}

// Parses the whole file; nlohmann throws on malformed JSON, which fails the test.
json readJson(const std::string& path) {
    return json::parse(test::readText(path));
}

TEST(BuildWebGame, WritesTenFilesWithEscapedTitleGameJsonAndScene) {
    TempDir dir;
    Scene scene;
    test::addMesh(scene, "Floor", makePlane(10.0f));
    test::addMesh(scene, "Hidden", makeCube(1.0f))->visible = false;
    // A hidden parent must not hide its visible child from the build.
    SceneObject* hiddenParent = scene.addObject(ObjectType::Mesh, "Hidden parent");
    hiddenParent->visible = false;
    SceneObject* child = test::addMesh(scene, "Child of hidden", makeCube(1.0f));
    ASSERT_TRUE(scene.setParent(child->id, hiddenParent->id, false));
    addSpawn(scene, "Start", {1, 0, 2}, {0, 90, 0});

    const std::string folder = dir.file("out/nested/game");
    WebBuildResult result;
    std::string error;
    // The nested output folder does not exist yet, so the build has to create every missing level.
    // The title holds all four characters that htmlEscape rewrites.
    ASSERT_TRUE(buildWebGame(scene, folder, "Tom & Jerry's <Game>", &result, &error)) << error;
    EXPECT_EQ(result.filesWritten, kWebBuildFileCount);
    EXPECT_EQ(result.buildDir, folder);
    EXPECT_EQ(result.indexPath, folder + "/index.html");
    EXPECT_TRUE(result.spawn.found);

    size_t count = 0;
    const EmbeddedFile* rows = embeddedWebFiles(&count);
    // Starts at row 1 because row 0, index.html, differs from its row once the title is filled in.
    for (size_t i = 1; i < count; ++i) EXPECT_EQ(test::readText(folder + "/" + rows[i].name), rowText(rows[i]));
    const std::string page = test::readText(folder + "/index.html");
    EXPECT_EQ(page.find("{{TITLE}}"), std::string::npos);
    EXPECT_NE(page.find("<title>Tom &amp; Jerry&#39;s &lt;Game&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>Tom &amp; Jerry&#39;s &lt;Game&gt;</h1>"), std::string::npos);

    const std::string gameText = test::readText(folder + "/game.json");
    // game.json is indented with two spaces and has no final newline.
    EXPECT_NE(gameText.back(), '\n');
    EXPECT_EQ(gameText.substr(0, 4), "{\n  ");
    const json game = json::parse(gameText);
    EXPECT_EQ(game["generator"], "KIVO 3D Studio 0.1.0");
    EXPECT_EQ(game["title"], "Tom & Jerry's <Game>");
    EXPECT_EQ(game["scene"], "scene.glb");
    // nlohmann's default json keeps object keys sorted, so the comparison does not depend on the
    // order in which the build writes them.
    EXPECT_EQ(game["player"], json({{"eyeHeight", 1.6}, {"gravity", 18.0}, {"height", 1.7}, {"jumpSpeed", 5.5},
                                    {"radius", 0.3}, {"runSpeed", 8.0}, {"stepHeight", 0.35},
                                    {"walkSpeed", 4.5}}));
    EXPECT_EQ(game["spawn"]["position"], json::array({1.0, 0.0, 2.0}));
    EXPECT_NEAR(game["spawn"]["yawDeg"].get<double>(), 90.0, 1e-3);
    EXPECT_EQ(game["spawn"]["pitchDeg"].get<double>(), 0.0);

    // The GLB holds the visible objects, the one under a hidden parent included.
    const std::string glb = test::readText(folder + "/scene.glb");
    ASSERT_GT(glb.size(), 20u);
    EXPECT_EQ(glb.substr(0, 4), "glTF");
    // In a GLB, bytes 0 to 11 are the header (magic, version, total length), bytes 12 to 15 hold
    // the little-endian length of the first chunk, bytes 16 to 19 hold its type, and its JSON text
    // starts at byte 20.
    const uint32_t jsonLength = uint32_t(uint8_t(glb[12])) | uint32_t(uint8_t(glb[13])) << 8 |
                                uint32_t(uint8_t(glb[14])) << 16 | uint32_t(uint8_t(glb[15])) << 24;
    const json gltf = json::parse(glb.substr(20, jsonLength));
    std::vector<std::string> names;
    for (const json& node : gltf["nodes"]) names.push_back(node["name"]);
    // "Hidden" and "Hidden parent" are left out, and the spawn point is written as a node of its
    // own.
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "Child of hidden", "Start"}));

    // A second build into the same folder replaces every file again.
    WebBuildResult again;
    ASSERT_TRUE(buildWebGame(scene, folder, "Second", &again, &error)) << error;
    EXPECT_EQ(again.filesWritten, kWebBuildFileCount);
    EXPECT_EQ(readJson(folder + "/game.json")["title"], "Second");
    size_t filesOnDisk = 0;
    // Counting regular files recursively shows that a rebuild leaves no extra or duplicate files
    // behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) ++filesOnDisk;
    }
    EXPECT_EQ(filesOnDisk, size_t(kWebBuildFileCount));
}

// Cameras and lights alone are enough to build, unlike a scene holding only hidden meshes. An
// empty title and a null error pointer are accepted.
TEST(BuildWebGame, CameraAndLightOnlySceneBuildsWithDefaultSpawn) {
    TempDir dir;
    Scene scene;
    scene.addObject(ObjectType::Camera, "Camera");
    scene.addObject(ObjectType::Light, "Light");
    WebBuildResult result;
    ASSERT_TRUE(buildWebGame(scene, dir.path, "", &result, nullptr));
    EXPECT_FALSE(result.spawn.found);
    EXPECT_EQ(readJson(dir.file("game.json"))["spawn"]["position"], json::array({0.0, 0.0, 5.0}));
}

TEST(BuildWebGame, FailuresReportAndKeepWhatWasWritten) {
    TempDir dir;
    Scene hiddenOnly;
    test::addMesh(hiddenOnly, "Hidden", makeCube(1.0f))->visible = false;
    WebBuildResult result;
    // A sentinel value that a failed build must leave unchanged.
    result.filesWritten = -7;
    std::string error;
    EXPECT_FALSE(buildWebGame(hiddenOnly, dir.path, "T", &result, &error));
    EXPECT_EQ(error, "The scene has no visible objects to build.");
    EXPECT_EQ(result.filesWritten, -7);  // untouched on failure
    // The runtime files are already on disk when the visible-object check fails, while scene.glb
    // and game.json are never written.
    EXPECT_TRUE(test::fileExists(dir.file("lib/THREE_LICENSE.txt")));
    EXPECT_FALSE(test::fileExists(dir.file("scene.glb")));
    EXPECT_FALSE(test::fileExists(dir.file("game.json")));

    test::writeText(dir.file("plain-file"), "x");
    error.clear();
    Scene scene;
    test::addMesh(scene, "Cube", makeCube(1.0f));
    // A regular file used as a folder on the path makes folder creation fail. The message starts
    // with the folder path and a colon, followed by the reason.
    EXPECT_FALSE(buildWebGame(scene, dir.file("plain-file/sub"), "T", nullptr, &error));
    EXPECT_EQ(error.rfind("Cannot create the build folder " + dir.file("plain-file/sub") + ": ", 0), 0u) << error;
    // With both out-pointers null, a failure is still reported through the return value.
    EXPECT_FALSE(buildWebGame(scene, dir.file("plain-file/sub"), "T", nullptr, nullptr));
}

TEST(WebBuildDirectory, ProjectSceneFileOrPreferenceFolder) {
    struct Case {
        std::string projectRoot, scenePath, pref, folder, title;
    };
    // A project root gives Builds/<scene name>_web. With no project, the folder sits next to the
    // scene file. With no scene, it goes under the preference folder as WebBuild/Untitled_web, or
    // is relative when that folder is empty. The title is the scene file's name without extension,
    // or "KIVO Game" when there is no scene.
    const Case cases[] = {
        {"/p", "/p/Scenes/Level1.kivo", "/pref/", "/p/Builds/Level1_web", "Level1"},
        {"", "/home/u/maps/Arena.kivo", "/pref/", "/home/u/maps/Arena_web", "Arena"},
        {"", "", "/home/u/.local/share/KIVO/KIVO 3D Studio/",
         "/home/u/.local/share/KIVO/KIVO 3D Studio/WebBuild/Untitled_web", "KIVO Game"},
        {"", "", "", "WebBuild/Untitled_web", "KIVO Game"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(webBuildDirectoryFor(c.projectRoot, c.scenePath, c.pref), c.folder);
        EXPECT_EQ(webGameTitleFor(c.scenePath), c.title);
    }
}

}  // namespace
}  // namespace kivo
