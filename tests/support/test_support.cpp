/*
 * Backs the test helpers declared in test_support.h. TempDir makes a private folder with mkdtemp
 * and removes it with its content when destroyed. The file helpers read and write whole files in
 * binary mode and report no errors: a missing file reads as empty and a failed write is silent.
 * artifactPath and fixture only build paths; artifactPath also creates its folder.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace kivo::test {

TempDir::TempDir() {
    // mkdtemp replaces the six trailing X characters in place, so the pattern must be a writable
    // buffer; afterwards it holds the path of the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added to the folder first so that a test which left it read-only does
    // not block remove_all. Errors are swallowed because a destructor must not throw.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string& name) const {
    return path + "/" + name;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string artifactPath(const std::string& name) {
    const char* folder = std::getenv("KIVO_TEST_ARTIFACTS");
    std::error_code ignored;
    // An unset or empty variable falls back to the temporary folder. Errors from
    // create_directories are ignored, so the path returned may lie in a folder that could not be
    // made.
    const std::filesystem::path base =
        folder && *folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path(ignored);
    std::filesystem::create_directories(base, ignored);
    return (base / name).string();
}

std::string fixture(const std::string& name) {
    return std::string(KIVO_FIXTURES_DIR) + "/" + name;
}

}  // namespace kivo::test
