#include "web/served_path.h"

#include <filesystem>
#include <system_error>

#include "io/files.h"

namespace kivo {

namespace {

// "%2e", "%2f", "%5c" or "%00" still present after decoding once: the request was encoded twice
// to slip a dot, separator or NUL past a single decoding somewhere else.
bool holdsEncodedSeparator(const std::string& path) {
    for (size_t i = 0; i + 2 < path.size(); ++i) {
        if (path[i] != '%') continue;
        const char high = path[i + 1];
        const char low = char(path[i + 2] | 0x20);
        if ((high == '2' && (low == 'e' || low == 'f')) || (high == '5' && low == 'c') ||
            (high == '0' && path[i + 2] == '0')) {
            return true;
        }
    }
    return false;
}

bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (r->empty()) continue;  // trailing separator of the root
        if (c == candidate.end() || *r != *c) return false;
    }
    return true;
}

}  // namespace

bool confineRequestPath(const std::string& decodedPath, std::string* relative) {
    if (decodedPath.empty() || decodedPath.size() > kMaxServedPathBytes || decodedPath[0] != '/') return false;
    if (decodedPath.find('\\') != std::string::npos || decodedPath.find('\0') != std::string::npos) return false;
    if (holdsEncodedSeparator(decodedPath)) return false;

    const std::filesystem::path normal = utf8ToPath(decodedPath.substr(1)).lexically_normal();
    if (normal.empty() || normal.is_absolute() || normal.has_root_name() || normal.has_root_directory()) return false;
    const std::string text = pathToUtf8(normal);
    if (text.size() > 1 && text.compare(0, 2, "..") == 0) return false;
    // A drive letter ("C:x", "C:/Windows") is a root name where the folder may be served from
    // Windows; refusing it everywhere keeps the answer the same on every system.
    const bool driveLetter = text.size() > 1 && text[1] == ':' && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z');
    if (driveLetter) return false;
    if (relative) *relative = text;
    return true;
}

ServedFileVerdict resolveServedFile(const std::string& root, const std::string& relative, std::string* fullPath) {
    const std::filesystem::path rootPath = utf8ToPath(root);
    const std::filesystem::path full = rootPath / utf8ToPath(relative);
    std::error_code error;
    if (!std::filesystem::is_regular_file(full, error) || error) return ServedFileVerdict::NotFound;

    const std::filesystem::path realRoot = std::filesystem::canonical(rootPath, error);
    if (error) return ServedFileVerdict::NotFound;
    const std::filesystem::path realFile = std::filesystem::canonical(full, error);
    if (error) return ServedFileVerdict::NotFound;
    if (!isInside(realRoot, realFile)) return ServedFileVerdict::Forbidden;

    if (fullPath) *fullPath = pathToUtf8(full);
    return ServedFileVerdict::File;
}

}  // namespace kivo
