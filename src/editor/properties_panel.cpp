#include "editor/properties_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <imgui_internal.h>  // GetActiveID
#include <imgui_stdlib.h>

#include "editor/panel_widgets.h"
#include "editor/typed_values.h"
#include "scene/image.h"
#include "viewport/renderer.h"

namespace kivo {

namespace {

bool validIndex(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}  // namespace

PropertiesPanel::PropertiesPanel(EditorDocument* document_, PanelServices services_)
    : document(document_), services(std::move(services_)) {}

void trackContinuousEdit(EditorDocument& document, const char* label) {
    if (ImGui::IsItemActivated()) {
        document.beginContinuousEdit(label);
    }
    if (ImGui::IsItemDeactivated()) {
        document.endContinuousEdit(label);
    }
}

void PropertiesPanel::track(const char* label, float* values, const float* before, int count) {
    const ImGuiID item = ImGui::GetItemID();
    // An active item always holds an open edit: one activated now, one that took the keyboard
    // from another item (Tab from row to row), or one whose edit something else closed.
    if (ImGui::IsItemActivated() || ImGui::IsItemActive()) {
        if (item != openEditItem || !document->continuousEditOpen) {
            if (!openEditLabel.empty()) {
                document->endContinuousEdit(openEditLabel);
            }
            // The snapshot holds the values from before the widget ran in this frame (a slider
            // writes the clicked value in the frame it becomes active).
            float after[4] = {0, 0, 0, 0};
            if (values != nullptr) {
                std::copy_n(values, count, after);
                std::copy_n(before, count, values);
            }
            document->beginContinuousEdit(label);
            if (values != nullptr) {
                std::copy_n(after, count, values);
            }
            openEditLabel = label;
            openEditItem = item;
        }
        return;
    }
    if (ImGui::IsItemDeactivated() && !openEditLabel.empty()) {
        // Only the item holding the edit closes it; a release reported after another item took
        // the edit over belongs to an edit already recorded.
        if (item == openEditItem || !ImGui::IsAnyItemActive()) {
            document->endContinuousEdit(openEditLabel);
            openEditLabel.clear();
            openEditItem = 0;
        }
    }
}

void PropertiesPanel::closeAbandonedEdit() {
    if (openEditLabel.empty()) {
        return;
    }
    if (!document->continuousEditOpen) {
        openEditLabel.clear();
        openEditItem = 0;
    } else if (!ImGui::IsAnyItemActive()) {
        document->endContinuousEdit(openEditLabel);
        openEditLabel.clear();
        openEditItem = 0;
    }
}

void PropertiesPanel::remember(const char* id) {
    lastWidgets.push_back({id, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}});
    if (ImGui::IsItemActive()) {
        activeItem = ImGui::GetItemID();
    }
}

PropertiesSubject PropertiesPanel::subject() {
    const SceneObject* object = document->activeObject();
    if (object == nullptr || !document->state.selection.isSelected(object->id)) {
        return {document->sceneGeneration, 0, -1};
    }
    return {document->sceneGeneration, object->id, object->material};
}

void PropertiesPanel::letGoOfAnotherSubjectsField(const PropertiesSubject& now) {
    // A command recorded in the middle of an edit that is being typed has recorded the edit so
    // far as its own entry; were the field to go on, Escape would take back a value that entry
    // holds. Commands that arrive from outside let go first (letGoOfTypedField); this catches
    // any that does not.
    const bool editSplit = document->commandsInEdit != seenCommandsInEdit;
    seenCommandsInEdit = document->commandsInEdit;
    if (now != shown) {
        closePopupsOpenedFrom("Properties");
        if (activeItem != 0) {
            endTyping(activeItem, now.scene == shown.scene);
        }
    } else if (editSplit) {
        letGoOfTypedField();
    }
}

bool PropertiesPanel::letGoOfTypedField() {
    const ImGuiID field = ImGui::GetActiveID();
    if ((field != activeItem && field != typed.field) || !fieldIsTyped(field)) {
        return false;
    }
    closePopupsOpenedFrom("Properties");
    endTyping(field, true);
    return true;
}

void PropertiesPanel::endTyping(ImGuiID field, bool keepTypedName) {
    if (field == nameField && keepTypedName) {
        document->renameObject(nameObjectId, nameBuffer);
    }
    if (!openEditLabel.empty()) {
        document->endContinuousEdit(openEditLabel);
        openEditLabel.clear();
        openEditItem = 0;
    }
    letGoOfField(field);
    typed.field = 0;
    activeItem = 0;
}

WidgetRect PropertiesPanel::widgetRect(const std::string& id) const {
    for (const auto& [name, rect] : lastWidgets) {
        if (id == name) {
            return rect;
        }
    }
    return {};
}

bool PropertiesPanel::dragFloats(const char* id, float* values, const float* before, int count, float speed, float low,
                                 float high, const char* format, bool slider, bool* putBack,
                                 ResultCheck resultFinite) {
    const bool changed =
        checkedDrag(typed, id, values, before, count, speed, low, high, format, slider, putBack, resultFinite);
    remember(id);
    return changed;
}

bool PropertiesPanel::editFloats(const char* id, float* values, int count, float speed, float low, float high,
                                 const char* format, const char* undoLabel, bool slider) {
    float before[4] = {0, 0, 0, 0};
    std::copy_n(values, count, before);
    const bool changed = dragFloats(id, values, before, count, speed, low, high, format, slider, nullptr);
    track(undoLabel, values, before, count);
    return changed;
}

bool PropertiesPanel::editColor(const char* id, float* values, int count, const char* undoLabel) {
    float before[4] = {0, 0, 0, 0};
    std::copy_n(values, count, before);
    const ImGuiID activeBefore = ImGui::GetActiveID();
    bool changed = count == 4 ? ImGui::ColorEdit4(id, values, ImGuiColorEditFlags_Float)
                              : ImGui::ColorEdit3(id, values, ImGuiColorEditFlags_Float);
    remember(id);
    // The text fields are the row's own and the picker popup's, which is drawn within the call.
    changed = checkTypedValues(typed, activeBefore, values, before, count, changed, nullptr);
    // Tracked also after a refused value: its Enter is the release that closes the edit.
    track(undoLabel, values, before, count);
    // A change from the picker popup arrives without this item being activated: open the edit
    // with the value from before, and close it once the popup's item is released. A change that
    // comes with the release (Escape putting a typed value back) belongs to the edit just closed.
    if (changed && !document->continuousEditOpen && !ImGui::IsItemDeactivated()) {
        float after[4] = {0, 0, 0, 0};
        std::copy_n(values, count, after);
        std::copy_n(before, count, values);
        document->beginContinuousEdit(undoLabel);
        std::copy_n(after, count, values);
        openEditLabel = undoLabel;
        openEditItem = 0;
    }
    return changed;
}

void PropertiesPanel::draw(bool* open, ImGuiWindowFlags flags) {
    lastWidgets.clear();
    closeAbandonedEdit();
    const PropertiesSubject now = subject();
    letGoOfAnotherSubjectsField(now);
    if (now != shown) {
        nameObjectId = 0;  // the name field starts from the name of the one shown now
    }
    // Had the name field the keyboard in the last frame, it may let go in this one with the
    // typed name still in its buffer.
    const bool nameWasTyped = nameField != 0 && activeItem == nameField;
    activeItem = 0;
    shown = now;
    if (!ImGui::Begin("Properties", open, flags)) {
        ImGui::End();
        return;
    }
    EditorDocument& doc = *document;
    SceneObject* object = doc.activeObject();
    if (object == nullptr || !doc.state.selection.isSelected(object->id)) {
        disabledText("No active object.");
        disabledText("Select an object in the viewport or outliner.");
        ImGui::End();
        return;
    }

    // The field shows the object's name as it is now (after an undo, say) whenever it does not
    // have the keyboard, and so starts from it when it takes the keyboard.
    if (object->id != nameObjectId || (!nameWasTyped && ImGui::GetActiveID() != nameField)) {
        nameBuffer = object->name;
        nameObjectId = object->id;
    }
    propertyRow("Name");
    const bool entered = ImGui::InputText("##name", &nameBuffer, ImGuiInputTextFlags_EnterReturnsTrue);
    nameField = ImGui::GetItemID();
    remember("##name");
    if (entered || ImGui::IsItemDeactivatedAfterEdit()) {
        document->renameObject(object->id, nameBuffer);
    }
    propertyRow("Type");
    disabledText(objectTypeName(object->type));
    if (const SceneObject* parent = doc.state.scene.findObject(object->parent)) {
        propertyRow("Parent");
        disabledText(parent->name.c_str());
    }
    ImGui::Spacing();

    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        Transform& t = object->transform;
        propertyRow("Location");
        editFloats("##location", &t.position.x, 3, 0.01f, -kUnbounded, kUnbounded, "%.3f m", "Edit Location");
        propertyRow("Rotation");
        editFloats("##rotation", &t.rotationEulerDeg.x, 3, 0.5f, -kUnbounded, kUnbounded, "%.1f\xc2\xb0", "Edit Rotation");
        propertyRow("Scale");
        editFloats("##scale", &t.scale.x, 3, 0.01f, -kUnbounded, kUnbounded, "%.3f", "Edit Scale");
        disabledText("Rotation order: XYZ Euler");
    }

