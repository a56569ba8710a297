// Runs the model reader program (kivo-import-worker) on one file in a process of its own, with
// limits on its memory and time, and collects what it writes. A crash, a kill, a time-out or
// running out of memory there ends that process only and comes back as a message. This module
// knows nothing of the bytes' meaning (see imported_model.h) or of scenes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

inline constexpr const char* kModelReaderProgramName = "kivo-import-worker";
// Exit status of the reader when an allocation failed under its memory limit.
inline constexpr int kModelReaderOutOfMemoryExit = 3;
// Exit status of the reader when it was started wrongly.
inline constexpr int kModelReaderUsageExit = 2;
// Exit status a sanitizer build of the reader ends with after reporting a fault of its own
// (memory error, undefined behaviour, leak): a bug in the reader, not in the file.
inline constexpr int kModelReaderFaultExit = 86;

struct ModelReaderLimits {
    // Empty: the reader program beside the running program, else the one the build made.
    std::string program;
    // Address space of the reader process, in MiB.
    uint64_t memoryMegabytes = 8192;
    // Wall-clock time before the reader is killed.
    int timeoutMilliseconds = 120000;
};

// How a reader run ended.
enum class ModelReaderStop { Finished, NotStarted, TimedOut, Crashed, OutOfMemory, Failed, Fault };

// What the reader wrote, mapped read-only; released with the record.
struct ModelReaderOutput {
    const uint8_t* data = nullptr;
    size_t size = 0;

    ModelReaderOutput() = default;
    ModelReaderOutput(ModelReaderOutput&& other) noexcept;
    ModelReaderOutput& operator=(ModelReaderOutput&& other) noexcept;
    ModelReaderOutput(const ModelReaderOutput&) = delete;
    ModelReaderOutput& operator=(const ModelReaderOutput&) = delete;
    ~ModelReaderOutput() { release(); }

    // Seals the memory file `fd` against shrinking and maps it whole; false (and empty) when
    // either fails.
    bool map(int fd);
    void release();
};

// The reader program that `limits.program` names or that is found; empty when there is none.
std::string findModelReaderProgram(const std::string& program);

// How many reader runs of this process ended with a fault report (kModelReaderFaultExit), so
// that tests can fail whichever test caused one, whatever that test expected of the import.
uint64_t modelReaderFaultCount();

// The reader's standard error reaches the editor's (its sanitizer reports, if any) in sanitizer
// builds and when KIVO_IMPORT_WORKER_STDERR is 1; otherwise it is discarded.
bool modelReaderErrorsShown();

// Starts the reader on `path` and maps what it wrote into `output`. Returns false when the process could not
// be started, was killed, crashed, ran out of memory or time, or stopped with a failure status;
// `stop` (when given) tells which, and `failure` says it as the text that follows
// "Could not read <file>: ".
bool runModelReader(const std::string& path, bool withMaterials, const ModelReaderLimits& limits,
                    ModelReaderOutput* output, ModelReaderStop* stop, std::string* failure);

}  // namespace kivo
