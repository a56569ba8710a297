#include "web/http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "scene/error_text.h"
#include "web/http_request.h"
#include "web/served_path.h"

namespace kivo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 16;
// Connections whose request has not arrived yet, waited on side by side. When a further one comes,
// the one silent longest gives way; while all of them are sending, new ones wait in the backlog.
constexpr size_t kMaxWaitingConnections = 32;
constexpr int kPortsTried = 20;
constexpr int kAcceptWaitMs = 200;
constexpr size_t kReceivePiece = 4096;
constexpr size_t kSendPiece = 1048576;
// Files up to this size go out in the same send as the header.
constexpr size_t kSmallFileBytes = 256 * 1024;
// The kernel queues at most about twice this much of an answer ahead of the peer, so what the
// peer takes shows up as progress soon, and a stalled peer holds little memory.
constexpr int kSendBufferBytes = 256 * 1024;
// While a send waits for room, the peer's progress is looked at this often.
constexpr auto kProgressCheck = std::chrono::milliseconds(250);
// Progress samples for the floor rate are kept at least this far apart (bounded memory).
constexpr auto kSampleSpacing = std::chrono::milliseconds(100);

void closeDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Bytes of this socket's output that the peer has not acknowledged yet; 0 when unknown.
uint64_t unacknowledgedBytes(int fd) {
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return uint64_t(queued);
}

struct ProgressSample {
    Clock::time_point time;
    uint64_t delivered = 0;
};

// One accepted connection: its socket (non-blocking), the stop pipe, the limits and how far the
// peer has got with the answer.
struct Connection {
    int fd = -1;
    int wakeFd = -1;
    const HttpServerLimits& limits;
    uint64_t queued = 0;     // answer bytes handed to the kernel
    uint64_t delivered = 0;  // answer bytes the peer acknowledged
    Clock::time_point lastProgress;
    std::deque<ProgressSample> samples;  // oldest first; the first is at most one window old

    // Called once the head is read: the answer's stall and floor clocks start now.
    void beginAnswer() {
        lastProgress = Clock::now();
        samples.assign(1, ProgressSample{lastProgress, 0});
    }

    // Polls the socket and the stop pipe for at most `wait`; 1 ready, 0 nothing yet, -1 stop or error.
    int pollOnce(short events, Clock::duration wait) const {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(fds, 2, int(std::max<int64_t>(ms, 0)) + 1);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || fds[1].revents != 0) return -1;
        if (ready == 0) return 0;
        if ((fds[0].revents & events) != 0) return 1;
        return -1;  // hang-up or error without the wanted event
    }

    // False once the peer has taken nothing for the stall limit or less than the floor rate
    // over the last window.
    bool keepsPace() {
        const Clock::time_point now = Clock::now();
        const uint64_t unacknowledged = std::min(unacknowledgedBytes(fd), queued);
        if (queued - unacknowledged > delivered) {
            delivered = queued - unacknowledged;
            lastProgress = now;
        }
        if (now - lastProgress >= limits.stall) return false;
        const Clock::time_point windowStart = now - limits.floorWindow;
        while (samples.size() >= 2 && samples[1].time <= windowStart) samples.pop_front();
        if (!samples.empty() && samples.front().time <= windowStart) {
            const double seconds = std::chrono::duration<double>(now - samples.front().time).count();
            const double needed = double(limits.floorBytesPerSecond) * seconds;
            if (double(delivered - samples.front().delivered) < needed) return false;
        }
        if (samples.empty() || now - samples.back().time >= kSampleSpacing) samples.push_back({now, delivered});
        return true;
    }

    // MSG_NOSIGNAL: a peer that went away must cost an error code, not the process.
    bool sendAll(const char* data, size_t length, int flags = 0) {
        while (length > 0) {
            const ssize_t sent = ::send(fd, data, std::min(length, kSendPiece), flags | MSG_NOSIGNAL);
            if (sent > 0) {
                data += sent;
                length -= size_t(sent);
                queued += uint64_t(sent);
                if (!keepsPace()) return false;
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
            int ready = 0;
            while (ready == 0) {
                ready = pollOnce(POLLOUT, kProgressCheck);
                if (ready < 0 || !keepsPace()) return false;
            }
        }
        return true;
    }
};

std::string responseHeader(int code, const char* reason, const char* contentType, uint64_t length) {
    std::string header = "HTTP/1.1 ";
    header += std::to_string(code);
    header += ' ';
    header += reason;
    header += "\r\nContent-Type: ";
    header += contentType;
    header += "\r\nContent-Length: ";
    header += std::to_string(length);
    header += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return header;
}

void sendTextResponse(Connection& connection, int code, const char* reason, bool sendBody) {
    std::string response = responseHeader(code, reason, "text/plain", std::strlen(reason));
    if (sendBody) response += reason;
    connection.sendAll(response.data(), response.size());
}

