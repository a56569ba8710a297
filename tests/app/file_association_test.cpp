/*
 * Tests for making the program the handler of scene files on a freedesktop desktop: the shared
 * MIME package, the desktop entry, the icon and the user's mimeapps.list. Each test builds a
 * private Home whose data and configuration folders are passed either in a FileAssociationSetup
 * or, through ScopedEnvironment, in the process environment, and then checks the files written
 * there byte for byte. Where a desktop tool is installed (gio, xdg-mime, desktop-file-validate,
 * update-mime-database, update-desktop-database), the tests also ask it to confirm the result;
 * most such checks are skipped when the tool is missing, but the xdg-mime test asserts that it is
 * present. ScopedEnvironment restores every variable it changed when it goes out of scope, so each
 * test or case leaves the environment as it found it.
 */
#include "app/file_association.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "support/test_support.h"

namespace kivo {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Wraps the text in single quotes and turns each embedded single quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'; every other byte passes through literally.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The shell's command -v exits with 0 only when it finds the name; its output and errors are
// thrown away, so only the status matters.
bool hasProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command (with its standard error when asked) and its exit status.
std::string run(const std::string& command, int* status = nullptr, bool withErrors = false) {
    std::string output;
    // The redirection is appended after the whole command, so standard error either joins the
    // captured text or is dropped and cannot reach the test's own output.
    FILE* pipe = ::popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    // If the pipe cannot be opened, the result is empty and *status keeps whatever value the
    // caller gave it, for example -1.
    if (!pipe) return output;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, got);
    const int result = ::pclose(pipe);
    // A command ended by a signal has no exit code and reports -1, which never equals the 0 the
    // tests expect.
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// With no newline, find gives npos and substr keeps the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A private home with its own data and configuration folders, named in the environment of
// the desktop tools the tests call.
struct Home {
    // Members are initialised in declaration order, so dir must stay first: both folder paths
    // below are built from it.
    TempDir dir;
    std::string dataHome = dir.file("data");
    std::string configHome = dir.file("config");

