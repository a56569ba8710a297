// The "Properties" window: name and transform of the active object and, by its type, the mesh
// statistics and shading, the Edit Mode vertex selection, the material and its base colour
// texture, the light or the camera. Widgets write into the scene while they are used; each
// interaction becomes one undo entry, and a typed value that is not finite is put back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/typed_values.h"
#include "editor/widget_log.h"
#include "document/editor_document.h"
#include "viewport/panel_services.h"

namespace kivo {

// What the rows show: the active object (0 for none) and its material, in the scene of the
// document's scene generation.
struct PropertiesSubject {
    uint64_t scene = 0;
    int32_t objectId = 0;
    int32_t material = -1;
    bool operator==(const PropertiesSubject&) const = default;
};

struct PropertiesPanel {
    // Texture previews come from the services' renderer (none without one); "Load..." asks
    // through their texture dialog.
    PropertiesPanel(EditorDocument* document, PanelServices services);

    EditorDocument* document;
    PanelServices services;
    std::string nameBuffer;
    int32_t nameObjectId = 0;
    // The label of the continuous edit a widget of this panel opened, while it is open. A widget
    // that is not drawn again (another object became active, a colour picker popup closed)
    // never reports its release, so the edit is closed under this label once no item is active.
    std::string openEditLabel;
    // The item that opened that edit. Another item activated in the same frame, before the
    // first one reports its release (a drag started while the material name still had the
    // keyboard), takes the edit over: the first one's change is recorded and a new edit begins.
    ImGuiID openEditItem = 0;
    // The values from when the text field that has the keyboard took it (Escape puts them back).
    TypedValues typed;
    // What the rows showed in the last frame, the item of this panel that was active then, and
    // the object name field's id.
    PropertiesSubject shown;
    ImGuiID activeItem = 0;
    ImGuiID nameField = 0;
    // The document's count of commands recorded in the middle of an edit, as last seen.
    uint64_t seenCommandsInEdit = 0;
    // Where each widget was drawn in the last frame, by its id text (tests and tooltips).
    std::vector<std::pair<const char*, WidgetRect>> lastWidgets;

    void draw(bool* open, ImGuiWindowFlags flags = 0);
    PropertiesSubject subject();
    // The rows have the same ids for every object. When another object or material is shown
    // (`now`), the field active in the last frame belongs to the one shown then, whether it still
    // has the keyboard (a model dropped on the window, an import arriving) or lost it in this
    // frame to a click drawn before this panel (another object's Outliner row): Dear ImGui would
    // hand its text to the same field of the one shown now. It lets go as a click elsewhere
    // makes it: what was typed stays with the one it was opened for, as one entry, and reaches
    // nothing else; a scene that replaced the shown one gets nothing. Popups opened for the one
    // shown then close. A typed field whose edit a command split lets go as well.
    void letGoOfAnotherSubjectsField(const PropertiesSubject& now);
    // A command arrives from outside the panel (a file dropped, a dialog answered, the window
    // closed): the field of this panel that is being typed, if any, lets go as a click elsewhere
    // makes it, so that what was typed is one entry before the command's own. True when one did.
    bool letGoOfTypedField();
    // Lets `field` go: a typed object name is kept as one entry when `keepTypedName`, the open
    // edit ends, and Dear ImGui forgets the field's text.
    void endTyping(ImGuiID field, bool keepTypedName);
    void drawSelectedVertices(SceneObject& object);
    void drawMesh(SceneObject& object);
    void drawMaterial(SceneObject& object);
    void drawLight(SceneObject& object);
    void drawBaseColorTexture(int32_t materialIndex);

    // A drag or slider of 1 to 3 floats, its typed values checked, without its edit: `before`
    // holds the values from before it ran. `putBack` (may be null) is set when the values from
    // before its text field took the keyboard were put back (Escape, or a value refused).
    bool dragFloats(const char* id, float* values, const float* before, int count, float speed, float low, float high,
                    const char* format, bool slider, bool* putBack, ResultCheck resultFinite = {});
    // A drag or slider of 1 to 3 floats, its typed values checked and its edit tracked.
    bool editFloats(const char* id, float* values, int count, float speed, float low, float high, const char* format,
                    const char* undoLabel, bool slider = false);
    bool editColor(const char* id, float* values, int count, const char* undoLabel);
    void remember(const char* id);
    // After an editing widget: opens, hands over and closes this panel's continuous edit. With
    // `values`, `before` holds the `count` floats as they were before the widget ran.
    void track(const char* label, float* values = nullptr, const float* before = nullptr, int count = 0);
    // Closes an edit this panel opened once nothing is active any more.
    void closeAbandonedEdit();
    // The widget's rectangle in the last frame; an empty one when it was not drawn.
    WidgetRect widgetRect(const std::string& id) const;
};

// After an editing widget: opens the document's continuous edit when the widget is activated
// and closes it under the label when it is released (an entry only when the scene changed).
void trackContinuousEdit(EditorDocument& document, const char* label);

}  // namespace kivo
