/*
 * Writes the per-user XDG files that tie ".kivo" scene files to the running program.
 * registerFileAssociation takes the folders from the environment and the program path from
 * /proc/self/exe, then hands them to writeFileAssociation. That function writes the icon, then the
 * MIME package (followed by update-mime-database), then the desktop entry (followed by
 * update-desktop-database only where a mimeinfo.cache exists). Last, it merges the handler lines
 * into mimeapps.list by running withHandlerFirst on two groups. keepFirstError collects failures
 * so most steps still run, and registerFileAssociationInBackground does the same work in a forked
 * child that a thread reaps.
 */
#include "app/file_association.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "io/files.h"
#include "io/utf8_sanitize.h"
#include "kivo_version.h"

// Handed to posix_spawnp so each helper program gets this process's environment.
extern char** environ;

namespace kivo {
namespace {

// Stores only the first message, because `*ok` is already false after it; `ok` turns false on
// every call, and a null `error` just drops the text.
void keepFirstError(std::string* error, bool* ok, const std::string& message) {
    if (*ok && error) *error = message;
    *ok = false;
}

// An empty path counts as relative, so an unset variable never passes as a folder.
bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Creates every missing folder of `path` with mode 0700, as the XDG base directory rules ask
// for folders created on the user's behalf.
bool makeFolders(const std::string& path, std::string* error) {
    // Tries mkdir on the prefix before each '/' after the first character and then on the whole
    // path. Example: "/a/b" tries "/a", then "/a/b"; "/" itself is never created.
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') continue;
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        const int code = errno;
        struct stat info {};
        // EEXIST is accepted only for a folder; stat follows links, so a link to a folder also
        // passes.
        if (code == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        if (error) *error = "Cannot create folder " + prefix + ": " + std::generic_category().message(code);
        return false;
    }
    return true;
}

// Creating the folders first lets the atomic writer rely on the parent existing.
bool writeInFolder(const std::string& folder, const std::string& name, std::string_view bytes, std::string* error) {
    return makeFolders(folder, error) && writeFileAtomic(folder + "/" + name, bytes.data(), bytes.size(), error);
}

// Side length of a square PNG image from its header; 0 when the bytes are no such image.
uint32_t squarePngSize(std::string_view png) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes cover the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data, 4
    // CRC.
    if (png.size() < 33) return 0;
    for (size_t i = 0; i < sizeof(signature); ++i)
        if (static_cast<unsigned char>(png[i]) != signature[i]) return 0;
    auto bigEndian = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    // The first chunk must be IHDR with length 13; width sits at offset 16 and height at offset
    // 20, big-endian.
    if (bigEndian(8) != 13 || png.substr(12, 4) != "IHDR") return 0;
    const uint32_t width = bigEndian(16), height = bigEndian(20);
    // Example: a 256×256 image gives 256; 512×256, or anything wider than 4096, gives 0 and so no
    // icon.
    return width == height && width <= 4096 ? width : 0;
}

// Runs a program found on PATH with its output discarded and waits for it. A program that is
// not installed counts as success: the step it would do is optional.
bool runQuietly(const std::vector<std::string>& arguments, std::string* error) {
    // If the file actions cannot be set up, this returns false without filling `error`.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Sends stderr to the same /dev/null as stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp looks `argv[0]` up on PATH.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == ENOENT) return true;
    if (spawned != 0) {
        if (error) *error = "Cannot run " + arguments[0] + ": " + std::generic_category().message(spawned);
        return false;
    }
    int status = 0;
    pid_t waited = 0;
    do waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    // ECHILD: the process ignores SIGCHLD, so the child was reaped without a status.
    if (waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return true;
    if (error) *error = arguments[0] + " failed";
    return false;
}

// Tab, newline and carriage return pass here because desktopEntryExecArgument escapes them; other
// C0 characters and DEL reject the path.
bool hasControlCharacters(const std::string& text) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f) return true;
    }
    return false;
}

