#include "editor/editor.h"

#include <algorithm>
#include <string>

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
    tools.document = &document;
    tools.viewportSettings = &viewportSettings;
    tools.gameServer = &gameServer;
    tools.uvTileSize = &uvTileSize;
    tools.extrudeDistance = &extrudeDistance;
    tools.mergeDistance = &mergeDistance;
    tools.requestCommand = [this](EditorCommand command) { requestCommand(command); };
    tools.commandChecked = [this](EditorCommand command) { return commandChecked(command); };
    tools.commandLabel = [this](EditorCommand command) { return actionLabel(*this, command); };
    uvEditor.renderer = &renderer;
    uvEditor.onStatus = [this](const std::string& text) { setStatus(text); };
    uvEditor.onToggleLayout = [this] { toggleUvEditingLayout(); };
    // Without brand images there is no splash.
    splashDone = !loadBrandImages(&brandImages);
    viewportPanel = std::make_unique<ViewportPanel>(&document, &renderer, &viewportSettings);
    setStatus(std::string("Welcome to ") + KIVO_PRODUCT_NAME + " " + KIVO_VERSION);
    return true;
}

void Editor::shutdown() {
    brandImages.release();
    viewportPanel.reset();
    dockRemoveSettingsHandler();
    renderer.shutdown();
}

void Editor::frame() {
    processFileDialogResults();
    // Keys and menu items request commands; they run before the status line and the panels
    // are drawn, so both show their outcome in this frame.
    handleShortcuts();
    drawMainMenuBar();
    runRequestedCommands();
    drawStatusBar();
    updateLayout();
    bool* shown[kDockPanelCount] = {&showTools, nullptr, &showOutliner, &showUvEditor, &showProperties, &showExplorer};
    dockBeginFrame(dock, shown);
    drawPanels();
    // What the Tools panel's buttons requested.
    runRequestedCommands();
    // A layout read from the layout file brings its mode with it, once.
    if (!layoutDetected && dock.hasLayout) {
        layoutDetected = true;
        uvEditingLayout = dock.layout.uvEditing;
    }
    drawHelpWindows();
    drawModals();
    drawSplash();
}

void Editor::drawSplash() {
    if (splashDone || brandImages.logo.texture == 0) {
        return;
    }
    const double now = ImGui::GetTime();
    if (splashStartTime < 0) {
        splashStartTime = now;
    }
    const float elapsed = static_cast<float>(now - splashStartTime);
    if (elapsed > 2.1f) {
        splashDone = true;
        return;
    }
    const float alpha = elapsed < 1.6f ? 1.0f : 1.0f - (elapsed - 1.6f) * 2.0f;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("##splash", nullptr, flags);
    ImGui::PopStyleVar();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min = viewport->Pos;
    const ImVec2 max(min.x + viewport->Size.x, min.y + viewport->Size.y);
    draw->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(0.06f, 0.06f, 0.07f, alpha * 0.92f)));
    const float box = std::min(viewport->Size.x, viewport->Size.y) * 0.5f;
    const ImVec2 size = fitImageSize(brandImages.logo, box, box);
    const ImVec2 logoMin(min.x + viewport->Size.x * 0.5f - size.x * 0.5f, min.y + viewport->Size.y * 0.47f - size.y * 0.5f);
    draw->AddImage(static_cast<ImTextureID>(brandImages.logo.texture), logoMin,
                   ImVec2(logoMin.x + size.x, logoMin.y + size.y), ImVec2(0, 0), ImVec2(1, 1),
                   ImGui::GetColorU32(ImVec4(1, 1, 1, alpha)));
    const std::string caption = std::string("3D Studio ") + KIVO_VERSION;
    const ImVec2 captionSize = ImGui::CalcTextSize(caption.c_str());
    draw->AddText(ImVec2(min.x + (viewport->Size.x - captionSize.x) * 0.5f, logoMin.y + size.y + captionSize.y),
                  ImGui::GetColorU32(ImVec4(0.7f, 0.72f, 0.78f, alpha)), caption.c_str());
    ImGui::SetCursorScreenPos(min);
    if (ImGui::InvisibleButton("##dismiss", viewport->Size) || ImGui::IsKeyPressed(ImGuiKey_Escape) ||
        ImGui::IsKeyPressed(ImGuiKey_Enter) || ImGui::IsKeyPressed(ImGuiKey_Space)) {
        splashDone = true;
    }
    ImGui::End();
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
            tools.draw(&showTools, dockWindowFlags(dock, DockPanel::Tools));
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
