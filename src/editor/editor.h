// The editor object: everything being edited and every piece of interface state that lives
// between frames, its start-up and shutdown, and the order of everything drawn in one frame.
// The application shell owns it, creates it after Dear ImGui is running and calls `frame`
// once per drawn frame. It never touches SDL events or the window's swap chain.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/action_table.h"
#include "editor/brand_images.h"
#include "editor/command_requests.h"
#include "editor/dock_layer.h"
#include "editor/editor_state.h"
#include "editor/explorer_panel.h"
#include "editor/file_dialogs.h"
#include "editor/outliner_panel.h"
#include "editor/properties_panel.h"
#include "editor/tools_panel.h"
#include "editor/uv_editor_panel.h"
#include "io/project.h"
#include "document/editor_document.h"
#include "viewport/panel_services.h"
#include "viewport/renderer.h"
#include "viewport/viewport_panel.h"
#include "viewport/viewport_settings.h"
#include "web/http_server.h"

struct SDL_Window;

namespace kivo {

// An action that would discard unsaved changes; it waits behind the "Unsaved Changes" prompt.
enum class PendingAction : int32_t {
    None = 0,
    NewProject = 1,
    NewScene = 2,
    OpenProject = 3,
    OpenSceneFile = 4,
    OpenProjectScene = 5,
    Quit = 6,
};

// What a file dialog was asked for, kept from the moment it is shown until it is answered, so
// that its answer acts on that and on nothing else. Each dialog has its own, under its own id,
// so two dialogs open at once (two materials' "Load...") each act on their own.
struct DialogAsk {
    int32_t id = 0;  // the id the dialog was shown with; its answer carries it
    FileDialogPurpose purpose = FileDialogPurpose::None;
    bool save = false;
    std::string location;              // the proposal, where the "Enter File Path" popup starts
    uint64_t sceneGeneration = 0;      // the document's scene when the dialog was shown
    std::vector<int32_t> selectedIds;  // the selection an Export Selected writes
    std::vector<uint64_t> selectedSerials;  // the objects those ids named then (newSceneSerial)
    int32_t materialIndex = -1;             // the material a texture "Load..." is for
    uint64_t materialSerial = 0;            // and the material that index held then
    // What a Save As runs once saved (a quit or an open that waited behind "Unsaved Changes"),
    // with the file such an open takes.
    PendingAction afterwards = PendingAction::None;
    std::string afterwardsPath;
};

// ", and the quit that waited for it was not done" (or open, new project, new scene) for an
// action that waited behind a save; "" for none.
std::string droppedActionNote(PendingAction action);

struct Editor {
    explicit Editor(SDL_Window* window);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // ---- Lifecycle (editor.cpp) ----

    // Installs the layout's settings handler and sets the welcome status. Call once, with a
    // Dear ImGui context current, before the layout file is loaded.
    bool initialize(std::string* error);
    // One frame of the whole interface, between ImGui::NewFrame and ImGui::Render. In order:
    // menus closed by Escape, shortcuts, menu bar, the commands keys and
    // menus requested, status line, layout, panels, the commands Tools buttons requested, help
    // windows, modal popups, splash, and the viewport's claim on its keys for the next frame.
    void frame();
    // Releases what needs the Dear ImGui context or the OpenGL context; idempotent.
    void shutdown();

    // ---- Layout (editor.cpp) ----

    // Switches between the default and the UV Editing layout and says so on the status line.
    void toggleUvEditingLayout();
    // The default layout on the next frame, all five optional windows shown.
    void resetLayout();

    // ---- Actions (editor_actions.cpp) ----

    // A file dropped on the window, or the path given on the command line: an image becomes
    // the active mesh's texture, a model is imported, a scene is opened.
    void handleDroppedFile(const std::string& path);
    // The user asked to quit (window close, quit event).
    void requestQuit();
    // Every command that arrives while a field is being typed (a file dropped, a dialog
    // answered, the window closed, an action) ends the typing first, as a click elsewhere does:
    // what was typed is one entry before the command's own, and a later Escape changes nothing.
    void letGoOfTypedField();
    // Runs the action now when the document is clean, else asks first.
    void requestAction(PendingAction action);
    void runPendingAction();
    // Saves to the document's file, or the project's active scene, or asks for a path (false).
    bool saveScene();
    // Asks for a path, then saves there and runs `afterwards`.
    void saveSceneAs(PendingAction afterwards);
    // The answer of the dialog shown for the ask `askId`: acts on that ask, or on nothing and
    // says why.
    void handleFileDialogResult(int32_t askId, const std::string& path);
    void importModel(const std::string& path);
    void loadTextureForMaterial(int32_t materialIndex, const std::string& path);
    // A scene file: its project (when it lies in one) and the scene, or the loose scene.
    void openSceneFile(const std::string& path);
    // A scene of the open project (or any scene file when none is open).
    bool openProjectScene(const std::string& path);
    void newSceneInProject();
    // The "Project Folder" popup's confirmed path, by `projectFolderMode`.
    void createProject(const std::string& folder);
    void openProject(const std::string& path);

