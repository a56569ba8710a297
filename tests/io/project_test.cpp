/*
 * Tests how Project manages a folder holding a project.json manifest. create builds the folder
 * tree and manifest, open reads and filters the scene list, and addScene, renameScene and
 * setActiveScene change the list and rewrite the manifest through writeManifest. The helpers build
 * expected manifests: manifestText matches the writer's layout byte for byte, while
 * compactManifest holds the same content laid out differently, so a test can tell whether a call
 * rewrote the file. inodeOf shows whether the file was replaced rather than edited in place.
 * GameProject gives most tests a fresh two-scene project, and sentinelProject gives a filled
 * object that a failed call must leave as it was.
 */
#include "io/project.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>

namespace kivo {
namespace {

namespace fs = std::filesystem;
using test::fileExists;
using test::readText;
using test::TempDir;
using test::writeText;

// weakly_canonical resolves the part of the path that exists through links and normalises the rest
// lexically. Expected roots then match what Project stores, even for a folder that create has not
// yet made.
std::string resolved(const std::string& path) {
    return fs::weakly_canonical(path).string();
}

// The platform's own text for an errc code, so expected messages follow the standard library's
// wording and not a fixed string.
std::string errorText(std::errc code) {
    return std::make_error_code(code).message();
}

// The exact bytes the writer produces for a manifest.
std::string manifestText(const std::string& active, const std::vector<std::string>& scenes) {
    // The keys come in alphabetical order, indented with tabs, each followed by ": ". Tests
    // compare files against this text byte for byte.
    std::string text = "{\n\t\"activeScene\": \"" + active + "\",\n\t\"format\": \"KIVOProject\",\n\t\"scenes\": [";
    // The first entry starts with a line feed and later ones with ",\n". For example, {"A","B"}
    // gives [\n\t\t"A",\n\t\t"B"\n\t].
    for (size_t i = 0; i < scenes.size(); ++i) text += (i ? ",\n\t\t\"" : "\n\t\t\"") + scenes[i] + "\"";
    // An empty list is written as [] on the same line, without the closing line feed and tab.
    text += scenes.empty() ? "]" : "\n\t]";
    return text + ",\n\t\"version\": 1\n}\n";
}

// A manifest with the same content as the writer's but laid out differently, so a test can
// tell whether an operation rewrote the file.
std::string compactManifest(const std::string& active, const std::vector<std::string>& scenes) {
    // Different key order and no whitespace, so it differs from manifestText's bytes while holding
    // the same project.
    std::string text = "{\"format\":\"KIVOProject\",\"version\":1,\"activeScene\":\"" + active + "\",\"scenes\":[";
    for (size_t i = 0; i < scenes.size(); ++i) text += (i ? ",\"" : "\"") + scenes[i] + "\"";
    return text + "]}";
}

ino_t inodeOf(const std::string& path) {
    // The struct is zero-initialised, and a failed stat returns 0, so a missing file reads as
    // inode 0.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A project "Game" made by `create`, with the files of Main.kivo and Level.kivo saved and both
// listed; Main is active.
struct GameProject {
    // Declared first, so the temporary folder outlives project and root when the struct is
    // destroyed.
    TempDir dir;
    Project project;
    std::string root;

    GameProject() {
        std::string error;
        // The tests expect create to list Scenes/Main.kivo as the first, active entry without
        // writing that file, so the constructor writes it below.
        EXPECT_TRUE(project.create(dir.file("Game"), &error)) << error;
        root = project.root;
        std::string levelPath;
        // addScene appends Level, makes it active, rewrites the manifest and hands back its full
        // path.
        EXPECT_TRUE(project.addScene("Level", &levelPath, &error)) << error;
        writeText(scene("Main.kivo"), "main");
        writeText(levelPath, "level");
        // Main is made active again, so every test starts with Main active and both scene files on
        // disk.
        EXPECT_TRUE(project.setActiveScene(scene("Main.kivo"), &error)) << error;
    }
    // Plain string concatenation with no normalisation, so results can be compared exactly with
    // the paths Project hands back.
    std::string scene(const std::string& name) const { return root + "/Scenes/" + name; }
    std::string manifest() const { return root + "/project.json"; }
};

// A project that is open elsewhere, to show that failures leave the object alone.
Project sentinelProject() {
    Project project;
    // A root that does not exist on disk. It is only ever compared field by field and never
    // opened.
    project.root = "/sentinel";
    project.scenes = {"Scenes/Sentinel.kivo"};
    project.activeScene = "Scenes/Sentinel.kivo";
    return project;
}

// Only root, scenes and activeScene are compared. Tests use this to show a failed call left the
// object untouched.
void expectSameProject(const Project& actual, const Project& expected) {
    EXPECT_EQ(actual.root, expected.root);
    EXPECT_EQ(actual.scenes, expected.scenes);
    EXPECT_EQ(actual.activeScene, expected.activeScene);
}

// ---------------------------------------------------------------------------------------------
// create

TEST(ProjectCreate, MakesFoldersAndManifestInANewFolder) {
    TempDir dir;
    Project project;
    std::string error;
    // The parent folder New does not exist yet, so create has to make the intermediate folders as
    // well.
    ASSERT_TRUE(project.create(dir.file("New/Game"), &error)) << error;

    EXPECT_EQ(project.root, resolved(dir.file("New/Game")));
    EXPECT_EQ(project.scenes, std::vector<std::string>{"Scenes/Main.kivo"});
    EXPECT_EQ(project.activeScene, "Scenes/Main.kivo");
    EXPECT_TRUE(fs::is_directory(dir.file("New/Game/Scenes")));
    EXPECT_TRUE(fs::is_directory(dir.file("New/Game/Assets/Textures")));
    EXPECT_EQ(readText(dir.file("New/Game/project.json")), manifestText("Scenes/Main.kivo", {"Scenes/Main.kivo"}));
    EXPECT_FALSE(fileExists(dir.file("New/Game/Scenes/Main.kivo"))) << "the caller saves the first scene";
    // Once the manifest is in place, no temporary file is left beside it.
    EXPECT_FALSE(fileExists(dir.file("New/Game/project.json.tmp")));
}

TEST(ProjectCreate, ResolvesARelativeAndDottedFolder) {
    TempDir dir;
    fs::create_directories(dir.file("a/b"));
    Project project;
    // The error pointer may be null. The path goes through "..", and the trailing "." must still
    // resolve to a/Game.
    ASSERT_TRUE(project.create(dir.file("a/b/../Game/."), nullptr));
    EXPECT_EQ(project.root, resolved(dir.file("a/Game")));
    EXPECT_TRUE(fs::path(project.root).is_absolute());
}

TEST(ProjectCreate, RefusesWithoutChangingAnything) {
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> prepare;
        std::string expectedError;
        // True when create must refuse before making Scenes or Assets. In the last two cases it
        // has already got partway.
        bool gameMustStayUntouched;
    };
    const std::vector<Case> cases = {
        {"manifest file exists", [](const TempDir& d) { fs::create_directory(d.file("Game")); writeText(d.file("Game/project.json"), "x"); },
         "A KIVO project already exists in this folder.", true},
        {"manifest is a folder", [](const TempDir& d) { fs::create_directories(d.file("Game/project.json")); },
         "A KIVO project already exists in this folder.", true},
        {"manifest is a dangling link", [](const TempDir& d) { fs::create_directory(d.file("Game")); fs::create_symlink(d.file("nowhere"), d.file("Game/project.json")); },
         "A KIVO project already exists in this folder.", true},
        {"folder is a regular file", [](const TempDir& d) { writeText(d.file("Game"), "file"); },
         "Cannot create project directory: " + errorText(std::errc::not_a_directory), true},
        {"Scenes is a regular file", [](const TempDir& d) { fs::create_directory(d.file("Game")); writeText(d.file("Game/Scenes"), "file"); },
         "Cannot create project directory: ", false},
        {"Assets is a regular file", [](const TempDir& d) { fs::create_directory(d.file("Game")); writeText(d.file("Game/Assets"), "file"); },
         "Cannot create project asset directories: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        c.prepare(dir);
        // symlink_status does not follow links, so a dangling link at project.json still counts as
        // an existing manifest.
        const bool hadManifest = fs::exists(fs::symlink_status(dir.file("Game/project.json")));
        Project project = sentinelProject();
        // The error is preset, so the prefix check below shows it was overwritten and not appended
        // to.
        std::string error = "previous";
        EXPECT_FALSE(project.create(dir.file("Game"), &error));
        // rfind(prefix, 0) only tries a match that starts at position 0, so a result of 0 means
        // the message starts with the expected text.
        EXPECT_EQ(error.rfind(c.expectedError, 0), 0u) << error;
        // Prefixes that end in ": " must be followed by the system's reason. Its wording varies,
        // so only its presence is checked.
        if (c.expectedError.ends_with(": ")) {
            EXPECT_GT(error.size(), c.expectedError.size()) << "with the system's reason";
        }
        expectSameProject(project, sentinelProject());
        if (c.gameMustStayUntouched) {
            EXPECT_FALSE(fs::exists(dir.file("Game/Scenes")));
            EXPECT_FALSE(fs::exists(dir.file("Game/Assets")));
        }
        // When the case planted no manifest, a refused create must not leave one behind.
        if (!hadManifest) {
            EXPECT_FALSE(fileExists(dir.file("Game/project.json")));
        }
    }
}

TEST(ProjectCreate, RefusesAnEmptyFolderText) {
    Project project = sentinelProject();
    std::string error;
    EXPECT_FALSE(project.create("", &error));
    // An empty path is reported as a missing file or folder from the directory step, and the
    // sentinel stays as it was.
    EXPECT_EQ(error, "Cannot create project directory: " + errorText(std::errc::no_such_file_or_directory));
    expectSameProject(project, sentinelProject());
}

TEST(ProjectCreate, FailedManifestWriteKeepsTheNewProject) {
    TempDir dir;
    fs::create_directories(dir.file("Game/project.json.tmp"));  // the writer cannot make its temporary file
    Project project;
    std::string error;
    // Unlike the other refusals, this failure leaves the object holding the new root and scene
    // list, because only the final manifest write failed.
    EXPECT_FALSE(project.create(dir.file("Game"), &error));
    // The message names the manifest under the resolved root, not the .tmp path that was actually
    // blocked.
    EXPECT_EQ(error, "Cannot open file for writing: " + resolved(dir.file("Game")) + "/project.json");
    EXPECT_EQ(project.root, resolved(dir.file("Game")));
    EXPECT_EQ(project.scenes, std::vector<std::string>{"Scenes/Main.kivo"});
    EXPECT_EQ(project.activeScene, "Scenes/Main.kivo");
    EXPECT_FALSE(fileExists(dir.file("Game/project.json")));
}

// ---------------------------------------------------------------------------------------------
// open

TEST(ProjectOpen, FolderAndManifestPathOpenTheSameProject) {
    GameProject game;
    // Four spellings are tried: the folder, the folder with a trailing slash, the manifest, and
    // the manifest reached through "..". All must yield the same root and scenes.
    for (const std::string& path : {game.dir.file("Game"), game.dir.file("Game/"), game.dir.file("Game/project.json"),
                                    game.dir.file("Game/Scenes/../project.json")}) {
        SCOPED_TRACE(path);
        Project project;
        std::string error;
        ASSERT_TRUE(project.open(path, &error)) << error;
        EXPECT_EQ(project.root, game.root);
        EXPECT_EQ(project.scenes, (std::vector<std::string>{"Scenes/Main.kivo", "Scenes/Level.kivo"}));
        EXPECT_EQ(project.activeScene, "Scenes/Main.kivo");
    }
}

// One row of the manifest table. scenes and active are only checked when error is empty.
struct OpenCase {
    const char* label;
    std::string manifest;
    // Expected on success:
    std::vector<std::string> scenes;
    std::string active;
    // Expected on failure (empty when the open succeeds); `prefixOnly` for library messages.
    std::string error;
    // JSON library messages vary, so for these rows only the kInvalid prefix is checked, plus that
    // some text follows it.
    bool prefixOnly = false;
};

const std::string kInvalid = "Invalid project manifest: ";
const std::string kNotProject = "The selected folder is not a KIVO project.";
const std::string kNoScenes = "The project contains no scenes.";

// Each row is written as project.json into a fresh folder and opened by ProjectOpen.ManifestTable.
std::vector<OpenCase> openCases() {
    // head leaves the object open after the version, so each row appends its own keys and the
    // closing brace.
    const std::string head = R"({"format":"KIVOProject","version":1,)";
    // On success a missing, unlisted or dropped activeScene falls back to the first kept entry.
    // scenes may be a string or an object, whose values are read in key order. Backslashes become
    // slashes, and repeats in any spelling keep only the first. Absolute, drive, UNC, escaping,
    // empty and NUL entries are dropped. Failures give kNoScenes when nothing is left, kNotProject
    // for a missing or mismatched format string, and kInvalid for wrong JSON types or unparsable
    // text.
    return {
        {"two scenes, second active", head + R"("activeScene":"Scenes/B.kivo","scenes":["Scenes/A.kivo","Scenes/B.kivo"]})",
         {"Scenes/A.kivo", "Scenes/B.kivo"}, "Scenes/B.kivo", ""},
        {"no active scene", head + R"("scenes":["Scenes/A.kivo","Scenes/B.kivo"]})", {"Scenes/A.kivo", "Scenes/B.kivo"}, "Scenes/A.kivo", ""},
        {"active scene not listed", head + R"("activeScene":"Scenes/C.kivo","scenes":["Scenes/A.kivo","Scenes/B.kivo"]})",
         {"Scenes/A.kivo", "Scenes/B.kivo"}, "Scenes/A.kivo", ""},
        {"active scene skipped as traversal", head + R"("activeScene":"../B.kivo","scenes":["Scenes/A.kivo","../B.kivo"]})",
         {"Scenes/A.kivo"}, "Scenes/A.kivo", ""},
        {"version 2 and unknown keys", R"({"format":"KIVOProject","version":2,"extra":{"x":[1]},"scenes":["S.kivo"]})", {"S.kivo"}, "S.kivo", ""},
        {"version missing", R"({"format":"KIVOProject","scenes":["S.kivo"]})", {"S.kivo"}, "S.kivo", ""},
        {"non-ASCII entry", head + R"("scenes":["Scenes/\u00c9b\u00e8ne.kivo","Scenes/日本.kivo"]})",
         {"Scenes/\xC3\x89" "b\xC3\xA8ne.kivo", "Scenes/日本.kivo"}, "Scenes/\xC3\x89" "b\xC3\xA8ne.kivo", ""},
        {"scenes as one string", head + R"("scenes":"Scenes/A.kivo"})", {"Scenes/A.kivo"}, "Scenes/A.kivo", ""},
        {"scenes as an object: values in key order", head + R"("scenes":{"b":"Scenes/B.kivo","a":"Scenes/A.kivo"}})",
         {"Scenes/A.kivo", "Scenes/B.kivo"}, "Scenes/A.kivo", ""},
        // Entries that leave the folder are dropped; dots inside a name are not a way out.
        {"absolute and traversal entries",
         head + R"("scenes":["/etc/passwd","../x.kivo","Scenes/../../x.kivo","Scenes/..","..","Scenes/Level..kivo","v1..2.kivo","Scenes/...kivo","Scenes/Main.kivo"]})",
         {"Scenes/Level..kivo", "v1..2.kivo", "Scenes/...kivo", "Scenes/Main.kivo"}, "Scenes/Level..kivo", ""},
        {"entries written on Windows", head + R"("activeScene":"Scenes\\Sub\\B.kivo","scenes":["Scenes\\A.kivo","Scenes\\Sub\\B.kivo"]})",
         {"Scenes/A.kivo", "Scenes/Sub/B.kivo"}, "Scenes/Sub/B.kivo", ""},
        {"Windows absolute and traversal entries",
         head + R"("scenes":["C:\\Games\\x.kivo","c:x.kivo","\\\\server\\share\\x.kivo","\\x.kivo","..\\x.kivo","Scenes\\..\\..\\x.kivo","Scenes\\Ok.kivo"]})",
         {"Scenes/Ok.kivo"}, "Scenes/Ok.kivo", ""},
        {"repeated entries, also in other spellings",
         head + R"("activeScene":"Scenes\\B.kivo","scenes":["Scenes/A.kivo","Scenes\\A.kivo","./Scenes//A.kivo","Scenes/B.kivo","Scenes/A.kivo"]})",
         {"Scenes/A.kivo", "Scenes/B.kivo"}, "Scenes/B.kivo", ""},
        {"entries that name no file", head + R"("scenes":["",".","Scenes/","Scenes/.","./","Scenes/A.kivo"]})", {"Scenes/A.kivo"}, "Scenes/A.kivo", ""},
        {"entry with a NUL byte", head + R"("scenes":["Scenes/A.kivo\u0000/../../x","Scenes/B.kivo"]})", {"Scenes/B.kivo"}, "Scenes/B.kivo", ""},
        {"only hostile entries", head + R"("scenes":["/abs.kivo","../up.kivo","C:\\x.kivo"]})", {}, "", kNoScenes},
        {"empty scene list", head + R"("scenes":[]})", {}, "", kNoScenes},
        {"null scene list", head + R"("scenes":null})", {}, "", kNoScenes},
        {"scenes missing", head + R"("activeScene":"A"})", {}, "", kInvalid + "[json.exception.out_of_range.403] key 'scenes' not found"},
        {"a number among the scenes", head + R"("scenes":["Scenes/A.kivo",3]})", {}, "", kInvalid, true},
        {"a null among the scenes", head + R"("scenes":["Scenes/A.kivo",null]})", {}, "", kInvalid, true},
        {"nested array among the scenes", head + R"("scenes":[["Scenes/A.kivo"]]})", {}, "", kInvalid, true},
        {"scenes as a number", head + R"("scenes":7})", {}, "", kInvalid, true},
        {"active scene null", head + R"("activeScene":null,"scenes":["Scenes/A.kivo"]})", {}, "", kInvalid, true},
        {"active scene a number", head + R"("activeScene":1,"scenes":["Scenes/A.kivo"]})", {}, "", kInvalid, true},
        {"format missing", R"({"scenes":["Scenes/A.kivo"]})", {}, "", kNotProject},
        {"format misspelt", R"({"format":"KivoProject","scenes":["Scenes/A.kivo"]})", {}, "", kNotProject},
        {"format with a space", R"({"format":"KIVOProject ","scenes":["Scenes/A.kivo"]})", {}, "", kNotProject},
        {"format a number", R"({"format":1,"scenes":["Scenes/A.kivo"]})", {}, "", kInvalid, true},
        {"top level an array", R"(["KIVOProject"])", {}, "", kInvalid, true},
        {"top level a string", R"("KIVOProject")", {}, "", kInvalid, true},
        {"top level null", "null", {}, "", kInvalid, true},
        {"not JSON", "scenes = Main.kivo", {}, "", kInvalid, true},
        {"empty file", "", {}, "", kInvalid, true},
        {"comment", "// made by hand\n" + head + R"("scenes":["S.kivo"]})", {}, "", kInvalid, true},
        {"trailing garbage", head + R"("scenes":["S.kivo"]} x)", {}, "", kInvalid, true},
        {"truncated", head + R"("scenes":["S.ki)", {}, "", kInvalid, true},
        {"invalid UTF-8 in an entry", head + "\"scenes\":[\"Scenes/caf\xE9.kivo\"]}", {}, "", kInvalid, true},
    };
}

// Opening into a sentinel-filled Project shows both outcomes: success replaces every field and
// leaves error alone, while failure keeps the sentinel.
TEST(ProjectOpen, ManifestTable) {
    for (const OpenCase& c : openCases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeText(dir.file("project.json"), c.manifest);
        Project project = sentinelProject();
        std::string error = "previous";
        const bool opened = project.open(dir.path, &error);
        if (c.error.empty()) {
            ASSERT_TRUE(opened) << error;
            EXPECT_EQ(error, "previous") << "the error text is only set on failure";
            EXPECT_EQ(project.root, resolved(dir.path));
            EXPECT_EQ(project.scenes, c.scenes);
            EXPECT_EQ(project.activeScene, c.active);
        } else {
            EXPECT_FALSE(opened);
            if (c.prefixOnly) {
                EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
                EXPECT_GT(error.size(), c.error.size());
            } else {
                EXPECT_EQ(error, c.error);
            }
            expectSameProject(project, sentinelProject());
        }
        EXPECT_EQ(readText(dir.file("project.json")), c.manifest) << "open never writes";
    }
}

TEST(ProjectOpen, UnreadableManifest) {
    TempDir dir;
    fs::create_directories(dir.file("Folder/project.json"));
    // Three ways the manifest cannot be read: the folder is missing, the folder has no manifest,
    // or project.json is a directory. The message uses the folder exactly as passed, not resolved.
    for (const std::string& folder : {dir.file("Missing"), dir.file("Empty"), dir.file("Folder")}) {
        SCOPED_TRACE(folder);
        // create_directories does nothing when the folder already exists, so repeating this each
        // round leaves Empty as it is.
        fs::create_directories(dir.file("Empty"));
        Project project = sentinelProject();
        std::string error;
        EXPECT_FALSE(project.open(folder, &error));
        EXPECT_EQ(error, "Cannot open file for reading: " + folder + "/project.json");
        expectSameProject(project, sentinelProject());
    }
    Project project;
    // With a null error pointer, open still fails and returns false when there is nowhere to put
    // the message.
    EXPECT_FALSE(project.open(dir.file("Missing"), nullptr));
}

// Every cut of a valid manifest, and random bytes, must end in a message, never an exception.
TEST(ProjectOpen, TruncatedAndGarbageManifestsFailCleanly) {
    TempDir dir;
    const std::string valid = manifestText("Scenes/B.kivo", {"Scenes/A.kivo", "Scenes/B.kivo"});
    // Every prefix of the valid manifest, from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < valid.size(); ++length) {
        writeText(dir.file("project.json"), valid.substr(0, length));
        Project project;
        std::string error;
        const bool opened = project.open(dir.path, &error);
        // Cutting the final line feed still leaves a complete document.
        if (length + 1 == valid.size()) {
            EXPECT_TRUE(opened) << error;
            continue;
        }
        EXPECT_FALSE(opened) << "length " << length;
        EXPECT_FALSE(error.empty());
        // A failed open on a fresh Project leaves root empty.
        EXPECT_TRUE(project.root.empty());
    }
    // The fixed seed makes the byte sequences the same on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        // Up to 299 bytes of any value, including NUL and bytes that are not UTF-8.
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes) c = char(random());
        // Odd rounds start with a valid prefix, so the garbage lands in the scenes value instead
        // of failing at the first byte.
        if (round % 2) bytes = R"({"format":"KIVOProject","scenes":)" + bytes;
        writeText(dir.file("project.json"), bytes);
        Project project;
        std::string error;
        // Only the absence of an exception is checked. Random bytes after the prefix may
        // occasionally form a valid manifest.
        EXPECT_NO_THROW(project.open(dir.path, &error));
    }
}