// Streams `size` bytes of the file after the header; a read that comes up short ends the
// connection early, so the peer sees a truncated body rather than made-up bytes.
void sendFileResponse(Connection& connection, int file, uint64_t size, const char* contentType,
                      bool sendBody) {
    std::string header = responseHeader(200, "OK", contentType, size);
    if (!sendBody || size == 0) {
        connection.sendAll(header.data(), header.size());
        return;
    }
    if (size <= kSmallFileBytes) {
        const size_t headerLength = header.size();
        header.resize(headerLength + size_t(size));
        size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(file, header.data() + headerLength + done, size_t(size) - done, off_t(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            done += size_t(got);
        }
        connection.sendAll(header.data(), header.size());
        return;
    }
    if (!connection.sendAll(header.data(), header.size(), MSG_MORE)) return;
    std::vector<char> piece(kSendPiece);
    uint64_t offset = 0;
    while (offset < size) {
        const size_t want = size_t(std::min<uint64_t>(size - offset, piece.size()));
        const ssize_t got = ::pread(file, piece.data(), want, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        offset += uint64_t(got);
        if (!connection.sendAll(piece.data(), size_t(got), offset < size ? MSG_MORE : 0)) return;
    }
}

}  // namespace

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start(const std::string& root, bool allowLanAccess, int32_t firstPort, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(rootMutex);
        rootDir = root;
    }
    if (running.load() && allowLan == allowLanAccess) return true;
    stop();

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        setError(error, "Could not create a network socket.");
        return false;
    }
    // Lets a restart take its port back while connections this server closed sit in TIME_WAIT;
    // on this system it never lets two live listeners share a port.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    // Accepted connections inherit it.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof(kSendBufferBytes));
    // Connections reach accept only once their request has begun to arrive: one wake-up less per
    // request, and a peer that connects and says nothing never occupies the worker.
    const int deferSeconds = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof(deferSeconds));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(allowLanAccess ? INADDR_ANY : INADDR_LOOPBACK);
    int32_t bound = -1;
    for (int64_t p = firstPort; p < int64_t(firstPort) + kPortsTried; ++p) {
        if (p < 0 || p > 65535) continue;
        address.sin_port = htons(uint16_t(p));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) continue;
        if (p != 0 && ::listen(fd, kListenBacklog) == 0) bound = int32_t(p);
        break;
    }
    int wake[2] = {-1, -1};
    if (bound < 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        if (bound < 0) {
            setError(error, "No free port between " + std::to_string(firstPort) + " and " +
                                std::to_string(int64_t(firstPort) + kPortsTried - 1) + ".");
        } else {
            setError(error, "Could not start the server thread.");
        }
        return false;
    }

    listenSocket = fd;
    wakeRead = wake[0];
    wakeWrite = wake[1];
    port = bound;
    allowLan = allowLanAccess;
    lanAddress = allowLanAccess ? detectLanAddress() : std::string();
    stopRequested.exchange(false);
    running.exchange(true);
    try {
        worker = std::thread(&HttpServer::acceptLoop, this);
    } catch (const std::system_error&) {
        running.exchange(false);
        closeDescriptor(listenSocket);
        closeDescriptor(wakeRead);
        closeDescriptor(wakeWrite);
        port = 0;
        lanAddress.clear();
        setError(error, "Could not start the server thread.");
        return false;
    }
    return true;
}