    switch (object->type) {
        case ObjectType::Mesh:
            if (doc.state.mode == EditorMode::Edit && doc.state.edit.objectId == object->id) {
                drawSelectedVertices(*object);
            }
            drawMesh(*object);
            drawMaterial(*object);
            break;
        case ObjectType::Light:
            drawLight(*object);
            break;
        case ObjectType::SpawnPoint:
            if (ImGui::CollapsingHeader(objectTypeName(ObjectType::SpawnPoint), ImGuiTreeNodeFlags_DefaultOpen)) {
                ImGui::TextWrapped(
                    "The first-person player starts here when the game is built (Game > Build and Run). Location is "
                    "the player's feet; the green arrow (local -Z) is the initial view direction. Rotate around Y to "
                    "turn.");
                int visibleSpawns = 0;
                for (const auto& other : doc.state.scene.objects) {
                    visibleSpawns += other->type == ObjectType::SpawnPoint && other->visible ? 1 : 0;
                }
                if (visibleSpawns > 1) {
                    ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.3f, 1.0f),
                                       "%d visible spawn points: the first one in the Outliner is used.", visibleSpawns);
                }
            }
            break;
        case ObjectType::Camera:
            if (ImGui::CollapsingHeader(objectTypeName(ObjectType::Camera), ImGuiTreeNodeFlags_DefaultOpen)) {
                propertyRow("Field of View");
                editFloats("##fov", &object->yfovDeg, 1, 0, 1.0f, 170.0f, "%.1f\xc2\xb0", "Edit Field of View", true);
                propertyRow("Clip Start");
                editFloats("##znear", &object->znear, 1, 0.01f, 0.0001f, object->zfar, "%.3f m", "Edit Clip Start");
                propertyRow("Clip End");
                editFloats("##zfar", &object->zfar, 1, 1.0f, object->znear, 1000000.0f, "%.1f m", "Edit Clip End");
            }
            break;
    }

    closeAbandonedEdit();
    ImGui::End();
}

