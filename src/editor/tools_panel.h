// The "Tools" window: buttons for the most used commands (add objects, the web game, gizmo and
// UV mapping, the Edit Mode mesh tools) and the tool settings they use (snap steps, UV tile
// size, extrude and merge distances). Its buttons request commands of the action table, which
// the editor runs once the panels are drawn; the panel runs nothing itself.
#pragma once

#include <imgui.h>

#include "editor/action_table.h"
#include "editor/command_requests.h"
#include "editor/editor_state.h"
#include "editor/typed_values.h"
#include "editor/widget_log.h"
#include "document/editor_document.h"
#include "viewport/panel_services.h"
#include "web/http_server.h"

namespace kivo {

struct ToolsPanel {
    ToolsPanel(EditorDocument* document, PanelServices services, CommandRequests commands,
               ToolSettings* toolSettings, const HttpServer* gameServer);

    EditorDocument* document;
    PanelServices services;  // its viewport settings hold the snap steps edited here
    CommandRequests commands;
    ToolSettings* toolSettings;    // edited here, read by the commands
    const HttpServer* gameServer;  // its addresses while it runs
    // Where each widget was drawn in the last frame, by its id text (tests and scrolling).
    WidgetLog widgets;
    TypedValues typed;  // for settingDrag

    // Draws the window; `open` is the window's visibility flag, cleared by its close button.
    // `flags` are the dock layer's window flags.
    void draw(bool* open, ImGuiWindowFlags flags = 0);

    // A button of the row's command at the width, with its tooltip; a press requests it.
    void commandButton(EditorCommand command, float width);
    // A drag field of a tool setting, kept in its range; Escape after typing, or a typed text that
    // is not a finite number, puts back the value from before the field took the keyboard.
    void settingDrag(const char* id, float* value, float speed, float low, float high, const char* format);
    // A radio button or a checkbox showing the row's state; a press requests it.
    void commandRadio(EditorCommand command);
    void commandCheckbox(EditorCommand command);
};

}  // namespace kivo
