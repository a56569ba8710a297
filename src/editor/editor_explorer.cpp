// The "Explorer" window: the open project's folder, one level at a time. Double-clicks enter
// folders and open the project's scenes (through the editor's deferred actions); F2 or the
// context menu renames a scene through the project. The disk is listed anew every frame.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "editor/editor.h"
#include "editor/explorer_entries.h"
#include "io/files.h"

namespace kivo {

namespace {

namespace fs = std::filesystem;

// The path relative to the root as UTF-8; empty when it cannot be expressed.
std::string relativeToRoot(const std::string& path, const std::string& root) {
    // Purely lexical, with no disk access: for the path "/p/scenes/a.kivo" and the root "/p" it
    // gives "scenes/a.kivo", and a path outside the root gives a result that starts with "..".
    return pathToUtf8(utf8ToPath(path).lexically_relative(utf8ToPath(root)));
}

bool samePath(const std::string& a, const std::string& b) {
    // Both paths are normalized without touching the disk, so "a/./b" equals "a/b", but two links
    // to one folder still compare as different.
    return utf8ToPath(a).lexically_normal() == utf8ToPath(b).lexically_normal();
}

// A listed scene of the project: extension exactly ".kivo" and named in the manifest.
bool isProjectScene(const Project& project, const std::string& path) {
    // The comparison is case-sensitive, so a file ending in ".KIVO" is listed as a plain file.
    if (pathToUtf8(utf8ToPath(path).extension()) != ".kivo") {
        return false;
    }
    // Manifest entries must match this relative string exactly, so an entry written in another
    // form does not mark the file as a scene.
    const std::string relative = relativeToRoot(path, project.root);
    return std::find(project.scenes.begin(), project.scenes.end(), relative) != project.scenes.end();
}

}  // namespace

void Editor::drawExplorer(bool* open, ImGuiWindowFlags flags) {
    // The rows are cleared before any early return, so a collapsed window or a missing project
    // leaves no row rectangles from an earlier frame.
    explorerRows.clear();
    if (!ImGui::Begin("Explorer", open, flags)) {
        ImGui::End();
        return;
    }
    const std::string& root = project.root;
    if (root.empty()) {
        ImGui::TextDisabled("Open or create a project to browse its files.");
        ImGui::End();
        return;
    }
    // After a switch to another project, the folder, the selection and any rename in progress are
    // reset, so none of them points into the old project.
    if (root != explorerRoot) {
        explorerRoot = root;
        explorerFolder = root;
        explorerSelection.clear();
        explorerRenaming = false;
    }
    std::error_code error;
    // The error_code overload does not throw; a folder that was deleted or cannot be checked sends
    // the view back to the root.
    if (explorerFolder.empty() || !fs::exists(utf8ToPath(explorerFolder), error) || error) {
        explorerFolder = root;
    }
    if (ImGui::Button("Project Root")) {
        explorerFolder = root;
        explorerSelection.clear();
    }
    const bool atRoot = samePath(explorerFolder, root);
    if (!atRoot) {
        ImGui::SameLine();
        if (ImGui::Button("Up")) {
            // Normalizing first collapses any ".." steps before the last element is dropped, so
            // "/p/a/../b" goes up to "/p".
            explorerFolder = pathToUtf8(utf8ToPath(explorerFolder).lexically_normal().parent_path());
            explorerSelection.clear();
        }
    }
    ImGui::SameLine();
    // The "%s" format keeps a folder name that contains "%" from being read as a format string.
    ImGui::TextDisabled("%s", atRoot ? "Project" : relativeToRoot(explorerFolder, root).c_str());

    const std::vector<ExplorerEntry> entries = listExplorerFolder(explorerFolder);

    // The table scrolls in a child window of its own, which takes the focus when a row is clicked.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) && !ImGui::GetIO().WantTextInput && ImGui::IsKeyChordPressed(ImGuiKey_F2) &&
        !explorerSelection.empty() && isProjectScene(project, explorerSelection)) {
        // Only project scenes can be renamed; the field starts from the stem of the selected path.
        explorerRenameText = fileStemOf(explorerSelection);
        explorerRenaming = true;
    }

