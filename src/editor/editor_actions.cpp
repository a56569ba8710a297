// What the shell hands to the editor between frames. The editor actions (opening files, the
// unsaved-changes prompt) take these over when they join.
#include "editor/editor.h"

namespace kivo {

void Editor::handleDroppedFile(const std::string& path) { (void)path; }

void Editor::requestQuit() { quitRequested = true; }

}  // namespace kivo
