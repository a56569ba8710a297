// The Explorer's listing of one folder: every entry with its type queried once, and the order
// the panel shows (folders first, then names ignoring ASCII letter case). Uses only the
// non-throwing file-system calls, so entries that change, vanish or cannot be read while the
// folder is listed are skipped or shown as files instead of failing.
#pragma once

#include <string>
#include <vector>

namespace kivo {

struct ExplorerEntry {
    std::string path;  // UTF-8, the folder joined with the name
    std::string name;  // UTF-8 file name
    bool folder = false;  // a directory, following links, when the entry was listed
};

// The folder's entries without recursion, hidden ones included, sorted; the entries gathered
// before an error when the folder cannot be read to the end (none when it cannot be opened).
std::vector<ExplorerEntry> listExplorerFolder(const std::string& folder);

// True when `a` goes before `b`: folders first, then file names compared byte by byte after
// lower-casing ASCII letters, a prefix before the longer name. Reads no disk.
bool compareExplorerEntries(const ExplorerEntry& a, const ExplorerEntry& b);

}  // namespace kivo
