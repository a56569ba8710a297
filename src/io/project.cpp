#include "io/project.h"

#include "io/files.h"
#include "io/utf8_sanitize.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "scene/error_text.h"

namespace kivo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestName = "project.json";
constexpr const char* kScenesFolder = "Scenes";
constexpr const char* kSceneExtension = ".kivo";

// Manifests written on Windows separate folders with '\'; here that byte would be part of a
// file name, so entries are compared and stored with '/'.
fs::path withForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return utf8ToPath(text);
}

// The form in which entries are compared: forward slashes, no "." elements or doubled
// separators.
std::string comparableEntry(const std::string& text) {
    return pathToUtf8(withForwardSlashes(text).lexically_normal());
}

bool hasWindowsDrive(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// An entry read from a manifest is kept only when it stays inside the project folder and
// names a file: not absolute (here or on Windows), no ".." element, no NUL byte (which would
// cut the path short). Dots inside a name ("Level..kivo") are fine.
bool acceptManifestEntry(const std::string& raw, std::string* entry) {
    if (raw.find('\0') != std::string::npos || hasWindowsDrive(raw)) return false;
    const fs::path path = withForwardSlashes(raw);
    if (path.is_absolute() || path.has_root_directory()) return false;
    for (const fs::path& element : path) {
        if (element == "..") return false;
    }
    const fs::path normal = path.lexically_normal();
    const fs::path name = normal.filename();
    if (name.empty() || name == ".") return false;
    *entry = pathToUtf8(normal);
    return true;
}

std::vector<std::string>::iterator findEntry(std::vector<std::string>& entries, const std::string& relative) {
    const std::string wanted = comparableEntry(relative);
    return std::find_if(entries.begin(), entries.end(),
                        [&](const std::string& entry) { return comparableEntry(entry) == wanted; });
}

std::unordered_set<std::string> comparableEntries(const std::vector<std::string>& entries) {
    std::unordered_set<std::string> set;
    for (const std::string& entry : entries) set.insert(comparableEntry(entry));
    return set;
}

}  // namespace

bool Project::create(const std::string& folder, std::string* error) {
    if (folder.empty()) {
        setError(error, "Cannot create project directory: " +
                            std::make_error_code(std::errc::no_such_file_or_directory).message());
        return false;
    }
    const fs::path dir = utf8ToPath(folder);
    std::error_code ec;
    // A failing query counts as nothing there; creating the folders then reports the problem.
    if (fs::exists(fs::symlink_status(dir / kManifestName, ec))) {
        setError(error, "A KIVO project already exists in this folder.");
        return false;
    }
    fs::create_directories(dir / kScenesFolder, ec);
    if (ec) {
        setError(error, "Cannot create project directory: " + ec.message());
        return false;
    }
    fs::create_directories(dir / "Assets" / "Textures", ec);
    if (ec) {
        setError(error, "Cannot create project asset directories: " + ec.message());
        return false;
    }
    fs::path resolved = fs::weakly_canonical(dir, ec);
    if (ec || resolved.empty()) {
        resolved = fs::absolute(dir, ec);
        if (ec) resolved = dir;
    }

    const Project previous = *this;
    root = pathToUtf8(resolved);
    scenes.clear();
    activeScene.clear();
    std::string mainScenePath;
    if (addScene("Main", &mainScenePath, error)) return true;
    // No entry could be made at all: leave no half-open project behind. A failed manifest
    // write keeps the new project (its entry and folders are in place).
    if (scenes.empty()) *this = previous;
    return false;
}

bool Project::open(const std::string& path, std::string* error) {
    const fs::path input = utf8ToPath(path);
    fs::path folder = input.filename() == kManifestName ? input.parent_path() : input;
    if (folder.empty()) folder = ".";
    std::string text;
    if (!readFile(pathToUtf8(folder / kManifestName), &text, error)) return false;

    try {
        const nlohmann::json manifest = nlohmann::json::parse(text);
        if (manifest.value("format", std::string()) != "KIVOProject") {
            setError(error, "The selected folder is not a KIVO project.");
            return false;
        }
        const std::string newRoot = pathToUtf8(fs::weakly_canonical(folder));

        std::vector<std::string> entries;
        std::unordered_set<std::string> seen;
        for (const nlohmann::json& element : manifest.at("scenes")) {
            std::string entry;
            if (!acceptManifestEntry(element.get<std::string>(), &entry)) continue;
            // A repeated entry would be a second handle on the same file that a rename leaves
            // pointing at nothing.
            if (!seen.insert(entry).second) continue;
            entries.push_back(std::move(entry));
        }
        if (entries.empty()) {
            setError(error, "The project contains no scenes.");
            return false;
        }

        const std::string requested = manifest.value("activeScene", entries.front());
        const auto active = findEntry(entries, requested);
        std::string newActive = active != entries.end() ? *active : entries.front();

        root = newRoot;
        scenes = std::move(entries);
        activeScene = std::move(newActive);
        return true;
    } catch (const std::exception& e) {
        setError(error, std::string("Invalid project manifest: ") + e.what());
        return false;
    }
}

