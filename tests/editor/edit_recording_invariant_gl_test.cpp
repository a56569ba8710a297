// Random input through the real editor frame, on a scene with every kind of object: whatever a
// person clicks, drags, types or presses (file actions and saves in the middle of drags among
// them), every change of the scene is one undo entry that undo and redo can take back and forth
// exactly, no entry of an edit undoes to nothing, undo is refused while an edit is open, and
// whenever the document says the scene is saved, the file holds it. Nothing under a modal dialog
// changes the scene (also a drag held while the unsaved-changes prompt opens), and Escape in a
// typed field (also one in the colour picker) gives back the scene from before the field took
// the keyboard. No NaN or infinity ever reaches the scene or the tool settings, whatever is typed
// (also one key a frame), and a typed value changes only the object shown when its field took the
// keyboard: a model that arrives (dropped on the window, or an import dialog's answer) while a
// field has the keyboard takes nothing typed, nor does another object whose Outliner row is
// clicked (the pointer resting there first), and a scene file dropped meanwhile opens as its
// file. The window's close request lets a typed field go (the prompt, answered Cancel, leaves
// none typing); the object's Name field shows the object's name whenever it does not have the
// keyboard (also after undo and redo with Properties focused); the Median moves the vertices on
// the one axis typed or dragged, every other keeping every bit; a dialog answered after
// another scene was dropped reaches nothing of it, writes no file and says so; two texture
// dialogs open at once each texture the material they were asked for, answered in either order;
// and a name's last key that comes in the frame of an arrival (an image dropped, the window's
// close request, a texture dialog's answer) is part of the name.
// A failure prints the seed and the shortest input found that still shows it.
// By hand: KIVO_INVARIANT_SEEDS, KIVO_INVARIANT_FRAMES (per seed) and KIVO_INVARIANT_FIRST_SEED
// choose longer or other runs, KIVO_INVARIANT_SHRINK_RUNS bounds the shrinking, and
// KIVO_INVARIANT_TRACE prints every step as it is played.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include "editor/editor_test_support.h"
#include "editor/file_dialogs.h"
#include "io/files.h"
#include "io/scene_file_reader.h"
#include "scene/image.h"
#include "scene/scene_compare.h"
#include "scene/scene_state_text.h"

