// The web build: writes a folder a browser can play as a first-person game (the page with the
// game's title, the player script, brand images, three.js, the scene as scene.glb and game.json).
// Serving the folder is http_server.h's job; choosing folder and title is the editor's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "web/embedded_files.h"

namespace kivo {

class Scene;

// Where the player starts and which way it looks.
struct SpawnInfo {
    glm::vec3 position = glm::vec3(0.0f, 0.0f, 5.0f);
    float yawDeg = 0.0f;
    float pitchDeg = 0.0f;
    bool found = false;  // true only when a Spawn Point object supplied the values
    std::string name;    // that object's name
};

// Filled only on success.
struct WebBuildResult {
    std::string buildDir;   // the folder argument unchanged
    std::string indexPath;  // folder / "index.html"
    SpawnInfo spawn;
    int32_t filesWritten = 0;  // 10 on success
};

// Files of a successful build: the runtime table's rows, scene.glb and game.json.
inline constexpr int32_t kWebBuildFileCount = 10;

// Writes every file into `buildDir` (UTF-8; created with its parents), each through the atomic
// writer. The first failure returns false with its message; files written before it stay.
bool buildWebGame(const Scene& scene, const std::string& buildDir, const std::string& title,
                  WebBuildResult* result, std::string* error);

// The first visible Spawn Point in scene order, else a point above and behind the bounds of the
// visible meshes, else the defaults of SpawnInfo.
SpawnInfo resolveSpawn(const Scene& scene);

// "&", "<", ">", '"' and "'" as entities; every other byte unchanged.
std::string htmlEscape(const std::string& text);
// Every occurrence, left to right; text inserted by a replacement is not searched again.
std::string replaceAll(std::string text, const std::string& pattern, const std::string& replacement);

// Where Build and Run writes: with a project, root/Builds/<scene stem>_web; else next to the
// scene file; else prefFolder (ends with a separator, may be empty) + "WebBuild/Untitled_web".
std::string webBuildDirectoryFor(const std::string& projectRoot, const std::string& sceneFilePath,
                                 const std::string& prefFolder);
// The game's title: the scene file's stem, or "KIVO Game" for a scene never saved.
std::string webGameTitleFor(const std::string& sceneFilePath);

}  // namespace kivo
