// The web game commands of the Game menu, the Tools panel and F5: choose the game folder and
// title, write the build, serve it with the editor's preview server and open the browser.
#include <SDL3/SDL.h>

#include "editor/editor.h"
#include "web/web_build.h"

namespace kivo {

std::string Editor::webBuildDirectory() const {
    std::string prefFolder;
    if (char* pref = SDL_GetPrefPath("KIVO", "KIVO 3D Studio")) {
        prefFolder = pref;
        SDL_free(pref);
    }
    return webBuildDirectoryFor(project.root, document.scenePath, prefFolder);
}

void Editor::buildWebGame(bool run) {
    const std::string title = webGameTitleFor(document.scenePath);
    const std::string folder = webBuildDirectory();
    WebBuildResult result;
    std::string error;
    if (!kivo::buildWebGame(document.state.scene, folder, title, &result, &error)) {
        showError("Web build failed", error);
        return;
    }
    const std::string note =
        result.spawn.found ? std::string() : std::string(" (no Spawn Point in the scene: using a default start position)");
    if (!run) {
        setStatus("Built web game in " + folder + note);
        return;
    }
    if (!gameServer.start(folder, allowLan, kGameServerFirstPort, &error)) {
        showError("Could not start the game server", error);
        return;
    }
    openGameInBrowser();
    setStatus("Game running at " + gameServer.localUrl() + note);
}

bool Editor::gameServerRunning() const { return gameServer.isRunning(); }

void Editor::openGameInBrowser() {
    const std::string url = gameServer.localUrl();
    if (!url.empty() && !SDL_OpenURL(url.c_str())) {
        setStatus("Open " + url + " in your web browser to play");
    }
}

void Editor::stopGameServer() {
    gameServer.stop();
    setStatus("Game server stopped");
}

}  // namespace kivo
