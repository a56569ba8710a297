/*
 * Produces a playable web build in a folder: the embedded runtime files (with the page title
 * escaped into index.html), the visible objects of the scene as scene.glb, and game.json
 * describing the player and spawn. The runtime files are written on a helper thread while the
 * calling thread exports the scene, and the two meet at a join before any result is read. Failures
 * are reported in file order. Helpers pick the spawn pose, escape and substitute text, and name
 * the build folder and title.
 */
#include "web/web_build.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/files.h"
#include "io/glb_export.h"
#include "kivo_version.h"
#include "scene/error_text.h"
#include "scene/numbers.h"
#include "scene/scene.h"

namespace kivo {

// Generated from the files under resources/ and the three.js package (cmake/embed.cmake).
const EmbeddedFile* embeddedWebFileTable(size_t* count);

namespace {

// Writes one file of the build under `name` (relative, "/" separators) and counts it.
struct BuildFileWriter {
    std::filesystem::path folder;
    std::string* error;
    int32_t written = 0;

    // Folder-creation errors are ignored here; a missing folder shows up as the write's failure
    // and its message in `error`. Only successful writes are counted.
    bool write(const std::string& name, const void* data, size_t size) {
        const std::filesystem::path target = folder / utf8ToPath(name);
        std::error_code ignored;
        std::filesystem::create_directories(target.parent_path(), ignored);
        if (!writeFileAtomic(pathToUtf8(target), data, size, error)) return false;
        ++written;
        return true;
    }
};

// The fixed runtime files, in table order; the page gets the escaped title. Stops at the first
// failure, keeping its message.
struct RuntimeFilesWrite {
    std::string error;
    // `error` points at this object's own member, so the object must stay where it is, neither
    // copied nor moved, while `run` writes. The folder starts empty; `buildWebGame` sets it before
    // `run`.
    BuildFileWriter writer{{}, &error};
    std::string title;
    bool ok = false;

    void run() {
        size_t rowCount = 0;
        const EmbeddedFile* rows = embeddedWebFiles(&rowCount);
        for (size_t i = 0; i < rowCount; ++i) {
            const EmbeddedFile& row = rows[i];
            // Only the page gets the substitution; escaping keeps a title such as `A<b>&"c"` from
            // breaking the markup.
            if (std::string(row.name) == "index.html") {
                const std::string page = replaceAll(std::string(reinterpret_cast<const char*>(row.data), row.size),
                                                    "{{TITLE}}", htmlEscape(title));
                if (!writer.write(row.name, page.data(), page.size())) return;
            } else if (!writer.write(row.name, row.data, row.size)) {
                return;
            }
        }
        ok = true;
    }
};

// Joins the thread on every way out, so an exception cannot leave it running.
struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

nlohmann::json gameDescription(const std::string& title, const SpawnInfo& spawn) {
    using nlohmann::json;
    json player = {{"eyeHeight", 1.6},  {"gravity", 18.0},   {"height", 1.7},     {"jumpSpeed", 5.5},
                   {"radius", 0.3},     {"runSpeed", 8.0},   {"stepHeight", 0.35}, {"walkSpeed", 4.5}};
    json spawnJson = {{"pitchDeg", double(spawn.pitchDeg)},
                      {"position", json::array({double(spawn.position.x), double(spawn.position.y),
                                                double(spawn.position.z)})},
                      {"yawDeg", double(spawn.yawDeg)}};
    return json{{"generator", std::string(KIVO_PRODUCT_NAME) + " " + KIVO_VERSION},
                {"player", std::move(player)},
                {"scene", "scene.glb"},
                {"spawn", std::move(spawnJson)},
                {"title", title}};
}

}  // namespace

const EmbeddedFile* embeddedWebFiles(size_t* count) {
    return embeddedWebFileTable(count);
}

bool buildWebGame(const Scene& scene, const std::string& buildDir, const std::string& title,
                  WebBuildResult* result, std::string* error) {
    const std::filesystem::path folder = utf8ToPath(buildDir);
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    // An existing folder is no error; only a failure to create it fills `created`.
    if (created) {
        setError(error, "Cannot create the build folder " + buildDir + ": " + created.message());
        return false;
    }

    // The runtime files go out on a helper thread while this one exports the scene: their
    // writes wait on the disk (each file is synced), the export on the processor.
    RuntimeFilesWrite runtime;
    runtime.writer.folder = folder;
    runtime.title = title;
    std::thread runtimeThread;
    try {
        // If no thread can be started, the runtime files are written here, before the export;
        // `runtimeThread` then stays unjoinable, so both joins below are skipped.
        runtimeThread = std::thread([&runtime] { runtime.run(); });
    } catch (const std::system_error&) {
        runtime.run();
    }
    const JoinOnExit joinRuntime{runtimeThread};

    GlbExportOptions options;
    options.selectedOnly = true;
    for (const auto& object : scene.objects) {
        if (object->visible) options.objectIds.push_back(object->id);
    }
    std::vector<uint8_t> glb;
    std::string exportError;
    // With no visible objects the export is skipped, but the runtime files are still written.
    const bool exported = !options.objectIds.empty() && exportGlb(scene, options, glb, &exportError);
    // `runtime` is filled by the other thread, so it may be read only after this join.
    if (runtimeThread.joinable()) runtimeThread.join();

    // Failures are reported in the order the files are due: runtime files, then the scene.
    if (!runtime.ok) {
        setError(error, runtime.error);
        return false;
    }
    if (options.objectIds.empty()) {
        setError(error, "The scene has no visible objects to build.");
        return false;
    }
    if (!exported) {
        setError(error, exportError);
        return false;
    }
    // The count continues from the runtime files, so with N table rows `filesWritten` ends at N +
    // 2.
    BuildFileWriter writer{folder, error, runtime.writer.written};
    if (!writer.write("scene.glb", glb.data(), glb.size())) return false;
    // Releases the model's bytes before the description is built.
    glb = {};

    const SpawnInfo spawn = resolveSpawn(scene);
    const std::string game =
        gameDescription(title, spawn).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!writer.write("game.json", game.data(), game.size())) return false;

