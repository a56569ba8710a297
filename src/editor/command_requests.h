// How a panel reaches the editor's action table: it asks for a row to run and reads the row's
// state, and the editor runs the requests after the panels are drawn. An empty callback means
// "not available".
#pragma once

#include <functional>
#include <string>

#include "editor/action_table.h"

namespace kivo {

struct CommandRequests {
    // Asks the editor to run the command's row.
    std::function<void(EditorCommand)> request;
    // Whether the row's command is offered now, its check or radio state, and its label as it
    // reads now.
    std::function<bool(EditorCommand)> enabled;
    std::function<bool(EditorCommand)> checked;
    std::function<std::string(EditorCommand)> label;
};

}  // namespace kivo