namespace kivo::test {
namespace {

int envNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// Where a step acts: a panel, the menu bar, one of the Properties widgets, or the popup on top.
const char* const kWindows[] = {"Viewport", "Properties", "Outliner", "Tools", "UV Editor", "Explorer", "##MainMenuBar"};
constexpr int kWindowCount = 7;
constexpr int kPropertyWidget = kWindowCount;
constexpr int kTopPopup = kWindowCount + 1;

struct KeyPress {
    ImGuiKeyChord chord;
    const char* name;
};

// Keys a person uses in fields and popups, the editor's shortcuts, and chords around them.
// Build and Run is left out: it copies the game folder and starts a server, which is slow and
// tests nothing about the scene.
const KeyPress kKeys[] = {
    {ImGuiKey_Tab, "Tab"},
    {ImGuiKey_Enter, "Enter"},
    {ImGuiKey_Escape, "Escape"},
    {ImGuiKey_Backspace, "Backspace"},
    {ImGuiKey_Delete, "Delete"},
    {ImGuiKey_Home, "Home"},
    {ImGuiKey_LeftArrow, "Left"},
    {ImGuiKey_RightArrow, "Right"},
    {ImGuiKey_UpArrow, "Up"},
    {ImGuiKey_DownArrow, "Down"},
    {ImGuiKey_G, "G"},
    {ImGuiKey_R, "R"},
    {ImGuiKey_S, "S"},
    {ImGuiKey_X, "X"},
    {ImGuiKey_Y, "Y"},
    {ImGuiKey_A, "A"},
    {ImGuiKey_F, "F"},
    {ImGuiKey_Z, "Z"},
    {ImGuiKey_E, "E"},
    {ImGuiKey_M, "M"},
    {ImGuiKey_L, "L"},
    {ImGuiKey_1, "1"},
    {ImGuiKey_2, "2"},
    {ImGuiKey_3, "3"},
    {ImGuiKey_F2, "F2"},
    {ImGuiKey_Keypad1, "Keypad1"},
    {ImGuiKey_Keypad5, "Keypad5"},
    {ImGuiKey_Keypad7, "Keypad7"},
    {ImGuiKey_KeypadDecimal, "KeypadDecimal"},
    {ImGuiMod_Ctrl | ImGuiKey_Z, "Ctrl+Z"},
    {ImGuiMod_Ctrl | ImGuiKey_Y, "Ctrl+Y"},
    {ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_Z, "Ctrl+Shift+Z"},
    {ImGuiMod_Ctrl | ImGuiKey_S, "Ctrl+S"},
    {ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S, "Ctrl+Shift+S"},
    {ImGuiMod_Ctrl | ImGuiKey_N, "Ctrl+N"},
    {ImGuiMod_Ctrl | ImGuiKey_O, "Ctrl+O"},
    {ImGuiMod_Ctrl | ImGuiKey_Q, "Ctrl+Q"},
    {ImGuiMod_Ctrl | ImGuiKey_A, "Ctrl+A"},
    {ImGuiMod_Ctrl | ImGuiKey_I, "Ctrl+I"},
    {ImGuiMod_Ctrl | ImGuiKey_Keypad1, "Ctrl+Keypad1"},
    {ImGuiMod_Shift | ImGuiKey_D, "Shift+D"},
    {ImGuiMod_Alt | ImGuiKey_A, "Alt+A"},
    {ImGuiMod_Alt | ImGuiKey_Z, "Alt+Z"},
};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

const char* const kTexts[] = {"2.5", "-1",  "0",    "90",     "nan",    "1e3",  ".5",    "x",   "Box",
                              "7",   "inf", "-inf", "1e999", "-1e999", "1e38", "-3e38", "5e37"};
constexpr int kTextCount = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);

enum class StepKind {
    Click, DoubleClick, Hold, Drag, DragWithKey, Wheel, Hover, Type, Key, DragUnderPrompt, TypeInPicker, ModelArrives,
    RowClick, SceneArrives, CloseWhileTyping, UndoInProperties, EditAllVertices, DialogAfterSceneDrop, ImageArrives,
    TypeName, TwoTextureDialogs, NameKeyAtArrival, NewMaterialRemade
};
const char* const kKindNames[] = {"click", "double-click", "hold", "drag", "drag with a key", "wheel", "hover", "type",
                                  "key", "drag under a prompt", "type in the colour picker", "a model arriving",
                                  "a click on an Outliner row", "a scene file dropped", "the window closed",
                                  "undo in Properties", "all vertices in Edit Mode",
                                  "a dialog answered after a scene was dropped", "an image arriving",
                                  "a name typed", "two texture dialogs", "a name's last key with an arrival",
                                  "a new material remade under its dialog"};

// The dialogs whose answer writes into a scene or saves or exports one, and what each is answered.
const std::pair<FileDialogPurpose, const char*> kAskedDialogs[] = {
    {FileDialogPurpose::SaveSceneAs, "Save As"},
    {FileDialogPurpose::ExportObjSelected, "Export Selected (OBJ)"},
    {FileDialogPurpose::ExportGlb, "Export (GLB)"},
    {FileDialogPurpose::LoadTexture, "the texture's Load..."},
    {FileDialogPurpose::ImportObj, "Import (OBJ)"},
};
constexpr int kAskedDialogCount = static_cast<int>(sizeof kAskedDialogs / sizeof kAskedDialogs[0]);

// What comes in the frame of a typed name's last key.
const char* const kNameArrivals[] = {"an image dropped on the window", "the window's close request",
                                     "a texture dialog's answer"};

// What a drag with a key presses halfway: a save or a file action, or the window's close box.
const KeyPress kMidDragKeys[] = {
    {ImGuiMod_Ctrl | ImGuiKey_S, "Ctrl+S"},
    {ImGuiMod_Ctrl | ImGuiKey_S, "Ctrl+S"},
    {ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S, "Ctrl+Shift+S"},
    {ImGuiMod_Ctrl | ImGuiKey_N, "Ctrl+N"},
    {ImGuiMod_Ctrl | ImGuiKey_O, "Ctrl+O"},
    {ImGuiMod_Ctrl | ImGuiKey_Q, "Ctrl+Q"},
    {ImGuiKey_None, "the close box"},
};
constexpr int kMidDragKeyCount = static_cast<int>(sizeof kMidDragKeys / sizeof kMidDragKeys[0]);

// A drag under a prompt: the chord that opens it halfway, then, after the pointer has moved on
// and the button is up, the answer (a button of "Unsaved Changes", or Escape).
const KeyPress kPromptKeys[] = {{ImGuiMod_Ctrl | ImGuiKey_Q, "Ctrl+Q"}, {ImGuiMod_Ctrl | ImGuiKey_N, "Ctrl+N"}};
const char* const kPromptAnswers[] = {"Save", "Don't Save", "Cancel", "Escape"};

// One input of a few frames. Places are fractions of the target's rectangle, so the same step
// lands on the same widget when replayed from the same start.
struct Step {
    StepKind kind = StepKind::Hover;
    int target = 0;
    int widget = 0;      // which Properties widget, for kPropertyWidget
    int button = 0;      // 0 left, 1 right, 2 middle
    ImGuiKeyChord mods = 0;
    float u = 0, v = 0;  // where, in the target
    float du = 0, dv = 0;  // how far a drag goes, in pixels / 100
    int frames = 1;      // hold or drag length
    int item = 0;        // key or text index
};

std::string describe(const Step& s) {
    char text[200];
    const char* where = s.target < kWindowCount ? kWindows[s.target]
                        : s.target == kPropertyWidget ? "a Properties widget"
                                                      : "the top popup";
    std::string mods;
    if (s.mods & ImGuiMod_Ctrl) mods += "Ctrl+";
    if (s.mods & ImGuiMod_Shift) mods += "Shift+";
    if (s.mods & ImGuiMod_Alt) mods += "Alt+";
    switch (s.kind) {
        case StepKind::Type:
            std::snprintf(text, sizeof text, "type \"%s\"%s", kTexts[s.item],
                          s.frames % 2 == 0 ? " one key a frame" : "");
            break;
        case StepKind::ModelArrives:
            std::snprintf(text, sizeof text, "a model %s",
                          s.item % 2 == 0 ? "dropped on the window" : "from an import dialog");
            break;
        case StepKind::RowClick:
            std::snprintf(text, sizeof text, "a click on Outliner row #%d, the pointer resting there %d frames first",
                          s.widget, 2 + s.frames);
            break;
        case StepKind::SceneArrives:
            std::snprintf(text, sizeof text, "a scene file dropped on the window, a prompt answered %s",
                          kPromptAnswers[s.item % 4]);
            break;
        case StepKind::TypeName:
            std::snprintf(text, sizeof text, "a click into the %s field, \"%s\" typed, then %s",
                          s.widget % 2 == 0 ? "object's Name" : "material's Name", kTexts[s.item],
                          s.frames % 3 == 1 ? "Tab" : s.frames % 3 == 2 ? "nothing"
                          : s.widget / 2 % 3 == 0 ? "Enter" : s.widget / 2 % 3 == 1 ? "Enter and Ctrl+Z"
                                                                                    : "Enter, Ctrl+Z and Ctrl+Y");
            break;
        case StepKind::ImageArrives:
            std::snprintf(text, sizeof text, "an image %s",
                          s.item % 2 == 0 ? "dropped on the window" : "from a texture dialog asked earlier");
            break;
        case StepKind::CloseWhileTyping:
            std::snprintf(text, sizeof text, "the window's close request, a prompt answered Cancel");
            break;
        case StepKind::UndoInProperties:
            std::snprintf(text, sizeof text, "a click on Properties at (%.2f, %.2f), then %s", static_cast<double>(s.u),
                          static_cast<double>(s.v), s.item % 3 == 0 ? "Ctrl+Z" : s.item % 3 == 1 ? "Ctrl+Y" : "Ctrl+Z and Ctrl+Y");
            break;
        case StepKind::DialogAfterSceneDrop:
            std::snprintf(text, sizeof text, "%s asked, a scene file dropped (a prompt answered %s), then the dialog answered",
                          kAskedDialogs[s.widget % kAskedDialogCount].second, kPromptAnswers[s.item % 4]);
            break;
        case StepKind::EditAllVertices:
            std::snprintf(text, sizeof text, "the Cube in Edit Mode with every vertex selected (its row, Tab and A)");
            break;
        case StepKind::TwoTextureDialogs:
            std::snprintf(text, sizeof text, "two Load... dialogs asked for two materials, answered %s",
                          s.item % 2 == 0 ? "in the order asked" : "last first");
            break;
        case StepKind::NameKeyAtArrival:
            std::snprintf(text, sizeof text, "a click into the object's Name field, \"%s\" typed, its last key in the frame of %s",
                          kTexts[s.item], kNameArrivals[s.widget % 3]);
            break;
        case StepKind::NewMaterialRemade:
            std::snprintf(text, sizeof text,
                          "\"New\" in Properties, Load... asked for the new material, Ctrl+Z, \"New\" again, the dialog answered");
            break;
        case StepKind::Key:
            std::snprintf(text, sizeof text, "key %s", kKeys[s.item].name);
            break;
        default:
            std::snprintf(text, sizeof text, "%s%s button %d on %s #%d at (%.2f, %.2f) by (%.0f, %.0f) px, %d frames",
                          mods.c_str(), kKindNames[static_cast<int>(s.kind)], s.button, where, s.widget,
                          static_cast<double>(s.u), static_cast<double>(s.v), static_cast<double>(s.du) * 100,
                          static_cast<double>(s.dv) * 100, s.frames);
    }
    if (s.kind == StepKind::DragWithKey) return std::string(text) + ", " + kMidDragKeys[s.item].name + " halfway";
    if (s.kind == StepKind::DragUnderPrompt) {
        return std::string(text) + ", " + kPromptKeys[s.item % 2].name + " halfway, answered " + kPromptAnswers[s.item / 2 % 4];
    }
    if (s.kind == StepKind::TypeInPicker) {
        std::snprintf(text, sizeof text, "type \"%s\" into the colour picker of row #%d at %.2f, then %s", kTexts[s.item],
                      s.widget, static_cast<double>(s.u), s.frames % 4 == 0 ? "Enter" : s.frames % 4 == 1 ? "Escape" : "Escape twice");
    }
    return text;
}

// What the next step can sensibly do: a modal popup takes every input until it is answered,
// and a text field being typed into wants text and Tab or Enter.
struct Situation {
    bool modalOpen = false;
    bool typing = false;
};

// Index of a key by name in kKeys.
int keyIndex(const char* name) {
    for (int i = 0; i < kKeyCount; ++i) {
        if (std::string(kKeys[i].name) == name) return i;
    }
    return 0;
}

// The chords that open a modal popup (or ask to quit) come seldom, or the run would spend most
// of its frames answering popups.
bool opensPopup(int key) {
    const std::string name = kKeys[key].name;
    return name == "Ctrl+N" || name == "Ctrl+O" || name == "Ctrl+Q" || name == "Ctrl+Shift+S";
}

Step randomStep(std::mt19937& random, const Situation& now) {
    auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    auto unit = [&] { return std::uniform_real_distribution<float>(0.02f, 0.98f)(random); };
    Step s;
    s.u = unit();
    s.v = unit();
    s.du = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
    s.dv = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
    s.frames = 1 + pick(4);
    s.widget = pick(64);
    s.button = pick(10) < 8 ? 0 : pick(2) == 0 ? 1 : 2;
    const int mods = pick(20);
    s.mods = mods == 0 ? ImGuiMod_Ctrl : mods == 1 ? ImGuiMod_Shift : mods == 2 ? ImGuiMod_Alt : 0;
    const int roll = pick(100);
    if (now.typing && roll < 70) {
        if (roll < 4 && !now.modalOpen) {
            s.kind = StepKind::ModelArrives;
            s.item = pick(2);
        } else if (roll < 9 && !now.modalOpen) {
            s.kind = StepKind::RowClick;
        } else if (roll < 12 && !now.modalOpen) {
            s.kind = StepKind::SceneArrives;
            s.item = pick(4);
        } else if (roll < 15 && !now.modalOpen) {
            s.kind = StepKind::CloseWhileTyping;
        } else if (roll < 19 && !now.modalOpen) {
            s.kind = StepKind::ImageArrives;
            s.item = pick(2);
        } else if (roll < 35) {
            s.kind = StepKind::Type;
            s.item = pick(kTextCount);
        } else {
            s.kind = StepKind::Key;
            const char* keys[] = {"Tab", "Tab", "Enter", "Escape", "Backspace"};
            s.item = keyIndex(keys[pick(5)]);
        }
        return s;
    }
    if (now.modalOpen && roll < 75) {
        if (roll < 30) {
            s.kind = StepKind::Key;
            s.item = keyIndex(roll < 20 ? "Escape" : "Enter");
        } else {
            s.kind = roll < 60 ? StepKind::Click : StepKind::Type;
            s.target = kTopPopup;
            s.mods = 0;
            s.item = pick(kTextCount);
        }
        return s;
    }
    // A save or a file action in the middle of a drag, now and then.
    auto maybeWithKey = [&] {
        if (s.kind == StepKind::Drag && pick(5) == 0) {
            s.kind = StepKind::DragWithKey;
            s.item = pick(kMidDragKeyCount);
        } else if (s.kind == StepKind::Drag && pick(8) == 0) {
            s.kind = StepKind::DragUnderPrompt;
            s.item = pick(8);
        }
    };
    if (roll < 5) {
        s.kind = StepKind::TypeName;
        s.item = pick(kTextCount);
        return s;
    }
    if (roll < 7) {
        s.kind = StepKind::UndoInProperties;
        s.item = pick(3);
        return s;
    }
    if (roll < 9) {
        s.kind = StepKind::DialogAfterSceneDrop;
        s.item = pick(4);
        return s;
    }
    if (roll < 11) {
        const StepKind kinds[] = {StepKind::TwoTextureDialogs, StepKind::NameKeyAtArrival, StepKind::NewMaterialRemade,
                                  StepKind::NewMaterialRemade};
        s.kind = kinds[pick(4)];
        s.item = pick(kTextCount);
        return s;
    }
    if (roll < 13) {
        // The Median row shows only in Edit Mode with vertices selected.
        s.kind = StepKind::EditAllVertices;
        return s;
    }
    if (roll < 40) {
        // The Properties widgets are small targets that a random point rarely hits.
        s.target = kPropertyWidget;
        const int how = pick(100);
        s.kind = how < 35 ? StepKind::Drag : how < 55 ? StepKind::Hold : how < 80 ? StepKind::Click
                 : how < 90 ? StepKind::DoubleClick : StepKind::Wheel;
        if (how >= 55 && how < 75) s.mods = ImGuiMod_Ctrl;  // Ctrl+click types into a drag field
        maybeWithKey();
        if (pick(15) == 0) {
            s.kind = StepKind::TypeInPicker;
            s.item = pick(kTextCount);
            s.mods = 0;
        }
        return s;
    }
    if (roll < 72) {
        s.target = pick(kWindowCount);
        const int how = pick(100);
        s.kind = how < 35 ? StepKind::Click : how < 42 ? StepKind::DoubleClick : how < 50 ? StepKind::Hold
                 : how < 85 ? StepKind::Drag : how < 93 ? StepKind::Wheel : StepKind::Hover;
        maybeWithKey();
        return s;
    }
    if (roll < 76) {
        s.kind = StepKind::Type;
        s.item = pick(kTextCount);
        return s;
    }
    s.kind = StepKind::Key;
    do {
        s.item = pick(kKeyCount);
    } while (opensPopup(s.item) && pick(8) != 0);
    return s;
}

// The lines of `a` missing from `b` ("-") and of `b` missing from `a` ("+"), at most 20.
std::string difference(const std::string& a, const std::string& b) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        size_t from = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; from = end + 1, end = text.find('\n', from)) {
            out.push_back(text.substr(from, end - from));
        }
        return out;
    };
    const std::vector<std::string> before = lines(a), after = lines(b);
    std::string out;
    int shown = 0;
    for (const std::string& line : before) {
        if (shown < 20 && std::find(after.begin(), after.end(), line) == after.end()) {
            out += "- " + line + "\n";
            ++shown;
        }
    }
    for (const std::string& line : after) {
        if (shown < 20 && std::find(before.begin(), before.end(), line) == before.end()) {
            out += "+ " + line + "\n";
            ++shown;
        }
    }
    return out;
}