// Declares the scene type as a JSON subtype matched by "*.kivo"; the icon element is only written
// when an icon file was installed.
std::string mimePackage(bool withIcon) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    xml += std::string("  <mime-type type=\"") + kSceneMimeType + "\">\n";
    xml += "    <comment>" KIVO_PRODUCT_NAME " Project</comment>\n";
    xml += "    <sub-class-of type=\"application/json\"/>\n";
    if (withIcon) xml += std::string("    <icon name=\"") + kIconName + "\"/>\n";
    xml += "    <glob pattern=\"*.kivo\"/>\n";
    xml += "  </mime-type>\n</mime-info>\n";
    return xml;
}

// The "%f" field code makes launchers pass one opened file after the quoted program path.
std::string desktopEntry(const std::string& programPath, bool withIcon) {
    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.4\nName=" KIVO_PRODUCT_NAME "\n";
    entry += "Exec=" + desktopEntryExecArgument(programPath) + " %f\n";
    if (withIcon) entry += std::string("Icon=") + kIconName + "\n";
    entry += std::string("MimeType=") + kSceneMimeType + ";\n";
    entry += "Categories=Graphics;3DGraphics;\nTerminal=false\n";
    return entry;
}

// The file that holds the user's mimeapps.list: a symbolic link (kept with other settings
// elsewhere) is followed so the link itself survives the rename of the atomic writer.
bool mimeappsTarget(const std::string& path, std::string* target, std::string* error) {
    std::error_code code;
    const std::filesystem::path fsPath = utf8ToPath(path);
    // If the status cannot be read (for example, the file is missing), it does not count as a
    // link, so the plain path is written.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(fsPath, code))) {
        *target = path;
        return true;
    }
    // canonical needs the link target to exist, so a dangling link fails here instead of being
    // replaced.
    const std::filesystem::path resolved = std::filesystem::canonical(fsPath, code);
    if (code) {
        if (error) *error = "Cannot follow the link " + path + ": " + code.message();
        return false;
    }
    *target = pathToUtf8(resolved);
    return true;
}

bool writeHandlerLines(const std::string& configHome, std::string* error) {
    if (!makeFolders(configHome, error)) return false;
    std::string path;
    if (!mimeappsTarget(configHome + "/mimeapps.list", &path, error)) return false;
    std::string text;
    struct stat info {};
    // Only a confirmed missing file starts from empty text; any other lstat failure still goes to
    // readFile, which then reports the error.
    if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT) {
        if (!readFile(path, &text, error)) return false;  // never replace what could not be read
    }
    // GLib lists a user's handlers from the added associations (or a desktop file cache),
    // not from the entry's MimeType key alone; it writes both groups itself when asked.
    const std::string merged =
        withHandlerFirst(withHandlerFirst(text, "Default Applications", kSceneMimeType, kDesktopEntryId),
                         "Added Associations", kSceneMimeType, kDesktopEntryId);
    // Skips the write when the handler is already first, so the file is left untouched.
    if (merged == text) return true;
    return writeFileAtomic(path, merged.data(), merged.size(), error);
}

// Trims only spaces and tabs; an all-blank string gives an empty view.
std::string_view trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Splits after each "\n"; the last line may lack one.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Strips "\n" and then "\r", so CRLF lines compare the same as LF lines.
std::string_view withoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

