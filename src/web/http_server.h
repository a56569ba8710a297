// The preview server: serves one folder (a web build) over HTTP/1.1 to a browser on this machine
// or, when allowed, on the local network. GET and HEAD of static files only, one answer at a
// time, on a worker thread of its own; no log, no headers read beyond the request line. While it
// answers one request, other connections wait for their turn; while it waits for requests, it
// waits on every open connection at once, so a connection a browser opened ahead and keeps
// silent holds up no other.
// Request parsing and the served-path rules live in http_request.h and served_path.h.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kivo {

// The first port Build and Run tries; start scans this and the next 19.
inline constexpr int32_t kGameServerFirstPort = 8080;

// How long a peer may take. A connection may stay silent for `idle` before its request begins
// (browsers open connections ahead and keep them a while before they use them); once it begins,
// the request head has a total bound of `head`. An answer has no total bound, so a slow but
// steady download (a phone on a weak network fetching a large scene) is served to the end, while
// a peer that takes nothing for `stall` or less than `floorBytesPerSecond` over the last
// `floorWindow` is dropped. Progress counts the bytes the peer acknowledged, not the bytes queued.
struct HttpServerLimits {
    std::chrono::milliseconds idle{120000};
    std::chrono::milliseconds head{5000};
    std::chrono::milliseconds stall{5000};
    uint64_t floorBytesPerSecond = 64 * 1024;
    std::chrono::milliseconds floorWindow{10000};
};

class HttpServer {
public:
    HttpServer() = default;
    explicit HttpServer(const HttpServerLimits& connectionLimits) : limits(connectionLimits) {}
    ~HttpServer();  // stops and joins the worker
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves `root` (UTF-8). While running with the same allowLan only the folder changes (from
    // the next request on); otherwise the server is stopped and started again on the first free
    // port of firstPort .. firstPort + 19, on 127.0.0.1 or, with allowLan, on every interface.
    // Fails with a message in `error` (may be null) and leaves the server stopped.
    bool start(const std::string& root, bool allowLan, int32_t firstPort, std::string* error);
    // Idempotent. Returns within a moment even while a peer is being served: the worker is woken
    // through a pipe and drops the connection. Must not be called from the worker.
    void stop();

    bool isRunning() const { return running.load(); }
    int32_t boundPort() const { return port; }
    bool allowsLan() const { return allowLan; }
    // "http://127.0.0.1:PORT/" while running (also when serving every interface), else empty.
    std::string localUrl() const;
    // "http://ADDRESS:PORT/" while running with allowLan and a known network address, else empty.
    std::string lanUrl() const;
    std::string rootFolder() const;

private:
    void acceptLoop();
    // Answers the request whose head is `received`; the caller closes the socket.
    void answerRequest(int socket, const std::string& received);

    const HttpServerLimits limits;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    int listenSocket = -1;
    int wakeRead = -1;  // readable once stop wants the worker to leave whatever it waits on
    int wakeWrite = -1;
    std::thread worker;
    int32_t port = 0;
    bool allowLan = false;
    std::string lanAddress;
    mutable std::mutex rootMutex;
    std::string rootDir;
};

// This machine's IPv4 address on its default route in dotted form, empty when there is none.
// Connecting a UDP socket sends nothing; it only picks the route and the local address.
std::string detectLanAddress();

}  // namespace kivo