bool Project::addScene(const std::string& name, std::string* outPath, std::string* error) {
    if (root.empty()) {
        setError(error, "No project is open.");
        return false;
    }
    // Names come from the user or from file names; the manifest must always be writable JSON.
    std::string base = sanitizeUtf8(name);
    for (char& c : base) {
        if (c == '*' || c == '/' || c == ':' || c == '\\' || c == '\0') c = '_';
    }
    if (base.empty()) base = "Scene";

    const fs::path rootPath = utf8ToPath(root);
    const std::unordered_set<std::string> listed = comparableEntries(scenes);
    fs::path candidate;
    for (unsigned long long k = 0;; ++k) {
        const std::string fileName = (k == 0 ? base : base + " " + std::to_string(k)) + kSceneExtension;
        candidate = fs::path(kScenesFolder) / utf8ToPath(fileName);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(rootPath / candidate, ec);
        if (!fs::status_known(status)) {
            setError(error, "Cannot create scene: " + ec.message());
            return false;
        }
        // An entry whose file was never saved still owns its name.
        if (!fs::exists(status) && !listed.contains(pathToUtf8(candidate))) break;
    }

    scenes.push_back(pathToUtf8(candidate));
    activeScene = scenes.back();
    if (outPath) *outPath = pathToUtf8(rootPath / candidate);
    return writeManifest(error);
}

bool Project::renameScene(const std::string& scenePath, const std::string& newName, std::string* outNewPath,
                          std::string* error) {
    if (root.empty()) {
        setError(error, "No project is open.");
        return false;
    }
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(utf8ToPath(scenePath), ec);
    if (ec) {
        setError(error, "Could not resolve scene path: " + ec.message());
        return false;
    }
    const fs::path rootPath = utf8ToPath(root);
    const auto entry = findEntry(scenes, pathToUtf8(resolved.lexically_relative(rootPath)));
    if (entry == scenes.end()) {
        setError(error, "Scene is not part of this project.");
        return false;
    }

    // '\' is refused as well: it separates folders on Windows, and entries are read that way.
    const fs::path namePath = utf8ToPath(newName);
    if (newName.empty() || pathToUtf8(namePath.filename()) != newName || newName == "." || newName == ".." ||
        newName.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
        setError(error, "Enter a scene name without a folder path.");
        return false;
    }
    std::string fileName = newName;
    if (asciiLower(pathToUtf8(namePath.extension())) != kSceneExtension) fileName += kSceneExtension;
    const fs::path newPath = resolved.parent_path() / utf8ToPath(fileName);

    if (newPath == resolved) {
        if (outNewPath) *outNewPath = scenePath;
        return true;
    }
    const std::string newEntry = pathToUtf8(newPath.lexically_relative(rootPath));
    if (fs::exists(fs::symlink_status(newPath, ec)) || findEntry(scenes, newEntry) != scenes.end()) {
        setError(error, "A file with that scene name already exists.");
        return false;
    }

    const std::string previousActive = activeScene;
    fs::rename(resolved, newPath, ec);
    if (ec) {
        setError(error, "Could not rename scene: " + ec.message());
        return false;
    }
    const std::string oldEntry = *entry;
    *entry = newEntry;
    if (activeScene == oldEntry) activeScene = newEntry;

    if (!writeManifest(error)) {
        *entry = oldEntry;
        activeScene = previousActive;
        fs::rename(newPath, resolved, ec);
        return false;
    }
    if (outNewPath) *outNewPath = pathToUtf8(newPath);
    return true;
}

bool Project::setActiveScene(const std::string& scenePath, std::string* error) {
    const fs::path relative = utf8ToPath(scenePath).lexically_relative(utf8ToPath(root));
    const auto entry = findEntry(scenes, pathToUtf8(relative));
    if (entry == scenes.end()) {
        setError(error, "Scene is not part of this project.");
        return false;
    }
    activeScene = *entry;
    return writeManifest(error);
}

bool Project::writeManifest(std::string* error) const {
    if (root.empty()) return true;
    std::string text;
    try {
        nlohmann::json manifest = nlohmann::json::object();
        manifest["activeScene"] = activeScene;
        manifest["format"] = "KIVOProject";
        manifest["scenes"] = scenes;
        manifest["version"] = 1;
        // The keys come out in byte order of their names, which is the order of the format.
        text = manifest.dump(1, '\t');
        text += '\n';
    } catch (const std::exception& e) {
        // Text that is not UTF-8 cannot be written as JSON.
        setError(error, std::string("Cannot write project manifest: ") + e.what());
        return false;
    }
    return writeFileAtomic(pathToUtf8(utf8ToPath(root) / kManifestName), text.data(), text.size(), error);
}

}  // namespace kivo