void PropertiesPanel::drawSelectedVertices(SceneObject& object) {
    if (!ImGui::CollapsingHeader("Selected Vertices", ImGuiTreeNodeFlags_DefaultOpen) || !object.mesh) {
        return;
    }
    Mesh& mesh = *object.mesh;
    VertexSelection& selection = document->state.edit.vertexSelected;
    mesh.resizeSelection(selection);
    // Summed in double: a float sum of vertices far out (each one finite) can overflow.
    int count = 0;
    glm::dvec3 sum(0.0);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        if (selection[i] != 0) {
            ++count;
            sum += glm::dvec3(mesh.positions[i]);
        }
    }
    propertyRow("Selected");
    ImGui::Text("%d / %zu vertices", count, mesh.positions.size());
    if (count == 0) {
        return;
    }
    const glm::dvec3 mean = sum / static_cast<double>(count);
    glm::vec3 moved(mean);
    propertyRow(count == 1 ? "Vertex" : "Median");
    const float before[3] = {moved.x, moved.y, moved.z};
    // Where a selected vertex goes for the field's values, the move and its finite check alike.
    // An axis whose value was not changed moves nothing, so each vertex keeps every bit on it:
    // the field shows the mean rounded to a float, and moving by that rounding would shift every
    // vertex. An axis typed (or dragged) moves each vertex by the value minus the mean, which from
    // one end of the float range to the other is wider than the range: it is taken in double, and
    // a value that would move a vertex off the float range is refused.
    const auto movedVertex = [&mean, &before](const glm::vec3& p, const float* values) {
        glm::vec3 to = p;
        for (int axis = 0; axis < 3; ++axis) {
            if (values[axis] != before[axis]) {
                to[axis] = static_cast<float>(static_cast<double>(p[axis]) +
                                              (static_cast<double>(values[axis]) - mean[axis]));
            }
        }
        return to;
    };
    const auto staysFinite = [&](const float* values) {
        for (size_t i = 0; i < mesh.positions.size(); ++i) {
            if (selection[i] == 0) {
                continue;
            }
            const glm::vec3 p = movedVertex(mesh.positions[i], values);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                return false;
            }
        }
        return true;
    };
    bool putBack = false;
    const bool changed = dragFloats("##median", &moved.x, before, 3, 0.01f, -kUnbounded, kUnbounded, "%.3f", false,
                                    &putBack, staysFinite);
    if (putBack && document->continuousEditOpen) {
        // Escape in the text field: the vertices go back to where they were when it took the
        // keyboard, which is where its edit began, before the edit ends. Moving them by the
        // difference of the means would leave rounding behind.
        const SceneObject* start = document->editSnapshot.scene.findObject(object.id);
        if (start != nullptr && start->mesh && start->mesh->positions.size() == mesh.positions.size()) {
            mesh.positions = start->mesh->positions;
            ++mesh.revision;
        }
    }
    track("Move Vertices", &moved.x, before, 3);
    if (changed && !putBack) {
        std::vector<glm::vec3>& positions = mesh.positions.edit();
        for (size_t i = 0; i < positions.size(); ++i) {
            if (selection[i] != 0) {
                positions[i] = movedVertex(positions[i], &moved.x);
            }
        }
        ++mesh.revision;
    }
    disabledText("Local (object) coordinates");
}

