// The shortcut table: the texts the menus show, and that no chord is bound twice in one scope.
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "editor/shortcuts.h"

namespace kivo {
namespace {

// Each command's menu text must equal the expected string exactly, so a changed binding in the
// shortcut table needs its string changed here too.
TEST(Shortcuts, MenuTextsComeFromTheTable) {
    using C = EditorCommand;
    const std::pair<C, const char*> cases[] = {
        {C::NewProject, "Ctrl+N"},         {C::OpenProject, "Ctrl+O"},      {C::Save, "Ctrl+S"},
        {C::SaveAs, "Ctrl+Shift+S"},       {C::Quit, "Ctrl+Q"},             {C::BuildAndRun, "F5"},
        {C::Undo, "Ctrl+Z"},               {C::Redo, "Ctrl+Shift+Z"},       {C::SelectAll, "A"},
        {C::DeselectAll, "Alt+A"},         {C::InvertSelection, "Ctrl+I"},  {C::Duplicate, "Shift+D"},
        {C::Delete, "X / Del"},            {C::ToggleEditMode, "Tab"},      {C::VertexSelect, "1"},
        {C::EdgeSelect, "2"},              {C::FaceSelect, "3"},            {C::Extrude, "E"},
        {C::MergeAtCenter, "M"},           {C::FrameSelected, "F"},         {C::FrameAll, "Home"},
        {C::ViewFront, "Numpad 1"},        {C::ViewBack, "Ctrl+Numpad 1"},  {C::ViewRight, "Numpad 3"},
        {C::ViewLeft, "Ctrl+Numpad 3"},    {C::ViewTop, "Numpad 7"},        {C::ViewBottom, "Ctrl+Numpad 7"},
        {C::ToggleOrthographic, "Numpad 5"}, {C::ToggleWireframe, "Z"},    {C::ToggleXray, "Alt+Z"},
        {C::GizmoMove, "G"},               {C::GizmoRotate, "R"},           {C::GizmoScale, "S"},
    };
    for (const auto& [command, text] : cases) {
        // The command is printed as its integer value, so a failure names which enum entry gave
        // the wrong text.
        EXPECT_EQ(shortcutText(command), text) << static_cast<int>(command);
    }
    EXPECT_EQ(ctrlShortcutLabel("N"), "Ctrl+N");
    // An empty key name still gives the "Ctrl+" prefix, so the label is the prefix followed by the
    // name as passed.
    EXPECT_EQ(ctrlShortcutLabel(""), "Ctrl+");
}

TEST(Shortcuts, NoChordIsBoundTwiceWhereBothCouldFire) {
    // Global chords fire everywhere, so they may not reappear in a viewport scope either.
    std::set<ImGuiKeyChord> global;
    // Scoped chords are keyed by scope and chord, so one chord may be bound in two different
    // non-global scopes but not twice in the same one.
    std::set<std::pair<int, ImGuiKeyChord>> scoped;
    for (const Shortcut& shortcut : shortcutTable()) {
        if (shortcut.scope == ShortcutScope::Global) {
            // insert returns false in second on a duplicate, which fails the expectation and
            // prints the chord.
            EXPECT_TRUE(global.insert(shortcut.chord).second) << shortcut.chord;
        }
    }
    // This pass needs every global chord from the first pass. Checked in a single loop, a scoped
    // entry listed before its global twin would slip through.
    for (const Shortcut& shortcut : shortcutTable()) {
        if (shortcut.scope != ShortcutScope::Global) {
            EXPECT_EQ(global.count(shortcut.chord), 0u) << shortcut.chord;
            EXPECT_TRUE(scoped.insert({static_cast<int>(shortcut.scope), shortcut.chord}).second) << shortcut.chord;
        }
    }
}

}  // namespace
}  // namespace kivo
