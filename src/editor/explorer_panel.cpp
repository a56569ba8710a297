/*
 * Draws the Explorer window each frame. It checks the project root, lists the current folder anew
 * with listExplorerFolder and shows one table row per entry with a type column. Only root, folder,
 * selection, rename text and the renaming flag persist between frames; `rows` is emptied at the
 * start of every draw and refilled with each row's rectangle. A scene rename goes through the
 * project's renameScene and then moves the open document's scenePath when it named the renamed
 * file. Opening a scene is passed to the services' openProjectScene callback.
 */
#include "editor/explorer_panel.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <system_error>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "editor/explorer_entries.h"
#include "io/files.h"
#include "io/project.h"
#include "document/editor_document.h"

namespace kivo {

namespace {

namespace fs = std::filesystem;

// The path relative to the root as UTF-8; empty when it cannot be expressed.
std::string relativeToRoot(const std::string& path, const std::string& root) {
    // Purely textual, with no disk access. "/p/scenes/a.kivo" against root "/p" gives
    // "scenes/a.kivo", and paths with no relative form give an empty string.
    return pathToUtf8(utf8ToPath(path).lexically_relative(utf8ToPath(root)));
}

bool samePath(const std::string& a, const std::string& b) {
    // Both sides are normalised lexically, so "/p/./a" equals "/p/a". No links are resolved and
    // the disk is not read.
    return utf8ToPath(a).lexically_normal() == utf8ToPath(b).lexically_normal();
}

// A listed scene of the project: extension exactly ".kivo" and named in the manifest.
bool isProjectScene(const Project& project, const std::string& path) {
    // The extension must match exactly, so "scene.KIVO" is not a scene.
    if (pathToUtf8(utf8ToPath(path).extension()) != ".kivo") {
        return false;
    }
    // The relative text must equal a manifest entry string exactly to count as a scene.
    const std::string relative = relativeToRoot(path, project.root);
    return std::find(project.scenes.begin(), project.scenes.end(), relative) != project.scenes.end();
}

}  // namespace

ExplorerPanel::ExplorerPanel(EditorDocument* document_, PanelServices services_)
    : document(document_), services(std::move(services_)) {
    // The assert only fires in debug builds, and draw dereferences the project without any check.
    assert(services.project != nullptr && "the Explorer lists the project");
}

void ExplorerPanel::draw(bool* open, ImGuiWindowFlags flags) {
    // Cleared before Begin, so a collapsed or hidden window leaves no rows from an earlier frame.
    rows.clear();
    if (!ImGui::Begin("Explorer", open, flags)) {
        ImGui::End();
        return;
    }
    const Project& project = *services.project;
    if (project.root.empty()) {
        ImGui::TextDisabled("Open or create a project to browse its files.");
        ImGui::End();
        return;
    }
    // Switching to another project root resets the listed folder, the selection and any rename in
    // progress.
    if (project.root != root) {
        root = project.root;
        folder = root;
        selection.clear();
        renaming = false;
    }
    std::error_code error;
    // A folder that was deleted, or whose existence check fails, falls back to the root.
    if (folder.empty() || !fs::exists(utf8ToPath(folder), error) || error) {
        folder = root;
    }
    if (ImGui::Button("Project Root")) {
        folder = root;
        selection.clear();
    }
    // Compared after normalisation, so a differently spelled root still counts as the root and
    // hides the Up button.
    const bool atRoot = samePath(folder, root);
    if (!atRoot) {
        ImGui::SameLine();
        if (ImGui::Button("Up")) {
            // The parent is taken of the normalised path. Up is only offered when the folder is
            // not the root.
            folder = pathToUtf8(utf8ToPath(folder).lexically_normal().parent_path());
            selection.clear();
        }
    }
    ImGui::SameLine();
    // Away from the root, the path relative to the root is shown, for example "scenes/levels".
    ImGui::TextDisabled("%s", atRoot ? "Project" : relativeToRoot(folder, root).c_str());

    // Listed every frame; the disk is the only source of the entries.
    const std::vector<ExplorerEntry> entries = listExplorerFolder(folder);

    // The table scrolls in a child window of its own, which takes the focus when a row is clicked.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) && !ImGui::GetIO().WantTextInput && ImGui::IsKeyChordPressed(ImGuiKey_F2) &&
        !selection.empty() && isProjectScene(project, selection)) {
        // F2 starts a rename only when the selected path is a project scene. The field is
        // pre-filled with fileStemOf of that path.
        renameText = fileStemOf(selection);
        renaming = true;
    }

