// Decides which file, if any, a decoded request path may serve from the folder being served.
// The lexical check is pure; the second step asks the file system, so symbolic links that lead
// out of the folder are refused as well. Reading and sending the file is the server's job.
#pragma once

#include <cstddef>
#include <string>

namespace kivo {

// Longer decoded paths are refused outright; no file of a web build comes near it.
inline constexpr size_t kMaxServedPathBytes = 2048;

// True when the decoded request path may name a file inside the served folder: it begins with
// "/", holds no backslash, no NUL byte and no encoded dot, slash, backslash or NUL left over
// from a second round of encoding, is not too long, and lexically normalised stays inside (no
// leading "..", not absolute, no root name, not empty). `relative` (may be null) receives the
// normalised path without the leading "/".
bool confineRequestPath(const std::string& decodedPath, std::string* relative);

enum class ServedFileVerdict {
    File,       // `fullPath` names a regular file inside the folder
    NotFound,   // missing, a folder, a special file or unreadable status
    Forbidden,  // a symbolic link on the way leads out of the folder
};

// Joins the folder (UTF-8) with a path that passed confineRequestPath and checks it on disk,
// following symbolic links. `fullPath` (may be null) receives the joined path for File.
ServedFileVerdict resolveServedFile(const std::string& root, const std::string& relative, std::string* fullPath);

}  // namespace kivo
