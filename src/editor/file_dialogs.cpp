/*
 * Wraps SDL's asynchronous file dialogs. show and showFolder allocate a heap request holding a
 * share of the queue and the ids, raise the queue's pending count, and hand the request to SDL as
 * userdata. When SDL answers, possibly on another thread or before the show call returns,
 * onDialogResult takes ownership of the request and builds a FileDialogResult. queueResult appends
 * it under the mutex with the next sequence number, lowers the pending count and pushes an SDL
 * user event carrying that number. The event loop then calls pollResult with the announced number
 * to take the results in order.
 */
#include "editor/file_dialogs.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>

namespace kivo {

namespace {

// One shown dialog. SDL reads the filter array until it calls back, so the texts it points
// into live here; the queue share keeps the queue alive for a late answer.
struct FileDialogRequest {
    // The shared share keeps the queue alive while SDL still holds the request.
    std::shared_ptr<FileDialogQueue> queue;
    int32_t requestId = 0;
    int32_t askId = 0;
    FileDialogFilters filters;
    // Points into this request's own copy of `filters`, so the label and pattern pointers stay
    // valid until the request is deleted.
    std::vector<SDL_DialogFileFilter> sdlFilters;
};

void queueResult(FileDialogQueue& queue, FileDialogResult&& result) {
    uint64_t sequence = 0;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // Sequences start at 1 and rise by one for each queued result.
        sequence = ++queue.lastSequence;
        result.sequence = sequence;
        queue.results.push_back(std::move(result));
        // Every queued result lowers `pending`, including those from pushResult, so pushResult is
        // only for a dialog counted by newRequest.
        --queue.pending;
    }
    // An announcement takes every result up to its own, so one lost to a full event queue
    // delays its result until the next one; it never loses it.
    SDL_Event event{};
    event.type = fileDialogAnswerEvent();
    // The sequence travels in the pointer-sized data1 field; announcedResult turns it back into a
    // number.
    event.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(sequence));
    SDL_PushEvent(&event);
}

void SDLCALL onDialogResult(void* userdata, const char* const* fileList, int filter) {
    (void)filter;
    // Owns the request from here on and deletes it when the callback returns, after the result has
    // been queued.
    std::unique_ptr<FileDialogRequest> request(static_cast<FileDialogRequest*>(userdata));
    FileDialogResult result =
        makeFileDialogResult(request->requestId, fileList, fileList == nullptr ? SDL_GetError() : nullptr);
    result.askId = request->askId;
    queueResult(*request->queue, std::move(result));
}

FileDialogRequest* newRequest(const std::shared_ptr<FileDialogQueue>& queue, int32_t requestId, int32_t askId) {
    auto* request = new FileDialogRequest;
    request->queue = queue;
    request->requestId = requestId;
    request->askId = askId;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // Counted before SDL is called, so a dialog that answers at once never drives `pending` below
    // zero.
    ++queue->pending;
    return request;
}

// An empty default location is passed to SDL as null.
const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

FileDialogFilters fileDialogFilters(FileDialogPurpose purpose) {
    // Import dialogs offer this combined model filter as their second choice.
    const std::pair<std::string, std::string> anyModel{"All 3D models (*.fbx, *.obj)", "fbx;obj"};
    switch (purpose) {
        case FileDialogPurpose::OpenScene:
        case FileDialogPurpose::SaveSceneAs:
            return {{"KIVO Project (*.kivo)", "kivo"}};
        case FileDialogPurpose::ExportObj:
        case FileDialogPurpose::ExportObjSelected:
            return {{"Wavefront OBJ (*.obj)", "obj"}};
        case FileDialogPurpose::ImportFbx:
            return {{"FBX (*.fbx)", "fbx"}, anyModel};
        case FileDialogPurpose::ImportObj:
            return {{"Wavefront OBJ (*.obj)", "obj"}, anyModel};
        case FileDialogPurpose::LoadTexture:
            return {{"Images (*.png, *.jpg, *.tga, *.bmp, ...)", "png;jpg;jpeg;tga;bmp;psd;gif;hdr"}};
        // Covers None, ExportGlb, ExportGlbSelected and ProjectFolder.
        default:
            return {{"glTF Binary (*.glb)", "glb"}};
    }
}

