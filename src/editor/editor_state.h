// The editor's state between frames that belongs to no panel, in named parts: the window
// arrangement, the modal prompts with the error box, the help windows, the tool settings, the
// status line and the splash. Plain data; the editor's frame steps and commands read and change it.
#pragma once

#include <cstdint>
#include <string>

#include "editor/dock_layer.h"
#include "editor/file_dialogs.h"

namespace kivo {

struct EditorLayout {
    // The split tree, its ratios and the front tab; kept in the layout file.
    DockLayer dock;
    // Frames left in which the Outliner tab is brought to the front of the node it shares.
    int32_t outlinerFocusFrames = 3;
    bool rebuildRequested = false;  // build the default (or UV Editing) layout on the next frame
    bool detected = false;          // the UV Editing flag has been taken from a loaded layout
    bool uvEditingLayout = false;   // the UV Editing arrangement rather than the default one
    // The windows shown; a close box or the View menu changes them, a layout rebuild shows all.
    bool showOutliner = true;
    bool showProperties = true;
    bool showTools = true;
    bool showUvEditor = true;
    bool showExplorer = true;
};

// The modal popups: the requests that open them on the next drawing of the modals, and what
// they show and edit.
struct ModalPrompts {
    bool openUnsaved = false;  // "Unsaved Changes"
    // "Enter File Path": stands in for a native dialog of this purpose.
    bool openTypedPath = false;
    FileDialogPurpose typedPathPurpose = FileDialogPurpose::None;
    int32_t typedPathAskId = 0;  // the ask it answers; 0 when it stands for none
    bool typedPathIsSave = false;
    std::string typedPathNote;  // the dialog error shown in the popup
    // "Project Folder": 1 creates a project, 2 opens one.
    bool openProjectFolder = false;
    int32_t projectFolderMode = 0;
    uint64_t projectFolderScene = 0;  // the document's scene it was opened over
    // The path field of "Enter File Path" and "Project Folder".
    std::string typedPath;
    // The error box.
    bool openError = false;
    std::string errorTitle;
    std::string errorDetail;
    // The file of an open action waiting behind "Unsaved Changes" (a scene file or a project's
    // scene).
    std::string pendingPath;
};

// The help windows: the controls table, and the About box opened on the next frame.
struct HelpWindows {
    bool showControlsHelp = false;
    bool openAboutRequest = false;
};

// Settings of the mesh and UV tools: edited in the Tools window, read by the commands.
struct ToolSettings {
    float extrudeDistance = 0.5f;
    float mergeDistance = 0.001f;
    float uvTileSize = 1.0f;  // one texture repeat of the box and planar projections
};

struct StatusLine {
    std::string text;
    double time = 0;  // UI time at which the text was set; it is drawn bright for a while
};

// The logo over a dark veil at start, fading out.
struct SplashState {
    double startTime = -1.0;  // the first drawn frame's UI time; negative until then
    bool done = false;        // finished, dismissed, or skipped for want of brand images
};

}  // namespace kivo