// The first rule that does not hold, with the step it showed in.
struct Failure {
    size_t step = 0;
    std::string message;
};

struct ScopedEnv {
    ScopedEnv(const char* variable, const std::string& value) : name(variable) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        saved = had ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had) {
            setenv(name, saved.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    const char* name;
    bool had = false;
    std::string saved;
};

// Commands that set their targets to a state (flat shading, the origin, a fitted or projected
// layout, a turn or flip that maps the points onto themselves) record their entry also when the
// targets already were in it; every other entry, an edit's above all, must change the scene.
bool mayFindItsStateInPlace(const std::string& label) {
    static const char* const labels[] = {"Shade Smooth", "Shade Flat", "Clear Location", "Clear Rotation",
                                         "Clear Scale", "UV Mapping", "Fit UVs", "Reset Texture Placement",
                                         "Rotate UVs", "Flip UVs"};
    return std::find(std::begin(labels), std::end(labels), label) != std::end(labels);
}

// The first value of the scene, the tool settings or the snap steps that is NaN or infinite,
// named; empty when there is none.
std::string nonFiniteValue(const Scene& scene, const ToolSettings& tools, const ViewportSettings& view) {
    const auto bad = [](std::initializer_list<float> values) {
        return std::any_of(values.begin(), values.end(), [](float v) { return !std::isfinite(v); });
    };
    if (bad({tools.uvTileSize, tools.extrudeDistance, tools.mergeDistance, view.moveStep, view.rotateStep,
             view.scaleStep})) {
        return "a tool setting";
    }
    for (const Material& m : scene.materials) {
        if (bad({m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a, m.metallic, m.roughness, m.uvScale.x,
                 m.uvScale.y, m.uvOffset.x, m.uvOffset.y, m.uvRotationDeg})) {
            return "material '" + m.name + "'";
        }
    }
    for (const auto& o : scene.objects) {
        const Transform& t = o->transform;
        if (bad({t.position.x, t.position.y, t.position.z, t.rotationEulerDeg.x, t.rotationEulerDeg.y,
                 t.rotationEulerDeg.z, t.scale.x, t.scale.y, t.scale.z, o->yfovDeg, o->znear, o->zfar, o->color.r,
                 o->color.g, o->color.b, o->intensity, o->range, o->innerConeDeg, o->outerConeDeg})) {
            return "object '" + o->name + "'";
        }
        if (!o->mesh) continue;
        for (const glm::vec3& p : o->mesh->positions) {
            if (bad({p.x, p.y, p.z})) return "a vertex of '" + o->name + "'";
        }
        for (const Face& face : o->mesh->faces) {
            for (const glm::vec2& uv : face.uvs) {
                if (bad({uv.x, uv.y})) return "a UV of '" + o->name + "'";
            }
        }
    }
    return "";
}

// The scene without the object `id` and its material's values: what a value typed for that
// object must leave alone.
std::string textBeside(const Scene& scene, int32_t id) {
    Scene rest = scene;
    const SceneObject* object = scene.findObject(id);
    if (object != nullptr && object->material >= 0 && static_cast<size_t>(object->material) < rest.materials.size()) {
        rest.materials[static_cast<size_t>(object->material)] = Material();
    }
    rest.objects.erase(std::remove_if(rest.objects.begin(), rest.objects.end(),
                                      [id](const ValuePtr<SceneObject>& o) { return o->id == id; }),
                       rest.objects.end());
    return sceneText(rest);
}

// One run from a fresh editor: plays the steps, checking the rules after every frame in which
// nothing is being edited, and stops at the first failure.
class RandomRun {
  public:
    explicit RandomRun(std::string runFolder) : folder(std::move(runFolder)) {}

    // Plays `steps`; with a random source, first adds steps made to fit what is on the screen
    // until there are `wanted` of them (the list then holds exactly what was played).
    std::optional<Failure> play(std::vector<Step>& steps, std::mt19937* random = nullptr, size_t wanted = 0) {
        // Each run in a folder of its own, also as home and working folder: dialog proposals and
        // relative typed paths write there, and no file or layout of an earlier run changes what
        // the Explorer or the dock show.
        std::filesystem::create_directories(folder + "/home");
        ScopedEnv home("HOME", folder + "/home");
        ScopedEnv path("PATH", folder + "/no-helpers");
        char* previousFolder = getcwd(nullptr, 0);
        if (chdir((folder + "/home").c_str()) != 0) {
            std::free(previousFolder);
            return Failure{0, "cannot enter " + folder};
        }
        std::optional<Failure> result = playHere(steps, random, wanted);
        if (previousFolder != nullptr) {
            if (chdir(previousFolder) != 0) {
                result = Failure{0, "cannot return to the working folder"};
            }
            std::free(previousFolder);
        }
        return result;
    }

  private:
    std::optional<Failure> playHere(std::vector<Step>& steps, std::mt19937* random, size_t wanted) {
        EditorHarness harness(folder + "/data");
        h = &harness;
        std::string error;
        if (!harness.start(&error)) {
            return Failure{0, "the editor did not start: " + error};
        }
        if (!setUpScene(&error)) {
            return Failure{0, error};
        }
        h->frames(2);
        resetReferences();
        for (size_t i = 0; i < steps.size() || (random != nullptr && i < wanted); ++i) {
            if (i == steps.size()) {
                Situation now;
                const std::string popup = topPopup();
                now.modalOpen = popup == "Unsaved Changes" || popup == "Enter File Path" || popup == "Project Folder" ||
                                popup == "Error##modal";
                now.typing = ImGui::GetIO().WantTextInput;
                steps.push_back(randomStep(*random, now));
            }
            perform(steps[i]);
            if (!failure) endOfStepCheck();
            if (std::getenv("KIVO_INVARIANT_TRACE") != nullptr) {
                ImGuiContext& g = *ImGui::GetCurrentContext();
                std::printf("%3zu %-70s popup '%s' undo %zu active object %d widget %s item %08x edit open %d\n", i,
                            describe(steps[i]).c_str(), topPopup().c_str(), e().document.history.undoStack.size(),
                            e().document.state.selection.activeId, lastWidget.c_str(), g.ActiveId,
                            e().document.continuousEditOpen ? 1 : 0);
            }
            if (failure) {
                failure->step = i;
                break;
            }
        }
        h = nullptr;
        return failure;
    }

    Editor& e() { return h->editor(); }

    bool setUpScene(std::string* error) {
        Editor& ed = e();
        ed.splash.done = true;
        EditorDocument& d = ed.document;
        d.addLight(LightType::Directional);
        d.addLight(LightType::Spot);
        d.addPrimitive(PrimitiveType::Sphere);
        SceneObject* cube = d.state.scene.findObject(2);
        if (cube == nullptr) {
            *error = "the default scene has no cube";
            return false;
        }
        // Vertices whose means are no floats, as in most real meshes: the Median's field shows
        // each mean rounded, which must move no vertex along an axis that was not typed.
        // Coordinates of mixed magnitudes make sums that a float cannot hold.
        const float heights[] = {0.0f, 0.1f, 0.2f, 0.7f, -0.3f, 0.33f, 0.01f, 0.9f};
        const float scales[] = {1.0f, 0.013f, 0.5f, 0.77f, 0.031f, 1.3f, 0.0021f, 0.6f};
        std::vector<glm::vec3>& positions = cube->mesh->positions.edit();
        for (size_t i = 0; i < positions.size(); ++i) {
            glm::vec3& p = positions[i];
            p = glm::vec3(p.x * scales[i % 8], heights[i % 8], p.z * scales[(i + 3) % 8]);
        }
        ++cube->mesh->revision;
        d.setMaterialTexture(cube->material, makeCheckerTexture(64, 4), "Checker");
        d.selectObjects({2}, SelectOp::Replace);
        if (!d.saveSceneAs(folder + "/start.kivo", error)) {
            return false;
        }
        // Another scene to drop on the window: the same objects under other names.
        EditorDocument other;
        other.state.scene = d.state.scene;
        for (auto& object : other.state.scene.objects) object->name = "Other " + object->name;
        for (Material& material : other.state.scene.materials) material.name = "Other " + material.name;
        if (!other.saveSceneAs(folder + "/other.kivo", error)) {
            return false;
        }
        return true;
    }

    void resetReferences() {
        const EditorDocument& d = e().document;
        previousText = sceneText(d.state.scene);
        previousUndo = d.history.undoStack.size();
        previousRedo = d.history.redoStack.size();
        previousGeneration = d.sceneGeneration;
    }

    void fail(const std::string& message) {
        if (!failure) failure = Failure{0, message};
    }

    // The scene the document's file holds, read again only when the file changed; null when
    // the scene has no file or it does not load.
    const Scene* sceneInFile() {
        const std::string& path = e().document.scenePath;
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(path, ec);
        const auto size = ec ? 0 : std::filesystem::file_size(path, ec);
        if (path.empty() || ec) return nullptr;
        if (path != filePath || written != fileWritten || size != fileSize) {
            filePath = path;
            fileWritten = written;
            fileSize = size;
            fileScene.reset();
            SceneFileData loaded;
            if (loadSceneFile(path, &loaded, nullptr, nullptr)) fileScene = std::move(loaded.scene);
        }
        if (!fileScene) return nullptr;
        // The file keeps no next object id (a load takes the highest id plus one), so the live
        // one, which a deleted last object leaves higher, is what it stands for.
        const Scene& live = e().document.state.scene;
        fileScene->nextObjectId = live.nextObjectId;
        // Nor does it keep a texture placement beside no texture (Remove Texture leaves the
        // tiling as it was): a material that has none in the file stands for the live placement.
        for (size_t i = 0; i < fileScene->materials.size() && i < live.materials.size(); ++i) {
            Material& kept = fileScene->materials[i];
            if (kept.baseColorTexture < 0) {
                kept.uvScale = live.materials[i].uvScale;
                kept.uvOffset = live.materials[i].uvOffset;
                kept.uvRotationDeg = live.materials[i].uvRotationDeg;
            }
        }
        return &*fileScene;
    }

    // Draws one frame and checks what holds in every frame; then, when nothing is being edited,
    // the rules about the history.
    void frame() {
        h->frame();
        // Quitting would end the run; the answer to the prompt before it is what matters.
        e().quitRequested = false;
        EditorDocument& d = e().document;
        // While one modal dialog stays open, nothing under it changes the scene.
        ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
        if (modal != nullptr) {
            std::string text = sceneText(d.state.scene);
            if (modal == modalWindow && text != modalSceneText) {
                fail(std::string("the scene changed under the modal dialog \"") + modal->Name + "\"\n" +
                     difference(modalSceneText, text));
                return;
            }
            modalSceneText = std::move(text);
        }
        modalWindow = modal;
        const std::string nonFinite = nonFiniteValue(d.state.scene, e().toolSettings, e().viewportSettings);
        if (!nonFinite.empty()) {
            fail("a NaN or an infinity reached " + nonFinite);
            return;
        }
        const std::string axes = axesMovedByTheMedian();
        if (!axes.empty()) {
            fail("the Median moved the vertices on " + axes + " in one edit: an axis not typed moved");
            return;
        }
        if (arrivedFirstId != 0 && objectsTextFrom(d.state.scene, arrivedFirstId) != arrivedText) {
            fail("the models that arrived while a field had the keyboard changed\n" +
                 difference(arrivedText, objectsTextFrom(d.state.scene, arrivedFirstId)));
            return;
        }
        // Escape in a typed field gives back the scene from when the field took the keyboard.
        const ImGuiID active = ImGui::GetActiveID();
        // A scene that replaced the one a field was typed for takes nothing from it (the scene that
        // opens is held to its file where it arrives).
        if (typingField != 0 && d.sceneGeneration != typingScene) typingField = 0;
        // A value typed changes only the object shown when its field took the keyboard, also in
        // the frame in which the field lets go (a click on another object's row takes the
        // keyboard and shows that object before the field is drawn again).
        if (typingField != 0) {
            const std::string beside = textBeside(d.state.scene, typingObject);
            if (beside != typingBesideText) {
                fail("a typed value changed what its field was not opened for\n" +
                     difference(typingBesideText, beside));
                return;
            }
        }
        if (typingField != 0 && active != typingField) {
            // Escape as Dear ImGui took it in this frame: it may put off keys queued behind
            // characters, so a key goes down later than the test pressed it.
            const bool escapeDown = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
            const std::string text = escapeDown ? sceneText(d.state.scene) : std::string();
            if (escapeDown && text != typingStartText) {
                fail("Escape in a typed field did not give back the scene from before it took the keyboard\n" +
                     difference(typingStartText, text));
                return;
            }
            typingField = 0;
        }
        if (active != 0 && active != typingField && ImGui::GetInputTextState(active) != nullptr) {
            typingField = active;
            typingScene = d.sceneGeneration;
            typingStartText = sceneText(d.state.scene);
            const SceneObject* shown = d.activeObject();
            typingObject = shown != nullptr && d.state.selection.isSelected(shown->id) ? shown->id : 0;
            typingBesideText = textBeside(d.state.scene, typingObject);
        }
        // Whenever the document says the scene is saved (the title and the prompt ask this), the
        // file holds it, an open edit's change included.
        if (!d.hasUnsavedChanges() && !d.scenePath.empty()) {
            const Scene* saved = sceneInFile();
            if (saved == nullptr || !sameScene(*saved, d.state.scene)) {
                fail("the document says the scene is saved, but its file " + d.scenePath +
                     (saved == nullptr ? std::string(" does not load")
                                       : " holds another one\n" + difference(sceneText(*saved), sceneText(d.state.scene))));
                return;
            }
        }
        if (d.continuousEditOpen) {
            if (d.undo() || d.redo()) {
                fail("undo or redo ran while an edit was open");
                return;
            }
            savedInEdit = savedInEdit || d.sceneSavedInEdit.has_value();
        } else if (savedInEdit) {
            // An edit saved in its middle has ended: dirty says exactly whether the file differs.
            savedInEdit = false;
            const Scene* saved = sceneInFile();
            if (!d.scenePath.empty() && saved != nullptr && d.dirty == sameScene(*saved, d.state.scene)) {
                fail(std::string("an edit saved in its middle ended ") + (d.dirty ? "dirty where its file holds the scene"
                                                                               : "clean where its file differs"));
                return;
            }
        }
        const ImGuiIO& io = ImGui::GetIO();
        const bool buttonDown = io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2];
        if (ImGui::IsAnyItemActive() || buttonDown || d.continuousEditOpen) {
            return;
        }
        check();
    }

    void check() {
        EditorDocument& d = e().document;
        const std::string text = sceneText(d.state.scene);
        const size_t undo = d.history.undoStack.size();
        const size_t redo = d.history.redoStack.size();
        // A scene opened or created anew (the same file opened again too) starts a fresh history, clean.
        const bool replaced = d.sceneGeneration != previousGeneration;
        if (replaced) {
            resetReferences();
            return;
        }
        ++checks;
        // Several entries are fine when a widget stayed active from one to the next (Tab from a
        // committed field into the next one), or when a command ran in the middle of an edit,
        // so no frame between them was checked.
        const size_t added = redo == 0 && undo > previousUndo ? undo - previousUndo
                             : redo == 0 && undo == previousUndo && undo == d.history.limit && text != previousText
                                 ? 1
                                 : 0;
        const bool undone = undo + 1 == previousUndo && redo == previousRedo + 1;
        const bool redone = undo == previousUndo + 1 && redo + 1 == previousRedo;
        if (text != previousText) {
            ++changes;
            if (added == 0 && !undone && !redone) {
                fail("the scene changed, but the history went from " + std::to_string(previousUndo) + " undo / " +
                     std::to_string(previousRedo) + " redo entries to " + std::to_string(undo) + " / " +
                     std::to_string(redo) + "\n" + difference(previousText, text));
                return;
            }
            // A scene with a file is held to that file in every frame (a save may have come
            // since the last check); one never saved must be marked.
            if (!d.dirty && d.scenePath.empty()) {
                fail("the scene changed, but the document is not dirty\n" + difference(previousText, text));
                return;
            }
        }
        if (added > 0 && !redone) {
            // Undo the new entries one by one: each must change the scene, together they must
            // give back the scene from before; redo must then give back this one.
            const std::string label = d.history.undoLabel();
            size_t undoneCount = 0;
            std::string before = text;
            while (undoneCount < added && d.undo()) {
                ++undoneCount;
                const std::string now = sceneText(d.state.scene);
                if (now == before && !mayFindItsStateInPlace(d.history.redoLabel())) {
                    fail("an entry \"" + d.history.redoLabel() + "\" undoes to nothing");
                    return;
                }
                before = now;
            }
            size_t redoneCount = 0;
            while (redoneCount < undoneCount && d.redo()) ++redoneCount;
            const std::string redoneText = sceneText(d.state.scene);
            if (undoneCount != added) {
                fail("undo of \"" + label + "\" refused");
                return;
            }
            if (before != previousText) {
                fail("undo of \"" + label + "\" does not give back the scene from before\n" +
                     difference(previousText, before));
                return;
            }
            if (redoneCount != added || redoneText != text) {
                fail("redo of \"" + label + "\" does not give back the changed scene\n" + difference(text, redoneText));
                return;
            }
        }
        previousText = text;
        previousUndo = undo;
        previousRedo = redo;
        previousGeneration = d.sceneGeneration;
    }

    // After each step every button and key is up: an edit still open now would keep undo
    // refused and its change unrecorded.
    void endOfStepCheck() {
        frame();
        if (failure) return;
        const bool uvModal = e().uvEditor.modal != UvModalState::None;
        if (e().document.continuousEditOpen && !uvModal && !ImGui::IsAnyItemActive()) {
            fail("a continuous edit stays open while nothing is being edited");
            return;
        }
        checkNameShown();
    }

    // The rectangle a step aims at, in window pixels.
    bool targetRect(const Step& s, ImVec2* min, ImVec2* max) {
        const ImGuiIO& io = ImGui::GetIO();
        *min = ImVec2(0, 0);
        *max = io.DisplaySize;
        if (s.target == kPropertyWidget) {
            // Only the widgets shown inside the window's scrolled view.
            ImGuiWindow* window = ImGui::FindWindowByName("Properties");
            if (window == nullptr || !window->Active) return false;
            const ImRect view = window->InnerClipRect;
            std::vector<std::pair<const char*, WidgetRect>> shown;
            for (const auto& [id, r] : e().properties.lastWidgets) {
                const ImVec2 centre((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
                if (r.max.x > r.min.x && view.Contains(centre)) shown.push_back({id, r});
            }
            if (shown.empty()) return false;
            // A third of the steps aim at the fields whose typing has the most paths: the names,
            // a transform row and the Median.
            std::vector<std::pair<const char*, WidgetRect>> typed;
            for (const auto& widget : shown) {
                const std::string id = widget.first;
                if (id == "##name" || id == "##matname" || id == "##location" || id == "##median") typed.push_back(widget);
            }
            const auto& choice = s.widget % 3 == 0 && !typed.empty() ? typed : shown;
            const auto& [id, r] = choice[static_cast<size_t>(s.widget / 3) % choice.size()];
            lastWidget = id;
            *min = r.min;
            *max = r.max;
            return true;
        }
        ImGuiWindow* window = nullptr;
        if (s.target == kTopPopup) {
            ImGuiContext& g = *ImGui::GetCurrentContext();
            if (g.OpenPopupStack.Size > 0) window = g.OpenPopupStack.back().Window;
        } else {
            window = ImGui::FindWindowByName(kWindows[s.target]);
        }
        if (window == nullptr || !window->Active) return false;
        *min = window->Pos;
        *max = ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
        return true;
    }

    void setMods(ImGuiKeyChord mods, bool down) {
        if (mods & ImGuiMod_Ctrl) h->key(ImGuiMod_Ctrl, down);
        if (mods & ImGuiMod_Shift) h->key(ImGuiMod_Shift, down);
        if (mods & ImGuiMod_Alt) h->key(ImGuiMod_Alt, down);
    }

    // The chord with the button still held; the step's own modifiers `held` stay down around it.
    void pressMidDragKey(const KeyPress& press, ImGuiKeyChord held) {
        if (press.chord == ImGuiKey_None) {
            e().requestQuit();  // what the window's close box does
            frame();
            return;
        }
        const auto key = static_cast<ImGuiKey>(press.chord & ~ImGuiMod_Mask_);
        const ImGuiKeyChord mods = press.chord & ImGuiMod_Mask_ & ~held;
        setMods(mods, true);
        h->key(key, true);
        frame();
        h->key(key, false);
        setMods(mods, false);
        frame();
    }

    void perform(const Step& s) {
        if (s.kind == StepKind::Type) {
            const bool oneKeyAFrame = s.frames % 2 == 0;
            for (const char* c = kTexts[s.item]; *c != '\0'; ++c) {
                h->character(static_cast<unsigned char>(*c));
                if (oneKeyAFrame) frame();
            }
            if (!oneKeyAFrame) frame();
            return;
        }
        if (s.kind == StepKind::ModelArrives) {
            modelArrives(s.item % 2 == 0);
            return;
        }
        if (s.kind == StepKind::RowClick) {
            clickOutlinerRow(s);
            return;
        }
        if (s.kind == StepKind::SceneArrives) {
            sceneArrives(s.item % 4);
            return;
        }
        if (s.kind == StepKind::CloseWhileTyping) {
            closeWhileTyping();
            return;
        }
        if (s.kind == StepKind::UndoInProperties) {
            undoInProperties(s);
            return;
        }
        if (s.kind == StepKind::EditAllVertices) {
            editAllVertices();
            return;
        }
        if (s.kind == StepKind::TypeName) {
            typeName(s);
            return;
        }
        if (s.kind == StepKind::ImageArrives) {
            imageArrives(s.item % 2 == 0);
            return;
        }
        if (s.kind == StepKind::DialogAfterSceneDrop) {
            dialogAfterSceneDrop(s);
            return;
        }
        if (s.kind == StepKind::TwoTextureDialogs) {
            twoTextureDialogs(s);
            return;
        }
        if (s.kind == StepKind::NameKeyAtArrival) {
            nameKeyAtArrival(s);
            return;
        }
        if (s.kind == StepKind::NewMaterialRemade) {
            newMaterialRemade();
            return;
        }
        if (s.kind == StepKind::Key) {
            const ImGuiKeyChord chord = kKeys[s.item].chord;
            const auto key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
            setMods(chord, true);
            h->key(key, true);
            frame();
            h->key(key, false);
            setMods(chord, false);
            frame();
            return;
        }
        if (s.kind == StepKind::TypeInPicker) {
            typeInPicker(s);
            return;
        }
        ImVec2 min, max;
        targetRect(s, &min, &max);
        const float x = min.x + (max.x - min.x) * s.u;
        const float y = min.y + (max.y - min.y) * s.v;
        h->mouseMove(x, y);
        frame();
        setMods(s.mods, true);
        switch (s.kind) {
            case StepKind::Click:
            case StepKind::DoubleClick:
                for (int i = 0; i < (s.kind == StepKind::DoubleClick ? 2 : 1); ++i) {
                    h->mouseButton(s.button, true);
                    frame();
                    h->mouseButton(s.button, false);
                    frame();
                }
                break;
            case StepKind::Hold:
                h->mouseButton(s.button, true);
                for (int i = 0; i < s.frames; ++i) frame();
                h->mouseButton(s.button, false);
                frame();
                break;
            case StepKind::Drag:
            case StepKind::DragWithKey:
                h->mouseButton(s.button, true);
                frame();
                for (int i = 1; i <= s.frames + 1; ++i) {
                    const float t = static_cast<float>(i) / static_cast<float>(s.frames + 1);
                    h->mouseMove(x + s.du * 100 * t, y + s.dv * 100 * t);
                    frame();
                    if (s.kind == StepKind::DragWithKey && i == (s.frames + 2) / 2) pressMidDragKey(kMidDragKeys[s.item], s.mods);
                }
                h->mouseButton(s.button, false);
                frame();
                break;
            case StepKind::DragUnderPrompt:
                // The pointer goes on moving under the prompt, the button comes up under it, and
                // after the answer the pointer moves once more.
                h->mouseButton(s.button, true);
                frame();
                for (int i = 1; i <= 4; ++i) {
                    h->mouseMove(x + s.du * 50 * static_cast<float>(i), y + s.dv * 50 * static_cast<float>(i));
                    frame();
                    if (i == 1) pressMidDragKey(kPromptKeys[s.item % 2], s.mods);
                    if (i == 3) {
                        h->mouseButton(s.button, false);
                        frame();
                    }
                }
                answerPrompt(s.item / 2 % 4);
                h->mouseMove(x, y);
                frame();
                break;
            case StepKind::Wheel: {
                const float wheel = s.du;
                h->queued.push_back([wheel](ImGuiIO& io) { io.AddMouseWheelEvent(0.0f, wheel); });
                frame();
                break;
            }
            default:
                break;
        }
        setMods(s.mods, false);
    }

    // What the event loop does with a model dropped on the window, or the frame's first step with
    // an import dialog's answer; then the models that arrived must stay as the import made them.
    void modelArrives(bool dropped) {
        // Not under a modal dialog (one asked for in the last frame opens in this one): a model
        // dropped there is imported there and then.
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return;
        const std::string model = fixture("import/shapes.obj");
        const int32_t first = e().document.state.scene.nextObjectId;
        if (dropped) {
            e().handleDroppedFile(model);
        } else {
            e().handleFileDialogResult(e().rememberDialogAsk(FileDialogPurpose::ImportObj).id, model);
        }
        expectNoFieldTyped(dropped ? "a model dropped on the window" : "an import dialog's answer");
        const Scene& scene = e().document.state.scene;
        if (scene.nextObjectId == first) return;  // refused (an open dialog, say)
        arrivedFirstId = first;
        arrivedText = objectsTextFrom(scene, first);
        // The import is no typed value: it is what the field's object and the rest are now.
        if (typingField != 0) typingBesideText = textBeside(scene, typingObject);
        frame();
        frame();
        arrivedFirstId = 0;
    }

    // A click on an Outliner row where the pointer has rested a few frames, as a person clicks:
    // the row then takes the press in the frame it comes.
    void clickOutlinerRow(const Step& s) {
        const std::vector<OutlinerRow>& rows = e().outliner.lastRows;
        if (rows.empty()) return;
        const OutlinerRow& row = rows[static_cast<size_t>(s.widget) % rows.size()];
        h->mouseMove(std::floor(row.min.x + 40.0f), std::floor((row.min.y + row.max.y) * 0.5f));
        for (int i = 0; i < 2 + s.frames; ++i) frame();
        h->mouseButton(0, true);
        frame();
        h->mouseButton(0, false);
        frame();
    }
    // Another scene file dropped on the window, the unsaved-changes prompt (when it asks)
    // answered; a scene that opens must be its file. True when it opened.
    bool sceneArrives(int answer) {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return false;
        const std::string path = folder + "/other.kivo";
        const uint64_t generation = e().document.sceneGeneration;
        e().handleDroppedFile(path);
        frame();
        answerPrompt(answer);
        // The file may be the one open already: only a scene that opened anew is held to it.
        if (e().document.sceneGeneration == generation) return false;
        if (!holdsItsFile(path, "the scene that opened")) return false;
        frame();
        return true;
    }
    bool holdsItsFile(const std::string& path, const std::string& what) {
        SceneFileData loaded;
        if (!loadSceneFile(path, &loaded, nullptr, nullptr)) {
            fail(path + " does not load");
            return false;
        }
        if (!sameScene(loaded.scene, e().document.state.scene)) {
            fail(what + " is not its file\n" + difference(sceneText(loaded.scene), sceneText(e().document.state.scene)));
            return false;
        }
        return true;
    }

    // A dialog asked for the scene shown, another scene file dropped and opened while it is
    // open, then its answer: it reaches nothing of the scene that opened, writes no file, and the
    // status line says that nothing was done.
    void dialogAfterSceneDrop(const Step& s) {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return;
        const FileDialogPurpose purpose = kAskedDialogs[s.widget % kAskedDialogCount].first;
        // What showing the dialog records (here no dialog program runs).
        const SceneObject* shown = e().document.activeObject();
        const int32_t askId = e().rememberDialogAsk(purpose, shown != nullptr ? shown->material : -1).id;
        if (!sceneArrives(s.item % 4)) {
            e().dialogAsks.erase(askId);  // the dialog is answered Cancel
            return;
        }
        const std::string answered = folder + "/answered";
        std::string answer = answered + ".kivo";
        if (purpose == FileDialogPurpose::ExportObjSelected) answer = answered + ".obj";
        if (purpose == FileDialogPurpose::ExportGlb) answer = answered + ".glb";
        if (purpose == FileDialogPurpose::LoadTexture) answer = fixture("import/brick.png");
        if (purpose == FileDialogPurpose::ImportObj) answer = fixture("import/shapes.obj");
        const size_t entries = e().document.history.undoStack.size();
        e().handleFileDialogResult(askId, answer);
        frame();
        if (failure || !holdsItsFile(folder + "/other.kivo", "after a dialog's late answer, the scene")) return;
        if (e().document.scenePath != folder + "/other.kivo" || e().document.history.undoStack.size() != entries) {
            fail("a dialog asked for a scene replaced since acted on the scene that opened");
            return;
        }
        std::error_code ec;
        if (std::filesystem::exists(answer, ec) && answer.rfind(answered, 0) == 0) {
            fail("a dialog asked for a scene replaced since wrote " + answer);
            std::filesystem::remove(answer, ec);
            return;
        }
        if (e().statusLine.text.rfind("Nothing was done", 0) != 0) {
            fail("after a dialog's late answer the status line says \"" + e().statusLine.text + "\"");
        }
    }

    // A command that arrives from outside the frame ends the typing of a field first, as a click
    // elsewhere does; only a modal dialog's own field may keep the keyboard.
    void expectNoFieldTyped(const char* after) {
        const ImGuiID active = ImGui::GetActiveID();
        if (active != 0 && ImGui::GetInputTextState(active) != nullptr && ImGui::GetTopMostPopupModal() == nullptr) {
            fail(std::string("a field kept the keyboard through ") + after);
        }
    }

    // An image dropped on the window, or the answer of a texture dialog asked for the object shown:
    // a command that records its own entry while a field may be typed.
    void imageArrives(bool dropped) {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return;
        const std::string image = fixture("import/brick.png");
        if (dropped) {
            e().handleDroppedFile(image);
        } else {
            const SceneObject* shown = e().document.activeObject();
            if (shown == nullptr || shown->material < 0) return;
            e().handleFileDialogResult(e().rememberDialogAsk(FileDialogPurpose::LoadTexture, shown->material).id, image);
        }
        expectNoFieldTyped(dropped ? "an image dropped on the window" : "a texture dialog's answer");
        // The texture is no typed value: it is what the field's object and the rest are now.
        if (typingField != 0) typingBesideText = textBeside(e().document.state.scene, typingObject);
        frame();
    }

    // The window manager's close request while a field is typed, the prompt (when it asks)
    // answered Cancel: the field lets go as at a click elsewhere, whether the prompt asks or not.
    void closeWhileTyping() {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return;
        h->requestClose();
        frame();
        answerPrompt(2);
        if (!failure) expectNoFieldTyped("the window's close request");
    }

    // Two "Load..." dialogs open at once, asked for the materials of two objects, answered with
    // two images in either order: each material gets the image of its own dialog.
    void twoTextureDialogs(const Step& s) {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return;
        const Scene& scene = e().document.state.scene;
        int32_t materials[2] = {-1, -1};
        for (const auto& object : scene.objects) {
            const int32_t m = object->material;
            if (m < 0 || static_cast<size_t>(m) >= scene.materials.size() || m == materials[0]) continue;
            materials[materials[0] < 0 ? 0 : 1] = m;
            if (materials[1] >= 0) break;
        }
        if (materials[1] < 0) return;
        const std::string images[2] = {fixture("import/brick.png"), folder + "/second.png"};
        std::error_code ignored;
        std::filesystem::copy_file(images[0], images[1], std::filesystem::copy_options::skip_existing, ignored);
        int32_t asks[2];
        for (int i = 0; i < 2; ++i) asks[i] = e().rememberDialogAsk(FileDialogPurpose::LoadTexture, materials[i]).id;
        for (int k = 0; k < 2; ++k) {
            const int i = s.item % 2 == 0 ? k : 1 - k;
            queueDialogAnswer(e(), FileDialogPurpose::LoadTexture, asks[i], images[i]);
        }
        h->framesUntilRead(fileDialogAnswerEvent());
        if (typingField != 0) typingBesideText = textBeside(e().document.state.scene, typingObject);
        const Scene& now = e().document.state.scene;
        for (int i = 0; i < 2; ++i) {
            const Material& material = now.materials[static_cast<size_t>(materials[i])];
            const int32_t texture = material.baseColorTexture;
            const std::string name = texture >= 0 && static_cast<size_t>(texture) < now.textures.size()
                                         ? now.textures[static_cast<size_t>(texture)].name
                                         : "";
            if (name != fileNameOf(images[i])) {
                fail("the material \"" + material.name + "\" has the texture \"" + name + "\" where its own dialog gave \"" +
                     fileNameOf(images[i]) + "\" (" + e().statusLine.text + ")");
                return;
            }
        }
        frame();
    }

    // A click on Properties' "New" beside the material; true when it made a material.
    bool clickNewMaterial() {
        const WidgetRect r = e().properties.widgetRect("New");
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        const ImVec2 centre((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
        if (r.max.x <= r.min.x || properties == nullptr || !properties->InnerClipRect.Contains(centre)) return false;
        const size_t materials = e().document.state.scene.materials.size();
        clickAt(std::floor(centre.x), std::floor(centre.y));
        return e().document.state.scene.materials.size() == materials + 1;
    }

    // "New" makes a material and a texture is asked for it; Ctrl+Z takes it back and "New" makes
    // another in its place. The answer must reach nothing: what it was asked for is gone.
    void newMaterialRemade() {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr || !clickNewMaterial()) return;
        const SceneObject* shown = e().document.activeObject();
        if (shown == nullptr) return;
        const int32_t id = shown->id;
        const int32_t material = shown->material;
        const int32_t ask = e().rememberDialogAsk(FileDialogPurpose::LoadTexture, material).id;
        tapChord(ImGuiMod_Ctrl | ImGuiKey_Z);
        if (!clickNewMaterial()) {
            e().dialogAsks.erase(ask);
            return;
        }
        const SceneObject* remade = e().document.state.scene.findObject(id);
        if (remade == nullptr || remade->material != material) {
            e().dialogAsks.erase(ask);
            return;
        }
        const std::string before = sceneText(e().document.state.scene);
        queueDialogAnswer(e(), FileDialogPurpose::LoadTexture, ask, fixture("import/brick.png"));
        h->framesUntilRead(fileDialogAnswerEvent());
        ++remadeMaterials;
        if (sceneText(e().document.state.scene) != before) {
            fail("the texture asked for a material that was undone reached the new one in its place (" +
                 e().statusLine.text + ")");
        }
        frame();
    }

    // A click into the object's Name field and a text typed, its last key in the same batch of
    // events as an arrival that ends the typing: the name holds every key typed.
    void nameKeyAtArrival(const Step& s) {
        frame();
        if (ImGui::GetTopMostPopupModal() != nullptr) return;
        const SceneObject* shown = e().document.activeObject();
        if (shown == nullptr || !e().document.state.selection.isSelected(shown->id)) return;
        const int32_t id = shown->id;
        const int32_t material = shown->material;
        if (s.widget % 3 == 2 && material < 0) return;  // no texture is asked for then
        const WidgetRect r = e().properties.widgetRect("##name");
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        const ImVec2 centre((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
        if (r.max.x <= r.min.x || properties == nullptr || !properties->InnerClipRect.Contains(centre)) return;
        clickAt(std::floor(centre.x), std::floor(centre.y));
        if (ImGui::GetActiveID() != e().properties.nameField) clickAt(std::floor(centre.x), std::floor(centre.y));
        if (ImGui::GetActiveID() != e().properties.nameField || e().properties.nameObjectId != id) return;
        const std::string typed = kTexts[s.item];
        for (size_t i = 0; i + 1 < typed.size(); ++i) h->character(static_cast<unsigned char>(typed[i]));
        frame();
        h->sendText(typed.substr(typed.size() - 1));
        const std::string image = fixture("import/brick.png");
        switch (s.widget % 3) {
            case 0:
                h->queueDrop(image);
                h->framesUntilRead(SDL_EVENT_DROP_FILE);
                break;
            case 1:
                h->queueClose();
                h->framesUntilRead(SDL_EVENT_WINDOW_CLOSE_REQUESTED);
                break;
            default: {
                queueDialogAnswer(e(), FileDialogPurpose::LoadTexture,
                                  e().rememberDialogAsk(FileDialogPurpose::LoadTexture, material).id, image);
                h->framesUntilRead(fileDialogAnswerEvent());
            }
        }
        // The texture is no typed value: it is what the field's object and the rest are now.
        if (typingField != 0) typingBesideText = textBeside(e().document.state.scene, typingObject);
        frame();
        if (s.widget % 3 == 1) answerPrompt(2);
        const SceneObject* named = e().document.state.scene.findObject(id);
        if (named != nullptr && named->name.find(typed) == std::string::npos) {
            fail("the name \"" + named->name + "\" lost a key of \"" + typed + "\" typed in the frame of " +
                 kNameArrivals[s.widget % 3]);
        }
    }

    // A click into the object's or the material's Name field, a text typed, then Enter, Tab or
    // nothing (the field goes on typing into the next step).
    void typeName(const Step& s) {
        const WidgetRect r = e().properties.widgetRect(s.widget % 2 == 0 ? "##name" : "##matname");
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        const ImVec2 centre((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
        if (r.max.x <= r.min.x || properties == nullptr || !properties->InnerClipRect.Contains(centre)) return;
        clickAt(std::floor(centre.x), std::floor(centre.y));
        // The first click may only have closed a menu.
        if (!ImGui::GetIO().WantTextInput) clickAt(std::floor(centre.x), std::floor(centre.y));
        if (!ImGui::GetIO().WantTextInput) return;
        for (const char* c = kTexts[s.item]; *c != '\0'; ++c) h->character(static_cast<unsigned char>(*c));
        frame();
        if (s.frames % 3 == 1) tapKey(ImGuiKey_Tab);
        if (s.frames % 3 != 0) return;
        tapKey(ImGuiKey_Enter);
        // Undo and redo while Properties keeps the focus.
        if (s.widget / 2 % 3 >= 1) tapChord(ImGuiMod_Ctrl | ImGuiKey_Z);
        if (s.widget / 2 % 3 == 2) tapChord(ImGuiMod_Ctrl | ImGuiKey_Y);
    }
    void tapChord(ImGuiKeyChord chord) {
        setMods(chord, true);
        tapKey(static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_));
        setMods(chord, false);
        frame();
    }

    // A click on Properties' label column (the panel takes the focus, no field the keyboard),
    // then undo, redo or both by their keys.
    void undoInProperties(const Step& s) {
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        if (properties == nullptr || !properties->Active) return;
        const ImRect view = properties->InnerClipRect;
        clickAt(std::floor(view.Min.x + 4.0f), std::floor(view.Min.y + (view.Max.y - view.Min.y) * s.v));
        if (s.item % 3 != 1) tapChord(ImGuiMod_Ctrl | ImGuiKey_Z);
        if (s.item % 3 != 0) tapChord(ImGuiMod_Ctrl | ImGuiKey_Y);
    }

    // The Cube's Outliner row clicked (in Object Mode), then Tab (when not in Edit Mode) and A
    // with the pointer on the viewport: the Cube in Edit Mode with every vertex selected, so
    // Properties shows the Median of vertices whose means are no floats.
    void editAllVertices() {
        ImGuiWindow* viewport = ImGui::FindWindowByName("Viewport");
        if (viewport == nullptr || !viewport->Active) return;
        if (e().document.state.mode == EditorMode::Object) {
            const std::vector<OutlinerRow>& rows = e().outliner.lastRows;
            const auto cube = std::find_if(rows.begin(), rows.end(), [](const OutlinerRow& r) { return r.id == 2; });
            if (cube != rows.end()) clickAt(std::floor(cube->min.x + 40.0f), std::floor((cube->min.y + cube->max.y) * 0.5f));
        }
        h->mouseMove(std::floor(viewport->Pos.x + viewport->Size.x * 0.5f),
                     std::floor(viewport->Pos.y + viewport->Size.y * 0.5f));
        frame();
        frame();
        if (e().document.state.mode != EditorMode::Edit) tapKey(ImGuiKey_Tab);
        tapKey(ImGuiKey_A);
    }

    // A text field shows its subject's current value whenever it does not have the keyboard:
    // the object's Name, after the step has ended (a command run late in a frame, a Tools
    // button's, shows in the next one).
    void checkNameShown() {
        const PropertiesPanel& properties = e().properties;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const EditorDocument& d = e().document;
            const SceneObject* shown = const_cast<EditorDocument&>(d).activeObject();
            ImGuiWindow* window = ImGui::FindWindowByName("Properties");
            if (window == nullptr || !window->Active || shown == nullptr || !d.state.selection.isSelected(shown->id) ||
                properties.nameObjectId != shown->id || ImGui::GetActiveID() == properties.nameField) {
                return;
            }
            if (properties.nameBuffer == shown->name) return;
            if (attempt == 0) {
                frame();
            } else {
                fail("the Name field shows \"" + properties.nameBuffer + "\" where the object is named \"" +
                     shown->name + "\"");
            }
        }
    }

    // While Properties' Median edit is open, the vertices differ from where it began on one axis
    // at most: the one typed or dragged. Every other axis keeps every bit of every vertex.
    std::string axesMovedByTheMedian() {
        EditorDocument& d = e().document;
        if (!d.continuousEditOpen || e().properties.openEditLabel != "Move Vertices") return "";
        const SceneObject* now = d.editedObject();
        const SceneObject* start = now != nullptr ? d.editSnapshot.scene.findObject(now->id) : nullptr;
        if (start == nullptr || !start->mesh || start->mesh->positions.size() != now->mesh->positions.size()) return "";
        bool moved[3] = {false, false, false};
        const std::vector<glm::vec3>& before = start->mesh->positions;
        const std::vector<glm::vec3>& after = now->mesh->positions;
        for (size_t i = 0; i < after.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                moved[axis] = moved[axis] || std::memcmp(&before[i][axis], &after[i][axis], sizeof(float)) != 0;
            }
        }
        if (int(moved[0]) + int(moved[1]) + int(moved[2]) < 2) return "";
        std::string axes;
        for (int axis = 0; axis < 3; ++axis) {
            if (moved[axis]) axes += std::string(axes.empty() ? "" : " and ") + "XYZ"[axis];
        }
        return axes;
    }

    void tapKey(ImGuiKey key) {
        h->key(key, true);
        frame();
        h->key(key, false);
        frame();
    }

    void clickAt(float x, float y) {
        h->mouseMove(x, y);
        frame();
        h->mouseButton(0, true);
        frame();
        h->mouseButton(0, false);
        frame();
    }

    // A button of "Unsaved Changes" (Save, Don't Save, Cancel) or Escape, when it is open.
    void answerPrompt(int answer) {
        ImGuiWindow* window = ImGui::FindWindowByName("Unsaved Changes");
        if (topPopup() != "Unsaved Changes" || window == nullptr) return;
        if (answer == 3) {
            tapKey(ImGuiKey_Escape);
            return;
        }
        const ImGuiStyle& style = ImGui::GetStyle();
        clickAt(window->Pos.x + style.WindowPadding.x + buttonLeft(answer) + 60.0f,
                window->Pos.y + window->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f);
    }

    // Opens the picker of a colour row shown in Properties with a click on its colour square,
    // Ctrl+clicks a field of its first row of fields, types, then Enter, Escape or Escape twice.
    void typeInPicker(const Step& s) {
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        if (properties == nullptr || !properties->Active) return;
        std::vector<WidgetRect> rows;
        for (const auto& [id, r] : e().properties.lastWidgets) {
            const bool colour = std::string(id) == "##basecolor" || std::string(id) == "##lightcolor";
            if (colour && properties->InnerClipRect.Contains(ImVec2(r.max.x - 4, (r.min.y + r.max.y) * 0.5f))) rows.push_back(r);
        }
        if (rows.empty()) return;
        const WidgetRect row = rows[static_cast<size_t>(s.widget) % rows.size()];
        const float frameHeight = ImGui::GetFrameHeight();
        clickAt(row.max.x - frameHeight * 0.5f, (row.min.y + row.max.y) * 0.5f);
        frame();
        PickerFieldRow fields;
        if (!findPickerFieldRow(*h, [this] { frame(); }, &fields)) return;
        h->key(ImGuiMod_Ctrl, true);
        clickAt(fields.left + 4.0f + s.u * (fields.width - 8.0f), fields.middleY);
        h->key(ImGuiMod_Ctrl, false);
        frame();
        for (const char* c = kTexts[s.item]; *c != '\0'; ++c) h->character(static_cast<unsigned char>(*c));
        frame();
        if (s.frames % 4 == 0) {
            tapKey(ImGuiKey_Enter);
        } else {
            tapKey(ImGuiKey_Escape);
            if (s.frames % 4 != 1) tapKey(ImGuiKey_Escape);
        }
    }

  public:
    int checks = 0;   // frames in which the rules were checked
    int changes = 0;  // of those, frames in which the scene had changed
    int remadeMaterials = 0;  // materials made anew under a texture dialog asked for the first

  private:
    std::string folder;
    std::string lastWidget;  // the Properties widget the last step aimed at, for the trace
    EditorHarness* h = nullptr;
    std::optional<Failure> failure;
    std::string previousText;
    bool savedInEdit = false;  // the open edit was saved in its middle
    // The scene last read from the document's file, and which version of the file that was.
    std::string filePath;
    std::filesystem::file_time_type fileWritten;
    std::uintmax_t fileSize = 0;
    std::optional<Scene> fileScene;
    size_t previousUndo = 0, previousRedo = 0;
    uint64_t previousGeneration = 0;
    // The modal dialog open after the last frame, and the scene then.
    ImGuiWindow* modalWindow = nullptr;
    std::string modalSceneText;
    // The text field that has the keyboard, and the scene from when it took it.
    ImGuiID typingField = 0;
    uint64_t typingScene = 0;  // the document's scene generation then
    std::string typingStartText;
    // The object shown then, and the scene beside it.
    int32_t typingObject = 0;
    std::string typingBesideText;
    // The first object of a model that arrived in this step, and the models as the import made them.
    int32_t arrivedFirstId = 0;
    std::string arrivedText;
};

// Drops steps while the failure stays, chunks first, then one by one, within a budget of runs.
std::vector<Step> shrink(std::vector<Step> steps, const std::string& folder, std::string* message) {
    int budget = envNumber("KIVO_INVARIANT_SHRINK_RUNS", 40);
    for (size_t chunk = std::max<size_t>(steps.size() / 2, 1); chunk >= 1 && budget > 0; chunk /= 2) {
        for (size_t start = 0; start < steps.size() && budget > 0;) {
            std::vector<Step> shorter(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(start));
            shorter.insert(shorter.end(), steps.begin() + static_cast<std::ptrdiff_t>(std::min(start + chunk, steps.size())),
                           steps.end());
            --budget;
            RandomRun run(folder + "/" + std::to_string(budget));
            const std::optional<Failure> again = run.play(shorter);
            if (again) {
                shorter.resize(again->step + 1);
                steps = shorter;
                *message = again->message;
            } else {
                start += chunk;
            }
        }
        if (chunk == 1) break;
    }
    return steps;
}

// The seeds are spread over a few tests of their own, so that the sharded suite runs them side
// by side: test k plays every seed whose distance from the first is k modulo kSeedGroups.
constexpr int kSeedGroups = 8;

class EditRecording : public ::testing::TestWithParam<int> {};

TEST_P(EditRecording, EveryChangeOfTheSceneIsOneUndoableEntryAndMarksTheDocumentDirty) {
    const int seeds = envNumber("KIVO_INVARIANT_SEEDS", 16);
    const int framesPerSeed = envNumber("KIVO_INVARIANT_FRAMES", 400);
    const int firstSeed = envNumber("KIVO_INVARIANT_FIRST_SEED", 1);
    TempDir dir;
    for (int seed = firstSeed + GetParam(); seed < firstSeed + seeds; seed += kSeedGroups) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<unsigned>(seed));
        std::vector<Step> steps;
        const std::string folder = dir.path + "/seed" + std::to_string(seed);
        RandomRun run(folder + "/first");
        // About five frames a step.
        const std::optional<Failure> failure = run.play(steps, &random, static_cast<size_t>(framesPerSeed / 5));
        std::printf("seed %d: %zu steps, %d frames checked, %d with a changed scene, %d materials remade\n", seed,
                    steps.size(), run.checks, run.changes, run.remadeMaterials);
        if (!failure) continue;
        std::string message = failure->message;
        steps.resize(failure->step + 1);
        steps = shrink(steps, folder + "-shrink", &message);
        std::string sequence;
        for (size_t i = 0; i < steps.size(); ++i) sequence += "  " + std::to_string(i + 1) + ". " + describe(steps[i]) + "\n";
        ADD_FAILURE() << "seed " << seed << ": " << message << "\nshortest input found (" << steps.size()
                      << " steps):\n"
                      << sequence;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditRecording, ::testing::Range(0, kSeedGroups));

}  // namespace
}  // namespace kivo::test