std::string fileDialogExtension(FileDialogPurpose purpose) {
    switch (purpose) {
        case FileDialogPurpose::OpenScene:
        case FileDialogPurpose::ImportFbx:
        case FileDialogPurpose::ImportObj:
        case FileDialogPurpose::LoadTexture:
            // Open and import dialogs propose no extension.
            return "";
        case FileDialogPurpose::SaveSceneAs:
            return ".kivo";
        case FileDialogPurpose::ExportObj:
        case FileDialogPurpose::ExportObjSelected:
            return ".obj";
        default:
            return ".glb";
    }
}

FileDialogResult makeFileDialogResult(int32_t requestId, const char* const* fileList, const char* sdlError) {
    FileDialogResult result;
    result.requestId = requestId;
    if (fileList == nullptr) {
        result.failed = true;
        // A null or empty SDL error becomes "unknown error", so a failed result always carries
        // text.
        result.error = sdlError != nullptr && sdlError[0] != '\0' ? sdlError : "unknown error";
    } else if (fileList[0] != nullptr && fileList[0][0] != '\0') {
        // One file is asked for; any further names are ignored. An empty name is how some
        // dialog helpers report a cancel.
        result.accepted = true;
        result.path = fileList[0];
    }
    return result;
}

uint32_t fileDialogAnswerEvent() {
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

void FileDialogs::show(bool save, int32_t requestId, int32_t askId, const FileDialogFilters& filters,
                       const std::string& defaultLocation) {
    // The request is registered before filling it, so `pending` already counts it if SDL calls
    // back inside the show call.
    FileDialogRequest* request = newRequest(queue, requestId, askId);
    request->filters = filters;
    for (const auto& [label, pattern] : request->filters) {
        request->sdlFilters.push_back({label.c_str(), pattern.c_str()});
    }
    // With no filters SDL gets a null array and a count of 0.
    const SDL_DialogFileFilter* sdlFilters = request->sdlFilters.empty() ? nullptr : request->sdlFilters.data();
    const int count = static_cast<int>(request->sdlFilters.size());
    // SDL may call back before returning (when no dialog can be shown), so nothing of the
    // request is touched after these calls.
    if (save) {
        SDL_ShowSaveFileDialog(onDialogResult, request, window, sdlFilters, count, orNull(defaultLocation));
    } else {
        SDL_ShowOpenFileDialog(onDialogResult, request, window, sdlFilters, count, orNull(defaultLocation), false);
    }
}

void FileDialogs::showFolder(int32_t requestId, const std::string& defaultLocation) {
    FileDialogRequest* request = newRequest(queue, requestId, 0);
    // A folder dialog has no filters, and its askId is always 0.
    SDL_ShowOpenFolderDialog(onDialogResult, request, window, orNull(defaultLocation), false);
}

uint64_t announcedResult(const SDL_Event& announcement) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(announcement.user.data1));
}

bool FileDialogs::pollResult(FileDialogResult& out, uint64_t upTo) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    // Results newer than `upTo` wait for their own announcement. With results 3 and 4 queued,
    // polling up to 3 returns 3, then returns false at 4.
    if (queue->results.empty() || queue->results.front().sequence > upTo) {
        return false;
    }
    out = std::move(queue->results.front());
    queue->results.pop_front();
    return true;
}

bool FileDialogs::isBusy() const {
    std::lock_guard<std::mutex> lock(queue->mutex);
    // True while any dialog counted by newRequest has not yet queued its result.
    return queue->pending > 0;
}

void FileDialogs::pushResult(FileDialogResult&& result) { queueResult(*queue, std::move(result)); }

}  // namespace kivo
