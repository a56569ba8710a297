// Native open, save and folder dialogs through SDL, whose answers arrive on a thread of SDL's,
// turned into a queue of results. Each result also puts an event in SDL's event queue
// (`fileDialogAnswerEvent`) that names it, so that the event loop acts on each answer in its
// own place among the input that came before and after it.
// Choosing filters and default paths per purpose is the editor's (editor_dialogs.cpp); nothing
// here draws or touches editor state.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace kivo {

// What a dialog was shown for; also the request id of its result.
enum class FileDialogPurpose : int32_t {
    None = 0,
    OpenScene = 1,
    SaveSceneAs = 2,
    ExportObj = 3,
    ExportObjSelected = 4,
    ExportGlb = 5,
    ExportGlbSelected = 6,
    ImportFbx = 7,
    ImportObj = 8,
    LoadTexture = 9,
    // The folder picker of the "Project Folder" popup; its answer fills the typed path.
    ProjectFolder = 10,
};

struct FileDialogResult {
    int32_t requestId = 0;
    int32_t askId = 0;      // what the dialog was shown for, as its caller numbered it
    bool accepted = false;  // a file was chosen
    bool failed = false;    // no dialog could be shown
    std::string path;       // the chosen file when accepted
    std::string error;      // SDL's reason when failed
    uint64_t sequence = 0;  // its place among the results queued, from 1; set when queued
};

// (label, semicolon-separated extensions without dots)
using FileDialogFilters = std::vector<std::pair<std::string, std::string>>;

// Filters and the extension a save proposes for a purpose; values other than 1 to 4 and 7 to 9
// get the glTF filter and ".glb".
FileDialogFilters fileDialogFilters(FileDialogPurpose purpose);
std::string fileDialogExtension(FileDialogPurpose purpose);

// The results and the count of dialogs still open. Every request holds a share of it, so a
// dialog that answers after the editor is gone still writes into live memory.
struct FileDialogQueue {
    std::mutex mutex;
    std::deque<FileDialogResult> results;
    int32_t pending = 0;
    uint64_t lastSequence = 0;  // of the newest result queued
};

struct FileDialogs {
    SDL_Window* window = nullptr;  // parent of the dialogs
    std::shared_ptr<FileDialogQueue> queue = std::make_shared<FileDialogQueue>();

    // Shows an open dialog for one file, or a save dialog, and returns at once. Its result
    // carries `requestId` and `askId`.
    void show(bool save, int32_t requestId, int32_t askId, const FileDialogFilters& filters,
              const std::string& defaultLocation);
    // Shows a folder chooser and returns at once; the chosen folder arrives as a result.
    void showFolder(int32_t requestId, const std::string& defaultLocation);
    // The oldest finished dialog, if any, among those queued up to the result `upTo`.
    bool pollResult(FileDialogResult& out, uint64_t upTo = UINT64_MAX);
    // A dialog was shown and has not answered yet.
    bool isBusy() const;
    // Queues the result of a dialog that was shown and announces it (fileDialogAnswerEvent).
    void pushResult(FileDialogResult&& result);
};

// The SDL event type that announces a queued result; registered with SDL on first use.
uint32_t fileDialogAnswerEvent();
// The sequence of the result an announcement names.
uint64_t announcedResult(const SDL_Event& announcement);

// The result for SDL's answer: a null list failed (with `sdlError`, or "unknown error" when it
// is empty), a list whose first name is null or empty was cancelled, else the first name counts.
FileDialogResult makeFileDialogResult(int32_t requestId, const char* const* fileList, const char* sdlError);

}  // namespace kivo
