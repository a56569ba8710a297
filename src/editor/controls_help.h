// The rows of the "Keyboard & Mouse Controls" window. Rows about keys name the commands of the
// action table whose keys they document, so the help cannot list a key that does not work or
// miss one that does. Data only; the window is drawn by the editor.
#pragma once

#include <string>
#include <vector>

#include "editor/action_table.h"

namespace kivo {

struct ControlsHelpRow {
    std::string input;
    const char* action;
    // The commands whose keys the input text names (empty for mouse rows).
    std::vector<EditorCommand> commands;
};

const std::vector<ControlsHelpRow>& controlsHelpRows();

// The About box's first line: product name and version.
std::string aboutProductLine();

// The open-source components of this build with their licences: the components, in order, whose
// licence texts the build gathers into THIRD_PARTY_LICENSES.md (cmake/third_party_licenses.cmake).
struct ComponentLicence {
    const char* component;
    const char* licence;
    // Code that another component bundles under a notice of its own: its text is in the file,
    // but the About box names only the components themselves, so it fits a small window.
    bool bundled = false;
};
const std::vector<ComponentLicence>& componentLicences();
// The rows the About box names: the components without the code they bundle.
const std::vector<ComponentLicence>& aboutComponents();

}  // namespace kivo