    // A prefix for shell commands, ending in a space so the command can follow directly;
    // XDG_DATA_DIRS is fixed so that the system-wide MIME and application data the tools read is
    // the same whatever the test runner's environment holds.
    std::string env() const {
        return "env HOME=" + shellQuote(dir.path) + " XDG_DATA_HOME=" + shellQuote(dataHome) +
               " XDG_CONFIG_HOME=" + shellQuote(configHome) + " XDG_DATA_DIRS=/usr/local/share:/usr/share ";
    }
    // Only the folders and the program path are filled; iconPng keeps its default, so setups from
    // here install no icon unless a test sets one.
    FileAssociationSetup setup(const std::string& programPath) const {
        FileAssociationSetup result;
        result.dataHome = dataHome;
        result.configHome = configHome;
        result.programPath = programPath;
        return result;
    }
    std::string entryPath() const { return dataHome + "/applications/kivo3dstudio.desktop"; }
    std::string mimeappsPath() const { return configHome + "/mimeapps.list"; }
};

// A program that records its own path and its arguments, one per line, in `record`.
void writeRecordingProgram(const std::string& path, const std::string& record) {
    // printf repeats '%s\n' for each argument, so the record holds $0 and then every argument on
    // its own line, for example the program path followed by the scene path; the record path is
    // shell-quoted because temporary folders may contain spaces.
    test::writeText(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " + shellQuote(record) + "\n");
    ::chmod(path.c_str(), 0755);
}

// Sets variables for one test and puts the old values back afterwards.
struct ScopedEnvironment {
    // The value before each set, with nullopt meaning the variable was unset; a name set twice
    // appears twice.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        // A null value unsets the variable instead of setting it to an empty string, which the
        // folder rules treat differently.
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    ~ScopedEnvironment() {
        // Restoring in reverse order means that, for a name set several times, the value from
        // before the first set is the one left in place.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
};

// Runs `registration` with the home's folders in the environment; it must print nothing.
void registerSilentlyIn(const Home& home, const std::function<void()>& registration) {
    ScopedEnvironment environment;
    environment.set("HOME", home.dir.path.c_str());
    environment.set("XDG_DATA_HOME", home.dataHome.c_str());
    environment.set("XDG_CONFIG_HOME", home.configHome.c_str());
    // Capture starts before the call so that anything the registration prints is caught; the two
    // expectations then require both streams to be empty.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    registration();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

std::string squarePng(int size) {
    // Four channels per pixel, all bytes 0x80: a size of 48 gives 48 * 48 * 4 = 9216 bytes, and
    // the row stride passed below is size * 4.
    std::vector<unsigned char> pixels(size_t(size * size * 4), 0x80);
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int length) {
            // The writer hands over the encoded PNG in chunks; each is appended to the string
            // passed as the context pointer.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(length));
        },
        &png, size, size, 4, pixels.data(), size * 4);
    return png;
}

void expectValidEntry(const std::string& path) {
    // Without the validator the check passes silently.
    if (!hasProgram("desktop-file-validate")) return;
    int status = -1;
    // Errors are captured along with the output, and both a zero status and an empty report are
    // required, so warnings fail the test as well as errors.
    const std::string complaints = run("desktop-file-validate " + shellQuote(path), &status, true);
    EXPECT_EQ(status, 0) << complaints;
    EXPECT_EQ(complaints, "") << test::readText(path);
}

TEST(FileAssociation, StartupRegistersTheRunningProgramForSceneFiles) {
    Home home;
    std::string exe;
    ASSERT_TRUE(currentProgramPath(&exe));
    // The program path must be the target of /proc/self/exe, the running test binary itself.
    EXPECT_EQ(exe, fs::read_symlink("/proc/self/exe").string());
    registerSilentlyIn(home, [] { registerFileAssociation(); });

    const std::string package = test::readText(home.dataHome + "/mime/packages/kivo3dstudio.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-kivo-project\">"), std::string::npos) << package;
    EXPECT_NE(package.find("<comment>KIVO 3D Studio Project</comment>"), std::string::npos) << package;
    EXPECT_NE(package.find("<glob pattern=\"*.kivo\"/>"), std::string::npos) << package;
    // registerFileAssociation is called without an icon, so neither the package nor the entry may
    // name one and no icons folder may appear.
    EXPECT_EQ(package.find("<icon"), std::string::npos) << "no icon was given";
    if (hasProgram("update-mime-database")) {
        EXPECT_TRUE(test::fileExists(home.dataHome + "/mime/mime.cache"));
    }

    const std::string entry = test::readText(home.entryPath());
    EXPECT_NE(entry.find("\nName=KIVO 3D Studio\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-kivo-project;\n"), std::string::npos) << entry;
    // The literal Exec form is checked only when the path has none of the characters that need
    // quoting; ProgramPathsAreQuotedForLaunchers covers those.
    if (exe.find_first_of(" \"'\\$%`") == std::string::npos) {
        EXPECT_NE(entry.find("\nExec=" + exe + " %f\n"), std::string::npos) << entry;
    }
    EXPECT_EQ(entry.find("Icon="), std::string::npos) << entry;
    expectValidEntry(home.entryPath());
    // On a fresh home both groups are created, with the Default Applications group first and the
    // Added Associations group after a blank line.
    EXPECT_EQ(test::readText(home.mimeappsPath()),
              "[Default Applications]\napplication/x-kivo-project=kivo3dstudio.desktop;\n"
              "\n[Added Associations]\napplication/x-kivo-project=kivo3dstudio.desktop;\n");
    EXPECT_FALSE(fs::exists(home.dataHome + "/icons"));

    // The desktop's own libraries agree: GLib loads the entry (its program exists), makes it
    // the default handler and offers it among the recommended ones.
    if (hasProgram("gio")) {
        // gio names the default handler on the first line of its answer and lists the recommended
        // ones, each after a tab, further down.
        const std::string answer = run(home.env() + "gio mime application/x-kivo-project");
        EXPECT_NE(firstLine(answer).find("kivo3dstudio.desktop"), std::string::npos) << answer;
        const size_t recommended = answer.find("Recommended applications:");
        ASSERT_NE(recommended, std::string::npos) << answer;
        EXPECT_NE(answer.find("\tkivo3dstudio.desktop", recommended), std::string::npos) << answer;
    }
}

TEST(FileAssociation, DesktopToolsFindTheHandlerAndTheTypeOfAScene) {
    // This test cannot pass without xdg-mime, so its absence is a failure rather than a skip.
    ASSERT_TRUE(hasProgram("xdg-mime")) << "xdg-utils is part of the set-up";
    Home home;
    const std::string program = home.dir.file("kivo");
    writeRecordingProgram(program, home.dir.file("record"));
    std::string error;
    ASSERT_TRUE(writeFileAssociation(home.setup(program), &error)) << error;

    EXPECT_EQ(run(home.env() + "xdg-mime query default application/x-kivo-project"), "kivo3dstudio.desktop\n");

    // The scene is real JSON, so the answer comes from the glob, not from a content guess.
    const std::string scene = home.dir.file("Level 1.kivo");
    fs::copy_file(test::fixture("scene_file/small_scene.kivo"), scene);
    // The scene's name contains a space, so it is shell-quoted; the expected answer ends with the
    // newline xdg-mime prints.
    EXPECT_EQ(run(home.env() + "XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " + shellQuote(scene)),
              "application/x-kivo-project\n");
}

TEST(FileAssociation, FoldersFollowTheBaseDirectoryRules) {
    // A null field means the variable is unset. Relative or empty XDG values fall back to the
    // folders under HOME; two absolute XDG values work without HOME; with HOME unset, empty or
    // relative, any missing XDG value makes the lookup fail.
    struct Case {
        const char* home;
        const char* dataHome;
        const char* configHome;
        bool found;
        const char* expectedData;
        const char* expectedConfig;
    } cases[] = {
        {"/home/ann", nullptr, nullptr, true, "/home/ann/.local/share", "/home/ann/.config"},
        {"/home/ann", "/x/data", "/x/config", true, "/x/data", "/x/config"},
        {"/home/ann", "", "", true, "/home/ann/.local/share", "/home/ann/.config"},
        {"/home/ann", "relative/data", "./config", true, "/home/ann/.local/share", "/home/ann/.config"},
        {nullptr, "/x/data", "/x/config", true, "/x/data", "/x/config"},
        {nullptr, "/x/data", nullptr, false, "", ""},
        {"", nullptr, nullptr, false, "", ""},
        {"relative", nullptr, nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case starts from the variables the previous case
        // restored.
        ScopedEnvironment environment;
        environment.set("HOME", c.home);
        environment.set("XDG_DATA_HOME", c.dataHome);
        environment.set("XDG_CONFIG_HOME", c.configHome);
        FileAssociationSetup setup;
        const bool found = fileAssociationFoldersFromEnvironment(&setup);
        SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(found, c.found);
        // The folders are compared only on success; a failed lookup may leave them in any state.
        if (c.found) {
            EXPECT_EQ(setup.dataHome, c.expectedData);
            EXPECT_EQ(setup.configHome, c.expectedConfig);
        }
    }
}

// Each folder name is a path component of the program; the Exec value is the program path
// as the entry must spell it, followed by " %f".
TEST(FileAssociation, ProgramPathsAreQuotedForLaunchers) {
    struct Case {
        const char* folder;
        // A trailing double quote marks a case where the whole path is quoted in Exec; the opening
        // quote is added before the temporary folder's path when the expected line is built. As
        // C++ literals these double their backslashes: for double"quote the entry itself holds a
        // doubled backslash before the quote, the quote escape being escaped again as an entry
        // string. The percent cases are unquoted or quoted only for their space, with % doubled.
        const char* execPath;  // after the temporary folder's path, which needs no quoting
    } cases[] = {
        {"plain-name_1.0", "/plain-name_1.0/kivo"},
        {"with space", "/with space/kivo\""},
        {"double\"quote", "/double\\\\\"quote/kivo\""},
        {"single'quote", "/single'quote/kivo\""},
        {"dollar$HOME", "/dollar\\\\$HOME/kivo\""},
        {"back\\slash", "/back\\\\\\\\slash/kivo\""},
        {"back`tick`", "/back\\\\`tick\\\\`/kivo\""},
        {"semi;amp&pipe|", "/semi;amp&pipe|/kivo\""},
        {"glob*?~#()<>", "/glob*?~#()<>/kivo\""},
        {"tab\there", "/tab\\there/kivo\""},
        {"percent%f", "/percent%%f/kivo"},
        {"percent% space", "/percent%% space/kivo\""},
        {"Ünïcode 日本", "/Ünïcode 日本/kivo\""},
    };
    // Looked up once, since every case would ask the same question.
    const bool canLaunch = hasProgram("gio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Home home;
        const std::string folder = home.dir.file(c.folder);
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string program = folder + "/kivo";
        const std::string record = home.dir.file("record");
        writeRecordingProgram(program, record);
        std::string error;
        ASSERT_TRUE(writeFileAssociation(home.setup(program), &error)) << error;

        const std::string execPath = std::string(c.execPath);
        // The trailing quote of execPath is the only marker that tells a quoted case from a bare
        // one.
        const bool quoted = execPath.back() == '"';
        const std::string expected = "\nExec=" + std::string(quoted ? "\"" : "") + home.dir.path + execPath + " %f\n";
        const std::string entry = test::readText(home.entryPath());
        EXPECT_NE(entry.find(expected), std::string::npos) << entry;
        expectValidEntry(home.entryPath());

        // GLib checks that the program exists before it expands "%%", so it cannot load an
        // entry whose program path holds "%"; every other case is launched for real.
        if (!canLaunch || std::string(c.folder).find('%') != std::string::npos) continue;
        const std::string scene = home.dir.file("My Scene.kivo");
        test::writeText(scene, "{}");
        int status = -1;
        // gio opens the entry with the scene as the %f argument; a zero status only means the
        // launch was started.
        run(home.env() + "gio launch " + shellQuote(home.entryPath()) + " " + shellQuote(scene), &status);
        ASSERT_EQ(status, 0);
        // The launched program runs detached: wait for its whole record (60 s at most).
        const std::string launched = program + "\n" + scene + "\n";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The record is polled every 50 ms until it matches exactly, since a partly written record
        // would not match.
        while (test::readText(record) != launched && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(test::readText(record), launched);
    }
}

TEST(FileAssociation, MimeappsListKeepsEverythingElse) {
    // Our line as it appears in the list: the type, our entry id and a semicolon, with no newline.
    const std::string ours = "application/x-kivo-project=kivo3dstudio.desktop;";
    // The expected outputs encode the merge rules: a missing group is appended after a blank line,
    // adding a final newline if the file lacked one; our handler becomes the group's first line;
    // handlers already named for our type stay after ours, each ending in a semicolon and without
    // repeats; a repeated group's lines for our type move into the first group; line ends and
    // every other line are kept.
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"empty file", "", "[Default Applications]\n" + ours + "\n"},
        {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + ours + "\n"},
        {"no final newline", "[Added Associations]\ntext/plain=a.desktop;",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + ours + "\n"},
        {"group without our type",
         "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
         "# mine\n[Default Applications]\n" + ours + "\ntext/html=firefox.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n"},
        {"header is the last line", "[Default Applications]", "[Default Applications]\n" + ours + "\n"},
        {"another handler stays as a fallback",
         "[Default Applications]\ntext/html=firefox.desktop;\napplication/x-kivo-project=old.desktop;other.desktop\nimage/png=eog.desktop;\n",
         "[Default Applications]\ntext/html=firefox.desktop;\n" + ours +
             "old.desktop;other.desktop;\nimage/png=eog.desktop;\n"},
        {"already first", "[Default Applications]\n" + ours + "x.desktop;\n", "[Default Applications]\n" + ours + "x.desktop;\n"},
        {"spaces around the key and duplicates",
         "[Default Applications]\n  application/x-kivo-project = b.desktop;kivo3dstudio.desktop;\n"
         "application/x-kivo-project=c.desktop;b.desktop;\n[Default Applications]\napplication/x-kivo-project=d.desktop\n",
         "[Default Applications]\n" + ours + "b.desktop;c.desktop;d.desktop;\n[Default Applications]\n"},
        {"our type in other groups is the user's",
         "[Added Associations]\napplication/x-kivo-project=x.desktop;\n[Removed Associations]\napplication/x-kivo-project=y.desktop;\n",
         "[Added Associations]\napplication/x-kivo-project=x.desktop;\n[Removed Associations]\napplication/x-kivo-project=y.desktop;\n"
         "\n[Default Applications]\n" + ours + "\n"},
        {"windows line ends", "[Default Applications]\r\napplication/x-kivo-project=z.desktop;\r\ntext/x=y.desktop;\r\n",
         "[Default Applications]\r\n" + ours + "z.desktop;\r\ntext/x=y.desktop;\r\n"},
        {"similar keys are other types",
         "[Default Applications]\napplication/x-kivo-project-old=a.desktop;\n#application/x-kivo-project=b.desktop;\n",
         "[Default Applications]\n" + ours + "\napplication/x-kivo-project-old=a.desktop;\n#application/x-kivo-project=b.desktop;\n"},
    };
    for (const Case& c : cases) {
        // Each output is fed back in and must come back unchanged, so a second start never edits
        // the list again.
        EXPECT_EQ(withHandlerFirst(c.before, "Default Applications", kSceneMimeType, kDesktopEntryId), c.after) << c.name;
        EXPECT_EQ(withHandlerFirst(c.after, "Default Applications", kSceneMimeType, kDesktopEntryId), c.after) << c.name << " (again)";
    }
    // The group name chooses which group is edited: here only the Added Associations line changes,
    // and the Default Applications line naming x.desktop is left as it was.
    EXPECT_EQ(withHandlerFirst("[Default Applications]\napplication/x-kivo-project=x.desktop;\n[Added Associations]\n"
                               "application/x-kivo-project=y.desktop;\n",
                               "Added Associations", kSceneMimeType, kDesktopEntryId),
              "[Default Applications]\napplication/x-kivo-project=x.desktop;\n[Added Associations]\n" + ours + "y.desktop;\n");
}

TEST(FileAssociation, AUsersMimeappsListIsMergedOnDisk) {
    Home home;
    const std::string program = home.dir.file("kivo");
    writeRecordingProgram(program, home.dir.file("record"));
    const std::string before =
        "[Added Associations]\ntext/plain=org.gnome.TextEditor.desktop;\n\n"
        "[Default Applications]\nx-scheme-handler/http=firefox-esr.desktop\n";
    ASSERT_TRUE(fs::create_directories(home.configHome));
    test::writeText(home.mimeappsPath(), before);
    ASSERT_TRUE(writeFileAssociation(home.setup(program), nullptr));
    // Writing twice shows the second run changes nothing on disk.
    ASSERT_TRUE(writeFileAssociation(home.setup(program), nullptr));
    // Our line goes first in both existing groups, their other lines and the group order stay, and
    // the http line keeps its missing semicolon.
    EXPECT_EQ(test::readText(home.mimeappsPath()),
              "[Added Associations]\napplication/x-kivo-project=kivo3dstudio.desktop;\n"
              "text/plain=org.gnome.TextEditor.desktop;\n\n"
              "[Default Applications]\napplication/x-kivo-project=kivo3dstudio.desktop;\n"
              "x-scheme-handler/http=firefox-esr.desktop\n");
    // No temporary file may be left next to the list after it is replaced.
    EXPECT_FALSE(fs::exists(home.mimeappsPath() + ".tmp"));
    if (hasProgram("xdg-mime")) {
        EXPECT_EQ(run(home.env() + "xdg-mime query default application/x-kivo-project"), "kivo3dstudio.desktop\n");
    }

    // A list kept elsewhere behind a symbolic link is edited in place; the link stays.
    Home linked;
    const std::string kept = linked.dir.file("dotfiles-mimeapps.list");
    test::writeText(kept, before);
    ASSERT_TRUE(fs::create_directories(linked.configHome));
    // The configuration folder's list is a link to a file kept elsewhere.
    fs::create_symlink(kept, linked.mimeappsPath());
    ASSERT_TRUE(writeFileAssociation(linked.setup(program), nullptr));
    EXPECT_TRUE(fs::is_symlink(linked.mimeappsPath()));
    EXPECT_NE(test::readText(kept).find("application/x-kivo-project=kivo3dstudio.desktop;"), std::string::npos);
}

TEST(FileAssociation, AnIndexOfTheUsersEntriesIsRefreshed) {
    if (!hasProgram("update-desktop-database")) GTEST_SKIP() << "desktop-file-utils is not installed";
    Home home;
    const std::string index = home.dataHome + "/applications/mimeinfo.cache";
    ASSERT_TRUE(fs::create_directories(home.dataHome + "/applications"));
    // A header-only index: after writing, the desktop tool's refresh must have added our entry to
    // it.
    test::writeText(index, "[MIME Cache]\n");
    ASSERT_TRUE(writeFileAssociation(home.setup("/usr/bin/kivo"), nullptr));
    EXPECT_NE(test::readText(index).find("application/x-kivo-project=kivo3dstudio.desktop;"), std::string::npos);
}

TEST(FileAssociation, AListThatCannotBeReadIsLeftAlone) {
    Home home;
    ASSERT_TRUE(fs::create_directories(home.mimeappsPath()));  // a folder where the file belongs
    std::string error;
    EXPECT_FALSE(writeFileAssociation(home.setup(home.dir.file("kivo")), &error));
    // The failure message names the file that could not be read.
    EXPECT_NE(error.find("mimeapps.list"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(home.mimeappsPath()));
    EXPECT_TRUE(fs::is_empty(home.mimeappsPath()));
    // The desktop entry still exists, so it was written before the list was attempted.
    EXPECT_TRUE(test::fileExists(home.entryPath()));
}

TEST(FileAssociation, TheBackgroundRegistrationIsDoneOnceJoinedAndLeavesNoChild) {
    Home home;
    registerSilentlyIn(home, [] {
        std::thread task = registerFileAssociationInBackground(std::string_view());
        // A failed ASSERT here returns only from the lambda; registerSilentlyIn still checks that
        // nothing was printed.
        ASSERT_TRUE(task.joinable()) << "the work goes to a child, waited for by the thread";
        task.join();
    });
    // The child was reaped: this process has no child left, running or finished.
    errno = 0;
    // waitpid on any child without waiting returns 0 for a running child and a pid for an unreaped
    // one; only -1 with ECHILD shows that none is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_NE(test::readText(home.entryPath()).find("\nMimeType=application/x-kivo-project;\n"), std::string::npos);
    EXPECT_NE(test::readText(home.mimeappsPath()).find("application/x-kivo-project=kivo3dstudio.desktop;"),
              std::string::npos);
    if (hasProgram("update-mime-database")) {
        EXPECT_TRUE(test::fileExists(home.dataHome + "/mime/mime.cache"));
    }
}

TEST(FileAssociation, AHomeThatCannotBeWrittenIsIgnoredSilently) {
    // Runs as any user, root included: a file stands where the home folder should be.
    TempDir dir;
    const std::string home = dir.file("home");
    test::writeText(home, "not a folder");
    {
        ScopedEnvironment environment;
        environment.set("HOME", home.c_str());
        // With both XDG variables unset, the folders come from HOME, which is a file.
        environment.set("XDG_DATA_HOME", nullptr);
        environment.set("XDG_CONFIG_HOME", nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        registerFileAssociation();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(test::readText(home), "not a folder");
    // The temporary folder must still hold only that one file: nothing was created beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    FileAssociationSetup setup;
    setup.dataHome = home + "/.local/share";
    setup.configHome = home + "/.config";
    setup.programPath = "/usr/bin/kivo";
    std::string error;
    EXPECT_FALSE(writeFileAssociation(setup, &error));
    // Called directly, the same setup fails with a message naming the folder it could not create.
    EXPECT_NE(error.find("Cannot create folder " + home), std::string::npos) << error;

    // Without its desktop entry the default handler line would name nothing: it is not written.
    Home half;
    // A file stands where the data folder should be, so the desktop entry cannot be written.
    test::writeText(half.dataHome, "not a folder");
    EXPECT_FALSE(writeFileAssociation(half.setup("/usr/bin/kivo"), nullptr));
    // The configuration folder does not even exist, so the mimeapps.list step was never reached.
    EXPECT_FALSE(fs::exists(half.configHome));
}

TEST(FileAssociation, ProgramPathsThatNoEntryCanHoldRegisterNoHandler) {
    // A relative path, an empty one, one with the byte 0xff, which is not valid UTF-8, and one
    // with a control character.
    for (const std::string& path : {std::string("relative/kivo"), std::string(""), std::string("/opt/k\xff/kivo"),
                                   std::string("/opt/k\x01/kivo")}) {
        Home home;
        std::string error;
        EXPECT_FALSE(writeFileAssociation(home.setup(path), &error)) << path;
        // The error message must mention the program path whatever the cause.
        EXPECT_NE(error.find("program path"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(home.entryPath())) << path;
        EXPECT_FALSE(fs::exists(home.mimeappsPath())) << path;
        // The file type itself is still known.
        EXPECT_TRUE(test::fileExists(home.dataHome + "/mime/packages/kivo3dstudio.xml")) << path;
    }
}

TEST(FileAssociation, TheIconIsInstalledWhenGiven) {
    Home home;
    FileAssociationSetup setup = home.setup("/usr/bin/kivo");
    // The icon's folder is named after the image's size, here 48x48.
    const std::string png = squarePng(48);
    setup.iconPng = png;
    std::string error;
    ASSERT_TRUE(writeFileAssociation(setup, &error)) << error;
    // The installed icon holds exactly the bytes given.
    EXPECT_EQ(test::readText(home.dataHome + "/icons/hicolor/48x48/apps/kivo3dstudio.png"), png);
    EXPECT_NE(test::readText(home.entryPath()).find("\nIcon=kivo3dstudio\n"), std::string::npos);
    EXPECT_NE(test::readText(home.dataHome + "/mime/packages/kivo3dstudio.xml").find("<icon name=\"kivo3dstudio\"/>"),
              std::string::npos);
    expectValidEntry(home.entryPath());
    if (hasProgram("gio")) {
        // Files of the type show the program's icon.
        const std::string scene = home.dir.file("a.kivo");
        test::writeText(scene, "{}");
        const std::string info = run(home.env() + "gio info -a standard::icon " + shellQuote(scene));
        EXPECT_NE(info.find("kivo3dstudio"), std::string::npos) << info;
    }

    // A PNG cut to 20 bytes, a GIF header, and a valid 2 by 2 PNG whose width is changed to 3.
    for (const std::string& bad : {squarePng(48).substr(0, 20), std::string("GIF89a..............................."),
                                   [] {
                                       std::string wide = squarePng(2);
                                       // The PNG signature takes 8 bytes and the IHDR length and
                                       // type 8 more, so the big-endian width sits in bytes 16 to
                                       // 19 and byte 19 is its low byte.
                                       wide[19] = 3;  // width 3, height 2
                                       return wide;
                                   }()}) {
        Home other;
        FileAssociationSetup badSetup = other.setup("/usr/bin/kivo");
        badSetup.iconPng = bad;
        EXPECT_FALSE(writeFileAssociation(badSetup, &error));
        // Every bad image fails with the same message.
        EXPECT_EQ(error, "The icon is not a square PNG image");
        // Nothing is installed in the icon folders, the entry carries no Icon line, yet the entry
        // and the list are still written.
        EXPECT_FALSE(fs::exists(other.dataHome + "/icons"));
        EXPECT_EQ(test::readText(other.entryPath()).find("Icon="), std::string::npos);
        EXPECT_TRUE(test::fileExists(other.mimeappsPath()));
    }
}

TEST(FileAssociation, TheLastStartWins) {
    Home home;
    // Two programs in separate folders, both recording into the same file.
    const std::string first = home.dir.file("first/kivo"), second = home.dir.file("second/kivo");
    for (const std::string& program : {first, second}) {
        ASSERT_TRUE(fs::create_directories(fs::path(program).parent_path()));
        writeRecordingProgram(program, home.dir.file("record"));
    }
    ASSERT_TRUE(writeFileAssociation(home.setup(first), nullptr));
    ASSERT_TRUE(writeFileAssociation(home.setup(second), nullptr));
    const std::string entry = test::readText(home.entryPath());
    // The entry names only the second program: a later start replaces the earlier path.
    EXPECT_NE(entry.find("Exec=" + second + " %f"), std::string::npos) << entry;
    EXPECT_EQ(entry.find(first), std::string::npos) << entry;
    // The list is byte for byte what a single registration writes, with no repeated handler lines.
    EXPECT_EQ(test::readText(home.mimeappsPath()),
              "[Default Applications]\napplication/x-kivo-project=kivo3dstudio.desktop;\n"
              "\n[Added Associations]\napplication/x-kivo-project=kivo3dstudio.desktop;\n");
    // The applications folder holds exactly one file, so a second start rewrites the entry instead
    // of adding another one.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.dataHome + "/applications"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kivo
