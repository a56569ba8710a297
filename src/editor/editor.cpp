/*
 * Runs one frame of the editor UI: shortcuts and the menu bar queue commands, then the status bar,
 * the dock layout, the docked panels, help windows, modals and the startup splash are drawn.
 * initialize sets up the renderer, registers the dock's settings handler on layoutState.dock and
 * creates the viewport panel; shutdown undoes these, and the destructor calls it. Layout state
 * lives in layoutState: updateLayout rebuilds the dock when a rebuild is requested or no layout
 * exists, and each panel reads its show flag and dock rectangle from there. Panels reach the
 * editor only through the callbacks handed out by panelServices and commandRequests.
 */
#include "editor/editor.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "kivo_version.h"

namespace kivo {

Editor::Editor(SDL_Window* window_) : window(window_) {}

Editor::~Editor() { shutdown(); }

// If the renderer fails, nothing else is set up and the renderer's error is returned as is.
bool Editor::initialize(std::string* error) {
    if (!renderer.initialize(error)) {
        return false;
    }
    dockInstallSettingsHandler(&layoutState.dock);
    fileDialogs.window = window;
    // Without brand images there is no splash.
    splash.done = !loadBrandImages(&brandImages);
    viewportPanel = std::make_unique<ViewportPanel>(&document, panelServices());
    setStatus(std::string("Welcome to ") + KIVO_PRODUCT_NAME + " " + KIVO_VERSION);
    return true;
}

// Every callback captures this, so the services must not outlive the Editor; openProjectScene only
// stores the path and queues an action rather than opening the scene itself.
PanelServices Editor::panelServices() {
    PanelServices services;
    services.renderer = &renderer;
    services.viewportSettings = &viewportSettings;
    services.project = &project;
    services.setStatus = [this](const std::string& text) { setStatus(text); };
    services.showError = [this](const std::string& title, const std::string& detail) { showError(title, detail); };
    services.loadTexture = [this](int32_t materialIndex) {
        showFileDialog(false, FileDialogPurpose::LoadTexture, materialIndex);
    };
    services.toggleUvEditingLayout = [this] { toggleUvEditingLayout(); };
    services.openProjectScene = [this](const std::string& path) {
        prompts.pendingPath = path;
        requestAction(PendingAction::OpenProjectScene);
    };
    return services;
}

CommandRequests Editor::commandRequests() {
    CommandRequests requests;
    requests.request = [this](EditorCommand command) { requestCommand(command); };
    requests.enabled = [this](EditorCommand command) { return commandEnabled(command); };
    requests.checked = [this](EditorCommand command) { return commandChecked(command); };
    requests.label = [this](EditorCommand command) { return actionLabel(*this, command); };
    return requests;
}

void Editor::shutdown() {
    brandImages.release();
    viewportPanel.reset();
    dockRemoveSettingsHandler();
    renderer.shutdown();
}

void Editor::frame() {
    closeMenusOnEscape();
    // Keys and menu items request commands; they run before the status line and the panels
    // are drawn, so both show their outcome in this frame.
    handleShortcuts();
    drawMainMenuBar();
    runRequestedCommands();
    drawStatusBar();
    // This runs before dockBeginFrame so that a requested rebuild is laid out in the same frame.
    updateLayout();
    EditorLayout& layout = layoutState;
    // The entries follow DockPanel order; the Viewport has no show flag and no close box, so its
    // entry is null.
    bool* shown[kDockPanelCount] = {&layout.showTools,    nullptr, &layout.showOutliner, &layout.showUvEditor,
                                    &layout.showProperties, &layout.showExplorer};
    dockBeginFrame(layoutState.dock, shown);
    drawPanels();
    // What the Tools panel's buttons requested.
    runRequestedCommands();
    // A layout read from the layout file brings its mode with it, once.
    if (!layoutState.detected && layoutState.dock.hasLayout) {
        // detected limits this to the first frame a layout exists, whether it was read from the
        // file or built by updateLayout.
        layoutState.detected = true;
        layoutState.uvEditingLayout = layoutState.dock.layout.uvEditing;
    }
    drawHelpWindows();
    drawModals();
    drawSplash();
    claimViewportKeys();
}

// startTime below zero means not yet shown, so the first drawn frame starts the clock.
void Editor::drawSplash() {
    if (splash.done || brandImages.logo.texture == 0) {
        return;
    }
    const double now = ImGui::GetTime();
    if (splash.startTime < 0) {
        splash.startTime = now;
    }
    const float elapsed = static_cast<float>(now - splash.startTime);
    // The logo stays fully opaque until 1.6 s, then alpha drops by 2 per second. At 1.85 s it is 1
    // - 0.25 * 2 = 0.5, and it reaches 0 at 2.1 s, when the splash ends.
    if (elapsed > 2.1f) {
        splash.done = true;
        return;
    }
    const float alpha = elapsed < 1.6f ? 1.0f : 1.0f - (elapsed - 1.6f) * 2.0f;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // Focusing the window keeps it above the docked panels, so the full-viewport invisible button
    // below gets the click.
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
    // The backdrop is 92% opaque at full alpha and fades together with the logo.
    draw->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(0.06f, 0.06f, 0.07f, alpha * 0.92f)));
    // The logo fits a square half the smaller viewport side; for 1600x900 that is a 450x450 box.
    const float box = std::min(viewport->Size.x, viewport->Size.y) * 0.5f;
    const ImVec2 size = fitImageSize(brandImages.logo, box, box);
    // The logo is centred horizontally and sits slightly above the vertical middle, at 47% of the
    // height.
    const ImVec2 logoMin(min.x + viewport->Size.x * 0.5f - size.x * 0.5f, min.y + viewport->Size.y * 0.47f - size.y * 0.5f);
    draw->AddImage(static_cast<ImTextureID>(brandImages.logo.texture), logoMin,
                   ImVec2(logoMin.x + size.x, logoMin.y + size.y), ImVec2(0, 0), ImVec2(1, 1),
                   ImGui::GetColorU32(ImVec4(1, 1, 1, alpha)));
    const std::string caption = std::string("3D Studio ") + KIVO_VERSION;
    const ImVec2 captionSize = ImGui::CalcTextSize(caption.c_str());
    // The caption is centred one text line below the logo.
    draw->AddText(ImVec2(min.x + (viewport->Size.x - captionSize.x) * 0.5f, logoMin.y + size.y + captionSize.y),
                  ImGui::GetColorU32(ImVec4(0.7f, 0.72f, 0.78f, alpha)), caption.c_str());
    ImGui::SetCursorScreenPos(min);
    if (ImGui::InvisibleButton("##dismiss", viewport->Size) || ImGui::IsKeyPressed(ImGuiKey_Escape) ||
        ImGui::IsKeyPressed(ImGuiKey_Enter) || ImGui::IsKeyPressed(ImGuiKey_Space)) {
        splash.done = true;
    }
    ImGui::End();
}

