// Native file dialogs for the editor: filters and the proposed path per purpose, and the
// results of finished dialogs, acted on at the start of each frame.
#include <unordered_map>

#include <SDL3/SDL_filesystem.h>

#include "editor/editor.h"
#include "io/files.h"

namespace kivo {

std::string Editor::defaultDialogFolder() const {
    if (!project.root.empty()) {
        return project.root;
    }
    if (!document.scenePath.empty()) {
        return pathToUtf8(utf8ToPath(document.scenePath).parent_path());
    }
    const char* folder = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS);
    if (folder == nullptr) {
        folder = SDL_GetUserFolder(SDL_FOLDER_HOME);
    }
    return folder != nullptr ? std::string(folder) : std::string();
}

namespace {

// Each object's serial by its id, indexed once: a selection may be large.
std::unordered_map<int32_t, uint64_t> serialsById(const Scene& scene) {
    std::unordered_map<int32_t, uint64_t> serials;
    serials.reserve(scene.objects.size());
    for (const auto& object : scene.objects) {
        serials.emplace(object->id, object->serial);
    }
    return serials;
}

// Why an ask's subject is no longer there to act on, or "" when it is.
std::string goneSubject(const DialogAsk& ask, const Scene& scene) {
    if (ask.purpose == FileDialogPurpose::LoadTexture) {
        const auto index = static_cast<size_t>(ask.materialIndex);
        if (ask.materialIndex < 0 || index >= scene.materials.size() ||
            scene.materials[index].serial != ask.materialSerial) {
            return "Nothing was done: the material the dialog was asked for is gone";
        }
    }
    if (ask.purpose == FileDialogPurpose::ExportObjSelected || ask.purpose == FileDialogPurpose::ExportGlbSelected) {
        const std::unordered_map<int32_t, uint64_t> serials = serialsById(scene);
        for (size_t i = 0; i < ask.selectedIds.size(); ++i) {
            if (ask.selectedSerials[i] == 0) {
                continue;  // named no object when asked, so none is written for it
            }
            const auto found = serials.find(ask.selectedIds[i]);
            if (found == serials.end() || found->second != ask.selectedSerials[i]) {
                return "Nothing was done: an object the dialog was asked for is gone";
            }
        }
    }
    return "";
}

}  // namespace

DialogAsk& Editor::rememberDialogAsk(FileDialogPurpose purpose, int32_t materialIndex) {
    const int32_t id = ++lastDialogAskId;
    DialogAsk& ask = dialogAsks[id];
    ask.id = id;
    ask.purpose = purpose;
    ask.sceneGeneration = document.sceneGeneration;
    const Scene& scene = document.state.scene;
    ask.selectedIds = document.state.selection.selectedIds;
    const std::unordered_map<int32_t, uint64_t> serials = serialsById(scene);
    ask.selectedSerials.reserve(ask.selectedIds.size());
    for (const int32_t objectId : ask.selectedIds) {
        const auto found = serials.find(objectId);
        ask.selectedSerials.push_back(found != serials.end() ? found->second : 0);
    }
    ask.materialIndex = materialIndex;
    if (materialIndex >= 0 && static_cast<size_t>(materialIndex) < scene.materials.size()) {
        ask.materialSerial = scene.materials[static_cast<size_t>(materialIndex)].serial;
    }
    return ask;
}

std::optional<DialogAsk> Editor::takeDialogAsk(int32_t askId, std::string* whyNot) {
    const auto found = dialogAsks.find(askId);
    if (found == dialogAsks.end()) {
        *whyNot = "Nothing was done: no request waits for this answer any more";
        return std::nullopt;
    }
    DialogAsk ask = std::move(found->second);
    dialogAsks.erase(found);
    // Opening a scene takes nothing from the open one. Object ids and material indices start over
    // in each scene, so nothing else of the ask means anything to a scene opened or created since.
    if (ask.purpose != FileDialogPurpose::OpenScene && ask.sceneGeneration != document.sceneGeneration) {
        *whyNot = "Nothing was done: the scene the dialog was asked for was replaced while it was open" +
                  droppedActionNote(ask.afterwards);
        return std::nullopt;
    }
    *whyNot = goneSubject(ask, document.state.scene);
    if (!whyNot->empty()) {
        return std::nullopt;
    }
    return ask;
}

DialogAsk& Editor::showFileDialog(bool save, FileDialogPurpose purpose, int32_t materialIndex) {
    DialogAsk& ask = rememberDialogAsk(purpose, materialIndex);
    const std::string folder = defaultDialogFolder();
    std::string location = folder;
    if (save) {
        const std::string stem = document.scenePath.empty() ? "Untitled" : fileStemOf(document.scenePath);
        location = pathToUtf8(utf8ToPath(folder) / utf8ToPath(stem + fileDialogExtension(purpose)));
    }
    // Should the dialog fail, the "Enter File Path" popup starts from the same proposal.
    ask.save = save;
    ask.location = location;
    prompts.typedPath = location;
    prompts.typedPathIsSave = save;
    fileDialogs.show(save, static_cast<int32_t>(purpose), ask.id, fileDialogFilters(purpose), location);
    return ask;
}

void Editor::showSaveDialog(FileDialogPurpose purpose) {
    if (!fileDialogs.isBusy()) {
        showFileDialog(true, purpose);
    }
}

void Editor::browseForProjectFolder() {
    if (!fileDialogs.isBusy()) {
        fileDialogs.showFolder(static_cast<int32_t>(FileDialogPurpose::ProjectFolder), "");
    }
}

void Editor::processFileDialogResults(uint64_t upTo) {
    FileDialogResult result;
    while (fileDialogs.pollResult(result, upTo)) {
        const auto purpose = static_cast<FileDialogPurpose>(result.requestId);
        if (purpose == FileDialogPurpose::ProjectFolder) {
            // Without a folder chooser the user types the folder into the open popup.
            if (result.accepted) {
                prompts.typedPath = result.path;
            } else if (result.failed) {
                setStatus("No folder chooser is available (" + result.error + "); type the folder path instead.");
            }
        } else if (result.failed) {
            standInForDialog(result.askId, result.error.empty() ? "unknown error" : result.error);
        } else if (result.accepted) {
            handleFileDialogResult(result.askId, result.path);
        } else {
            // Cancelled: the action that waited for a save (a quit after "Save") goes with it.
            dialogAsks.erase(result.askId);
        }
    }
}

void Editor::standInForDialog(int32_t askId, const std::string& note) {
    const auto found = dialogAsks.find(askId);
    if (found == dialogAsks.end()) {
        return;
    }
    // One popup stands for one ask: the newest, the one the user asked for last.
    if (prompts.typedPathAskId != 0 && prompts.typedPathAskId != askId) {
        dialogAsks.erase(prompts.typedPathAskId);
    }
    prompts.typedPathAskId = askId;
    prompts.typedPathPurpose = found->second.purpose;
    prompts.typedPathIsSave = found->second.save;
    prompts.typedPath = found->second.location;
    prompts.typedPathNote = note;
    prompts.openTypedPath = true;
}

}  // namespace kivo
