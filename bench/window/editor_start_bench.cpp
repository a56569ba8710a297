// Start-up and idle cost of the editor window.
//   StartToFirstFrame: from starting the process to its first drawn frame being written out
//   (screenshot mode, frame 1), for the editor and for a bare SDL3 + Dear ImGui program,
//   alternating in the same run; reports the medians and their ratio.
//   IdleEditorFrame: one frame of the idle editor in this process, and how much the heap in
//   use grew over the measured frames and over their second half (growth that goes on there
//   grows with time). The heap in use swings within each frame by a few MB as the software
//   OpenGL driver takes and returns its buffers, so one reading after a frame says little: the
//   growth is the lowest reading over the last frames against the lowest over the first ones,
//   and heap_swing_bytes shows the swing. 5,000 frames; 500 with KIVO_SHORT_BENCH=1; 50,000
//   with KIVO_LONG_IDLE=1 (for runs by hand: over an hour on software OpenGL).
// Needs a display (the test command runs it on a private Xvfb).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "editor/editor.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool shortMode() { return std::getenv(KIVO_SHORT_BENCH_ENV) != nullptr; }

int idleFrames() {
    if (std::getenv("KIVO_LONG_IDLE") != nullptr) {
        return 50000;
    }
    return shortMode() ? 500 : 5000;
}

double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// The lowest and highest heap reading over a stretch of frames.
struct HeapRange {
    double lowest = 0, highest = 0;
    int64_t readings = 0;

    void add(double heap) {
        lowest = readings == 0 ? heap : std::min(lowest, heap);
        highest = readings == 0 ? heap : std::max(highest, heap);
        ++readings;
    }
};

// Seconds from fork to the line "Screenshot written to" on the child's standard output.
double secondsToFirstFrame(const char* program, const std::string& shot, bool editorArguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        if (editorArguments) {
            execl(program, program, "--screenshot", shot.c_str(), "--frames", "1", static_cast<char*>(nullptr));
        } else {
            execl(program, program, shot.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[512];
    double seconds = -1;
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0) {
        output.append(buffer, static_cast<size_t>(got));
        if (seconds < 0 && output.find("Screenshot written to") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void StartToFirstFrame(benchmark::State& state) {
    char folder[] = "/tmp/kivo-start-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The editor's preference folder and its desktop registration go there too, so every run
    // starts without a layout file and the user's own folders stay untouched.
    setenv("HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    const std::string shot = std::string(folder) + "/shot.bmp";
    const std::string layout = std::string(folder) + "/KIVO/KIVO 3D Studio/layout.ini";
    // One untimed start of each first, so neither pays for a cold file cache (or the editor for
    // creating its preference folders); then medians, as the machine may be busy.
    secondsToFirstFrame(KIVO_EDITOR_PROGRAM, shot, true);
    secondsToFirstFrame(KIVO_BARE_PROGRAM, shot, false);
    std::vector<double> editorTimes, bareTimes;
    for (auto _ : state) {
        std::remove(layout.c_str());
        const double editor = secondsToFirstFrame(KIVO_EDITOR_PROGRAM, shot, true);
        const double bare = secondsToFirstFrame(KIVO_BARE_PROGRAM, shot, false);
        if (editor < 0 || bare < 0) {
            state.SkipWithError("a program drew no frame (is DISPLAY set?)");
            break;
        }
        editorTimes.push_back(editor);
        bareTimes.push_back(bare);
    }
    if (!editorTimes.empty()) {
        const double editor = median(editorTimes), bare = median(bareTimes);
        state.counters["editor_ms"] = 1000 * editor;
        state.counters["bare_ms"] = 1000 * bare;
        state.counters["ratio"] = editor / bare;
    }
    std::remove(shot.c_str());
    std::remove(layout.c_str());
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}
BENCHMARK(StartToFirstFrame)->Iterations(shortMode() ? 5 : 15)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleEditorFrame(benchmark::State& state) {
    char folder[] = "/tmp/kivo-idle-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_DATA_HOME", folder, 1);
    {
        kivo::Application app;
        std::string error;
        if (!app.initialize(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        SDL_GL_SetSwapInterval(0);  // measure the frame, not the display's pacing
        const std::function<void()> none;
        for (int i = 0; i < 200; ++i) {
            app.pollEvents();
            app.drawFrame(none, none);
        }
        // The first, middle and last stretch of frames, each this long.
        const int64_t total = static_cast<int64_t>(state.max_iterations);
        const int64_t stretch = std::max<int64_t>(1, total / 10);
        HeapRange first, middle, last;
        int64_t frames = 0;
        for (auto _ : state) {
            app.pollEvents();
            app.drawFrame(none, none);
            const double heap = heapInUse();
            if (frames < stretch) {
                first.add(heap);
            }
            if (frames >= total / 2 && frames < total / 2 + stretch) {
                middle.add(heap);
            }
            if (frames >= total - stretch) {
                last.add(heap);
            }
            ++frames;
        }
        state.counters["heap_growth_bytes"] = last.lowest - first.lowest;
        state.counters["second_half_growth_bytes"] = last.lowest - middle.lowest;
        state.counters["heap_swing_bytes"] = first.highest - first.lowest;
        state.counters["frames"] = static_cast<double>(frames);
    }
    std::system((std::string("rm -rf '") + folder + "'").c_str());
}
BENCHMARK(IdleEditorFrame)->Iterations(idleFrames())->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
