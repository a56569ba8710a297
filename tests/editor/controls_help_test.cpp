// The controls help against the one shortcut table, and the About box's product line.
#include <set>

#include <gtest/gtest.h>

#include "editor/controls_help.h"
#include "kivo_version.h"

namespace kivo::test {
namespace {

TEST(ControlsHelp, DocumentsExactlyTheCommandsThatHaveKeys) {
    std::set<EditorCommand> withKeys;
    for (const Shortcut& shortcut : shortcutTable()) {
        withKeys.insert(shortcut.command);
    }
    std::set<EditorCommand> documented;
    for (const ControlsHelpRow& row : controlsHelpRows()) {
        for (EditorCommand command : row.commands) {
            EXPECT_TRUE(withKeys.count(command)) << row.input << " documents a command no key reaches";
            documented.insert(command);
        }
    }
    for (EditorCommand command : withKeys) {
        EXPECT_TRUE(documented.count(command)) << "the key " << shortcutText(command) << " is missing from the help";
    }
}

TEST(ControlsHelp, KeyRowsNameTheKeysOfTheTable) {
    struct Case {
        const char* action;
        const char* input;
    };
    const Case cases[] = {
        {"Frame selected / frame all", "F / Home"},
        {"Front / right / top view", "Numpad 1 / Numpad 3 / Numpad 7 (Ctrl: opposite)"},
        {"Delete", "X / Del"},
        {"Undo / redo", "Ctrl+Z / Ctrl+Shift+Z"},
        {"New project / open project / save scene", "Ctrl+N / Ctrl+O / Ctrl+S"},
        {"Duplicate objects", "Shift+D"},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const ControlsHelpRow& row : controlsHelpRows()) {
            if (std::string(row.action) == c.action) {
                EXPECT_EQ(row.input, c.input);
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.action;
    }
}

TEST(ControlsHelp, AboutNamesProductAndVersion) {
    EXPECT_EQ(aboutProductLine(), std::string(KIVO_PRODUCT_NAME) + " " + KIVO_VERSION);
    EXPECT_NE(aboutProductLine().find("0."), std::string::npos);
}

}  // namespace
}  // namespace kivo::test