// Example: "/opt/my app/k" is quoted as "\"/opt/my app/k\""; "/a%b" needs no quotes and becomes
// "/a%%b"; a\b is quoted with a doubled backslash and then doubled again, giving four backslashes.
std::string desktopEntryExecArgument(const std::string& argument) {
    // Characters that make the quoting rules require a quoted argument.
    static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    // An empty argument is still quoted, so it stays one argument instead of vanishing.
    if (argument.empty() || argument.find_first_of(reserved) != std::string::npos) {
        quoted = "\"";
        for (char c : argument) {
            // Inside double quotes only these four characters need a backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = argument;
    }
    // Launchers undo the string-value escapes first, then expand field codes, then unquote.
    std::string escaped;
    for (char c : quoted) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            case '%': escaped += "%%"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string withHandlerFirst(const std::string& mimeappsText, const std::string& group, const std::string& mimeType,
                             const std::string& desktopId) {
    const std::vector<std::string_view> lines = linesOf(mimeappsText);
    // Marks every key line for `mimeType` in the group; only the first one is rewritten, and the
    // rest are dropped.
    std::vector<bool> isOurKey(lines.size(), false);
    std::vector<std::string> otherHandlers;
    int firstHeader = -1, firstKey = -1;
    bool inGroup = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view body = trimmed(withoutLineEnd(lines[i]));
        if (!body.empty() && body[0] == '[') {
            const size_t close = body.find(']');
            // Each header resets `inGroup`, so keys in a repeated group header also count; a
            // header without ']' matches no group.
            inGroup = close != std::string_view::npos && body.substr(1, close - 1) == group;
            if (inGroup && firstHeader < 0) firstHeader = int(i);
            continue;
        }
        const size_t equals = body.find('=');
        // Blank lines, '#' comments and lines without '=' are kept untouched.
        if (!inGroup || body.empty() || body[0] == '#' || equals == std::string_view::npos) continue;
        // The key must match `mimeType` exactly after trimming; the comparison is case-sensitive.
        if (trimmed(body.substr(0, equals)) != mimeType) continue;
        isOurKey[i] = true;
        if (firstKey < 0) firstKey = int(i);
        std::string_view handlers = trimmed(body.substr(equals + 1));
        while (!handlers.empty()) {
            const size_t semicolon = handlers.find(';');
            const std::string handler(trimmed(handlers.substr(0, semicolon)));
            handlers = semicolon == std::string_view::npos ? std::string_view() : handlers.substr(semicolon + 1);
            // Drops empty entries, our own id and repeats, keeping the other handlers in their
            // first order.
            bool known = handler.empty() || handler == desktopId;
            for (const std::string& other : otherHandlers) known = known || other == handler;
            if (!known) otherHandlers.push_back(handler);
        }
    }

    // Example: "x=a.desktop;kivo3dstudio.desktop;b.desktop;" becomes
    // "x=kivo3dstudio.desktop;a.desktop;b.desktop;".
    std::string ourLine = mimeType + "=" + desktopId + ";";
    for (const std::string& handler : otherHandlers) ourLine += handler + ";";

    std::string out;
    out.reserve(mimeappsText.size() + ourLine.size() + 32);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (int(i) == firstKey) {
            out += ourLine;
            // Keeps the replaced line's own ending: "\n", "\r\n" or none at the end of the file.
            out += lines[i].substr(withoutLineEnd(lines[i]).size());
            continue;
        }
        if (isOurKey[i]) continue;  // later duplicates would contradict the first
        out += lines[i];
        // The group exists but has no key, so the line goes directly under its first header.
        if (int(i) == firstHeader && firstKey < 0) {
            if (out.back() != '\n') out += '\n';
            out += ourLine + "\n";
        }
    }
    // The group is missing, so it is appended; a blank line separates it from non-blank preceding
    // text.
    if (firstHeader < 0) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        if (!out.empty() && trimmed(withoutLineEnd(lines.back())).size() > 0) out += '\n';
        out += "[" + group + "]\n" + ourLine + "\n";
    }
    return out;
}

bool fileAssociationFoldersFromEnvironment(FileAssociationSetup* setup) {
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string home = variable("HOME");
    const std::string dataHome = variable("XDG_DATA_HOME");
    const std::string configHome = variable("XDG_CONFIG_HOME");
    // Example: XDG_DATA_HOME="share" with HOME="/home/u" gives "/home/u/.local/share"; with no
    // absolute HOME the folder stays empty and the result is false.
    setup->dataHome = isAbsolute(dataHome) ? dataHome : isAbsolute(home) ? home + "/.local/share" : "";
    setup->configHome = isAbsolute(configHome) ? configHome : isAbsolute(home) ? home + "/.config" : "";
    return !setup->dataHome.empty() && !setup->configHome.empty();
}

bool currentProgramPath(std::string* path) {
    std::error_code code;
    // /proc/self/exe names the running program's file on Linux.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) return false;
    // A replaced or deleted program file reads as "<path> (deleted)", which names nothing.
    if (!std::filesystem::is_regular_file(program, code)) return false;
    *path = pathToUtf8(program);
    return true;
}

