/*
 * Draws the Outliner. Each frame it builds an OutlinerTree from the scene's parent ids and walks
 * it with an explicit stack, drawing one tree row per object through drawNode. Reparenting,
 * duplicating and deleting are collected during the walk and applied only after it, so the scene
 * is not changed while its rows are being read. drawNode reports drops and duplicates through
 * rowDrop and rowDuplicate, which draw collects after each row, while deletions wait in
 * pendingDeleteId. The rename state (renamingId, renameBuffer, focusRename, renameField) lasts
 * across frames and is dropped without committing when the document's sceneGeneration changes.
 */
#include "editor/outliner_panel.h"

#include <algorithm>
#include <unordered_map>

#include <imgui_stdlib.h>

#include "editor/panel_widgets.h"
#include "editor/typed_values.h"

namespace kivo {

namespace {

// A tree drawn from the scene's parent links, built once per frame so the whole walk stays
// linear in the number of objects.
struct OutlinerTree {
    // Borrowed from the scene; valid only for the frame in which the tree was built.
    std::vector<const SceneObject*> objects;
    // Holds child ids rather than indices; indexOf turns them back into indices while walking.
    std::vector<std::vector<int32_t>> children;  // by object index
    std::vector<int32_t> roots;                  // parent 0 or an id no object has
    // emplace keeps the first index when two objects share an id.
    std::unordered_map<int32_t, size_t> indexOf;
};

OutlinerTree buildTree(const Scene& scene) {
    OutlinerTree tree;
    const size_t count = scene.objects.size();
    tree.objects.reserve(count);
    tree.children.resize(count);
    tree.indexOf.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        tree.objects.push_back(scene.objects[i].get());
        tree.indexOf.emplace(scene.objects[i]->id, i);
    }
    for (const auto& object : scene.objects) {
        // Parent 0, or a parent id that no object has, makes the object a root.
        const auto parent = object->parent != 0 ? tree.indexOf.find(object->parent) : tree.indexOf.end();
        if (parent == tree.indexOf.end()) {
            tree.roots.push_back(object->id);
        } else {
            // Children keep the order of scene.objects.
            tree.children[parent->second].push_back(object->id);
        }
    }
    return tree;
}

// A drop of an object row onto this item: the dropped id, or 0.
int32_t acceptObjectDrop() {
    int32_t dropped = 0;
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kObjectPayloadType)) {
            // Payloads of any other size are ignored. copy_n copies the bytes without assuming the
            // payload buffer is aligned for int32_t.
            if (payload->DataSize == static_cast<int>(sizeof(int32_t))) {
                std::copy_n(static_cast<const char*>(payload->Data), sizeof(int32_t), reinterpret_cast<char*>(&dropped));
            }
        }
        ImGui::EndDragDropTarget();
    }
    return dropped;
}

}  // namespace

OutlinerPanel::OutlinerPanel(EditorDocument* document_) : document(document_) {}

void drawObjectTypeIcon(ObjectType type) {
    // The icon fits in a square one font size wide, centred in it, with r = 0.3 × font size; at
    // size 16 the shapes reach 4.8 pixels from the centre.
    const float s = ImGui::GetFontSize();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float cx = corner.x + s * 0.5f;
    const float cy = corner.y + s * 0.5f;
    const float r = 0.3f * s;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    switch (type) {
        case ObjectType::Mesh:
            draw->AddTriangleFilled(ImVec2(cx, cy - r), ImVec2(cx + r, cy + 0.8f * r), ImVec2(cx - r, cy + 0.8f * r),
                                    IM_COL32(240, 150, 60, 255));
            break;
        case ObjectType::Camera: {
            const ImU32 colour = IM_COL32(120, 190, 240, 255);
            draw->AddRectFilled(ImVec2(cx - r, cy - 0.6f * r), ImVec2(cx + 0.4f * r, cy + 0.6f * r), colour, 1.0f);
            draw->AddTriangleFilled(ImVec2(cx + 0.4f * r, cy), ImVec2(cx + r, cy - 0.6f * r), ImVec2(cx + r, cy + 0.6f * r),
                                    colour);
            break;
        }
        case ObjectType::Light:
            draw->AddCircleFilled(ImVec2(cx, cy), 0.8f * r, IM_COL32(250, 220, 90, 255), 12);
            break;
        case ObjectType::SpawnPoint: {
            const ImU32 colour = IM_COL32(90, 220, 120, 255);
            draw->AddCircleFilled(ImVec2(cx, cy - 0.6f * r), 0.38f * r, colour, 12);
            draw->AddRectFilled(ImVec2(cx - 0.45f * r, cy - 0.15f * r), ImVec2(cx + 0.45f * r, cy + r), colour, 2.0f);
            break;
        }
    }
    // Reserves the square so the next SameLine starts after the icon. A type with no case here
    // keeps only the empty space.
    ImGui::Dummy(ImVec2(s, s));
}