    // ---- File dialogs (editor_dialogs.cpp) ----

    // Remembers the ask and shows the dialog; `materialIndex` is the material a texture is for.
    // Returns the ask for the caller to add what only it knows; the answer comes in a later
    // frame at the earliest.
    DialogAsk& showFileDialog(bool save, FileDialogPurpose purpose, int32_t materialIndex = -1);
    // A save dialog, unless one is already open.
    void showSaveDialog(FileDialogPurpose purpose);
    // The folder chooser of the "Project Folder" popup; its answer fills `typedPath`.
    void browseForProjectFolder();
    // Acts on the finished dialogs queued up to the result `upTo`, oldest first. The event loop
    // calls it when it reads a dialog's announcement (fileDialogAnswerEvent) with the result
    // that announcement names, in its place among the input events.
    void processFileDialogResults(uint64_t upTo = UINT64_MAX);
    // Where dialogs start: the project, the scene's folder, Documents or home.
    std::string defaultDialogFolder() const;
    // What each open dialog was asked for, by its id. Its answer, or the "Enter File Path"
    // popup's in its place, acts on this record, never on whatever is open when it comes.
    std::map<int32_t, DialogAsk> dialogAsks;
    int32_t lastDialogAskId = 0;
    // Records the ask of a dialog being shown: the open scene, its selection and the material
    // (by index) a texture is for. showFileDialog does it for every dialog; a test that answers a
    // dialog it never showed does it first.
    DialogAsk& rememberDialogAsk(FileDialogPurpose purpose, int32_t materialIndex = -1);
    // The ask an answer acts on, forgotten here. None, with the reason in `whyNot`, when no
    // dialog was asked for under that id, when the scene it was asked for has been replaced
    // since, or when the material or an object it was asked for is gone.
    std::optional<DialogAsk> takeDialogAsk(int32_t askId, std::string* whyNot);
    // The "Enter File Path" popup in place of the dialog of `askId`, which could not be shown.
    void standInForDialog(int32_t askId, const std::string& note);

    // ---- Commands of the action table (editor_commands.cpp) ----

    // Requests the commands whose keys went down this frame.
    void handleShortcuts();
    // With the pointer over the viewport, its keys are kept from the other panels' keyboard
    // navigation in the next frame; the last step of each frame.
    void claimViewportKeys();
    // Keys, menu items and Tools buttons only request; the requests run in order, each with
    // the mode of its request, at the next `runRequestedCommands`.
    void requestCommand(EditorCommand command);
    void runRequestedCommands();
    // Runs the row and reports its result when the row has a status text.
    void runCommand(EditorCommand command, EditorMode modeAtStart);
    bool commandEnabled(EditorCommand command);
    bool commandChecked(EditorCommand command);
    // A menu item of the row, with its key text, check mark and enabled state; a click
    // requests it. `label` replaces the row's label.
    void commandMenuItem(EditorCommand command, const char* label = nullptr);
    std::vector<std::pair<EditorCommand, EditorMode>> requestedCommands;

    // ---- View commands (editor_view.cpp): they act on the document camera ----

    void frameSelected();
    void frameAll();
    void setView(float yawDeg, float pitchDeg);

    // ---- Web game (editor_web.cpp) ----

    // Writes the game folder; with `run` also serves it and opens the browser.
    void buildWebGame(bool run);
    // The project's Builds folder, the scene's folder, or the preference folder.
    std::string webBuildDirectory() const;
    bool gameServerRunning() const;
    void openGameInBrowser();
    void stopGameServer();

    // ---- Menus (editor_menus.cpp) ----

