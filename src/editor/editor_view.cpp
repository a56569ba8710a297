// View commands of the menus and keys: the viewport panel frames and turns the document camera.
#include "editor/editor.h"

namespace kivo {

void Editor::frameAll() {
    if (viewportPanel) {
        viewportPanel->frameAll();
    }
}

void Editor::frameSelected() {
    if (viewportPanel) {
        viewportPanel->frameSelected();
    }
}

void Editor::setView(float yawDeg, float pitchDeg) { document.camera.setAngles(yawDeg, pitchDeg); }

}  // namespace kivo
