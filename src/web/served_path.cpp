#include "web/served_path.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

ServedFileVerdict openServedFile(const std::string& root, const std::string& relative, int* fd, uint64_t* size) {
    const int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return ServedFileVerdict::NotFound;
    // Non-blocking, so a named pipe put in the folder cannot stall the open; reads of regular
    // files ignore the flag.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int file;
    do {
        file = int(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof(how)));
    } while (file < 0 && (errno == EINTR || errno == EAGAIN));
    const int openError = errno;
    ::close(rootFd);
    if (file < 0) return openError == EXDEV ? ServedFileVerdict::Forbidden : ServedFileVerdict::NotFound;

    struct stat info {};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        return ServedFileVerdict::NotFound;
    }
    if (size) *size = uint64_t(info.st_size);
    if (fd) {
        *fd = file;
    } else {
        ::close(file);
    }
    return ServedFileVerdict::File;
}

}  // namespace kivo
