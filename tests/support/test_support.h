// Small helpers shared by the test suites: a private temporary folder and file shortcuts.
#pragma once

#include <string>
#include <vector>

namespace kivo::test {

// A fresh folder under the system's temporary folder, removed with its content at the end.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // `name` joined to the folder with "/".
    std::string file(const std::string& name) const;

    std::string path;
};

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& bytes);
std::vector<unsigned char> readBytes(const std::string& path);
bool fileExists(const std::string& path);
// Where a failing test keeps a file for a person to look at: the folder KIVO_TEST_ARTIFACTS
// names (CTest sets it to the build tree's Testing/Temporary), else the system's temporary
// folder; never the source tree or the working folder.
std::string artifactPath(const std::string& name);
// Absolute path of a file under tests/fixtures.
std::string fixture(const std::string& name);

}  // namespace kivo::test
