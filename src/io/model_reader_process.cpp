#include "io/model_reader_process.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define KIVO_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_SANITIZED_BUILD 1
#endif
#endif

namespace kivo {

namespace {

struct Outcome {
    ModelReaderStop* stop;
    std::string* failure;
    bool operator()(ModelReaderStop how, std::string message) const {
        if (stop) *stop = how;
        if (failure) *failure = std::move(message);
        return false;
    }
};

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string secondsText(int milliseconds) {
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " seconds";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f seconds", double(milliseconds) / 1000.0);
    return text;
}

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> faultCount{0};

// Sanitizer settings for the reader: the inherited ones, then a distinctive exit status in place
// of an abort (which would read as a crash caused by the file). Later settings win.
std::string withFaultExit(const char* inherited) {
    std::string options = inherited ? inherited : "";
    if (!options.empty()) options += ':';
    return options + "abort_on_error=0:exitcode=" + std::to_string(kModelReaderFaultExit);
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, INT_MAX));
}

// Closes a descriptor on every return path.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Spawn settings released on every return path.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

}  // namespace

std::string findModelReaderProgram(const std::string& program) {
    if (!program.empty()) return isExecutableFile(program) ? program : std::string();
    // An installed editor carries the reader beside itself.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, size_t(length));
        const size_t slash = beside.rfind('/');
        if (slash != std::string::npos) {
            beside = beside.substr(0, slash + 1) + kModelReaderProgramName;
            if (isExecutableFile(beside)) return beside;
        }
    }
#ifdef KIVO_MODEL_READER_PATH
    // Programs run from the build tree (tests, benchmarks) use the one the build made.
    if (isExecutableFile(KIVO_MODEL_READER_PATH)) return KIVO_MODEL_READER_PATH;
#endif
    return {};
}

ModelReaderOutput::ModelReaderOutput(ModelReaderOutput&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)) {}

