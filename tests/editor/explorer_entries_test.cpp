// The Explorer's folder listing: its order, and entries that cannot be typed or read.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "editor/explorer_entries.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

// Flattens the listing to names with a trailing slash on folders, so a single vector comparison
// checks both the order and which entries count as folders.
std::vector<std::string> names(const std::vector<ExplorerEntry>& entries) {
    std::vector<std::string> result;
    for (const ExplorerEntry& entry : entries) {
        result.push_back(entry.name + (entry.folder ? "/" : ""));
    }
    return result;
}

// Expected: folders first, then files by name with only ASCII letters folded, so ".hidden"
// precedes "a" because '.' sorts below 'a', and the UTF-8 name comes last because its first byte
// is above every ASCII byte.
TEST(ExplorerEntries, FoldersFirstThenNamesIgnoringAsciiCase) {
    TempDir dir;
    for (const char* file : {"b.png", "A.kivo", "alpha", ".hidden", "a", "\xc3\xa9t\xc3\xa9.txt", "B.PNG.bak"}) {
        std::ofstream(dir.file(file)) << "x";
    }
    fs::create_directory(dir.file("Zeta"));
    fs::create_directory(dir.file("scenes"));
    EXPECT_EQ(names(listExplorerFolder(dir.path)),
              (std::vector<std::string>{"scenes/", "Zeta/", ".hidden", "a", "A.kivo", "alpha", "b.png", "B.PNG.bak",
                                        "\xc3\xa9t\xc3\xa9.txt"}));
}

// A link to a folder lists as a folder, while broken and self-looping links list as files; listing
// a missing path, a broken link or a plain file gives an empty result.
TEST(ExplorerEntries, EntriesThatCannotBeTypedAreFilesAndMissingFoldersAreEmpty) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    fs::create_directory_symlink(dir.file("real"), dir.file("linked"));
    fs::create_symlink(dir.file("nowhere"), dir.file("broken"));
    fs::create_symlink(dir.file("loop"), dir.file("loop"));  // ELOOP when followed
    EXPECT_EQ(names(listExplorerFolder(dir.path)),
              (std::vector<std::string>{"linked/", "real/", "broken", "loop"}));
    EXPECT_TRUE(listExplorerFolder(dir.file("gone")).empty());
    EXPECT_TRUE(listExplorerFolder(dir.file("broken")).empty());
    std::ofstream(dir.file("plain")) << "x";
    EXPECT_TRUE(listExplorerFolder(dir.file("plain")).empty());
}

}  // namespace
}  // namespace kivo::test
