// Editor actions: the deferred actions behind the unsaved-changes prompt, saving, exporting,
// importing, textures, opening scenes and projects, dropped files, deleting and Edit Mode.
// Every failure goes to the error box and leaves the document and the project as they were.
#include <filesystem>
#include <system_error>

#include "editor/editor.h"
#include "io/files.h"
#include "io/glb_export.h"
#include "io/image_file.h"
#include "io/model_import.h"
#include "io/obj_export.h"

namespace kivo {

namespace {

// The path made absolute and free of "." and ".." parts; unchanged when that fails.
std::string canonicalScenePath(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and appends the rest normalised,
    // so a scene file that is not yet written still gets a full path. On any error the caller's
    // text is kept, so callers get a usable path either way.
    const std::filesystem::path full = std::filesystem::weakly_canonical(utf8ToPath(path), ec);
    return ec ? path : pathToUtf8(full);
}

// With std::filesystem's operator/, a relative part that is itself absolute replaces the root
// rather than being appended to it.
std::string joinPaths(const std::string& root, const std::string& relative) {
    return pathToUtf8(utf8ToPath(root) / utf8ToPath(relative));
}

std::string openedSceneStatus(const std::string& path, const std::vector<std::string>& warnings) {
    std::string text = "Opened scene " + path;
    // Only the first warning reaches the status line; any others are dropped here.
    if (!warnings.empty()) {
        text += " (" + warnings.front() + ")";
    }
    return text;
}

}  // namespace

std::string droppedActionNote(PendingAction action) {
    // Each of the seven actions has its own case, and every open shares one text. The return after
    // the switch covers a value outside the enumeration.
    switch (action) {
        case PendingAction::None:
            return "";
        case PendingAction::NewProject:
            return ", and the new project that waited for it was not made";
        case PendingAction::NewScene:
            return ", and the new scene that waited for it was not made";
        case PendingAction::OpenProject:
        case PendingAction::OpenSceneFile:
        case PendingAction::OpenProjectScene:
            return ", and the open that waited for it was not done";
        case PendingAction::Quit:
            return ", and the quit that waited for it was not done";
    }
    return "";
}

void Editor::requestQuit() { requestAction(PendingAction::Quit); }

void Editor::requestAction(PendingAction action) {
    letGoOfTypedField();
    // A second request while "Unsaved Changes" is still open replaces the first, so only the
    // latest action runs once the prompt is answered.
    pendingAction = action;
    // An edit still open (a held drag, a UV move) counts with what it has changed so far.
    if (document.hasUnsavedChanges()) {
        prompts.openUnsaved = true;
    } else {
        runPendingAction();
    }
}

void Editor::runPendingAction() {
    // The action is taken and cleared before it runs. It runs at most once, and a method it calls
    // finds None unless that method sets a new one.
    const PendingAction action = pendingAction;
    pendingAction = PendingAction::None;
    switch (action) {
        case PendingAction::None:
            break;
        case PendingAction::NewProject:
        case PendingAction::OpenProject:
            // Mode 1 means a new project and 2 means open. The scene generation is recorded so
            // that the folder popup can tell later whether the scene it was opened over is still
            // the open one.
            prompts.projectFolderMode = action == PendingAction::NewProject ? 1 : 2;
            prompts.projectFolderScene = document.sceneGeneration;
            prompts.typedPath.clear();
            prompts.openProjectFolder = true;
            break;
        case PendingAction::NewScene:
            newSceneInProject();
            break;
        case PendingAction::OpenSceneFile:
            openSceneFile(prompts.pendingPath);
            break;
        case PendingAction::OpenProjectScene:
            openProjectScene(prompts.pendingPath);
            break;
        case PendingAction::Quit:
            quitRequested = true;
            break;
    }
}

void Editor::newSceneInProject() {
    // The name comes from the count: with two scenes listed, the new one is "Scene 3".
    const std::string name = "Scene " + std::to_string(project.scenes.size() + 1);
    // A copy of the project, put back whenever a later step fails.
    const Project before = project;
    std::string scenePath, error;
    if (!project.addScene(name, &scenePath, &error)) {
        project = before;
        showError("Could not create scene", error);
        return;
    }
    // The new scene is written before it replaces the open one, so a failed write leaves the
    // open scene and the project's list as they were.
    EditorDocument fresh;
    if (!fresh.saveSceneAs(scenePath, &error)) {
        project = before;
        // The restored list is written to the manifest again, with any error of that write
        // ignored, so the file on disk lists what it listed before.
        project.writeManifest(nullptr);
        showError("Could not save scene", error);
        return;
    }
    document.replaceWith(std::move(fresh));
    setStatus("Created scene " + fileNameOf(scenePath));
}

bool Editor::saveScene() {
    // The target is the document's own file, then the open project's active scene, and only when
    // both are empty a Save As dialog.
    std::string path = document.scenePath;
    if (path.empty() && !project.root.empty()) {
        path = joinPaths(project.root, project.activeScene);
    }
    if (path.empty()) {
        saveSceneAs(PendingAction::None);
        // False also when the dialog was shown: the save happens, if at all, when its answer
        // arrives in a later frame.
        return false;
    }
    std::string error;
    if (!document.saveSceneAs(path, &error)) {
        showError("Save failed", error);
        return false;
    }
    setStatus("Saved " + path);
    return true;
}

void Editor::saveSceneAs(PendingAction afterwards) {
    // A project's scenes are only added through New Scene, so Save As is refused while a project
    // is open.
    if (!project.root.empty()) {
        showError("Save Scene As unavailable", "Use Scene > New Scene to add another scene to this project.");
        return;
    }
    if (fileDialogs.isBusy()) {
        // Only one dialog that writes the scene at a time (see noDialogOpen in the action table).
        setStatus("Nothing was saved: another file dialog is open; answer or cancel it first" +
                  droppedActionNote(afterwards));
        // The action that waited for this save is dropped, and the status text above says which
        // one, so it can never run without its save.
        pendingAction = PendingAction::None;
        return;
    }
    // The action waits with the dialog's ask, so that it runs only after this scene is saved.
    DialogAsk& ask = showFileDialog(true, FileDialogPurpose::SaveSceneAs);
    ask.afterwards = afterwards;
    // The path is copied into the ask now, because prompts.pendingPath can be overwritten by
    // another drop before the dialog answers.
    ask.afterwardsPath = prompts.pendingPath;
    pendingAction = PendingAction::None;
}

void Editor::handleFileDialogResult(int32_t askId, const std::string& path) {
    // Every answer writes into the scene it was asked for, or saves or exports it, and so only
    // while that scene and what it was asked for are there.
    std::string whyNot;
    // takeDialogAsk forgets the record. A second answer under the same id, or one for a replaced
    // scene or a removed material or object, only sets the reason on the status line.
    const std::optional<DialogAsk> ask = takeDialogAsk(askId, &whyNot);
    if (!ask) {
        setStatus(whyNot);
        return;
    }
    // Only an answer that will act ends the typing of a field; a rejected one leaves the field as
    // it is.
    letGoOfTypedField();
    const FileDialogPurpose purpose = ask->purpose;
    std::string error;
    switch (purpose) {
        case FileDialogPurpose::OpenScene:
            openSceneFile(path);
            break;
        case FileDialogPurpose::SaveSceneAs: {
            const std::string target = ensureExtension(path, ".kivo");
            if (!document.saveSceneAs(target, &error)) {
                showError("Save failed", error);
                return;
            }
            setStatus("Saved " + target);
            // The waiting action runs only after a successful save. A failed save returns above,
            // and the action is never run.
            if (ask->afterwards != PendingAction::None) {
                pendingAction = ask->afterwards;
                prompts.pendingPath = ask->afterwardsPath;
                runPendingAction();
            }
            break;
        }
        case FileDialogPurpose::ExportObj:
        case FileDialogPurpose::ExportObjSelected: {
            const std::string target = ensureExtension(path, ".obj");
            ObjExportOptions options;
            options.selectedOnly = purpose == FileDialogPurpose::ExportObjSelected;
            // The ids are the selection when the dialog was shown, not the current one;
            // takeDialogAsk has already checked that those objects still exist.
            options.objectIds = ask->selectedIds;
            int32_t count = 0;
            if (!exportObj(document.state.scene, target, options, &error, &count)) {
                showError("OBJ export failed", error);
                return;
            }
            setStatus("Exported " + std::to_string(count) + " object(s) to " + target);
            break;
        }
        case FileDialogPurpose::ExportGlb:
        case FileDialogPurpose::ExportGlbSelected: {
            const std::string target = ensureExtension(path, ".glb");
            GlbExportOptions options;
            options.selectedOnly = purpose == FileDialogPurpose::ExportGlbSelected;
            options.objectIds = ask->selectedIds;
            if (!exportGlbFile(document.state.scene, target, options, &error)) {
                showError("GLB export failed", error);
                return;
            }
            setStatus("Exported " + target);
            break;
        }
        case FileDialogPurpose::ImportFbx:
        case FileDialogPurpose::ImportObj:
            importModel(path);
            break;
        case FileDialogPurpose::LoadTexture:
            loadTextureForMaterial(ask->materialIndex, path);
            break;
        // Purposes not listed here do nothing with the answer.
        default:
            break;
    }
}

void Editor::importModel(const std::string& path) {
    ImportResult result;
    std::string error;
    if (!document.importModel(path, &result, &error)) {
        showError("Import failed", error);
        return;
    }
    frameSelected();
    std::string text = "Imported " + fileNameOf(path) + ": " + std::to_string(result.meshObjectCount) +
                       " mesh object(s), " + std::to_string(result.vertexCount) + " vertices, " +
                       std::to_string(result.faceCount) + " faces";
    // With three warnings the suffix reads "(first warning +2 more)"; with none there is no
    // suffix.
    if (result.warnings.size() == 1) {
        text += "  (" + result.warnings.front() + ")";
    } else if (result.warnings.size() > 1) {
        text += "  (" + result.warnings.front() + " +" + std::to_string(result.warnings.size() - 1) + " more)";
    }
    setStatus(text);
}

void Editor::loadTextureForMaterial(int32_t materialIndex, const std::string& path) {
    std::string error;
    std::shared_ptr<const TextureData> data = loadTextureFile(path, &error);
    if (!data) {
        showError("Could not load the texture", error);
        return;
    }
    const std::string name = fileNameOf(path);
    // Width and height are read before data is moved into the document, since the pointer is empty
    // afterwards.
    const int32_t width = data->width;
    const int32_t height = data->height;
    if (!document.setMaterialTexture(materialIndex, std::move(data), name)) {
        // When the document refuses the texture, no status is set here.
        return;
    }
    const auto& materials = document.state.scene.materials;
    // An index outside the material list gives an empty name in the message instead of an
    // out-of-range read.
    const std::string materialName =
        materialIndex >= 0 && static_cast<size_t>(materialIndex) < materials.size() ? materials[materialIndex].name : "";
    setStatus("Texture " + name + " (" + std::to_string(width) + "x" + std::to_string(height) +
              ") applied to material \"" + materialName + "\"");
}

void Editor::handleDroppedFile(const std::string& path) {
    letGoOfTypedField();
    if (isSupportedImageFile(path)) {
        // A negative index means there is no mesh to take the texture, which is the case the
        // status text below describes.
        const int32_t index = document.ensureActiveMaterial(true);
        if (index < 0) {
            setStatus("Select a mesh object, then drop the image to use it as its texture");
        } else {
            loadTextureForMaterial(index, path);
        }
    } else if (isSupportedModelFile(path)) {
        importModel(path);
    } else if (lowerExtension(path) == ".kivo") {
        // The path is stored before the request because runPendingAction reads it, either at once
        // or only after the "Unsaved Changes" prompt is answered.
        prompts.pendingPath = path;
        requestAction(PendingAction::OpenSceneFile);
    } else {
        setStatus("Cannot open " + fileNameOf(path) + ": drop a .fbx, .obj or .kivo file");
    }
}

void Editor::openSceneFile(const std::string& path) {
    // Scene files of a project lie in its Scenes folder.
    const std::filesystem::path root = utf8ToPath(path).parent_path().parent_path();
    std::error_code ec;
    // symlink_status counts a link as present even when its target is missing. An error in the
    // query counts as no manifest, and the file is then opened as a loose scene.
    const bool manifestExists =
        std::filesystem::symlink_status(root / "project.json", ec).type() != std::filesystem::file_type::not_found &&
        !ec;
    std::string error;
    if (manifestExists) {
        Project opened;
        if (!opened.open(pathToUtf8(root), &error)) {
            showError("Could not open project", error);
            return;
        }
        // The project becomes the editor's only once its scene has loaded, so a scene that
        // fails never leaves the old document paired with the new project.
        const std::string full = canonicalScenePath(path);
        std::vector<std::string> warnings;
        if (!document.openScene(full, &error, &warnings)) {
            showError("Could not open scene", error);
            return;
        }
        // The opened project replaces the current one only after its scene has loaded.
        project = std::move(opened);
        if (!project.setActiveScene(full, &error)) {
            showError("Could not activate scene", error);
            return;
        }
        setStatus(openedSceneStatus(path, warnings));
        return;
    }
    std::vector<std::string> warnings;
    if (!document.openScene(path, &error, &warnings)) {
        showError("Could not open project", error);
        return;
    }
    // A loose scene closes any open project. saveScene then writes to the scene's own file, and
    // Save As is allowed again.
    project = Project();
    setStatus(openedSceneStatus(path, warnings));
}

bool Editor::openProjectScene(const std::string& path) {
    const std::string full = canonicalScenePath(path);
    std::vector<std::string> warnings;
    std::string error;
    if (!document.openScene(full, &error, &warnings)) {
        showError("Could not open scene", error);
        return false;
    }
    // Activation only applies while a project is open; otherwise the file just becomes the
    // document.
    if (!project.root.empty() && !project.setActiveScene(full, &error)) {
        showError("Could not activate scene", error);
        return false;
    }
    setStatus(openedSceneStatus(path, warnings));
    return true;
}

void Editor::createProject(const std::string& folder) {
    Project created;
    std::string error;
    if (!created.create(folder, &error)) {
        showError("Could not create project", error);
        return;
    }
    EditorDocument fresh;
    // The first scene is written before the project or document is replaced, so a failed write
    // leaves both as they were.
    if (!fresh.saveSceneAs(joinPaths(created.root, created.activeScene), &error)) {
        showError("Could not create initial scene", error);
        return;
    }
    project = std::move(created);
    document.replaceWith(std::move(fresh));
    setStatus("Created project " + project.root);
}

void Editor::openProject(const std::string& path) {
    Project opened;
    std::string error;
    if (!opened.open(path, &error)) {
        showError("Could not open project", error);
        return;
    }
    // As with a scene file: the project is taken only once its active scene has loaded.
    const std::string scenePath = canonicalScenePath(joinPaths(opened.root, opened.activeScene));
    std::vector<std::string> warnings;
    if (!document.openScene(scenePath, &error, &warnings)) {
        showError("Could not open scene", error);
        return;
    }
    project = std::move(opened);
    if (!project.setActiveScene(scenePath, &error)) {
        showError("Could not activate scene", error);
        return;
    }
    setStatus("Opened project " + project.root);
}

}  // namespace kivo
