// The web build played in a real browser: our server on loopback, Debian's Chromium driven by
// playwright-core (tests/web/play_game.mjs), and the screenshot it takes looked at here.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/image.h"
#include "scene/primitives.h"
#include "scene/scene.h"
#include "support/test_meshes.h"
#include "support/test_support.h"
#include "web/http_server.h"
#include "web/web_build.h"

namespace kivo {
namespace {

// Appends a material and returns its index in scene.materials, so the first call on an empty scene
// returns 0; texture -1 is the default for an untextured material.
int32_t addMaterial(Scene& scene, const std::string& name, glm::vec4 color, int32_t texture = -1) {
    Material material;
    material.name = name;
    material.baseColor = color;
    material.baseColorTexture = texture;
    scene.materials.push_back(material);
    return int32_t(scene.materials.size()) - 1;
}

// Places a unit cube by scaling, so the Step (centre x -4, scale x 2) spans x -5 to -3 and y 0 to
// 0.3, and the Wall (centre -8.2, depth 0.4) has its face at x -8.
SceneObject* addBox(Scene& scene, const std::string& name, glm::vec3 position, glm::vec3 scale, int32_t material) {
    SceneObject* box = test::addMesh(scene, name, makeCube(1.0f), material);
    box->transform.position = position;
    box->transform.scale = scale;
    return box;
}

// Floor 24 m square at y = 0; a step 0.3 m high from x = -5 to -3; a wall whose face is at
// x = -8; a textured box aside; the spawn at the origin looking along -X (yaw 90 degrees).
Scene courseScene() {
    Scene scene;
    // This texture is index 0, the index the Checker material passes below.
    scene.textures.push_back({"checker.png", makeCheckerTexture(64, 8), ""});
    const int32_t grass = addMaterial(scene, "Floor", {0.35f, 0.55f, 0.3f, 1});
    const int32_t stone = addMaterial(scene, "Step", {0.3f, 0.4f, 0.8f, 1});
    const int32_t brick = addMaterial(scene, "Wall", {0.85f, 0.45f, 0.2f, 1});
    const int32_t checker = addMaterial(scene, "Checker", {1, 1, 1, 1}, 0);
    test::addMesh(scene, "Floor", makePlane(24.0f), grass);
    addBox(scene, "Step", {-4, 0.15f, 0}, {2, 0.3f, 4}, stone);
    addBox(scene, "Wall", {-8.2f, 1.5f, 0}, {0.4f, 3, 16}, brick);
    addBox(scene, "Crate", {-4, 0.75f, -4}, {1.5f, 1.5f, 1.5f}, checker);
    SceneObject* spawn = scene.addObject(ObjectType::SpawnPoint, "Start");
    spawn->transform.rotationEulerDeg = {0, 90, 0};
    return scene;
}

// Runs a shell command and returns its combined output; status is written only after pclose, so
// when popen fails the caller's value stays as it was (-1 here).
std::string runCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(could not start)";
    // Reads in 512-byte chunks until fread returns 0 at end of stream.
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    *status = pclose(pipe);
    return output;
}

// Pixels are RGBA, four bytes each, row-major; for (480, 20) at width 960 the offset is 4 × (20 ×
// 960 + 480) = 78720. x and y must lie inside the image.
glm::ivec3 pixelAt(const ImageRGBA& image, int x, int y) {
    const uint8_t* p = &image.pixels[4 * (size_t(y) * size_t(image.width) + size_t(x))];
    return {p[0], p[1], p[2]};
}

TEST(BrowserPlay, WalksClimbsSlidesJumpsRespawnsAndShowsLoadErrorsAsText) {
    test::TempDir dir;
    const std::string site = dir.file("site");
    std::string error;
    // The title holds HTML-special characters.
    ASSERT_TRUE(buildWebGame(courseScene(), site + "/play", "Course <1> & \"more\"", nullptr, &error)) << error;

    Scene small;
    test::addMesh(small, "Cube", makeCube(1.0f));
    // Each directory starts as a valid build of a one-cube scene and is then damaged in its own
    // way below.
    for (const char* name : {"missing-json", "bad-json", "missing-glb", "bad-glb", "markup-glb"}) {
        ASSERT_TRUE(buildWebGame(small, site + "/" + name, name, nullptr, &error)) << error;
    }
    // Untitled, with a pitch beyond what the player allows.
    ASSERT_TRUE(buildWebGame(small, site + "/untitled", "", nullptr, &error)) << error;
    // Replaces the built game.json with a null player height, an empty title and a pitch of 120.
    test::writeText(site + "/untitled/game.json",
                    R"({"player": {"height": null}, "scene": "scene.glb", "spawn": {"pitchDeg": 120, "position": [0, 3, 0]}, "title": ""})");
    std::filesystem::remove(site + "/missing-json/game.json");
    test::writeText(site + "/bad-json/game.json", "<b>x</b>");
    std::filesystem::remove(site + "/missing-glb/scene.glb");
    test::writeText(site + "/bad-glb/scene.glb", std::string("\x01\xfe garbage \x00\x7f", 14));
    const std::string json = "<b>x</b>";
    std::string glb = "glTF";
    // Writes v as four little-endian bytes, the byte order of GLB header fields.
    auto put32 = [&glb](uint32_t v) {
        for (int i = 0; i < 4; ++i) glb.push_back(char((v >> (8 * i)) & 0xff));
    };
    put32(2);
    // Total length is the 12-byte header plus the 8-byte chunk header plus the JSON bytes.
    put32(uint32_t(12 + 8 + json.size()));
    put32(uint32_t(json.size()));
    put32(0x4E4F534A);  // "JSON"
    glb += json;
    test::writeText(site + "/markup-glb/scene.glb", glb);

    HttpServer server;
    // The port falls in 21000 to 31999 by process id; pid 12345 gives 12345 % 11000 = 1345, so
    // port 22345.
    ASSERT_TRUE(server.start(site, false, 21000 + int32_t(getpid() % 11000), &error)) << error;
    const std::string screenshot = dir.file("screenshot.png");
    int status = -1;
    // The script measures its waits in game time; its own safety limit stays under CTest's.
    const std::string output = runCommand(std::string("/usr/bin/node '") + KIVO_SOURCE_DIR +
                                              "/tests/web/play_game.mjs' '" + KIVO_NODE_MODULES + "' '" +
                                              server.localUrl() + "' '" + screenshot + "' 'file://" + site +
                                              "/play/index.html' 720 2>&1",
                                          &status);
    // The script has finished by now, so the server is stopped before results are checked.
    server.stop();
    EXPECT_EQ(status, 0) << output;
    // Output is printed even on success, so the script's log shows in the test output.
    std::printf("%s", output.c_str());

    // The scene is visible: sky at the top, the green floor at the bottom, the orange wall ahead.
    const std::vector<unsigned char> png = test::readBytes(screenshot);
    ImageRGBA image;
    ASSERT_TRUE(decodeImageRGBA(png.data(), int32_t(png.size()), &image, nullptr)) << screenshot;
    // The sample points below assume 960 by 600. ASSERT stops the test here rather than reading a
    // smaller image.
    ASSERT_EQ(image.width, 960);
    ASSERT_EQ(image.height, 600);
    // Column 480 is the centre. Row 20 is near the top, 590 near the bottom, and 250 a little
    // above the middle, where the wall stands ahead of the spawn.
    const glm::ivec3 sky = pixelAt(image, 480, 20);
    const glm::ivec3 floor = pixelAt(image, 480, 590);
    const glm::ivec3 wall = pixelAt(image, 480, 250);
    EXPECT_GT(sky.b, sky.r + 30) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_GT(floor.g, floor.b) << "floor " << floor.r << "," << floor.g << "," << floor.b;
    EXPECT_GT(wall.r, wall.b + 40) << "wall " << wall.r << "," << wall.g << "," << wall.b;
    // HasFailure also counts the earlier status check, so a failed script run keeps the screenshot
    // too.
    if (HasFailure()) {
        const std::string kept = test::artifactPath("BrowserPlay.screenshot.png");
        std::error_code ignored;
        // The error_code overload keeps a failed copy from throwing.
        std::filesystem::copy_file(screenshot, kept, std::filesystem::copy_options::overwrite_existing, ignored);
        std::printf("screenshot kept at %s\n", kept.c_str());
    }
}

}  // namespace
}  // namespace kivo
