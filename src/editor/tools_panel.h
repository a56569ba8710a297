// The "Tools" window: buttons for the most used commands (add objects, the web game, gizmo and
// UV mapping, the Edit Mode mesh tools) and the tool settings they use (snap steps, UV tile
// size, extrude and merge distances). Its buttons request commands of the action table, which
// the editor runs once the panels are drawn; the panel runs nothing itself.
#pragma once

#include <functional>
#include <string>

#include <imgui.h>

#include "editor/action_table.h"
#include "editor/widget_log.h"
#include "document/editor_document.h"
#include "viewport/viewport_settings.h"
#include "web/http_server.h"

namespace kivo {

struct ToolsPanel {
    const EditorDocument* document = nullptr;
    ViewportSettings* viewportSettings = nullptr;  // the snap steps, edited here
    const HttpServer* gameServer = nullptr;         // its addresses while it runs
    // The tool settings, edited here and read by the commands.
    float* uvTileSize = nullptr;
    float* extrudeDistance = nullptr;
    float* mergeDistance = nullptr;
    // Asks the editor to run the command's row.
    std::function<void(EditorCommand)> requestCommand;
    // The row's check or radio state, and its label as it reads now.
    std::function<bool(EditorCommand)> commandChecked;
    std::function<std::string(EditorCommand)> commandLabel;
    // Where each widget was drawn in the last frame, by its id text (tests and scrolling).
    WidgetLog widgets;

    // Draws the window; `open` is the window's visibility flag, cleared by its close button.
    // `flags` are the dock layer's window flags.
    void draw(bool* open, ImGuiWindowFlags flags = 0);

    // A button of the row's command at the width, with its tooltip; a press requests it.
    void commandButton(EditorCommand command, float width);
    // A radio button or a checkbox showing the row's state; a press requests it.
    void commandRadio(EditorCommand command);
    void commandCheckbox(EditorCommand command);
};

}  // namespace kivo
