#include "editor/editor.h"

#include <imgui.h>

#include "kivo_version.h"

namespace kivo {

Editor::Editor(SDL_Window* window_) : window(window_) {}

Editor::~Editor() { shutdown(); }

bool Editor::initialize(std::string* error) {
    if (!renderer.initialize(error)) {
        return false;
    }
    dockInstallSettingsHandler(&dock);
    fileDialogs.window = window;
    outliner.document = &document;
    properties.document = &document;
    properties.textureFor = [this](const std::shared_ptr<const TextureData>& data) {
        return ImTextureID(renderer.textureFor(data));
    };
    properties.onLoadTexture = [this](int32_t materialIndex) {
        textureMaterialIndex = materialIndex;
        showFileDialog(false, FileDialogPurpose::LoadTexture);
    };
    uvEditor.renderer = &renderer;
    uvEditor.onStatus = [this](const std::string& text) { setStatus(text); };
    uvEditor.onToggleLayout = [this] { toggleUvEditingLayout(); };
    // Without brand images there is no splash.
    splashDone = true;
    viewportPanel = std::make_unique<ViewportPanel>(&document, &renderer, &viewportSettings);
    setStatus(std::string("Welcome to ") + KIVO_PRODUCT_NAME + " " + KIVO_VERSION);
    return true;
}

void Editor::shutdown() {
    viewportPanel.reset();
    dockRemoveSettingsHandler();
    renderer.shutdown();
}

void Editor::frame() {
    processFileDialogResults();
    handleShortcuts();
    drawMainMenuBar();
    drawStatusBar();
    updateLayout();
    bool* shown[kDockPanelCount] = {&showTools, nullptr, &showOutliner, &showUvEditor, &showProperties, &showExplorer};
    dockBeginFrame(dock, shown);
    drawPanels();
    // A layout read from the layout file brings its mode with it, once.
    if (!layoutDetected && dock.hasLayout) {
        layoutDetected = true;
        uvEditingLayout = dock.layout.uvEditing;
    }
    drawHelpWindows();
    drawModals();
}

void Editor::updateLayout() {
    // A layout file without the dock's section, or with the section of another layout version
    // (one saved before the UV Editor and Explorer windows existed), leaves no layout.
    if (!layoutRebuildRequested && dock.hasLayout) {
        return;
    }
    dockBuild(dock, uvEditingLayout);
    showOutliner = showProperties = showTools = showUvEditor = showExplorer = true;
    layoutRebuildRequested = false;
    outlinerFocusFrames = 3;
}

void Editor::drawPanels() {
    viewportHovered = false;
    if (viewportPanel && dockPlaceWindow(dock, DockPanel::Viewport)) {
        viewportPanel->onStatus = [this](const std::string& text) { setStatus(text); };
        viewportPanel->draw(dockWindowFlags(dock, DockPanel::Viewport));
        viewportHovered = viewportPanel->imageHovered;
    }
    if (showOutliner) {
        if (outlinerFocusFrames > 0) {
            dockSelectTab(dock, DockPanel::Outliner);
            --outlinerFocusFrames;
        }
        if (dockPlaceWindow(dock, DockPanel::Outliner)) {
            outliner.draw(&showOutliner, dockWindowFlags(dock, DockPanel::Outliner));
        }
    }
    if (showProperties) {
        if (dockPlaceWindow(dock, DockPanel::Properties)) {
            properties.draw(&showProperties, dockWindowFlags(dock, DockPanel::Properties));
        }
    }
    if (showTools) {
        if (dockPlaceWindow(dock, DockPanel::Tools)) {
            drawToolsPanel(&showTools, dockWindowFlags(dock, DockPanel::Tools));
        }
    }
    if (showExplorer) {
        if (dockPlaceWindow(dock, DockPanel::Explorer)) {
            drawExplorer(&showExplorer, dockWindowFlags(dock, DockPanel::Explorer));
        }
    }
    if (showUvEditor && dockPlaceWindow(dock, DockPanel::UvEditor)) {
        uvEditor.dockFlags = dockWindowFlags(dock, DockPanel::UvEditor);
        uvEditor.largeView = uvEditingLayout;
        uvEditor.draw(&showUvEditor);
    }
}

void Editor::toggleUvEditingLayout() {
    const bool old = uvEditingLayout;
    uvEditingLayout = !old;
    layoutRebuildRequested = true;
    setStatus(old ? "Default layout" : "UV Editing layout: View > Reset Layout (or Small View) goes back");
}

void Editor::resetLayout() {
    uvEditingLayout = false;
    layoutRebuildRequested = true;
}

}  // namespace kivo
