// Decides which file, if any, a decoded request path may serve from the folder being served.
// The lexical check is pure; the second step opens the file beneath the folder, so symbolic
// links that lead out of it are refused as well. Reading and sending the file is the server's job.
#pragma once

#include <cstddef>
#include <cstdint>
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
    File,       // a regular file inside the folder, opened
    NotFound,   // missing, a folder, a special file or unreadable
    Forbidden,  // the way to it leaves the folder (a symbolic link out, or an absolute one)
};

// Opens a path that passed confineRequestPath for reading, resolved by the kernel strictly
// beneath the folder (UTF-8), so no symbolic link on the way can lead out of it; links that stay
// inside are followed, absolute ones are refused. For File, `fd` receives the open descriptor
// (the caller closes it) and `size` the file's length; otherwise both are left alone.
ServedFileVerdict openServedFile(const std::string& root, const std::string& relative, int* fd, uint64_t* size);

}  // namespace kivo
