// The preview server against `python3 -m http.server` and nginx, all three serving the same
// folder on loopback ports, measured with wrk at one connection (every request on a fresh
// connection, since the preview server closes after each answer): requests per second for the
// page template and throughput for a 20 MB scene.glb. Each comparison runs 5 s, 1 s with
// KIVO_SHORT_BENCH=1. Servers that are missing (no nginx, no wrk) are reported and skipped.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "web/http_server.h"
#include "web/web_build.h"

namespace {

constexpr size_t kLargeFileBytes = 20 * 1024 * 1024;

bool shortMode() {
    // Short mode applies only when the variable's value starts with '1', so a set but different
    // value, such as "0", keeps the full-length runs.
    const char* value = std::getenv(KIVO_SHORT_BENCH_ENV);
    return value && value[0] == '1';
}

int wrkSeconds() {
    // The length of each wrk run in seconds; serveWith reports the same number as the iteration's
    // manual time, so the two always agree.
    return shortMode() ? 1 : 5;
}

// A loopback port nothing listens on right now.
int freePort() {
    // The address below is zeroed, so it binds to port 0 and the kernel picks a free port, which
    // getsockname then reads back.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Stays -1 when bind or getsockname fails.
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// True once a TCP connect to the loopback port succeeds, meaning something is listening there; the
// connection is closed at once.
bool acceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// A child process with its output discarded; stopped by its own pid only.
struct ChildProcess {
    // -1 means no child is running: start sets it, and stop sets it back once the child has been
    // reaped.
    pid_t pid = -1;

    bool start(const std::vector<std::string>& argv) {
        // argv[0] must be a full path, since execv does no PATH search; a program that is not
        // there or not executable (no nginx) gives false before any fork.
        if (::access(argv[0].c_str(), X_OK) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            // In the child, stdin, stdout and stderr all go to /dev/null, so a server's logging
            // does not mix with the benchmark's output.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // execv needs a null-terminated char* array; the strings it points into stay alive
            // until exec replaces the process.
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        // This is reached only in the parent; it is false when fork failed.
        return pid > 0;
    }

    void stop() {
        // SIGTERM asks for a clean exit, and the child is polled 50 times, 100 ms apart, for 5 s
        // in all. If it has not exited by then, SIGKILL and a blocking waitpid follow, so the
        // child is always reaped before pid resets.
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

bool waitUntilListening(int port) {
    // Polls 100 times, 50 ms apart, giving a server about 5 s to start listening before it counts
    // as not started.
    for (int i = 0; i < 100; ++i) {
        if (acceptsConnections(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct WrkResult {
    // ok is true only when wrk exited with 0, printed a positive Requests/sec figure and reported
    // no error lines. report keeps wrk's whole output for the skip message.
    bool ok = false;
    double requestsPerSecond = 0;
    std::string report;
};

WrkResult runWrk(const std::string& url) {
    WrkResult result;
    // One thread and one connection; the Connection: close header makes wrk open a new connection
    // for every request. 2>&1 sends wrk's errors into the same report.
    const std::string command = "wrk -t1 -c1 -d" + std::to_string(wrkSeconds()) +
                                "s --timeout 5s -H 'Connection: close' '" + url + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.report.append(buffer, n);
    const int status = ::pclose(pipe);
    const size_t at = result.report.find("Requests/sec:");
    if (status != 0 || at == std::string::npos) return result;
    // 13 is the length of "Requests/sec:", so strtod starts just after the label and skips the
    // spaces before the number.
    result.requestsPerSecond = std::strtod(result.report.c_str() + at + 13, nullptr);
    // Any error line (non-2xx answers, socket errors) makes the figure worthless.
    result.ok = result.report.find("Non-2xx") == std::string::npos &&
                result.report.find("Socket errors") == std::string::npos && result.requestsPerSecond > 0;
    return result;
}

struct Servers {
    // Holds all three servers and the folder they serve. It is built once through servers() and
    // torn down at program exit.
    std::string folder = (std::filesystem::temp_directory_path() / "kivo-web-server-bench").string();
    kivo::HttpServer ours;
    ChildProcess python;
    ChildProcess nginx;
    std::map<std::string, int> ports;  // by server name; missing when it did not start
    size_t smallFileBytes = 0;

    Servers() {
        // Starts from an empty folder on every run. The page and the large file go under site, and
        // each server then gets its own port; a server that fails to start gets no entry in ports.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/site");
        std::filesystem::create_directories(folder + "/nginx");
        size_t count = 0;
        const kivo::EmbeddedFile* page = kivo::embeddedWebFiles(&count);
        // The first embedded web file becomes index.html; its size is the byte count that MB_per_s
        // uses for the small file.
        smallFileBytes = page[0].size;
        std::ofstream(folder + "/site/index.html", std::ios::binary)
            .write(reinterpret_cast<const char*>(page[0].data), std::streamsize(page[0].size));
        std::string large(kLargeFileBytes, '\0');
        // The fixed seed 7 gives the same 20 MiB on every run; each byte is the low byte of one
        // generator output.
        std::mt19937 random(7);
        for (char& c : large) c = char(random());
        std::ofstream(folder + "/site/scene.glb", std::ios::binary).write(large.data(), std::streamsize(large.size()));

        const int ourPort = freePort();
        // The preview server runs in this process and is recorded under the port it reports having
        // bound. Python and nginx are separate processes and are polled until they listen.
        if (ours.start(folder + "/site", false, ourPort, nullptr)) ports["kivo"] = ours.boundPort();

        const int pythonPort = freePort();
        if (python.start({"/usr/bin/python3", "-m", "http.server", std::to_string(pythonPort), "--bind",
                          "127.0.0.1", "--directory", folder + "/site"}) &&
            waitUntilListening(pythonPort)) {
            ports["python"] = pythonPort;
        }

        const int nginxPort = freePort();
        const std::string n = folder + "/nginx";
        // The pid file, the error log and every temp path nginx might write are placed in the
        // bench folder. daemon off and master_process off keep a single foreground process, whose
        // pid is the one ChildProcess stops.
        std::ofstream(n + "/nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << n << "/nginx.pid;\n"
            << "error_log " << n << "/error.log;\nevents { worker_connections 64; }\n"
            << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
            << "  client_body_temp_path " << n << "/body;\n  proxy_temp_path " << n << "/proxy;\n"
            << "  fastcgi_temp_path " << n << "/fastcgi;\n  uwsgi_temp_path " << n << "/uwsgi;\n"
            << "  scgi_temp_path " << n << "/scgi;\n"
            << "  types { text/html html; model/gltf-binary glb; }\n  default_type application/octet-stream;\n"
            << "  server { listen 127.0.0.1:" << nginxPort << "; root " << folder << "/site; }\n}\n";
        // -p sets nginx's prefix to the bench folder and -e names the error log before the
        // configuration is read.
        if (nginx.start({"/usr/sbin/nginx", "-e", n + "/error.log", "-p", n, "-c", n + "/nginx.conf"}) &&
            waitUntilListening(nginxPort)) {
            ports["nginx"] = nginxPort;
        }
    }

    ~Servers() {
        // The error_code overload below keeps a failed removal from throwing out of the
        // destructor.
        ours.stop();
        python.stop();
        nginx.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Servers& servers() {
    // A function-local static, so servers start only when the first registered benchmark asks for
    // them.
    static Servers made;
    return made;
}

// Requests per second of each (server, file) pair, for the comparison printed at the end.
std::map<std::string, double>& figures() {
    // Keyed by "server file", for example "kivo index.html". Only runs that passed wrk's checks
    // store a figure.
    static std::map<std::string, double> made;
    return made;
}

void serveWith(benchmark::State& state, const std::string& server, const std::string& file) {
    // Skips a server that has no port. main gives every benchmark one iteration, so wrk runs once
    // and its fixed duration is reported as manual time instead of the loop's own timing.
    Servers& s = servers();
    const auto port = s.ports.find(server);
    if (port == s.ports.end()) {
        state.SkipWithError((server + " did not start").c_str());
        return;
    }
    WrkResult result;
    for (auto _ : state) {
        result = runWrk("http://127.0.0.1:" + std::to_string(port->second) + "/" + file);
        state.SetIterationTime(wrkSeconds());
    }
    if (!result.ok) {
        state.SkipWithError(("wrk failed: " + result.report).c_str());
        return;
    }
    // Throughput is requests per second times the size of the served file.
    const double bytes = double(file == "scene.glb" ? kLargeFileBytes : s.smallFileBytes);
    state.counters["req_per_s"] = result.requestsPerSecond;
    state.counters["MB_per_s"] = result.requestsPerSecond * bytes / 1e6;
    figures()[server + " " + file] = result.requestsPerSecond;
}

void printComparison() {
    const std::map<std::string, double>& f = figures();
    // Gives 0 when either figure is missing (a skipped server or a failed wrk) or the divisor is
    // zero, so a missing server prints 0.00x instead of failing.
    auto ratio = [&f](const std::string& a, const std::string& b) {
        const auto x = f.find(a);
        const auto y = f.find(b);
        return x != f.end() && y != f.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("small file, one connection: preview server %.2fx python (goal >= 5x), %.2fx nginx (goal >= 0.5x)\n",
                ratio("kivo index.html", "python index.html"), ratio("kivo index.html", "nginx index.html"));
    std::printf("20 MB scene.glb, one connection: preview server %.2fx nginx's throughput (goal >= 0.8x), "
                "%.2fx python's\n",
                ratio("kivo scene.glb", "nginx scene.glb"), ratio("kivo scene.glb", "python scene.glb"));
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // wrk and the child servers are ours to lose, not the program
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Without wrk, nothing is registered and the program exits with 0, so a missing tool does not
    // count as a failure.
    if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
        std::printf("wrk is not installed: preview server benchmark skipped\n");
        return 0;
    }
    // Registers six benchmarks, for example BM_Serve/kivo/index.html. The lambda captures string
    // literals, which live for the whole program.
    for (const char* file : {"index.html", "scene.glb"}) {
        for (const char* server : {"kivo", "python", "nginx"}) {
            benchmark::RegisterBenchmark((std::string("BM_Serve/") + server + "/" + file).c_str(),
                                         [server, file](benchmark::State& state) { serveWith(state, server, file); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all benchmarks, once figures() holds every pair that succeeded.
    printComparison();
    return 0;
}
