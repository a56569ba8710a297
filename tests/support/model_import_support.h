// Model import as the io tests drive it: fixtures under tests/fixtures/import and an import that
// fails the test with import's own message.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "io/model_import.h"
#include "support/test_support.h"

namespace kivo::test {

inline std::string importFixture(const std::string& name) {
    return fixture("import/" + name);
}

// Copies a fixture to `target`, making its folders.
inline void copyFixture(const std::string& name, const std::string& target) {
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(importFixture(name), target, std::filesystem::copy_options::overwrite_existing);
}

// The fixture's text with its first `from` made `to`.
inline std::string editedFixture(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = readText(importFixture(name));
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Imports `path` into `scene`; a failure carries import's message.
inline ::testing::AssertionResult importsInto(Scene& scene, const std::string& path, ImportResult* result = nullptr) {
    std::string error;
    if (importModel(scene, path, result, &error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

}  // namespace kivo::test
