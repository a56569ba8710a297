// The "Outliner" window: the scene's objects as a tree of parent links. Selects, renames,
// shows and hides objects, reparents them by drag and drop and offers duplicate, clear parent
// and delete on each row's context menu. Every change goes through the document's commands or
// recordUndo; only a click on empty space clears the selection without an undo entry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "document/editor_document.h"

namespace kivo {

// Drag-and-drop payload of an object row: its id as 4 bytes.
inline constexpr const char* kObjectPayloadType = "KIVO_OBJECT";

// Tree levels nested as Dear ImGui tree nodes; deeper objects are drawn without further indent
// (Dear ImGui keeps per-level state in 32-bit masks, so a deeper nesting is not allowed).
inline constexpr int kOutlinerMaxNesting = 24;

// Where an object's row was drawn in the last frame (drag feedback and tests).
struct OutlinerRow {
    int32_t id = 0;
    ImVec2 min, max;
    int depth = 0;
};

struct OutlinerPanel {
    explicit OutlinerPanel(EditorDocument* document);

    EditorDocument* document;
    int32_t renamingId = 0;
    std::string renameBuffer;
    bool focusRename = false;
    ImGuiID renameField = 0;
    // The document's scene generation the rows were drawn for: object ids start over in each
    // scene, so a rename or a row's context menu of a scene that was replaced reaches nothing.
    uint64_t shownScene = 0;
    int32_t pendingDeleteId = 0;
    std::vector<OutlinerRow> lastRows;
    // A row's drop or "Clear Parent" (object, new parent) and its "Duplicate", run after the walk.
    std::pair<int32_t, int32_t> rowDrop{0, 0};
    int32_t rowDuplicate = 0;

    // Draws the window; `open` is the window's visibility flag, cleared by its close button.
    // `flags` are the dock layer's window flags.
    void draw(bool* open, ImGuiWindowFlags flags = 0);

    // One object's row; true when the caller should draw its children under it.
    bool drawNode(const SceneObject& object, bool hasChildren, bool nest, int depth);
    void startRename(const SceneObject& object);
    // A command arrives from outside the panel while a rename is typed: the rename ends as a
    // click elsewhere ends it, the typed name kept as one entry. True when one did.
    bool letGoOfTypedField();
};

// The small type icon at the cursor; the cursor moves past it.
void drawObjectTypeIcon(ObjectType type);

}  // namespace kivo
