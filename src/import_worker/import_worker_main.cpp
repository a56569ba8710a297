// kivo-import-worker: reads one FBX or OBJ file and writes it to standard output in the binary
// form of imported_model.h (a model, or a read failure with the loader's message). The editor
// starts it for each import, so that whatever the loader does on a damaged file (crash, runaway
// memory, endless loop, leaks) ends with this process.
//   kivo-import-worker [--memory-mb N] [--without-materials] [--] <path>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "import_worker/model_reader.h"
#include "io/files.h"
#include "io/imported_model.h"
#include "io/model_reader_process.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIVO_WORKER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_WORKER_SANITIZED 1
#endif
#endif

namespace {

[[noreturn]] void outOfMemory() {
    ::_exit(kivo::kModelReaderOutOfMemoryExit);
}

// The memory limit counts address space. Sanitizer builds reserve terabytes of it for their
// shadow memory, so they run without the limit.
void limitMemory(unsigned long long megabytes) {
#ifndef KIVO_WORKER_SANITIZED
    const rlim_t bytes = rlim_t(megabytes) << 20;
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)megabytes;
#endif
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

}  // namespace

int main(int argc, char** argv) {
    // The reader dies with the editor, and holds none of the editor's descriptors.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return kivo::kModelReaderUsageExit;
    ::close_range(3, ~0u, 0);

    unsigned long long memoryMegabytes = 8192;
    kivo::ModelReadOptions options;
    std::string path;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument == "--without-materials") {
            options.withMaterials = false;
        } else if (argument == "--memory-mb" && i + 1 < argc) {
            char* end = nullptr;
            memoryMegabytes = std::strtoull(argv[++i], &end, 10);
            if (!end || *end != '\0' || memoryMegabytes == 0) return kivo::kModelReaderUsageExit;
        } else {
            break;
        }
    }
    if (i + 1 != argc) return kivo::kModelReaderUsageExit;
    path = argv[i];

    limitMemory(memoryMegabytes);
    std::set_new_handler(outOfMemory);

    std::vector<uint8_t> bytes;
    try {
        kivo::ImportedModel model;
        std::string error;
        if (kivo::readModelFile(path, options, &model, &error)) {
            // No clean-up: whatever the loader kept goes with the process, which is faster too.
            ::_exit(kivo::writeImportedModel(1, model) ? 0 : 1);
        }
        bytes = kivo::encodeReadFailure(error);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::exception& e) {
        bytes = kivo::encodeReadFailure(e.what());
    }
    ::_exit(kivo::writeAll(1, bytes.data(), bytes.size()) ? 0 : 1);
}
