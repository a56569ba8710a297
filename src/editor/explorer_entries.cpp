/*
 * Lists one folder's direct entries through the error-code overloads of std::filesystem and stores
 * each entry's path, name and directory flag. It then sorts them with compareExplorerEntries,
 * which only reads those stored fields.
 */
#include "editor/explorer_entries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "io/files.h"

namespace kivo {

namespace {

// Only 'A' to 'Z' change. Every byte from 0x80 up passes through as it is, so non-ASCII letters in
// UTF-8 names compare by their raw bytes.
unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

}  // namespace

bool compareExplorerEntries(const ExplorerEntry& a, const ExplorerEntry& b) {
    if (a.folder != b.folder) {
        // When one entry is a folder and the other is not, the folder goes first: folder "zeta"
        // sorts before file "Alpha".
        return a.folder;
    }
    // Names compare case-insensitively byte by byte, and a shorter prefix wins. "Readme" goes
    // before "readme.txt", and "B" goes after "a" because 'b' > 'a'.
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                            return lowerAscii(static_cast<unsigned char>(x)) <
                                                   lowerAscii(static_cast<unsigned char>(y));
                                        });
}

std::vector<ExplorerEntry> listExplorerFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<ExplorerEntry> entries;
    std::error_code error;
    // If the folder cannot be opened, `error` is set and the loop never runs. A later increment
    // error ends the loop and keeps the entries gathered so far.
    fs::directory_iterator it(utf8ToPath(folder), error);
    const fs::directory_iterator end;
    while (!error && it != end) {
        ExplorerEntry entry;
        entry.path = pathToUtf8(it->path());
        entry.name = pathToUtf8(it->path().filename());
        // The type is read once here; a failed query (the entry vanished, a broken link, no
        // permission) counts as a file. Sorting then only compares these stored values.
        std::error_code typeError;
        entry.folder = fs::is_directory(it->path(), typeError) && !typeError;
        entries.push_back(std::move(entry));
        it.increment(error);
    }
    std::sort(entries.begin(), entries.end(), compareExplorerEntries);
    return entries;
}

}  // namespace kivo