TEST(ProjectOpen, DeeplyNestedManifestFailsCleanly) {
    TempDir dir;
    // 200000 nested arrays in scenes. The open must end in a kInvalid message, not succeed or
    // throw.
    const size_t depth = 200000;
    writeText(dir.file("project.json"), R"({"format":"KIVOProject","scenes":)" + std::string(depth, '[') +
                                            std::string(depth, ']') + "}");
    Project project;
    std::string error;
    EXPECT_FALSE(project.open(dir.path, &error));
    EXPECT_EQ(error.rfind(kInvalid, 0), 0u) << error;
}

TEST(ProjectOpen, LargeManifestKeepsEveryEntryInOrder) {
    TempDir dir;
    std::vector<std::string> scenes;
    // 50000 distinct entries, with the last one active. Filtering and removing repeats must keep
    // all of them in their written order.
    for (int i = 0; i < 50000; ++i) scenes.push_back("Scenes/S" + std::to_string(i) + ".kivo");
    writeText(dir.file("project.json"), manifestText(scenes.back(), scenes));
    Project project;
    std::string error;
    ASSERT_TRUE(project.open(dir.path, &error)) << error;
    EXPECT_EQ(project.scenes, scenes);
    EXPECT_EQ(project.activeScene, scenes.back());
}