void HttpServer::stop() {
    if (!running.load()) return;
    stopRequested.exchange(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
    if (worker.joinable()) worker.join();
    closeDescriptor(listenSocket);
    closeDescriptor(wakeRead);
    closeDescriptor(wakeWrite);
    running.exchange(false);
}

std::string HttpServer::localUrl() const {
    if (!running.load()) return {};
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::string HttpServer::lanUrl() const {
    if (!running.load() || !allowLan || lanAddress.empty()) return {};
    return "http://" + lanAddress + ":" + std::to_string(port) + "/";
}

std::string HttpServer::rootFolder() const {
    std::lock_guard<std::mutex> lock(rootMutex);
    return rootDir;
}

namespace {

// An accepted connection whose request head is still arriving.
struct WaitingConnection {
    int fd = -1;
    std::string received;
    Clock::time_point deadline;  // silent: the idle limit; once bytes came: the head limit
};

// Reads what has arrived without waiting; false when the peer closed or erred.
bool receiveAvailable(WaitingConnection& waiting, const HttpServerLimits& limits) {
    char piece[kReceivePiece];
    for (;;) {
        const ssize_t got = ::recv(waiting.fd, piece, sizeof(piece), 0);
        if (got > 0) {
            if (waiting.received.empty()) waiting.deadline = Clock::now() + limits.head;
            waiting.received.append(piece, size_t(got));
            if (requestHeadComplete(waiting.received)) return true;
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool connectionPending(int listenSocket) {
    pollfd listening{listenSocket, POLLIN, 0};
    return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN) != 0;
}

// Frees a place in a full list for a connection that is waiting to be accepted. Every connection
// is read first, so one whose request already sits in its socket is not taken for silent; peers
// that left make room, else the one silent longest gives way. False when none is silent.
bool makeRoom(std::vector<WaitingConnection>& waiting, const HttpServerLimits& limits) {
    for (size_t i = 0; i < waiting.size();) {
        if (receiveAvailable(waiting[i], limits)) {
            ++i;
            continue;
        }
        ::close(waiting[i].fd);
        waiting.erase(waiting.begin() + std::ptrdiff_t(i));
    }
    if (waiting.size() < kMaxWaitingConnections) return true;
    // Silent deadlines are the accept time plus the same idle limit: the earliest is the oldest.
    auto longest = waiting.end();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        if (it->received.empty() && (longest == waiting.end() || it->deadline < longest->deadline)) longest = it;
    }
    if (longest == waiting.end()) return false;
    ::close(longest->fd);
    waiting.erase(longest);
    return true;
}

// Accepts what the backlog holds. A full list makes room only when a connection is actually
// waiting, so it holds its full number of silent ones while nothing else comes.
void acceptWaiting(int listenSocket, std::vector<WaitingConnection>& waiting, const HttpServerLimits& limits) {
    for (;;) {
        if (waiting.size() >= kMaxWaitingConnections &&
            (!connectionPending(listenSocket) || !makeRoom(waiting, limits))) {
            return;
        }
        const int client = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return;
        waiting.push_back({client, std::string(), Clock::now() + limits.idle});
    }
}

}  // namespace

void HttpServer::acceptLoop() {
    std::vector<WaitingConnection> waiting;
    std::vector<pollfd> fds;
    while (!stopRequested.load()) {
        // Accept first: under load the next connection is usually waiting already.
        acceptWaiting(listenSocket, waiting, limits);

        // Reads what arrived, answers complete heads in the order they were accepted, and lets go
        // of peers that left or ran out of time.
        for (size_t i = 0; i < waiting.size() && !stopRequested.load();) {
            WaitingConnection& connection = waiting[i];
            const bool open = receiveAvailable(connection, limits);
            if (open && requestHeadComplete(connection.received)) {
                const Clock::time_point answerStart = Clock::now();
                answerRequest(connection.fd, connection.received);
                // The others were not read meanwhile: the time of the answer is not theirs.
                const Clock::duration answering = Clock::now() - answerStart;
                for (WaitingConnection& other : waiting) other.deadline += answering;
            } else if (open && Clock::now() < connection.deadline) {
                ++i;
                continue;
            }
            ::close(connection.fd);
            waiting.erase(waiting.begin() + std::ptrdiff_t(i));
        }
        if (stopRequested.load()) break;

        fds.assign(1, pollfd{wakeRead, POLLIN, 0});
        // A full list still takes a new connection in a silent one's place; with none silent, new
        // ones wait in the backlog without waking this loop.
        const bool canTakeMore = waiting.size() < kMaxWaitingConnections ||
            std::any_of(waiting.begin(), waiting.end(), [](const WaitingConnection& c) { return c.received.empty(); });
        if (canTakeMore) fds.push_back({listenSocket, POLLIN, 0});
        Clock::time_point wakeUp = Clock::now() + std::chrono::milliseconds(kAcceptWaitMs);
        for (const WaitingConnection& connection : waiting) {
            fds.push_back({connection.fd, POLLIN, 0});
            wakeUp = std::min(wakeUp, connection.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeUp - Clock::now()).count();
        ::poll(fds.data(), nfds_t(fds.size()), int(std::max<int64_t>(wait, 0)) + 1);
    }
    for (const WaitingConnection& connection : waiting) ::close(connection.fd);
}

void HttpServer::answerRequest(int socket, const std::string& received) {
    Connection connection{socket, wakeRead, limits};
    connection.beginAnswer();

    const ParsedRequest request = parseRequest(received);
    if (request.verdict == RequestVerdict::BadRequest) {
        sendTextResponse(connection, 400, "Bad Request", true);
        return;
    }
    if (request.verdict == RequestVerdict::MethodNotAllowed) {
        sendTextResponse(connection, 405, "Method Not Allowed", true);
        return;
    }
    const bool sendBody = !request.head;
    std::string relative;
    if (!confineRequestPath(request.path, &relative)) {
        sendTextResponse(connection, 403, "Forbidden", sendBody);
        return;
    }
    int file = -1;
    uint64_t size = 0;
    switch (openServedFile(rootFolder(), relative, &file, &size)) {
    case ServedFileVerdict::Forbidden:
        sendTextResponse(connection, 403, "Forbidden", sendBody);
        return;
    case ServedFileVerdict::NotFound:
        sendTextResponse(connection, 404, "Not Found", sendBody);
        return;
    case ServedFileVerdict::File:
        break;
    }
    sendFileResponse(connection, file, size, mimeTypeForPath(request.path), sendBody);
    ::close(file);
}

std::string detectLanAddress() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(53);
    ::inet_pton(AF_INET, "192.0.2.1", &remote.sin_addr);
    std::string result;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0) {
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        char text[22] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text))) {
            result = text;
        }
    }
    ::close(fd);
    return result == "0.0.0.0" ? std::string() : result;
}

}  // namespace kivo
