/*
 * Provides file access on POSIX descriptors. UTF-8 strings become std::filesystem paths through
 * u8string. Whole files are read with open, fstat and a read loop. Saves go to a temporary sibling
 * that is written, flushed, closed and then renamed over the target. FileDescriptor closes
 * whatever descriptor it still holds on every return, while the writer closes early to check the
 * result of close. Failures return false with a message through setError.
 */
#include "io/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "scene/error_text.h"

namespace kivo {

namespace {

// Closes a descriptor on every return path.
struct FileDescriptor {
    // -1 means no descriptor is held, so the destructor closes nothing.
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The system stops reading a path at the first NUL byte; such a text would name another file.
bool hasNulByte(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

}  // namespace

bool writeAll(int fd, const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        // An interrupted call wrote nothing and is retried; a zero result also counts as failure,
        // so the loop cannot spin forever.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

std::filesystem::path utf8ToPath(const std::string& text) {
    // Building from u8string makes the bytes be read as UTF-8 whatever the locale.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string fileNameOf(const std::string& path) {
    return pathToUtf8(utf8ToPath(path).filename());
}

std::string fileStemOf(const std::string& path) {
    return pathToUtf8(utf8ToPath(path).stem());
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
    return pathToUtf8(utf8ToPath(path).replace_extension(utf8ToPath(extension)));
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string asciiLower(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

std::string ensureExtension(const std::string& path, const std::string& extension) {
    // A path shorter than the extension cannot end with it. For example, "a" with ".glb" gives
    // "a.glb", while "scene.GLB" is returned unchanged.
    if (path.size() < extension.size()) return path + extension;
    const size_t start = path.size() - extension.size();
    for (size_t i = 0; i < extension.size(); ++i) {
        if (asciiLower(path[start + i]) != asciiLower(extension[i])) return path + extension;
    }
    return path;
}

bool isRegularFile(const std::string& path) {
    if (path.empty()) return false;
    try {
        // The error_code overload reports failures in ec, which is not inspected, so any failure
        // reads as false; the catch does the same for exceptions thrown while building the path.
        std::error_code ec;
        return std::filesystem::is_regular_file(utf8ToPath(path), ec);
    } catch (const std::exception&) {
        return false;
    }
}

bool readFile(const std::string& path, std::string* out, std::string* error) {
    FileDescriptor file;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before fstat can reject it. A
    // path with a NUL byte leaves fd at -1 and fails like an unopenable file.
    if (!hasNulByte(path)) file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    // A directory, FIFO or device is not a file the editor can read whole.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        setError(error, "Cannot open file for reading: " + path);
        return false;
    }
    // The size is fixed by fstat: a file that shrinks during reading makes read return 0 and fail,
    // and bytes added later are not read.
    const auto size = size_t(info.st_size);
    try {
        // An allocation failure for a very large size throws here and is reported as a read
        // failure.
        out->resize(size);
    } catch (const std::exception&) {
        setError(error, "Failed to read file: " + path);
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(file.fd, out->data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            setError(error, "Failed to read file: " + path);
            return false;
        }
        done += size_t(got);
    }
    return true;
}

bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    const std::string tempPath = path + ".tmp";
    FileDescriptor file;
    // The NUL check on path also covers tempPath, which only appends ".tmp". O_TRUNC discards any
    // temporary file already at that name.
    if (!hasNulByte(path)) file.fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file.fd < 0) {
        setError(error, "Cannot open file for writing: " + path);
        return false;
    }
    // fsync puts the bytes on disk before the rename can make the target name point at them.
    const bool written = writeAll(file.fd, data, size) && ::fsync(file.fd) == 0;
    // Closing here rather than in the destructor lets a write error reported by close fail the
    // save; fd is reset so it is not closed twice.
    const bool closed = ::close(file.fd) == 0;
    file.fd = -1;
    if (!written || !closed) {
        ::unlink(tempPath.c_str());
        setError(error, "Failed to write file: " + path);
        return false;
    }
    // rename(2) replaces the target atomically, so there is no remove-and-retry step: it
    // could only make things worse by deleting the old content before the new is in place.
    if (::rename(tempPath.c_str(), path.c_str()) == 0) return true;
    const int code = errno;
    struct stat info {};
    // If the target still exists, its old content is intact and the temporary copy can be removed.
    const bool targetExists = ::lstat(path.c_str(), &info) == 0;
    std::string message = "Failed to replace " + path + ": " + std::generic_category().message(code);
    if (targetExists) {
        ::unlink(tempPath.c_str());
    } else {
        // The temporary file now holds the only copy of the content: keep it and say where.
        message += " (the new content was kept in " + tempPath + ")";
    }
    setError(error, std::move(message));
    return false;
}

}  // namespace kivo