    const ImGuiTableFlags tableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuterH |
                                       ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV |
                                       ImGuiTableFlags_ScrollY;
    // Two columns. The size (0,0) lets the scrolling table fill the rest of the window.
    if (ImGui::BeginTable("project-explorer-files", 2, tableFlags, ImVec2(0, 0))) {
        ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Type", ImGuiTableColumnFlags_WidthFixed, 100.0f);
        ImGui::TableHeadersRow();
        for (const ExplorerEntry& entry : entries) {
            // Folders are never scenes, so their manifest lookup is skipped.
            const bool scene = !entry.folder && isProjectScene(project, entry.path);
            const std::string extension = pathToUtf8(utf8ToPath(entry.name).extension());
            // The entry's full path scopes the row's IDs, so "##entry" and "scene-context" stay
            // distinct from row to row.
            ImGui::PushID(entry.path.c_str());
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            // While renaming, the selected row's name cell becomes the text field.
            if (renaming && entry.path == selection) {
                ImGui::SetNextItemWidth(-1.0f);
                const bool entered =
                    ImGui::InputText("##scene-name", &renameText, ImGuiInputTextFlags_EnterReturnsTrue);
                // Escape closes the field without committing; the typed text stays in renameText
                // until the next rename overwrites it.
                if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGuiKey_Escape)) {
                    renaming = false;
                }
                // Enter commits. renameScene leaves the field open when the project refuses the
                // name.
                if (entered) {
                    renameScene();
                }
            } else {
                // The row is an unlabelled selectable with the name drawn over it as plain text,
                // so no file name is read as a format or loses a part after "##".
                const std::string label =
                    std::string(entry.folder ? "[Folder] " : scene ? "[Scene] " : "[File] ") + entry.name;
                const ImVec2 at = ImGui::GetCursorPos();
                // AllowOverlap lets the label drawn afterwards at the saved cursor sit on top of
                // the full-width selectable.
                const bool clicked = ImGui::Selectable("##entry", entry.path == selection,
                                                       ImGuiSelectableFlags_SpanAllColumns |
                                                           ImGuiSelectableFlags_AllowDoubleClick |
                                                           ImGuiSelectableFlags_AllowOverlap);
                // The rectangle of each shown row is recorded under its path; rows being renamed
                // add no entry.
                rows.push_back({entry.path, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}});
                if (clicked) {
                    selection = entry.path;
                    // Double-clicking a folder enters it. Double-clicking a scene other than the
                    // open one asks the editor to open it, and double-clicking the open scene does
                    // nothing.
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                        if (entry.folder) {
                            folder = entry.path;
                            renaming = false;
                        } else if (scene && entry.path != document->scenePath) {
                            if (services.openProjectScene) {
                                services.openProjectScene(entry.path);
                            }
                        }
                    }
                }
                // Only scene rows get a context menu, and opening it also selects the row.
                if (scene && ImGui::BeginPopupContextItem("scene-context")) {
                    selection = entry.path;
                    if (ImGui::MenuItem("Rename", "F2")) {
                        renameText = fileStemOf(entry.path);
                        renaming = true;
                    }
                    ImGui::EndPopup();
                }
                // Moves back to the row's start so the label is drawn over the selectable.
                ImGui::SetCursorPos(at);
                ImGui::TextUnformatted(label.c_str());
            }
            ImGui::TableSetColumnIndex(1);
            if (entry.folder) {
                ImGui::TextUnformatted("Folder");
            } else if (scene) {
                ImGui::TextUnformatted("Scene");
            } else {
                // The Type column shows the extension with its dot, such as ".png", or "File" when
                // there is none.
                ImGui::TextUnformatted(extension.empty() ? "File" : extension.c_str());
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::End();
}

void ExplorerPanel::renameScene() {
    std::string newPath;
    std::string error;
    // The project performs the rename and returns the new full path. On failure the error is shown
    // and `renaming` stays true so the name can be edited again.
    if (!services.project->renameScene(selection, renameText, &newPath, &error)) {
        if (services.showError) {
            services.showError("Could not rename scene", error);
        }
        return;
    }
    std::error_code oldError, currentError;
    // After the rename the old file no longer exists. weakly_canonical still normalises it through
    // its existing folders, so both paths can be compared in one spelling.
    const fs::path oldPath = fs::weakly_canonical(utf8ToPath(selection), oldError);
    const fs::path current = document->scenePath.empty() ? fs::path()
                                                        : fs::weakly_canonical(utf8ToPath(document->scenePath), currentError);
    // The document's path moves to the new one only when both paths were canonicalised without
    // error and name the same file.
    if (!document->scenePath.empty() && !currentError && !oldError && oldPath == current) {
        document->scenePath = newPath;
    }
    // The selection follows the renamed file, so its row stays highlighted in the next listing.
    selection = newPath;
    renaming = false;
    if (services.setStatus) {
        services.setStatus("Renamed scene to " + fileNameOf(newPath));
    }
}

}  // namespace kivo
