// The open project: its folder, the scenes listed in its project.json and the active one.
// Creates and opens project folders, adds and renames scene entries and keeps the manifest in
// step with every change. Scene files themselves are loaded and saved by the editor actions.
#pragma once

#include <string>
#include <vector>

namespace kivo {

struct Project {
    // Absolute, resolved project folder (UTF-8); empty while no project is open.
    std::string root;
    // Path of the active scene relative to `root`; always one of `scenes` while a project is open.
    std::string activeScene;
    // Scene file paths relative to `root`, in manifest order, with "/" separators.
    std::vector<std::string> scenes;

    // Makes `folder` (created when missing) a project with the folders Scenes and
    // Assets/Textures and one scene entry, Scenes/Main.kivo, which becomes active and is written
    // to project.json. The scene file itself is left to the caller. Refuses a folder that
    // already holds anything named project.json.
    bool create(const std::string& folder, std::string* error);

    // Reads the project of a folder, or of the path of its project.json. Entries that are
    // absolute, climb out of the folder with a ".." element or name no file are skipped, as
    // are repeats. Never writes; on failure the object is unchanged.
    bool open(const std::string& path, std::string* error);

    // Appends Scenes/<name>.kivo (first free name on disk and in the list; '*', '/', ':' and
    // '\' become '_') as the active scene and writes the manifest. `outPath` (required)
    // receives the absolute path of the new entry; the scene file is not created. The entry
    // stays even when the manifest cannot be written.
    bool addScene(const std::string& name, std::string* outPath, std::string* error);

    // Renames the listed scene file at `scenePath` to the bare file name `newName` (".kivo" is
    // appended unless present) in its folder and updates the entry and the manifest.
    // `outNewPath` (required) receives the new absolute path. Renaming to the current name
    // writes nothing; a failed manifest write moves the file and the entry back.
    bool renameScene(const std::string& scenePath, const std::string& newName, std::string* outNewPath,
                     std::string* error);

    // Makes the listed scene at `scenePath` active and writes the manifest, even when it was
    // active already.
    bool setActiveScene(const std::string& scenePath, std::string* error);

    // Writes project.json from the fields; does nothing (and succeeds) while no project is open.
    bool writeManifest(std::string* error) const;
};

}  // namespace kivo