    if (result) {
        result->buildDir = buildDir;
        result->indexPath = pathToUtf8(folder / "index.html");
        result->spawn = spawn;
        result->filesWritten = writer.written;
    }
    return true;
}

SpawnInfo resolveSpawn(const Scene& scene) {
    SpawnInfo spawn;
    const std::vector<glm::mat4> world = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = *scene.objects[i];
        // The first visible spawn point in object order wins; `world` is indexed like `objects`.
        if (object.type != ObjectType::SpawnPoint || !object.visible) continue;
        const glm::mat4& w = world[i];
        spawn.position = glm::vec3(w[3]);
        // Forward is the negated third column. Normalising removes scale; a degenerate matrix
        // falls back to -Z.
        glm::vec3 forward = -glm::vec3(w[2]);
        const float length = glm::length(forward);
        forward = length > 1e-8f ? forward / length : glm::vec3(0.0f, 0.0f, -1.0f);
        // Forward (0,0,-1) gives yaw 0; forward (-1,0,0) gives atan2(1,0), which is 90 degrees.
        // The clamp keeps rounding from pushing asin out of its domain.
        spawn.yawDeg = std::atan2(-forward.x, -forward.z) * kRadToDeg;
        spawn.pitchDeg = std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * kRadToDeg;
        spawn.found = true;
        spawn.name = object.name;
        return spawn;
    }

    // Bounds start inverted, so the check below fails when no visible mesh has a vertex, and the
    // default position stays.
    glm::vec3 low(1e30f);
    glm::vec3 high(-1e30f);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = *scene.objects[i];
        if (object.type != ObjectType::Mesh || !object.visible || !object.mesh) continue;
        for (const glm::vec3& p : object.mesh->positions) {
            const glm::vec3 q = glm::vec3(world[i] * glm::vec4(p, 1.0f));
            low = glm::min(low, q);
            high = glm::max(high, q);
        }
    }
    if (high.x >= low.x && high.y >= low.y && high.z >= low.z) {
        // Centred in x, half a unit above the top and three units beyond the far z side; bounds x
        // -2..4, y 0..3, z -1..5 give (1, 3.5, 8).
        spawn.position = glm::vec3((low.x + high.x) * 0.5f, high.y + 0.5f, high.z + 3.0f);
    }
    return spawn;
}

std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string replaceAll(std::string text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern would be found at every position and never advance.
    if (pattern.empty()) return text;
    size_t at = text.find(pattern);
    while (at != std::string::npos) {
        text.replace(at, pattern.size(), replacement);
        // The search resumes after the inserted text, so replacing "a" with "aa" in "a" gives "aa"
        // and not an endless loop.
        at = text.find(pattern, at + replacement.size());
    }
    return text;
}

std::string webBuildDirectoryFor(const std::string& projectRoot, const std::string& sceneFilePath,
                                 const std::string& prefFolder) {
    const std::string folderName = fileStemOf(sceneFilePath) + "_web";
    // Priority: the project's Builds folder, then the scene file's own folder, then the
    // preferences folder.
    if (!projectRoot.empty()) return pathToUtf8(utf8ToPath(projectRoot) / "Builds" / utf8ToPath(folderName));
    if (!sceneFilePath.empty()) {
        return pathToUtf8(utf8ToPath(sceneFilePath).parent_path() / utf8ToPath(folderName));
    }
    // `prefFolder` is joined without a separator, so it needs a trailing one to put WebBuild
    // inside it.
    return prefFolder + "WebBuild/Untitled_web";
}

std::string webGameTitleFor(const std::string& sceneFilePath) {
    return sceneFilePath.empty() ? std::string("KIVO Game") : fileStemOf(sceneFilePath);
}

}  // namespace kivo