    const ImGuiTableFlags tableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuterH |
                                       ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV |
                                       ImGuiTableFlags_ScrollY;
    // A size of zero lets the table fill what is left of the window, and ScrollY gives it the
    // scrolling child window mentioned above.
    if (ImGui::BeginTable("project-explorer-files", 2, tableFlags, ImVec2(0, 0))) {
        ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthFixed, 100.0f);
        ImGui::TableHeadersRow();
        for (const ExplorerEntry& entry : entries) {
            const bool scene = !entry.folder && isProjectScene(project, entry.path);
            const std::string extension = pathToUtf8(utf8ToPath(entry.name).extension());
            // The row's full path gives each row's "##entry" selectable and its context popup an
            // ID of their own.
            ImGui::PushID(entry.path.c_str());
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            // While a row is being renamed it shows only the text field, so that row gets no entry
            // in explorerRows this frame.
            if (explorerRenaming && entry.path == explorerSelection) {
                ImGui::SetNextItemWidth(-1.0f);
                const bool entered =
                    ImGui::InputText("##scene-name", &explorerRenameText, ImGuiInputTextFlags_EnterReturnsTrue);
                // Escape deactivates the field and ends the rename without calling renameScene;
                // only Enter makes InputText return true.
                if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGuiKey_Escape)) {
                    explorerRenaming = false;
                }
                if (entered) {
                    renameScene();
                }
            } else {
                // The row is an unlabelled selectable with the name drawn over it as plain text,
                // so no file name is read as a format or loses a part after "##".
                const std::string label =
                    std::string(entry.folder ? "[Folder] " : scene ? "[Scene] " : "[File] ") + entry.name;
                const ImVec2 at = ImGui::GetCursorPos();
                const bool clicked = ImGui::Selectable("##entry", entry.path == explorerSelection,
                                                       ImGuiSelectableFlags_SpanAllColumns |
                                                           ImGuiSelectableFlags_AllowDoubleClick |
                                                           ImGuiSelectableFlags_AllowOverlap);
                // The selectable's rectangle is recorded for each listed row that is not being
                // renamed, together with the row's path.
                explorerRows.push_back({entry.path, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}});
                if (clicked) {
                    explorerSelection = entry.path;
                    // The first click of a double-click has already selected the row. A
                    // double-click on a scene sets pendingPath before the open request, so the
                    // deferred action can read it. The scene that is already open is not reopened.
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                        if (entry.folder) {
                            explorerFolder = entry.path;
                            explorerRenaming = false;
                        } else if (scene && entry.path != document.scenePath) {
                            pendingPath = entry.path;
                            requestAction(PendingAction::OpenProjectScene);
                        }
                    }
                }
                // Only scenes get a context menu; opening it also selects the row, so renameScene
                // acts on this entry.
                if (scene && ImGui::BeginPopupContextItem("scene-context")) {
                    explorerSelection = entry.path;
                    if (ImGui::MenuItem("Rename", "F2")) {
                        explorerRenameText = fileStemOf(entry.path);
                        explorerRenaming = true;
                    }
                    ImGui::EndPopup();
                }
                // The cursor returns to the selectable's start, so the label is drawn over the
                // row; AllowOverlap lets both items share that space.
                ImGui::SetCursorPos(at);
                ImGui::TextUnformatted(label.c_str());
            }
            ImGui::TableSetColumnIndex(1);
            if (entry.folder) {
                ImGui::TextUnformatted("Folder");
            } else if (scene) {
                ImGui::TextUnformatted("Scene");
            } else {
                ImGui::TextUnformatted(extension.empty() ? "File" : extension.c_str());
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::End();
}

void Editor::renameScene() {
    std::string newPath;
    std::string error;
    // On failure the editor's state is left as it was, apart from the error box and the status
    // line.
    if (!project.renameScene(explorerSelection, explorerRenameText, &newPath, &error)) {
        showError("Could not rename scene", error);
        return;
    }
    std::error_code oldError, currentError;
    // The old file is gone by now, so weakly_canonical resolves only its existing folder and keeps
    // the rest as written. Because both sides go through the same resolution, a relative path and
    // an absolute path to one scene still compare equal.
    const fs::path oldPath = fs::weakly_canonical(utf8ToPath(explorerSelection), oldError);
    const fs::path current = document.scenePath.empty() ? fs::path()
                                                        : fs::weakly_canonical(utf8ToPath(document.scenePath), currentError);
    // If either path cannot be resolved, the document keeps its old scene path.
    if (!document.scenePath.empty() && !currentError && !oldError && oldPath == current) {
        document.scenePath = newPath;
    }
    explorerSelection = newPath;
    explorerRenaming = false;
    setStatus("Renamed scene to " + fileNameOf(newPath));
}

}  // namespace kivo
