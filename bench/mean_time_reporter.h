// A console reporter that also keeps each benchmark's mean seconds per iteration, so a
// benchmark program can print how two of its runs compare after they have finished, and the
// main-program steps that run the benchmarks with it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kivo::bench {

struct MeanTimeReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;

    // Mean seconds of the run named `name`, or of the first run whose name continues it with
    // "/..." (arguments, iteration counts); 0 when there is none.
    double of(const std::string& name) const {
        for (const auto& [key, value] : seconds) {
            if (key.rfind(name, 0) == 0 && (key.size() == name.size() || key[name.size()] == '/')) return value;
        }
        return 0.0;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && !run.error_occurred) {
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs the benchmarks the command line selects, reporting to `reporter`. False when the command
// line holds an argument Google Benchmark does not know (it has said which).
inline bool runWithReporter(int* argc, char** argv, MeanTimeReporter& reporter) {
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

}  // namespace kivo::bench
