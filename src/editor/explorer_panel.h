// The "Explorer" window: the open project's folder, one level at a time. Double-clicks enter
// folders and open the project's scenes (through the editor, which asks about unsaved changes
// first); F2 or the context menu renames a scene through the project. The disk is listed anew
// every frame; only the few strings below live between frames.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/widget_log.h"
#include "viewport/panel_services.h"

namespace kivo {

struct EditorDocument;

struct ExplorerPanel {
    // Reads the services' project, which must be set; renames and opens through the services.
    ExplorerPanel(EditorDocument* document, PanelServices services);

    EditorDocument* document;
    PanelServices services;
    std::string root;       // the project root last listed; another root resets the panel
    std::string folder;     // the folder listed
    std::string selection;  // full path of the selected entry; empty for none
    std::string renameText;
    bool renaming = false;
    // Each listed entry's row in the last frame, by full path (tests).
    std::vector<std::pair<std::string, WidgetRect>> rows;

    // Draws the window; `open` is its close box, `flags` the dock layer's window flags.
    void draw(bool* open, ImGuiWindowFlags flags = 0);
    // Commits the rename field to the selected scene.
    void renameScene();
};

}  // namespace kivo
