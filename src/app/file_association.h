// Per-user association of ".kivo" scene files with this program on XDG desktops: a MIME type
// package, a desktop entry that opens a scene with the program, the program's icon and the
// default-handler line in mimeapps.list. Written anew at every start; nothing here reports to
// the user, and no system-wide file is ever touched.
#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace kivo {

// Registers the running program (found through /proc/self/exe) in the folders named by HOME,
// XDG_DATA_HOME and XDG_CONFIG_HOME. Every failure is ignored and nothing is printed.
void registerFileAssociation();
// The same, also installing `iconPng` (a square PNG file's bytes) as the program's and the
// scene files' icon. Empty bytes install no icon.
void registerFileAssociation(std::string_view iconPng);
// The same in a child process, so that the caller goes on at once. The returned thread waits for
// the child (which is thus never left a zombie) and must be joined before the program ends. When
// no child can be started the work is done here; without a thread the child is waited for here.
// Call it while the process has no other thread, as a forked child may only rely on this one.
std::thread registerFileAssociationInBackground(std::string_view iconPng);

inline constexpr const char* kSceneMimeType = "application/x-kivo-project";
inline constexpr const char* kDesktopEntryId = "kivo3dstudio.desktop";
inline constexpr const char* kIconName = "kivo3dstudio";

// Everything the association is written from, so it can be written into any folders.
struct FileAssociationSetup {
    std::string dataHome;    // absolute; receives mime/, applications/ and icons/
    std::string configHome;  // absolute; receives mimeapps.list
    std::string programPath; // absolute path of the program file, valid UTF-8
    std::string_view iconPng;   // empty: no icon file and no icon reference
    bool updateCaches = true; // run update-mime-database (and update-desktop-database where
                                 // the user's entries are indexed) when installed
};

// Fills the two folders from the environment as the XDG base directory rules say: an XDG
// variable counts only when it holds an absolute path, otherwise HOME/.local/share and
// HOME/.config. False when a folder cannot be determined.
bool fileAssociationFoldersFromEnvironment(FileAssociationSetup* setup);

// The running program's absolute path; false when it cannot be read or the file was deleted.
bool currentProgramPath(std::string* path);

// Writes the MIME package, the desktop entry, the icon (when given) and the default-handler
// line, and refreshes the MIME cache. Each step is tried even when an earlier one failed; the
// result is false when any step failed, with the first failure's message in `error`.
// A mimeapps.list that exists but cannot be read is left alone (it is never replaced blindly).
bool writeFileAssociation(const FileAssociationSetup& setup, std::string* error);

// One argument of a desktop entry's Exec key, quoted and escaped so that launchers pass
// `argument` through unchanged (quoting rules, "%%" for "%", then the string-value escapes).
std::string desktopEntryExecArgument(const std::string& argument);

// The text of a mimeapps.list with `desktopId` first in the value of `mimeType` in `group`
// ("Default Applications", "Added Associations"); the group is appended when missing. Every
// other line, group and handler is kept as it was.
std::string withHandlerFirst(const std::string& mimeappsText, const std::string& group, const std::string& mimeType,
                             const std::string& desktopId);

}  // namespace kivo
