// Native file dialogs for the editor: filters and the proposed path per purpose, and the
// results of finished dialogs, acted on at the start of each frame.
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

DialogAsk& Editor::rememberDialogAsk(FileDialogPurpose purpose) {
    DialogAsk& ask = dialogAsks[purpose];
    ask = DialogAsk();
    ask.sceneGeneration = document.sceneGeneration;
    ask.selectedIds = document.state.selection.selectedIds;
    return ask;
}

std::optional<DialogAsk> Editor::takeDialogAsk(FileDialogPurpose purpose) {
    const auto found = dialogAsks.find(purpose);
    if (found == dialogAsks.end()) {
        return std::nullopt;
    }
    DialogAsk ask = std::move(found->second);
    dialogAsks.erase(found);
    // Object ids and material indices start over in each scene, so nothing of the ask means
    // anything to a scene opened or created since.
    if (ask.sceneGeneration != document.sceneGeneration) {
        return std::nullopt;
    }
    return ask;
}

DialogAsk& Editor::showFileDialog(bool save, FileDialogPurpose purpose) {
    DialogAsk& ask = rememberDialogAsk(purpose);
    const std::string folder = defaultDialogFolder();
    std::string location = folder;
    if (save) {
        const std::string stem = document.scenePath.empty() ? "Untitled" : fileStemOf(document.scenePath);
        location = pathToUtf8(utf8ToPath(folder) / utf8ToPath(stem + fileDialogExtension(purpose)));
    }
    // Should the dialog fail, the "Enter File Path" popup starts from the same proposal.
    prompts.typedPath = location;
    prompts.typedPathIsSave = save;
    fileDialogs.show(save, static_cast<int32_t>(purpose), fileDialogFilters(purpose), location);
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

void Editor::processFileDialogResults() {
    FileDialogResult result;
    while (fileDialogs.pollResult(result)) {
        const auto purpose = static_cast<FileDialogPurpose>(result.requestId);
        if (purpose == FileDialogPurpose::ProjectFolder) {
            // Without a folder chooser the user types the folder into the open popup.
            if (result.accepted) {
                prompts.typedPath = result.path;
            } else if (result.failed) {
                setStatus("No folder chooser is available (" + result.error + "); type the folder path instead.");
            }
        } else if (result.failed) {
            prompts.typedPathPurpose = purpose;
            prompts.typedPathNote = result.error.empty() ? "unknown error" : result.error;
            prompts.openTypedPath = true;
        } else if (result.accepted) {
            handleFileDialogResult(purpose, result.path);
        } else {
            // Cancelled: the action that waited for a save (a quit after "Save") goes with it.
            dialogAsks.erase(purpose);
        }
    }
}

}  // namespace kivo