// ---------------------------------------------------------------------------------------------
// addScene

TEST(ProjectAddScene, NamesTheNewFile) {
    // existingFiles are made under Scenes before the call, and a trailing slash marks a folder.
    struct Case {
        std::string name;
        std::vector<std::string> existingFiles;
        std::string expectedFile;
    };
    // Slashes, backslashes, ':', '*' and NUL become '_'. An empty name becomes Scene. Spaces and
    // dots stay as written. A taken name gets the smallest free " N" suffix, so Level 1 is chosen
    // when Level 2 is taken. A name counts as taken when it is listed, even without a file, or
    // when a file or folder exists under it.
    const std::vector<Case> cases = {
        {"Level", {}, "Level.kivo"},
        {"a/b:c*d\\e", {}, "a_b_c_d_e.kivo"},
        {"", {}, "Scene.kivo"},
        {"Main", {}, "Main 1.kivo"},  // Main.kivo is listed but not yet saved
        {"Level", {"Level.kivo", "Level 1.kivo"}, "Level 2.kivo"},
        {"Level", {"Level.kivo", "Level 2.kivo"}, "Level 1.kivo"},
        {"Level", {"Level.kivo/"}, "Level 1.kivo"},  // a folder of that name counts too
        {" Level 2 ", {}, " Level 2 .kivo"},
        {"Level.", {}, "Level..kivo"},
        {"..", {}, "...kivo"},
        {"Caf\xC3\xA9", {}, "Caf\xC3\xA9.kivo"},
        {"Caf\xE9", {}, "Caf\xEF\xBF\xBD.kivo"},  // not UTF-8: still writable as JSON
        {std::string("a\0b", 3), {}, "a_b.kivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Project project;
        // A fresh project per case, with Main.kivo listed but not on disk.
        ASSERT_TRUE(project.create(dir.file("Game"), nullptr));
        for (const std::string& file : c.existingFiles) {
            if (file.back() == '/') {
                fs::create_directory(project.root + "/Scenes/" + file);
            } else {
                writeText(project.root + "/Scenes/" + file, "x");
            }
        }
        std::string path, error;
        ASSERT_TRUE(project.addScene(c.name, &path, &error)) << error;
        const std::string entry = "Scenes/" + c.expectedFile;
        // The path returned is root + "/" + entry, and the new entry is appended and becomes the
        // active scene.
        EXPECT_EQ(path, project.root + "/" + entry);
        EXPECT_EQ(project.scenes, (std::vector<std::string>{"Scenes/Main.kivo", entry}));
        EXPECT_EQ(project.activeScene, entry);
        EXPECT_EQ(readText(project.root + "/project.json"), manifestText(entry, {"Scenes/Main.kivo", entry}));
        // addScene only lists the scene. The check is skipped for cases that made files under
        // Scenes beforehand.
        EXPECT_FALSE(fileExists(path) && c.existingFiles.empty()) << "the scene file is not created";
    }
}

TEST(ProjectAddScene, RefusesWithoutAProject) {
    Project project;
    // path is preset so the test can show that a refusal leaves it untouched.
    std::string path = "unchanged", error;
    EXPECT_FALSE(project.addScene("Level", &path, &error));
    EXPECT_EQ(error, "No project is open.");
    EXPECT_EQ(path, "unchanged");
    EXPECT_TRUE(project.scenes.empty());
}

// Status queries that fail for another reason than absence are reported, never thrown.
TEST(ProjectAddScene, FailingStatusQueryIsReported) {
    struct Case {
        const char* label;
        std::function<void(const std::string& root)> prepare;
        std::string name;
        std::string expectedError;  // empty: the scene is added
    };
    const std::vector<Case> cases = {
        {"name too long", [](const std::string&) {}, std::string(300, 'x'),
         "Cannot create scene: " + errorText(std::errc::filename_too_long)},
        {"Scenes is a link to itself",
         [](const std::string& root) {
             fs::remove(root + "/Scenes");
             // Scenes becomes a link to itself, so any query below it fails with too many levels
             // of links.
             fs::create_symlink(root + "/Scenes", root + "/Scenes");
         },
         "Level", "Cannot create scene: " + errorText(std::errc::too_many_symbolic_link_levels)},
        // Nothing can exist below a regular file, so the name is free; saving reports the problem.
        {"Scenes is a regular file",
         [](const std::string& root) {
             fs::remove(root + "/Scenes");
             writeText(root + "/Scenes", "file");
         },
         "Level", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        Project project;
        ASSERT_TRUE(project.create(dir.file("Game"), nullptr));
        c.prepare(project.root);
        const std::string manifestBefore = readText(project.root + "/project.json");
        std::string path, error;
        bool added = false;
        // The result is assigned inside EXPECT_NO_THROW, so it is kept whenever no exception
        // escapes.
        EXPECT_NO_THROW(added = project.addScene(c.name, &path, &error));
        if (c.expectedError.empty()) {
            EXPECT_TRUE(added) << error;
            EXPECT_EQ(project.activeScene, "Scenes/Level.kivo");
        } else {
            EXPECT_FALSE(added);
            EXPECT_EQ(error, c.expectedError);
            EXPECT_EQ(project.scenes, std::vector<std::string>{"Scenes/Main.kivo"});
            EXPECT_EQ(project.activeScene, "Scenes/Main.kivo");
            // A refused addScene leaves the manifest's bytes as they were.
            EXPECT_EQ(readText(project.root + "/project.json"), manifestBefore);
        }
    }
}

TEST(ProjectAddScene, FailedManifestWriteKeepsTheEntry) {
    GameProject game;
    // A directory at project.json.tmp stops the writer from making its temporary file.
    fs::create_directory(game.manifest() + ".tmp");
    std::string path, error;
    EXPECT_FALSE(game.project.addScene("Extra", &path, &error));
    EXPECT_EQ(error, "Cannot open file for writing: " + game.manifest());
    // Unlike renameScene, addScene keeps the new entry and active scene in memory when the
    // manifest write fails.
    EXPECT_EQ(game.project.scenes.back(), "Scenes/Extra.kivo");
    EXPECT_EQ(game.project.activeScene, "Scenes/Extra.kivo");
}

// ---------------------------------------------------------------------------------------------
// renameScene

TEST(ProjectRenameScene, RenamesFileEntryAndManifest) {
    struct Case {
        std::string scene;  // file name under Scenes
        std::string newName;
        std::string expectedFile;
    };
    // .kivo is added unless the name already ends in it in any case, so Intro.KIVO is kept and
    // Intro.txt gets the suffix. Unlike addScene, rename keeps ':' and '*'. main counts as
    // different from Main.
    const std::vector<Case> cases = {
        {"Main.kivo", "Intro", "Intro.kivo"},
        {"Level.kivo", "Intro", "Intro.kivo"},
        {"Main.kivo", "Intro.kivo", "Intro.kivo"},
        {"Main.kivo", "Intro.KIVO", "Intro.KIVO"},
        {"Main.kivo", "Intro.txt", "Intro.txt.kivo"},
        {"Main.kivo", "main", "main.kivo"},
        {"Main.kivo", "Level.", "Level..kivo"},
        {"Main.kivo", "v1..2", "v1..2.kivo"},
        {"Main.kivo", "...", "....kivo"},
        {"Main.kivo", "Caf\xC3\xA9 2", "Caf\xC3\xA9 2.kivo"},
        {"Main.kivo", "a:b*c", "a:b*c.kivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + " -> " + c.newName);
        GameProject game;
        const std::string oldEntry = "Scenes/" + c.scene;
        const std::string newEntry = "Scenes/" + c.expectedFile;
        // The fixture keeps Main active, so only renaming Main changes the active entry.
        const bool wasActive = game.project.activeScene == oldEntry;
        const std::string content = readText(game.scene(c.scene));
        std::string newPath, error;
        ASSERT_TRUE(game.project.renameScene(game.scene(c.scene), c.newName, &newPath, &error)) << error;

        EXPECT_EQ(newPath, game.scene(c.expectedFile));
        EXPECT_EQ(readText(newPath), content);
        EXPECT_FALSE(fileExists(game.scene(c.scene)));
        std::vector<std::string> expectedScenes = {"Scenes/Main.kivo", "Scenes/Level.kivo"};
        for (std::string& entry : expectedScenes) {
            // The renamed entry keeps its place in the list.
            if (entry == oldEntry) entry = newEntry;
        }
        EXPECT_EQ(game.project.scenes, expectedScenes);
        const std::string expectedActive = wasActive ? newEntry : "Scenes/Main.kivo";
        EXPECT_EQ(game.project.activeScene, expectedActive);
        EXPECT_EQ(readText(game.manifest()), manifestText(expectedActive, expectedScenes));

        // The renamed scene survives the next opening of the project.
        Project reopened;
        ASSERT_TRUE(reopened.open(game.root, &error)) << error;
        EXPECT_EQ(reopened.scenes, expectedScenes);
        EXPECT_EQ(reopened.activeScene, expectedActive);
    }
}

TEST(ProjectRenameScene, SameNameWritesNothing) {
    for (const char* newName : {"Main", "Main.kivo"}) {
        SCOPED_TRACE(newName);
        GameProject game;
        // The compact manifest is put in place first, so any rewrite would change these bytes.
        writeText(game.manifest(), compactManifest("Scenes/Main.kivo", {"Scenes/Main.kivo", "Scenes/Level.kivo"}));
        // The "./" must be read lexically as Main.kivo for the name to count as unchanged.
        const std::string passed = game.root + "/Scenes/./Main.kivo";
        std::string newPath, error;
        ASSERT_TRUE(game.project.renameScene(passed, newName, &newPath, &error)) << error;
        EXPECT_EQ(newPath, passed) << "the path is handed back as it was passed";
        EXPECT_EQ(readText(game.manifest()), compactManifest("Scenes/Main.kivo", {"Scenes/Main.kivo", "Scenes/Level.kivo"}));
        EXPECT_EQ(readText(game.scene("Main.kivo")), "main");
    }
}

TEST(ProjectRenameScene, Refusals) {
    struct Case {
        const char* label;
        std::function<std::string(GameProject&)> scenePath;  // may also prepare the folder
        std::string newName;
        std::string expectedError;
    };
    // Used for every name that is empty, "." or "..", holds a separator or NUL, or names a folder
    // path.
    const std::string folderPart = "Enter a scene name without a folder path.";
    const auto mainScene = [](GameProject& g) { return g.scene("Main.kivo"); };
    const std::vector<Case> cases = {
        {"empty name", mainScene, "", folderPart},
        {"name with a folder", mainScene, "Sub/Intro", folderPart},
        {"name ending in a separator", mainScene, "Intro/", folderPart},
        {"absolute name", mainScene, "/tmp/Intro", folderPart},
        {"dot", mainScene, ".", folderPart},
        {"dot dot", mainScene, "..", folderPart},
        {"Windows folder separator", mainScene, "Sub\\Intro", folderPart},
        {"NUL byte", mainScene, std::string("In\0tro", 6), folderPart},
        {"existing file", mainScene, "Level", "A file with that scene name already exists."},
        {"existing folder",
         [](GameProject& g) {
             fs::create_directory(g.scene("Intro.kivo"));
             return g.scene("Main.kivo");
         },
         "Intro", "A file with that scene name already exists."},
        {"listed scene not saved yet",
         [](GameProject& g) {
             std::string path;
             // This also makes Intro active and rewrites the manifest. Both happen before the
             // baseline is captured below, so the comparison still holds.
             g.project.addScene("Intro", &path, nullptr);
             return g.scene("Main.kivo");
         },
         "Intro", "A file with that scene name already exists."},
        {"file outside the list",
         [](GameProject& g) {
             writeText(g.scene("Other.kivo"), "x");
             return g.scene("Other.kivo");
         },
         "Intro", "Scene is not part of this project."},
        {"file outside the project",
         [](GameProject& g) {
             writeText(g.dir.file("Main.kivo"), "x");
             return g.dir.file("Main.kivo");
         },
         "Intro", "Scene is not part of this project."},
        {"listed scene without a file",
         [](GameProject& g) {
             // Level stays listed but its file is gone, so the refusal comes from the file move
             // itself.
             fs::remove(g.scene("Level.kivo"));
             return g.scene("Level.kivo");
         },
         "Intro", "Could not rename scene: " + errorText(std::errc::no_such_file_or_directory)},
        {"unresolvable path", [](GameProject& g) { return g.root + "/" + std::string(300, 'x') + "/Main.kivo"; }, "Intro",
         "Could not resolve scene path: " + errorText(std::errc::filename_too_long)},
        {"new name too long", mainScene, std::string(300, 'y'),
         "Could not rename scene: " + errorText(std::errc::filename_too_long)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameProject game;
        // The case's setup runs before the baseline is captured, so its changes are part of what
        // must stay unchanged.
        const std::string scenePath = c.scenePath(game);
        const Project before = game.project;
        const std::string manifestBefore = readText(game.manifest());
        std::string newPath = "unchanged", error;
        EXPECT_FALSE(game.project.renameScene(scenePath, c.newName, &newPath, &error));
        EXPECT_EQ(error, c.expectedError);
        EXPECT_EQ(newPath, "unchanged");
        expectSameProject(game.project, before);
        EXPECT_EQ(readText(game.manifest()), manifestBefore);
        EXPECT_EQ(readText(game.scene("Main.kivo")), "main");
    }
}

TEST(ProjectRenameScene, RefusesWithoutAProject) {
    TempDir dir;
    writeText(dir.file("Main.kivo"), "x");
    Project project;
    std::string newPath, error;
    EXPECT_FALSE(project.renameScene(dir.file("Main.kivo"), "Intro", &newPath, &error));
    EXPECT_EQ(error, "No project is open.");
    EXPECT_TRUE(fileExists(dir.file("Main.kivo")));
}

TEST(ProjectRenameScene, FailedManifestWriteUndoesEverything) {
    struct Case {
        const char* label;
        std::string newName;
        std::function<void(GameProject&)> breakWriter;
        std::string expectedErrorPrefix;
    };
    // The writer is stopped either by a directory at the temporary path or by a new name that is
    // not UTF-8 and so cannot be written as JSON.
    const std::vector<Case> cases = {
        {"temporary file blocked", "Intro", [](GameProject& g) { fs::create_directory(g.manifest() + ".tmp"); },
         "Cannot open file for writing: "},
        {"name not UTF-8", "Intro\xFF", [](GameProject&) {}, "Cannot write project manifest: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameProject game;
        c.breakWriter(game);
        const Project before = game.project;
        const std::string manifestBefore = readText(game.manifest());
        std::string newPath, error;
        bool renamed = true;
        // The file is expected to be moved, the manifest write to fail, and the file to be moved
        // back under its old name.
        EXPECT_NO_THROW(renamed = game.project.renameScene(game.scene("Main.kivo"), c.newName, &newPath, &error));
        EXPECT_FALSE(renamed);
        EXPECT_EQ(error.rfind(c.expectedErrorPrefix, 0), 0u) << error;
        expectSameProject(game.project, before);
        EXPECT_EQ(readText(game.scene("Main.kivo")), "main") << "the file is moved back";
        EXPECT_FALSE(fileExists(game.scene(c.newName + ".kivo")));
        EXPECT_EQ(readText(game.manifest()), manifestBefore);
    }
}

// ---------------------------------------------------------------------------------------------
// setActiveScene

TEST(ProjectSetActiveScene, FindsListedScenesLexically) {
    struct Case {
        std::function<std::string(const GameProject&)> path;
        std::string expectedActive;  // empty: refused
    };
    // Paths are matched to entries lexically: "." parts and doubled slashes are ignored, but ".."
    // is not resolved, case must match, and relative paths or the root itself are refused.
    const std::vector<Case> cases = {
        {[](const GameProject& g) { return g.scene("Level.kivo"); }, "Scenes/Level.kivo"},
        {[](const GameProject& g) { return g.scene("Main.kivo"); }, "Scenes/Main.kivo"},
        {[](const GameProject& g) { return g.root + "/Scenes/./Level.kivo"; }, "Scenes/Level.kivo"},
        {[](const GameProject& g) { return g.root + "/Scenes//Level.kivo"; }, "Scenes/Level.kivo"},
        {[](const GameProject& g) { return g.scene("Other.kivo"); }, ""},
        {[](const GameProject& g) { return g.scene("level.kivo"); }, ""},
        {[](const GameProject&) { return std::string("Scenes/Level.kivo"); }, ""},  // relative: not under the root
        {[](const GameProject& g) { return g.root + "/../Game/Scenes/Level.kivo"; }, ""},  // no resolution on disk
        {[](const GameProject& g) { return g.root; }, ""},
        {[](const GameProject&) { return std::string(); }, ""},
    };
    // The cases have no labels, so the index serves as the trace.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        GameProject game;
        const std::string path = cases[i].path(game);
        const std::string manifestBefore = readText(game.manifest());
        std::string error;
        const bool found = game.project.setActiveScene(path, &error);
        if (cases[i].expectedActive.empty()) {
            EXPECT_FALSE(found) << path;
            EXPECT_EQ(error, "Scene is not part of this project.");
            EXPECT_EQ(game.project.activeScene, "Scenes/Main.kivo");
            EXPECT_EQ(readText(game.manifest()), manifestBefore);
        } else {
            EXPECT_TRUE(found) << error;
            EXPECT_EQ(game.project.activeScene, cases[i].expectedActive);
            EXPECT_EQ(readText(game.manifest()),
                      manifestText(cases[i].expectedActive, {"Scenes/Main.kivo", "Scenes/Level.kivo"}));
        }
    }
}

TEST(ProjectSetActiveScene, RefusesWithoutAProject) {
    Project project;
    std::string error;
    // With no project open, the message is the same as for an unlisted scene, unlike addScene's
    // "No project is open."
    EXPECT_FALSE(project.setActiveScene("/tmp/Scenes/Main.kivo", &error));
    EXPECT_EQ(error, "Scene is not part of this project.");
}

TEST(ProjectSetActiveScene, FailedManifestWriteReportsTheWriter) {
    GameProject game;
    fs::create_directory(game.manifest() + ".tmp");
    std::string error;
    EXPECT_FALSE(game.project.setActiveScene(game.scene("Level.kivo"), &error));
    EXPECT_EQ(error, "Cannot open file for writing: " + game.manifest());
}

// ---------------------------------------------------------------------------------------------
// Which operations write project.json

TEST(ProjectManifest, OnlyChangingOperationsWriteIt) {
    struct Case {
        const char* label;
        std::function<bool(GameProject&)> operation;
        bool writes;
    };
    // Reactivating the active scene still rewrites the manifest, but a rename to the same name
    // does not. The unlisted case returns the negated result, so the assertion passes on the
    // expected refusal.
    const std::vector<Case> cases = {
        {"open the folder", [](GameProject& g) { Project p; return p.open(g.root, nullptr); }, false},
        {"open the manifest", [](GameProject& g) { Project p; return p.open(g.manifest(), nullptr); }, false},
        {"add a scene", [](GameProject& g) { std::string path; return g.project.addScene("New", &path, nullptr); }, true},
        {"rename a scene", [](GameProject& g) { std::string path; return g.project.renameScene(g.scene("Level.kivo"), "Intro", &path, nullptr); }, true},
        {"rename to the same name", [](GameProject& g) { std::string path; return g.project.renameScene(g.scene("Level.kivo"), "Level", &path, nullptr); }, false},
        {"activate another scene", [](GameProject& g) { return g.project.setActiveScene(g.scene("Level.kivo"), nullptr); }, true},
        {"activate the active scene", [](GameProject& g) { return g.project.setActiveScene(g.scene("Main.kivo"), nullptr); }, true},
        {"activate an unlisted scene", [](GameProject& g) { return !g.project.setActiveScene(g.scene("Nope.kivo"), nullptr); }, false},
        {"save a scene file", [](GameProject& g) { writeText(g.scene("Main.kivo"), "saved"); return true; }, false},
        {"write the manifest", [](GameProject& g) { return g.project.writeManifest(nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameProject game;
        const std::string marker = compactManifest("Scenes/Main.kivo", {"Scenes/Main.kivo", "Scenes/Level.kivo"});
        writeText(game.manifest(), marker);
        // A write that goes through a temporary file and replaces project.json gives it a new
        // inode, unlike rewriting the file in place.
        const ino_t inodeBefore = inodeOf(game.manifest());
        ASSERT_TRUE(c.operation(game));
        const std::string after = readText(game.manifest());
        if (c.writes) {
            EXPECT_NE(after, marker);
            EXPECT_EQ(after, manifestText(game.project.activeScene, game.project.scenes));
            EXPECT_NE(inodeOf(game.manifest()), inodeBefore) << "written through a temporary file";
        } else {
            EXPECT_EQ(after, marker);
            EXPECT_EQ(inodeOf(game.manifest()), inodeBefore);
        }
        // No .tmp file is left after any operation.
        EXPECT_FALSE(fileExists(game.manifest() + ".tmp"));
    }
}

TEST(ProjectManifest, WriterFormat) {
    TempDir dir;
    Project project;
    project.root = dir.path;
    // Entries are written as stored: the backslash is escaped, not turned into a slash, the quote
    // is escaped, and the UTF-8 bytes are written as they are.
    project.scenes = {"Scenes/Main.kivo", "Scenes/Caf\xC3\xA9 \"1\".kivo", "Scenes\\Old.kivo"};
    project.activeScene = "Scenes/Main.kivo";
    std::string error;
    ASSERT_TRUE(project.writeManifest(&error)) << error;
    // Raw UTF-8, escaped quote and backslash, tabs, one line feed at the end.
    EXPECT_EQ(readText(dir.file("project.json")),
              "{\n\t\"activeScene\": \"Scenes/Main.kivo\",\n\t\"format\": \"KIVOProject\",\n\t\"scenes\": [\n"
              "\t\t\"Scenes/Main.kivo\",\n\t\t\"Scenes/Caf\xC3\xA9 \\\"1\\\".kivo\",\n\t\t\"Scenes\\\\Old.kivo\"\n\t],\n"
              "\t\"version\": 1\n}\n");
}

TEST(ProjectManifest, WriterCases) {
    TempDir dir;
    Project closed;
    // A Project with no root writes nothing and still reports success.
    EXPECT_TRUE(closed.writeManifest(nullptr));

    Project broken;
    broken.root = dir.path;
    broken.scenes = {"Scenes/\xC0\xAF.kivo"};  // an overlong '/', not UTF-8
    broken.activeScene = broken.scenes[0];
    std::string error;
    bool written = true;
    EXPECT_NO_THROW(written = broken.writeManifest(&error));
    EXPECT_FALSE(written);
    EXPECT_EQ(error.rfind("Cannot write project manifest: ", 0), 0u) << error;
    // When writing fails, no manifest file is created.
    EXPECT_FALSE(fileExists(dir.file("project.json")));
}

// ---------------------------------------------------------------------------------------------
// A project written on Windows

TEST(ProjectWindowsManifest, ScenesResolveAndStayUsable) {
    TempDir dir;
    fs::create_directories(dir.file("Scenes/Sub"));
    writeText(dir.file("Scenes/Main.kivo"), "main");
    writeText(dir.file("Scenes/Sub/Level.kivo"), "level");
    // CRLF line endings and backslash separators, as the Windows case describes.
    writeText(dir.file("project.json"),
              "{\r\n\t\"activeScene\": \"Scenes\\\\Sub\\\\Level.kivo\",\r\n\t\"format\": \"KIVOProject\",\r\n"
              "\t\"scenes\": [\r\n\t\t\"Scenes\\\\Main.kivo\",\r\n\t\t\"Scenes\\\\Sub\\\\Level.kivo\"\r\n\t],\r\n"
              "\t\"version\": 1\r\n}\r\n");
    Project project;
    std::string error;
    ASSERT_TRUE(project.open(dir.path, &error)) << error;
    // The backslash entry is read back with slashes, so joining it to the root opens the file.
    EXPECT_EQ(readText(project.root + "/" + project.activeScene), "level");

    ASSERT_TRUE(project.setActiveScene(project.root + "/Scenes/Main.kivo", &error)) << error;
    EXPECT_EQ(project.activeScene, "Scenes/Main.kivo");
    std::string newPath;
    ASSERT_TRUE(project.renameScene(project.root + "/Scenes/Sub/Level.kivo", "Cave", &newPath, &error)) << error;
    // The renamed scene stays in its Sub folder.
    EXPECT_EQ(newPath, project.root + "/Scenes/Sub/Cave.kivo");
    // Once rewritten, the manifest uses forward slashes and the writer's own layout instead of
    // CRLF.
    EXPECT_EQ(readText(project.root + "/project.json"),
              manifestText("Scenes/Main.kivo", {"Scenes/Main.kivo", "Scenes/Sub/Cave.kivo"}));
}

}  // namespace
}  // namespace kivo