ModelReaderOutput& ModelReaderOutput::operator=(ModelReaderOutput&& other) noexcept {
    if (this != &other) {
        release();
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

void ModelReaderOutput::release() {
    if (data) ::munmap(const_cast<uint8_t*>(data), size);
    data = nullptr;
    size = 0;
}

bool ModelReaderOutput::map(int fd) {
    release();
    // Once sealed the file can no longer shrink: nothing the reader left running can cut the
    // mapping short under the editor while it reads.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    if (info.st_size == 0) return true;
    void* mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    data = static_cast<const uint8_t*>(mapped);
    size = size_t(info.st_size);
    return true;
}

uint64_t modelReaderFaultCount() {
    return faultCount.load();
}

bool modelReaderErrorsShown() {
#ifdef KIVO_SANITIZED_BUILD
    return true;
#else
    const char* asked = std::getenv("KIVO_IMPORT_WORKER_STDERR");
    return asked && std::strcmp(asked, "1") == 0;
#endif
}

bool runModelReader(const std::string& path, bool withMaterials, const ModelReaderLimits& limits,
                    ModelReaderOutput* output, ModelReaderStop* stop, std::string* failure) {
    const Outcome fail{stop, failure};
    if (stop) *stop = ModelReaderStop::Finished;
    const std::string program = findModelReaderProgram(limits.program);
    if (program.empty()) {
        return fail(ModelReaderStop::NotStarted, std::string("the model reader ") + kModelReaderProgramName +
                                                     " was not found");
    }

    // The reader writes into a file in memory that the editor maps once it has ended: no copy
    // through a pipe, and the output arrives whole, in one piece.
    Descriptor outputFile{::memfd_create("kivo-model-reader-output", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
    if (outputFile.fd < 0) {
        return fail(ModelReaderStop::NotStarted,
                    std::string("the model reader could not be started (") + std::strerror(errno) + ")");
    }

    // A fresh program rather than a fork: the editor's other threads may hold locks a forked
    // copy would inherit, and a fresh address space is what the memory limit should measure.
    // Signals the editor blocks or ignores are restored for the reader.
    SpawnSettings spawn;
    // Output first, in case its file took the place of a standard descriptor the editor closed.
    posix_spawn_file_actions_adddup2(&spawn.actions, outputFile.fd, 1);
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    const bool showErrors = modelReaderErrorsShown();
    if (!showErrors) posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&spawn.attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&spawn.attributes, &signals);
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string memory = std::to_string(limits.memoryMegabytes);
    std::vector<char*> arguments;
    std::string programArgument = program;
    std::string memoryOption = "--memory-mb";
    std::string materialsOption = "--without-materials";
    std::string endOfOptions = "--";
    std::string memoryArgument = memory;
    std::string pathArgument = path;
    arguments.push_back(programArgument.data());
    arguments.push_back(memoryOption.data());
    arguments.push_back(memoryArgument.data());
    if (!withMaterials) arguments.push_back(materialsOption.data());
    arguments.push_back(endOfOptions.data());
    arguments.push_back(pathArgument.data());
    arguments.push_back(nullptr);

    // The reader's environment is the editor's, with allocator settings for a short-lived
    // process that fills its memory once: freed memory stays for reuse, and the heap grows in
    // large steps, so fewer fresh pages are faulted in. Small files also get huge pages for large
    // allocations: the loader fills a 16 MB buffer for every OBJ file, which otherwise costs a
    // page fault per small page. Large files lose more to making huge pages than they save.
    constexpr off_t kHugePagesBelow = 8 << 20;
    struct stat fileInfo {};
    const bool hugePages = ::stat(path.c_str(), &fileInfo) == 0 && fileInfo.st_size < kHugePagesBelow;
    std::string tunables = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=4294967296:"
                           "glibc.malloc.top_pad=67108864";
    if (hugePages) tunables += ":glibc.malloc.hugetlb=1";
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "GLIBC_TUNABLES=", 15) == 0) {
            tunables = std::string(*entry + 15) + ":" + tunables;
        } else if (!showErrors || (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0 &&
                                   std::strncmp(*entry, "UBSAN_OPTIONS=", 14) != 0)) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("GLIBC_TUNABLES=" + tunables);
    if (showErrors) {
        environment.push_back("ASAN_OPTIONS=" + withFaultExit(std::getenv("ASAN_OPTIONS")));
        environment.push_back("UBSAN_OPTIONS=" + withFaultExit(std::getenv("UBSAN_OPTIONS")) + ":print_stacktrace=1");
    }
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMilliseconds);
    pid_t child = 0;
    const int spawnError =
        ::posix_spawn(&child, program.c_str(), &spawn.actions, &spawn.attributes, arguments.data(),
                                         environmentPointers.data());
    if (spawnError != 0) {
        return fail(ModelReaderStop::NotStarted,
                    std::string("the model reader could not be started (") + std::strerror(spawnError) + ")");
    }

    // Wait for the reader to end: on its process descriptor where the system has them, else by
    // looking in short steps.
    int status = 0;
    bool reaped = false;
    bool timedOut = false;
    Descriptor process{int(::syscall(SYS_pidfd_open, child, 0))};
    while (process.fd >= 0) {
        pollfd waiting{process.fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) timedOut = true;
        break;
    }
    while (!timedOut) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            reaped = true;
            break;
        }
        if (done < 0 && errno != EINTR) break;  // reaped elsewhere: the output decides
        if (millisecondsUntil(deadline) == 0) {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (timedOut) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return fail(ModelReaderStop::TimedOut,
                    "reading took longer than " + secondsText(limits.timeoutMilliseconds) + " and was stopped");
    }

    if (reaped && WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU) return fail(ModelReaderStop::TimedOut, "reading took too long and was stopped");
        if (signal == SIGKILL) {
            return fail(ModelReaderStop::Crashed, "the model reader was killed (it may have run out of memory)");
        }
        const char* name = ::strsignal(signal);
        const std::string signalName = name ? name : "signal " + std::to_string(signal);
        return fail(ModelReaderStop::Crashed, "the file crashed the model reader (" + signalName + ")");
    }
    if (reaped && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        const int code = WEXITSTATUS(status);
        if (code == kModelReaderFaultExit && showErrors) {
            faultCount.fetch_add(1);
            std::fprintf(stderr, "%s reported a fault of its own while reading %s (see above)\n",
                         kModelReaderProgramName, path.c_str());
            return fail(ModelReaderStop::Fault, "the model reader failed (exit status " + std::to_string(code) +
                                                    "); its report is on standard error");
        }
        if (code == kModelReaderOutOfMemoryExit) {
            return fail(ModelReaderStop::OutOfMemory, "reading needed more than " +
                                                          std::to_string(limits.memoryMegabytes) +
                                                          " MB of memory and was stopped");
        }
        return fail(ModelReaderStop::Failed, "the model reader stopped with exit status " + std::to_string(code));
    }
    if (output && !output->map(outputFile.fd)) {
        return fail(ModelReaderStop::Failed, std::string("the model reader's output could not be read (") +
                                                 std::strerror(errno) + ")");
    }
    return true;
}

}  // namespace kivo
