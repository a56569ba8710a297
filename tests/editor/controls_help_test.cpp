// The controls help against the action table and its texts as written for reading, and the
// About box's product line.
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "editor/controls_help.h"
#include "kivo_version.h"

namespace kivo::test {
namespace {

// Checks both directions: each command a help row lists must be reachable by some key chord in the
// action table, and each command that has a chord must appear in at least one row.
TEST(ControlsHelp, DocumentsExactlyTheCommandsThatHaveKeys) {
    std::set<EditorCommand> withKeys;
    for (const EditorAction& action : editorActions()) {
        // Actions with an empty chord list have no key, so the help is not required to list them.
        if (!action.chords.empty()) {
            withKeys.insert(action.command);
        }
    }
    std::set<EditorCommand> documented;
    for (const ControlsHelpRow& row : controlsHelpRows()) {
        for (EditorCommand command : row.commands) {
            // On a std::set, count returns 0 or 1, so it acts as a membership test; the failure
            // names the row's input text.
            EXPECT_TRUE(withKeys.count(command)) << row.input << " documents a command no key reaches";
            documented.insert(command);
        }
    }
    for (EditorCommand command : withKeys) {
        // The failure names the missing command by its shortcut text, so the absent key can be
        // read from the log.
        EXPECT_TRUE(documented.count(command)) << "the key " << shortcutText(command) << " is missing from the help";
    }
}

// Rows are compared pairwise by index after the counts match, so a reordered, added or dropped row
// fails; each failure message carries its index.
TEST(ControlsHelp, RowsReadAsWritten) {
    struct Row {
        const char* input;
        const char* action;
    };
    // Every row in order; three rows go beyond the written table (invert, save as, quit).
    const Row written[] = {
        {"Middle mouse drag / Alt + Left drag", "Orbit"},
        {"Shift + Middle drag / Right drag", "Pan"},
        {"Mouse wheel / Ctrl + Middle drag", "Zoom"},
        {"Click axis in the gizmo (top right)", "Align view to axis"},
        {"F / Home", "Frame selected / frame all"},
        {"Numpad 1 / 3 / 7 (Ctrl: opposite)", "Front / right / top view"},
        {"Numpad 5", "Toggle perspective / orthographic"},
        {"Left click", "Select (object, vertex, edge or face)"},
        {"Shift + click", "Toggle selection"},
        {"Ctrl + click", "Remove from selection"},
        {"Left drag on empty space", "Box select (Shift: add, Ctrl: remove)"},
        {"A / Alt + A", "Select all / deselect all"},
        {"G / R / S", "Gizmo: move / rotate / scale"},
        {"Tab", "Toggle Object / Edit Mode"},
        {"1 / 2 / 3 (Edit Mode)", "Vertex / edge / face select"},
        {"E (Edit Mode)", "Extrude"},
        {"M (Edit Mode)", "Merge at center"},
        {"Ctrl+I (Edit Mode)", "Invert selection"},
        {"X / Delete", "Delete"},
        {"Shift + D", "Duplicate objects"},
        {"Z / Alt + Z", "Wireframe overlay / X-ray"},
        {"F5", "Build and run the scene as a web game"},
        {"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"},
        {"Ctrl+N / O / S", "New project / open project / save scene"},
        {"Ctrl+Shift+S", "Save scene as"},
        {"Ctrl+Q", "Quit"},
    };
    const std::vector<ControlsHelpRow>& rows = controlsHelpRows();
    // This is an ASSERT rather than an EXPECT, so the loop below never indexes past the shorter of
    // the two lists.
    ASSERT_EQ(rows.size(), std::size(written));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].input, written[i].input) << i;
        // Because action is a C string, STREQ compares its characters rather than its address.
        EXPECT_STREQ(rows[i].action, written[i].action) << i;
    }
}

TEST(ControlsHelp, AboutNamesProductAndVersion) {
    EXPECT_EQ(aboutProductLine(), std::string(KIVO_PRODUCT_NAME) + " " + KIVO_VERSION);
    // This requires the version text to contain "0.", so a version such as "1.2" would fail this
    // check even though the line above passes.
    EXPECT_NE(aboutProductLine().find("0."), std::string::npos);
}

}  // namespace
}  // namespace kivo::test
