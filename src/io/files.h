// Whole-file reading, the atomic writer every save goes through, and the UTF-8 path helpers.
// Paths are UTF-8 strings everywhere; they become std::filesystem paths only here, where a
// file is opened, listed, moved or removed. None of these functions keeps state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kivo {

// Interprets the bytes as UTF-8; an empty text gives an empty path.
std::filesystem::path utf8ToPath(const std::string& text);
// The path's characters as UTF-8; separators are kept as they are.
std::string pathToUtf8(const std::filesystem::path& path);

// Last component with its extension; empty when the path ends in a separator.
std::string fileNameOf(const std::string& path);
// File name without its last extension (".hidden" is all stem).
std::string fileStemOf(const std::string& path);
// Replaces the last extension; a dot is added when missing; empty removes it.
std::string replaceExtension(const std::string& path, const std::string& extension);
// The path unchanged when it already ends with the extension (ASCII case-insensitive),
// otherwise the path with the extension appended.
std::string ensureExtension(const std::string& path, const std::string& extension);
// A-Z become a-z; every other byte (UTF-8 sequences included) stays as it is. File name
// comparisons that ignore case use these, never the locale.
char asciiLower(char c);
std::string asciiLower(std::string text);

// True when `path` (UTF-8) names an existing regular file; false for an empty path and on any
// error.
bool isRegularFile(const std::string& path);

// Reads a whole regular file in binary mode. `out` must not be null; it is untouched when
// the file cannot be opened. Directories and special files count as unopenable.
bool readFile(const std::string& path, std::string* out, std::string* error);

// Writes every byte to the open descriptor, again after an interrupted call; false when a
// write fails or writes nothing.
bool writeAll(int fd, const void* data, size_t size);

// Writes through "<path>.tmp" and a rename, so the target holds either the old or the new
// content. Never deletes the only remaining copy of the data.
bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error);

}  // namespace kivo