void OutlinerPanel::startRename(const SceneObject& object) {
    renamingId = object.id;
    renameBuffer = object.name;
    focusRename = true;
}

bool OutlinerPanel::letGoOfTypedField() {
    // Commits only when a rename is open and its field is the one being typed in. The true result
    // tells the caller the field was released.
    if (renamingId == 0 || !fieldIsTyped(renameField)) {
        return false;
    }
    document->renameObject(renamingId, renameBuffer);
    letGoOfField(renameField);
    renamingId = 0;
    return true;
}

void OutlinerPanel::draw(bool* open, ImGuiWindowFlags flags) {
    lastRows.clear();
    // A new scene closes this panel's popups and abandons any rename, since the renamed id may no
    // longer exist.
    if (shownScene != document->sceneGeneration) {
        shownScene = document->sceneGeneration;
        closePopupsOpenedFrom("Outliner");
        if (renamingId != 0) {
            letGoOfField(renameField);
            renamingId = 0;
        }
    }
    if (!ImGui::Begin("Outliner", open, flags)) {
        ImGui::End();
        return;
    }
    // Structural changes wait until the tree has been walked.
    int32_t parentObject = 0;
    int32_t newParent = 0;
    int32_t duplicateId = 0;

    const OutlinerTree tree = buildTree(document->state.scene);
    const ImGuiTreeNodeFlags rootFlags = ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_OpenOnArrow |
                                         ImGuiTreeNodeFlags_FramePadding | ImGuiTreeNodeFlags_SpanAvailWidth;
    // The "Scene" root row is a drop target: dropping an object there removes its parent.
    const bool rootOpen = ImGui::TreeNodeEx("##scene_root", rootFlags, "Scene");
    if (const int32_t dropped = acceptObjectDrop()) {
        parentObject = dropped;
        newParent = 0;
    }
    if (rootOpen) {
        // An explicit stack instead of recursion: a parent chain may be thousands of objects deep.
        struct Level {
            const std::vector<int32_t>* ids;
            size_t next;
            bool nested;  // a tree node and an id were pushed for this level
        };
        // The walk starts at the roots. That level pushed no tree node of its own, so it pops
        // nothing when it ends.
        std::vector<Level> stack{{&tree.roots, 0, false}};
        int nesting = 0;
        while (!stack.empty()) {
            Level& level = stack.back();
            // A finished level pops its tree node and ID only if it pushed them.
            if (level.next == level.ids->size()) {
                if (level.nested) {
                    ImGui::TreePop();
                    ImGui::PopID();
                    --nesting;
                }
                stack.pop_back();
                continue;
            }
            // at() always finds the id here, because every id in the tree came from the same
            // objects that filled indexOf.
            const size_t index = tree.indexOf.at((*level.ids)[level.next++]);
            const SceneObject& object = *tree.objects[index];
            const std::vector<int32_t>& kids = tree.children[index];
            // Past kOutlinerMaxNesting levels, nodes open without a tree push. Deeper children are
            // still drawn, but stop indenting further.
            const bool nest = nesting < kOutlinerMaxNesting;
            // The depth is the stack size minus one, so root objects are depth 0.
            const bool nodeOpen = drawNode(object, !kids.empty(), nest, static_cast<int>(stack.size()) - 1);
            // Row actions that change the tree are collected here and run after the walk.
            if (rowDrop.first != 0) {
                parentObject = rowDrop.first;
                newParent = rowDrop.second;
                rowDrop = {0, 0};
            }
            if (rowDuplicate != 0) {
                duplicateId = rowDuplicate;
                rowDuplicate = 0;
            }
            // Leaf rows also return open, which pushes an empty level that ends at once. That
            // level's end pops the ID and tree node drawNode left pushed for a nested open row.
            if (nodeOpen) {
                if (nest) {
                    ++nesting;
                }
                stack.push_back({&kids, 0, nest});
            }
        }
        // Closes the "Scene" root node.
        ImGui::TreePop();
    }

    // The space below the tree is one item: a click clears the selection, a drop unparents.
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The rest of the window becomes one item at least 20 pixels tall, so there is always room to
    // click or drop below the rows.
    ImGui::Dummy(ImVec2(std::max(1.0f, avail.x), std::max(20.0f, avail.y)));
    // Clearing the selection here only happens in Object Mode.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && document->state.mode == EditorMode::Object) {
        document->state.selection.clear();
    }
    if (const int32_t dropped = acceptObjectDrop()) {
        parentObject = dropped;
        newParent = 0;
    }

    if (parentObject != 0) {
        document->setParent(parentObject, newParent);
    }
    // Duplication works on the selection, so the object is selected alone first; this only happens
    // in Object Mode.
    if (duplicateId != 0 && document->state.mode == EditorMode::Object) {
        document->selectObjects({duplicateId}, SelectOp::Replace);
        document->duplicateSelected();
    }
    // The object is selected alone and then deleted. The Delete menu item is enabled only in
    // Object Mode.
    if (pendingDeleteId != 0) {
        document->selectObjects({pendingDeleteId}, SelectOp::Replace);
        document->deleteSelectedObjects();
        pendingDeleteId = 0;
    }
    ImGui::End();
}