bool writeFileAssociation(const FileAssociationSetup& setup, std::string* error) {
    bool ok = true;
    std::string message;
    // Returns before any file is written, so relative folders never produce partial output.
    if (!isAbsolute(setup.dataHome) || !isAbsolute(setup.configHome)) {
        if (error) *error = "The data and configuration folders must be absolute paths";
        return false;
    }

    const uint32_t iconSize = squarePngSize(setup.iconPng);
    // A bad icon is reported, but the remaining steps still run without any icon references.
    if (!setup.iconPng.empty() && iconSize == 0) keepFirstError(error, &ok, "The icon is not a square PNG image");
    if (iconSize > 0) {
        const std::string size = std::to_string(iconSize);
        // Example: a 256 px icon goes to icons/hicolor/256x256/apps/kivo3dstudio.png.
        const std::string folder = setup.dataHome + "/icons/hicolor/" + size + "x" + size + "/apps";
        if (!writeInFolder(folder, std::string(kIconName) + ".png", setup.iconPng, &message))
            keepFirstError(error, &ok, message);
    }

    const std::string mimeFolder = setup.dataHome + "/mime";
    const std::string package = mimePackage(iconSize > 0);
    if (!writeInFolder(mimeFolder + "/packages", "kivo3dstudio.xml", package, &message)) {
        keepFirstError(error, &ok, message);
    } else if (setup.updateCaches && !runQuietly({"update-mime-database", mimeFolder}, &message)) {
        keepFirstError(error, &ok, message);
    }

    // Desktop entries are UTF-8 text without control characters: a program path that cannot
    // be written as one gets no handler, rather than a handler that starts something else.
    if (!isAbsolute(setup.programPath) || !isValidUtf8(setup.programPath) || hasControlCharacters(setup.programPath)) {
        keepFirstError(error, &ok, "The program path cannot be written in a desktop entry: " + sanitizeUtf8(setup.programPath));
        return ok;
    }
    const std::string entry = desktopEntry(setup.programPath, iconSize > 0);
    const std::string applications = setup.dataHome + "/applications";
    if (!writeInFolder(applications, kDesktopEntryId, entry, &message)) {
        keepFirstError(error, &ok, message);
        return ok;  // a default handler without its entry would name nothing
    }
    // Where the user's entries are indexed, the index hides entries it does not list.
    struct stat info {};
    // Without an existing mimeinfo.cache nothing hides the new entry, so the tool is not run.
    if (setup.updateCaches && ::stat((applications + "/mimeinfo.cache").c_str(), &info) == 0 &&
        !runQuietly({"update-desktop-database", applications}, &message))
        keepFirstError(error, &ok, message);
    // Runs last, so mimeapps.list only names an entry that was just written.
    if (!writeHandlerLines(setup.configHome, &message)) keepFirstError(error, &ok, message);
    return ok;
}

// An empty view installs no icon.
void registerFileAssociation() { registerFileAssociation(std::string_view()); }

void registerFileAssociation(std::string_view iconPng) {
    // Runs before anything else at start-up: not even a failed allocation may stop the program.
    try {
        FileAssociationSetup setup;
        if (!fileAssociationFoldersFromEnvironment(&setup) || !currentProgramPath(&setup.programPath)) return;
        setup.iconPng = iconPng;
        writeFileAssociation(setup, nullptr);
    } catch (...) {
    }
}

// fork duplicates only the calling thread, which is why the header asks for a single-threaded
// caller.
std::thread registerFileAssociationInBackground(std::string_view iconPng) {
    const pid_t child = ::fork();
    // When fork fails the work runs here, and the returned thread is empty and not joinable.
    if (child < 0) {
        registerFileAssociation(iconPng);
        return {};
    }
    if (child == 0) {
        registerFileAssociation(iconPng);
        ::_exit(0);  // no exit handlers, no flushing of buffers copied from the parent
    }
    // Captures the child's pid by value, so the thread can outlive this call.
    auto reap = [child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        // Creating a thread may throw; in that case the child is waited for here instead.
        return std::thread(reap);
    } catch (...) {
        reap();
        return {};
    }
}

}  // namespace kivo