void PropertiesPanel::drawMesh(SceneObject& object) {
    if (!ImGui::CollapsingHeader(objectTypeName(ObjectType::Mesh), ImGuiTreeNodeFlags_DefaultOpen) || !object.mesh) {
        return;
    }
    const Mesh& mesh = *object.mesh;
    size_t triangles = 0;
    for (const Face& face : mesh.faces) {
        triangles += face.corners.size() >= 3 ? face.corners.size() - 2 : 0;
    }
    propertyRow("Vertices");
    ImGui::Text("%zu", mesh.positions.size());
    propertyRow("Edges");
    ImGui::Text("%zu", mesh.edges().size());
    propertyRow("Faces");
    ImGui::Text("%zu  (%zu triangles)", mesh.faces.size(), triangles);
    propertyRow("UVs");
    ImGui::TextUnformatted(mesh.hasUVs() ? "Yes" : "No");
    propertyRow("Shading");
    const float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (ImGui::Button("Smooth", ImVec2(width, 0))) {
        document->setShadeSmooth(true);
    }
    remember("Smooth");
    ImGui::SameLine();
    if (ImGui::Button("Flat", ImVec2(width, 0))) {
        document->setShadeSmooth(false);
    }
    remember("Flat");
}

void PropertiesPanel::drawMaterial(SceneObject& object) {
    if (!ImGui::CollapsingHeader("Material", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    EditorDocument& doc = *document;
    std::vector<Material>& materials = doc.state.scene.materials;
    const int32_t objectId = object.id;
    const int32_t index = object.material;
    const bool valid = validIndex(index, materials.size());
    propertyRow("Material");
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("New").x -
                            2.0f * style.FramePadding.x - style.ItemSpacing.x);
    if (ImGui::BeginCombo("##material", valid ? materials[static_cast<size_t>(index)].name.c_str() : "None")) {
        if (ImGui::Selectable("None", index < 0) && index >= 0) {
            SceneState before = doc.state;
            doc.state.scene.findObject(objectId)->material = -1;
            doc.recordUndo("Assign Material", std::move(before));
        }
        for (size_t i = 0; i < materials.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            // A selectable's label is plain text after "##" handling; the name is not a format.
            if (ImGui::Selectable(materials[i].name.c_str(), static_cast<int32_t>(i) == index) &&
                static_cast<int32_t>(i) != index) {
                SceneState before = doc.state;
                doc.state.scene.findObject(objectId)->material = static_cast<int32_t>(i);
                doc.recordUndo("Assign Material", std::move(before));
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    remember("##material");
    ImGui::SameLine();
    if (ImGui::Button("New")) {
        SceneState before = doc.state;
        std::vector<Material>& after = doc.state.scene.materials;
        Material material = valid ? after[static_cast<size_t>(index)] : Material();
        if (!valid) {
            material.baseColor = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
        }
        // A copy of the current one, yet a material of its own: nothing asked for the current
        // one (an open "Load...") reaches it.
        material.serial = newSceneSerial();
        char name[32];
        std::snprintf(name, sizeof name, "Material.%03d", static_cast<int>(after.size()));
        material.name = name;
        after.push_back(material);
        doc.state.scene.findObject(objectId)->material = static_cast<int32_t>(after.size() - 1);
        doc.recordUndo("New Material", std::move(before));
    }
    remember("New");
    itemTooltip("Create a new material (copy of the current one) and assign it");

    SceneObject* current = doc.state.scene.findObject(objectId);
    if (current == nullptr || !validIndex(current->material, doc.state.scene.materials.size())) {
        return;
    }
    const int32_t materialIndex = current->material;
    Material& material = doc.state.scene.materials[static_cast<size_t>(materialIndex)];
    propertyRow("Name");
    std::string nameBefore = material.name;
    ImGui::InputText("##matname", &material.name);
    remember("##matname");
    // A key that arrives with the click giving the field the keyboard is in the name already:
    // the edit begins from the name before it.
    const bool typedOnActivation = ImGui::IsItemActivated() && material.name != nameBefore;
    if (typedOnActivation) {
        std::swap(material.name, nameBefore);
    }
    track("Rename Material");
    if (typedOnActivation) {
        std::swap(material.name, nameBefore);
    }
    propertyRow("Base Color");
    editColor("##basecolor", &material.baseColor.x, 4, "Edit Base Color");
    propertyRow("Metallic");
    editFloats("##metallic", &material.metallic, 1, 0, 0.0f, 1.0f, "%.3f", "Edit Metallic", true);
    propertyRow("Roughness");
    editFloats("##roughness", &material.roughness, 1, 0, 0.0f, 1.0f, "%.3f", "Edit Roughness", true);
    int users = 0;
    for (const auto& other : doc.state.scene.objects) {
        users += other->material == materialIndex ? 1 : 0;
    }
    if (users > 1) {
        ImGui::TextDisabled("Shared by %d objects", users);
    }
    drawBaseColorTexture(materialIndex);
}

void PropertiesPanel::drawBaseColorTexture(int32_t materialIndex) {
    EditorDocument& doc = *document;
    Scene& scene = doc.state.scene;
    ImGui::SeparatorText("Base Color Texture");
    const int32_t textureIndex = scene.materials[static_cast<size_t>(materialIndex)].baseColorTexture;
    const bool hasTexture =
        validIndex(textureIndex, scene.textures.size()) && scene.textures[static_cast<size_t>(textureIndex)].data;
    if (hasTexture) {
        const Texture& texture = scene.textures[static_cast<size_t>(textureIndex)];
        const float side = ImGui::GetFrameHeight() * 3.2f;
        const ImTextureID image =
            services.renderer != nullptr ? ImTextureID(services.renderer->textureFor(texture.data)) : ImTextureID(0);
        if (image != ImTextureID(0)) {
            ImGui::Image(ImTextureRef(image), ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1));
        } else {
            ImGui::Dummy(ImVec2(side, side));
        }
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::TextUnformatted(texture.name.c_str());
        ImGui::TextDisabled("%d x %d  %s", texture.data->width, texture.data->height,
                            texture.data->mimeType == "image/jpeg" ? "JPEG" : "PNG");
    } else {
        disabledText("None: the material uses its color only.");
        ImGui::BeginGroup();
    }
    if (ImGui::Button("Load...") && services.loadTexture) {
        services.loadTexture(materialIndex);
    }
    remember("Load...");
    itemTooltip("PNG, JPG, TGA, BMP, ... (you can also drag & drop an image onto the window)");
    ImGui::SameLine();
    if (ImGui::Button("Checker")) {
        doc.setMaterialTexture(materialIndex, makeCheckerTexture(512, 8), "Checker");
    }
    remember("Checker");
    itemTooltip("A checker pattern to inspect the UV mapping");
    if (hasTexture) {
        ImGui::SameLine();
        if (ImGui::Button("Remove")) {
            doc.setMaterialTexture(materialIndex, nullptr, "");
        }
        remember("Remove");
    }
    ImGui::EndGroup();

    // Commands above may have replaced the scene's arrays; read them again.
    Scene& now = doc.state.scene;
    if (!validIndex(materialIndex, now.materials.size())) {
        return;
    }
    const int32_t currentTexture = now.materials[static_cast<size_t>(materialIndex)].baseColorTexture;
    if (!now.textures.empty()) {
        propertyRow("Image");
        const bool currentValid = validIndex(currentTexture, now.textures.size());
        if (ImGui::BeginCombo("##texture",
                              currentValid ? now.textures[static_cast<size_t>(currentTexture)].name.c_str() : "None")) {
            for (size_t i = 0; i < now.textures.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                const bool isCurrent = static_cast<int32_t>(i) == currentTexture;
                if (ImGui::Selectable(now.textures[i].name.c_str(), isCurrent) && !isCurrent) {
                    const Texture chosen = now.textures[i];
                    doc.setMaterialTexture(materialIndex, chosen.data, chosen.name);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        remember("##texture");
    }
    Scene& latest = doc.state.scene;
    if (!validIndex(materialIndex, latest.materials.size())) {
        return;
    }
    Material& material = latest.materials[static_cast<size_t>(materialIndex)];
    if (!validIndex(material.baseColorTexture, latest.textures.size()) ||
        !latest.textures[static_cast<size_t>(material.baseColorTexture)].data) {
        return;
    }
    propertyRow("Tiling");
    editFloats("##uvscale", &material.uvScale.x, 2, 0.01f, -1000.0f, 1000.0f, "%.3f", "Edit Texture Tiling");
    propertyRow("Offset");
    editFloats("##uvoffset", &material.uvOffset.x, 2, 0.005f, -1000.0f, 1000.0f, "%.3f", "Edit Texture Offset");
    propertyRow("Rotation");
    editFloats("##uvrot", &material.uvRotationDeg, 1, 0.5f, -360.0f, 360.0f, "%.1f\xc2\xb0", "Edit Texture Rotation");
    if (material.hasTextureTransform()) {
        if (ImGui::SmallButton("Reset texture placement")) {
            SceneState before = doc.state;
            Material& reset = doc.state.scene.materials[static_cast<size_t>(materialIndex)];
            reset.uvScale = glm::vec2(1.0f);
            reset.uvOffset = glm::vec2(0.0f);
            reset.uvRotationDeg = 0.0f;
            doc.recordUndo("Reset Texture Placement", std::move(before));
        }
        remember("Reset texture placement");
    }
}

void PropertiesPanel::drawLight(SceneObject& object) {
    if (!ImGui::CollapsingHeader(objectTypeName(ObjectType::Light), ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    EditorDocument& doc = *document;
    const int32_t id = object.id;
    const int current = static_cast<int>(object.lightType);
    propertyRow("Type");
    if (ImGui::BeginCombo("##lighttype", lightTypeName(static_cast<LightType>(current)))) {
        for (int i = 0; i < 3; ++i) {
            if (ImGui::Selectable(lightTypeName(static_cast<LightType>(i)), i == current) && i != current) {
                SceneState before = doc.state;
                doc.state.scene.findObject(id)->lightType = static_cast<LightType>(i);
                doc.recordUndo("Change Light Type", std::move(before));
            }
        }
        ImGui::EndCombo();
    }
    remember("##lighttype");
    SceneObject& light = *doc.state.scene.findObject(id);
    propertyRow("Color");
    editColor("##lightcolor", &light.color.x, 3, "Edit Light Color");
    propertyRow("Intensity");
    editFloats("##intensity", &light.intensity, 1, 0.5f, 0.0f, 1000000.0f,
               light.lightType == LightType::Directional ? "%.2f lux" : "%.2f cd", "Edit Light Intensity");
    if (light.lightType != LightType::Directional) {
        propertyRow("Range");
        editFloats("##range", &light.range, 1, 0.1f, 0.0f, 1000000.0f, light.range <= 0.0f ? "Infinite" : "%.2f m",
                   "Edit Light Range");
    }
    if (light.lightType == LightType::Spot) {
        propertyRow("Inner Cone");
        editFloats("##inner", &light.innerConeDeg, 1, 0, 0.0f, light.outerConeDeg, "%.1f\xc2\xb0", "Edit Spot Cone", true);
        propertyRow("Outer Cone");
        editFloats("##outer", &light.outerConeDeg, 1, 0, light.innerConeDeg, 90.0f, "%.1f\xc2\xb0", "Edit Spot Cone",
                   true);
    }
    disabledText("Units follow glTF KHR_lights_punctual.");
}

}  // namespace kivo