bool OutlinerPanel::drawNode(const SceneObject& object, bool hasChildren, bool nest, int depth) {
    EditorDocument& doc = *document;
    const int32_t id = object.id;
    // Scopes the row's widgets to the object id. The ID is popped either at the end of this method
    // or when its child level ends.
    ImGui::PushID(id);
    const bool selected = doc.state.selection.isSelected(id);
    const bool active = id == doc.state.selection.activeId;

    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_AllowOverlap | ImGuiTreeNodeFlags_DefaultOpen |
                               ImGuiTreeNodeFlags_OpenOnDoubleClick | ImGuiTreeNodeFlags_OpenOnArrow |
                               ImGuiTreeNodeFlags_FramePadding | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (selected) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    if (!hasChildren) {
        flags |= ImGuiTreeNodeFlags_Leaf;
    }
    if (!nest) {
        flags |= ImGuiTreeNodeFlags_NoTreePushOnOpen;
    }
    // An object that is both selected and active gets its own header colour.
    const bool highlight = selected && active;
    if (highlight) {
        ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0.30f, 0.44f, 0.70f, 1.0f));
    }
    const bool open = ImGui::TreeNodeEx("##node", flags);
    if (highlight) {
        ImGui::PopStyleColor();
    }
    // Records the row rectangle and depth for each drawn object.
    lastRows.push_back({id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), depth});

    // Arrow clicks only toggle the node. In Edit Mode, clicking another object first leaves Edit
    // Mode, and then the selection change applies; Ctrl or Shift toggles the object instead of
    // replacing the selection.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && !ImGui::IsItemToggledOpen()) {
        if (doc.state.mode == EditorMode::Edit && doc.state.edit.objectId != id) {
            doc.exitEditMode();
        }
        if (doc.state.mode == EditorMode::Object) {
            const ImGuiIO& io = ImGui::GetIO();
            doc.selectObjects({id}, io.KeyCtrl || io.KeyShift ? SelectOp::Toggle : SelectOp::Replace);
        }
    }
    // Started after the visibility box is drawn: a double click on the box is not a rename.
    const bool doubleClicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (ImGui::BeginDragDropSource()) {
        // The payload is the object id's four bytes, read back by acceptObjectDrop.
        ImGui::SetDragDropPayload(kObjectPayloadType, &id, sizeof(int32_t));
        ImGui::Text("Parent \"%s\" to ...", object.name.c_str());
        ImGui::EndDragDropSource();
    }
    if (const int32_t dropped = acceptObjectDrop()) {
        // Dropping an object onto this row makes this row's object its new parent.
        rowDrop = {dropped, id};
    }
    if (ImGui::BeginPopupContextItem("context")) {
        const bool objectMode = doc.state.mode == EditorMode::Object;
        if (ImGui::MenuItem("Rename")) {
            startRename(object);
        }
        if (ImGui::MenuItem("Duplicate", nullptr, false, objectMode)) {
            rowDuplicate = id;
        }
        // Clear Parent is enabled only when the parent id names an existing object.
        const bool hasParent = object.parent != 0 && doc.state.scene.findObject(object.parent) != nullptr;
        if (ImGui::MenuItem("Clear Parent", nullptr, false, hasParent)) {
            rowDrop = {id, 0};
        }
        ImGui::Separator();
        if (ImGui::MenuItem("Delete", nullptr, false, objectMode)) {
            pendingDeleteId = id;
        }
        ImGui::EndPopup();
    }

    ImGui::SameLine();
    drawObjectTypeIcon(object.type);
    ImGui::SameLine();

    if (renamingId == id) {
        if (focusRename) {
            // Focus is requested once after startRename, so the field grabs the keyboard in the
            // following frame.
            ImGui::SetKeyboardFocusHere();
            focusRename = false;
        }
        // The field leaves room for the visibility checkbox at the right edge.
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - 8.0f);
        const bool entered = ImGui::InputText("##rename", &renameBuffer,
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        // Remembered so letGoOfTypedField can tell whether this field is the one being typed in.
        renameField = ImGui::GetItemID();
        // Enter or losing focus ends the rename and commits the text, unless the key that ended it
        // was Escape.
        if (entered || ImGui::IsItemDeactivated()) {
            if (!ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
                document->renameObject(renamingId, renameBuffer);
            }
            renamingId = 0;
        }
    } else {
        ImGui::AlignTextToFramePadding();
        if (object.visible) {
            ImGui::TextUnformatted(object.name.c_str());
        } else {
            disabledText(object.name.c_str());
        }
    }

    ImGui::SameLine(0.0f, 0.0f);
    // Moves the checkbox to the right edge; it is clamped at 0 when the row has no space left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight()));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 2.0f));
    bool visible = object.visible;
    if (ImGui::Checkbox("##visible", &visible)) {
        if (SceneObject* target = doc.state.scene.findObject(id)) {
            // The whole state is copied before the change, so undo restores the earlier
            // visibility.
            SceneState before = doc.state;
            target->visible = visible;
            doc.recordUndo(visible ? "Show Object" : "Hide Object", std::move(before));
        }
    }
    ImGui::PopStyleVar();
    const bool boxHovered = ImGui::IsItemHovered();
    itemTooltip("Visible in viewport");
    // A double click starts a rename unless it landed on the checkbox or this row is already being
    // renamed.
    if (doubleClicked && !boxHovered && renamingId != id) {
        startRename(object);
    }

    if (!open || !nest) {
        // A closed row, or one opened without a tree push, has no child level to pop its ID, so it
        // is popped here.
        ImGui::PopID();
    }
    return open;
}

}  // namespace kivo