    // Escape closes every popup above the topmost modal dialog (menus, submenus, context menus,
    // lists, the colour picker; never the modal) and is then spent for the frame; the first step
    // of each frame. While a text field has the keyboard, Escape is left to the field.
    void closeMenusOnEscape();
    void drawMainMenuBar();
    void drawFileMenu();
    void drawSceneMenu();
    void drawEditMenu();
    void drawObjectMenu();
    void drawMeshMenu();
    void drawUvMappingMenu();
    void drawViewMenu();
    void drawToolsMenu();
    void drawGameMenu();
    void drawHelpMenu();

    // ---- Feedback (editor_feedback.cpp) ----

    // Replaces the status line message; it is drawn bright for 8 seconds, dim afterwards.
    void setStatus(const std::string& text);
    // Opens the error box with the title and detail, and puts both on the status line.
    void showError(const std::string& title, const std::string& detail);
    // The success message when `ok`, else the error text, on the status line.
    void reportResult(bool ok, const std::string& error, const char* successMessage);
    // Product name, then the project folder's name, the scene's title and " *" when the scene
    // differs from its file (an open edit's change included).
    std::string windowTitle() const;
    void drawStatusBar();
    // The error box that showError opens; drawModals draws it among the popups.
    void drawErrorPopup();

    // ---- Modal popups (editor_modals.cpp) ----

    // "Unsaved Changes", "Enter File Path", "Project Folder" and the error box.
    void drawModals();
    void drawUnsavedChangesPopup();
    void drawTypedPathPopup();
    // The "Enter File Path" popup that another modal popup closed: back once that one is answered.
    void keepTypedPathPopup();
    void drawProjectFolderPopup();
    // A popup pushed aside by another modal popup (such as "Unsaved Changes" for a dropped scene
    // or the close request) waits while any modal is open; once none is, it comes back if the
    // scene it was opened over (none: no scene) is still the one open, else it is gone.
    enum class PushedAside { Waits, ComesBack, Gone };
    PushedAside pushedAsidePopup(std::optional<uint64_t> openedOverScene) const;

    // ---- What is edited ----
    SDL_Window* window;
    EditorDocument document;
    Project project;

    // ---- Shared parts: the panels and commands use them ----
    ViewportSettings viewportSettings;
    ToolSettings toolSettings;  // read by the mesh and UV commands
    // Draws the scene for the viewport; initialised at start, released at shutdown.
    Renderer renderer;
    FileDialogs fileDialogs;
    BrandImages brandImages;  // textures made by initialize, released by shutdown
    // Serves the last Build and Run; its destructor stops and joins the worker.
    HttpServer gameServer;
    bool allowLan = false;  // used at the next start of the server

    // ---- The panels, placed and drawn by drawPanels ----
    // What every panel is built with: the shared parts above and the editor's services.
    PanelServices panelServices();
    // What the Tools panel's buttons request and show: the rows of the action table.
    CommandRequests commandRequests();
    std::unique_ptr<ViewportPanel> viewportPanel;  // made by initialize, released by shutdown
    OutlinerPanel outliner{&document};
    PropertiesPanel properties{&document, panelServices()};
    ToolsPanel tools{&document, panelServices(), commandRequests(), &toolSettings, &gameServer};
    UvEditorPanel uvEditor{&document, panelServices()};
    ExplorerPanel explorer{&document, panelServices()};
    // The mouse was over the viewport in the last drawn frame; the viewport keys need it.
    bool viewportHovered = false;

    // ---- State between frames, by the frame step that keeps it ----
    EditorLayout layoutState;  // updateLayout, drawPanels, the View menu
    StatusLine statusLine;     // setStatus, drawStatusBar
    ModalPrompts prompts;      // drawModals (and the dialogs that stand in for native ones)
    SplashState splash;        // drawSplash
    // An action waiting behind the "Unsaved Changes" prompt (requestAction, runPendingAction).
    bool quitRequested = false;
    PendingAction pendingAction = PendingAction::None;
    HelpWindows helpWindows;  // drawHelpWindows

    // ---- Frame steps (editor.cpp) ----
    // The first-frame check of the saved layout, and a rebuild when one is due.
    void updateLayout();
    void drawPanels();
    // The logo over a dark veil, fading out; the last thing each frame draws.
    void drawSplash();

    // ---- Help windows (editor_help.cpp): the controls table and the About box ----
    void drawHelpWindows();
};

}  // namespace kivo
