// The action table: the key texts the menus show, that no chord is bound twice where both could
// fire, and that every command has its row.
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "editor/action_table.h"

namespace kivo {
namespace {

TEST(ActionTable, MenuKeyTextsComeFromTheTable) {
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
        // The deletes by mode are reached by Delete's keys; commands without keys show none.
        {C::DeleteObjects, "X / Del"},     {C::DeleteElements, "X / Del"},  {C::SplitEdges, ""},
        {C::UvBox, ""},
    };
    for (const auto& [command, text] : cases) {
        EXPECT_EQ(shortcutText(command), text) << static_cast<int>(command);
    }
    EXPECT_EQ(ctrlShortcutLabel("N"), "Ctrl+N");
    EXPECT_EQ(ctrlShortcutLabel(""), "Ctrl+");
}

TEST(ActionTable, NoChordIsBoundTwiceWhereBothCouldFire) {
    // Global chords fire everywhere, so they may not reappear in a viewport scope either.
    std::set<ImGuiKeyChord> global;
    std::set<std::pair<int, ImGuiKeyChord>> scoped;
    for (const EditorAction& action : editorActions()) {
        for (const ImGuiKeyChord chord : action.chords) {
            if (action.scope == ShortcutScope::Global) {
                EXPECT_TRUE(global.insert(chord).second) << chord;
            }
        }
    }
    for (const EditorAction& action : editorActions()) {
        for (const ImGuiKeyChord chord : action.chords) {
            if (action.scope != ShortcutScope::Global) {
                EXPECT_EQ(global.count(chord), 0u) << chord;
                EXPECT_TRUE(scoped.insert({static_cast<int>(action.scope), chord}).second) << chord;
            }
        }
    }
}

TEST(ActionTable, EveryCommandHasItsOwnRowThatRunsAndIsNamed) {
    ASSERT_EQ(editorActions().size(), static_cast<size_t>(EditorCommand::Count));
    std::set<std::string> keyedLabels;
    for (size_t i = 0; i < editorActions().size(); ++i) {
        const EditorAction& action = editorActions()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(&editorAction(static_cast<EditorCommand>(i)), &action);
        EXPECT_NE(action.run, nullptr);
        if (action.command != EditorCommand::OpenProjectScene) {
            ASSERT_NE(action.label, nullptr);
            EXPECT_STRNE(action.label, "");
        }
        // Keys and their text come together: a key the menus do not name is a second key of a
        // row that names its first.
        EXPECT_EQ(action.chords.empty(), action.keyText == nullptr);
    }
}

}  // namespace
}  // namespace kivo
