// The web game commands of the Game menu and F5. The web build and the preview server join the
// editor here; until they do, the commands say so on the status line.
#include "editor/editor.h"

namespace kivo {

void Editor::buildWebGame(bool run) {
    (void)run;
    setStatus("The web game build is not part of this editor build yet");
}

bool Editor::gameServerRunning() const { return false; }

void Editor::openGameInBrowser() {}

void Editor::stopGameServer() { setStatus("Game server stopped"); }

}  // namespace kivo