// When it does rebuild, it applies the default or UV Editing layout, shows every panel, and has
// the Outliner pulled to the front of the shared node for three frames.
void Editor::updateLayout() {
    // A layout file without the dock's section, or with the section of another layout version
    // (one saved before the UV Editor and Explorer windows existed), leaves no layout.
    if (!layoutState.rebuildRequested && layoutState.dock.hasLayout) {
        return;
    }
    dockBuild(layoutState.dock, layoutState.uvEditingLayout);
    EditorLayout& layout = layoutState;
    layout.showOutliner = layout.showProperties = layout.showTools = layout.showUvEditor = layout.showExplorer = true;
    layoutState.rebuildRequested = false;
    layoutState.outlinerFocusFrames = 3;
}

// viewportHovered is cleared first, so it is true only on frames where the viewport got a place
// and its image is hovered.
void Editor::drawPanels() {
    viewportHovered = false;
    if (viewportPanel && dockPlaceWindow(layoutState.dock, DockPanel::Viewport)) {
        viewportPanel->draw(dockWindowFlags(layoutState.dock, DockPanel::Viewport));
        viewportHovered = viewportPanel->imageHovered;
    }
    if (layoutState.showOutliner) {
        // The countdown only advances on frames where the Outliner is shown.
        if (layoutState.outlinerFocusFrames > 0) {
            dockSelectTab(layoutState.dock, DockPanel::Outliner);
            --layoutState.outlinerFocusFrames;
        }
        if (dockPlaceWindow(layoutState.dock, DockPanel::Outliner)) {
            outliner.draw(&layoutState.showOutliner, dockWindowFlags(layoutState.dock, DockPanel::Outliner));
        }
    }
    if (layoutState.showProperties) {
        if (dockPlaceWindow(layoutState.dock, DockPanel::Properties)) {
            properties.draw(&layoutState.showProperties,
                            dockWindowFlags(layoutState.dock, DockPanel::Properties));
        }
    }
    if (layoutState.showTools) {
        if (dockPlaceWindow(layoutState.dock, DockPanel::Tools)) {
            tools.draw(&layoutState.showTools, dockWindowFlags(layoutState.dock, DockPanel::Tools));
        }
    }
    if (layoutState.showExplorer) {
        if (dockPlaceWindow(layoutState.dock, DockPanel::Explorer)) {
            explorer.draw(&layoutState.showExplorer, dockWindowFlags(layoutState.dock, DockPanel::Explorer));
        }
    }
    // dockPlaceWindow fails for the back tab, so only the front one of the Outliner and UV Editor
    // is drawn.
    if (layoutState.showUvEditor && dockPlaceWindow(layoutState.dock, DockPanel::UvEditor)) {
        uvEditor.draw(&layoutState.showUvEditor, dockWindowFlags(layoutState.dock, DockPanel::UvEditor),
                      layoutState.uvEditingLayout);
    }
}

// The flipped mode takes effect the next time updateLayout runs, which also resets the ratios and
// shows all panels.
void Editor::toggleUvEditingLayout() {
    const bool old = layoutState.uvEditingLayout;
    layoutState.uvEditingLayout = !old;
    layoutState.rebuildRequested = true;
    setStatus(old ? "Default layout" : "UV Editing layout: View > Reset Layout (or Small View) goes back");
}

// A reset always goes back to the default layout, even from UV Editing.
void Editor::resetLayout() {
    layoutState.uvEditingLayout = false;
    layoutState.rebuildRequested = true;
}

}  // namespace kivo
