#include "web/http_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kivo {
namespace {

using Clock = std::chrono::steady_clock;

// A port range of its own per test process, so parallel test runs rarely meet; below the
// system's range for outgoing connections, which could take any port there.
int32_t firstTestPort() {
    return 20000 + int32_t((getpid() * 97) % 12000);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int connectTo(int32_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes (or 10 s pass).
std::string readUntilClosed(int fd) {
    std::string out;
    char buffer[65536];
    const Clock::time_point start = Clock::now();
    while (secondsSince(start) < 10.0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        out.append(buffer, size_t(got));
    }
    return out;
}

std::string roundTrip(int32_t port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0) return "(no connection)";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = readUntilClosed(fd);
    ::close(fd);
    return reply;
}

struct Reply {
    int status = 0;
    std::string head;
    std::string body;

    std::string header(const std::string& name) const {
        const size_t at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "(none)";
        const size_t start = at + name.size() + 4;
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

Reply parseReply(const std::string& raw) {
    Reply reply;
    const size_t end = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    reply.head = raw.substr(0, end + 2);
    reply.body = raw.substr(end + 4);
    return reply;
}

// A served folder "site" next to a secret file outside it, with links leading in and out.
struct Site {
    test::TempDir dir;
    std::string root = dir.file("site");

    Site() {
        std::filesystem::create_directories(root + "/lib");
        std::filesystem::create_directories(root + "/sub");
        test::writeText(root + "/index.html", "<p>page</p>");
        test::writeText(root + "/game.json", "{\"title\":\"t\"}");
        test::writeText(root + "/scene.glb", std::string("glTF\2\0\0\0", 8));
        test::writeText(root + "/my file.png", "png bytes");
        test::writeText(root + "/a+b.txt", "plus");
        test::writeText(root + "/sub/index.html", "sub page");
        test::writeText(dir.file("secret.txt"), "TOP SECRET");
        std::filesystem::create_symlink(dir.file("secret.txt"), root + "/leak.txt");
        std::filesystem::create_symlink(dir.path, root + "/up");
    }
};

TEST(HttpServer, AnswersEveryRequestKindAndRefusesTraversal) {
    Site site;
    HttpServer server;
    std::string error;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), &error)) << error;
    const int32_t port = server.boundPort();

    struct Case {
        std::string request;  // without the closing blank line
        int status;
        std::string type;
        std::string body;
    };
    const std::string html = "text/html; charset=utf-8";
    const std::string plain = "text/plain";
    const Case cases[] = {
        {"GET / HTTP/1.1", 200, html, "<p>page</p>"},
        {"GET /index.html?x=1#y HTTP/1.1", 200, html, "<p>page</p>"},
        {"GET /sub/ HTTP/1.1", 200, html, "sub page"},
        {"GET /lib/ HTTP/1.1", 404, plain, "Not Found"},
        {"GET /lib HTTP/1.1", 404, plain, "Not Found"},
        {"GET /a/../index.html HTTP/1.1", 200, html, "<p>page</p>"},
        {"GET /game.json HTTP/1.1", 200, "application/json", "{\"title\":\"t\"}"},
        {"GET /scene.glb?v=123 HTTP/1.1", 200, "model/gltf-binary", std::string("glTF\2\0\0\0", 8)},
        {"GET /my%20file.png HTTP/1.1", 200, "image/png", "png bytes"},
        {"GET /a+b.txt HTTP/1.1", 200, "text/plain; charset=utf-8", "plus"},
        {"HEAD /game.json HTTP/1.1", 200, "application/json", ""},
        {"HEAD /missing HTTP/1.1", 404, plain, ""},
        {"GET /missing.js HTTP/1.1", 404, plain, "Not Found"},
        {"POST / HTTP/1.1", 405, plain, "Method Not Allowed"},
        {"get / HTTP/1.1", 405, plain, "Method Not Allowed"},
        {"GET /", 400, plain, "Bad Request"},
        {"HEAD /", 400, plain, "Bad Request"},
        // Ways out of the folder, each of which must stop at the door.
        {"GET /../secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /a/../../secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /%2e%2e/secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /%2E%2E%2Fsecret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /..%2fsecret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /%252e%252e/secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /%252e%252e%252fsecret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /..%255csecret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /..\\secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /..%5csecret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /index.html%00.png HTTP/1.1", 403, plain, "Forbidden"},
        {"GET " + std::string("/index.html\0.png", 16) + " HTTP/1.1", 403, plain, "Forbidden"},
        {"GET //" + site.dir.file("secret.txt").substr(1) + " HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /%2F" + site.dir.file("secret.txt").substr(1) + " HTTP/1.1", 403, plain, "Forbidden"},
        {"GET " + site.dir.file("secret.txt") + " HTTP/1.1", 404, plain, "Not Found"},  // inside: <root>/<path>
        {"GET http://127.0.0.1/../secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /C:/Windows/win.ini HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /C:x HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /leak.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /up/secret.txt HTTP/1.1", 403, plain, "Forbidden"},
        {"GET /" + std::string(3000, 'a') + " HTTP/1.1", 403, plain, "Forbidden"},
        {"HEAD /../secret.txt HTTP/1.1", 403, plain, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        const std::string raw = roundTrip(port, c.request + "\r\n\r\n");
        const Reply reply = parseReply(raw);
        EXPECT_EQ(raw.find("TOP SECRET"), std::string::npos);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.header("Content-Type"), c.type);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.header("Cache-Control"), "no-store");
        EXPECT_EQ(reply.header("Connection"), "close");
    }
    // HEAD states the length of the body it leaves out.
    EXPECT_EQ(parseReply(roundTrip(port, "HEAD /game.json HTTP/1.1\r\n\r\n")).header("Content-Length"), "13");
    EXPECT_EQ(parseReply(roundTrip(port, "HEAD /nope HTTP/1.1\r\n\r\n")).header("Content-Length"), "9");

    // An overlong head without its end is answered from what arrived.
    const std::string overlong = "GET /index.html HTTP/1.1\r\nX: " + std::string(20000, 'x');
    EXPECT_EQ(parseReply(roundTrip(port, overlong)).status, 200);
    const std::string overlongLine = "GET /" + std::string(20000, '.') + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(parseReply(roundTrip(port, overlongLine)).status, 400);  // cut before its second blank
}

TEST(HttpServer, LargeFilesArriveWhole) {
    Site site;
    std::string big(5 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 3);
    test::writeText(site.root + "/big.glb", big);
    HttpServer server;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const Reply reply = parseReply(roundTrip(server.boundPort(), "GET /big.glb HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(big.size()));
    EXPECT_TRUE(reply.body == big);
}

// Connects with a small receive buffer and reads at most `bytesPerSecond`, as a phone on a weak
// network does, until the server closes.
std::string readThrottled(int32_t port, const std::string& request, double bytesPerSecond) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int receiveBuffer = 32 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return out;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[16384];
    const Clock::time_point start = Clock::now();
    for (;;) {
        const double allowed = bytesPerSecond * secondsSince(start) - double(out.size());
        if (allowed < 1.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // paces the reading
            continue;
        }
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof(buffer), size_t(allowed)), 0);
        if (got <= 0) break;
        out.append(buffer, size_t(got));
    }
    ::close(fd);
    return out;
}

TEST(HttpServer, SlowButSteadyReaderGetsTheWholeFile) {
    // Longer than a total bound of a few seconds plus one per megabyte would allow at this rate,
    // and far more than the kernel's buffers hold.
    Site site;
    std::string big(2560 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 2654435761u) >> 13);
    test::writeText(site.root + "/scene.glb", big);
    HttpServer server;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const Reply reply = parseReply(readThrottled(server.boundPort(), "GET /scene.glb HTTP/1.1\r\n\r\n", 200 * 1024));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), big.size());
    EXPECT_TRUE(reply.body == big);
}

TEST(HttpServer, PeerBelowTheFloorRateIsDropped) {
    // Short limits: a reader that keeps taking bytes, but fewer than the floor, loses the answer
    // after about one window, and the next request is served.
    HttpServerLimits limits;
    limits.stall = std::chrono::milliseconds(3000);
    limits.floorBytesPerSecond = 256 * 1024;
    limits.floorWindow = std::chrono::milliseconds(2000);
    Site site;
    test::writeText(site.root + "/scene.glb", std::string(8 * 1024 * 1024, 'g'));
    HttpServer server(limits);
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const Clock::time_point start = Clock::now();
    const std::string got = readThrottled(server.boundPort(), "GET /scene.glb HTTP/1.1\r\n\r\n", 100 * 1024);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), 8u * 1024 * 1024);
    EXPECT_LT(secondsSince(start), 30.0);
    EXPECT_EQ(parseReply(roundTrip(server.boundPort(), "GET / HTTP/1.1\r\n\r\n")).status, 200);
}

TEST(HttpServer, PortScanRestartAndAddresses) {
    Site site;
    const int32_t first = firstTestPort();
    HttpServer a;
    ASSERT_TRUE(a.start(site.root, false, first, nullptr));
    EXPECT_EQ(a.localUrl(), "http://127.0.0.1:" + std::to_string(a.boundPort()) + "/");
    EXPECT_EQ(a.lanUrl(), "");

    HttpServer b;  // the port in use sends the next server further (to the next free one)
    ASSERT_TRUE(b.start(site.root, false, a.boundPort(), nullptr));
    EXPECT_GT(b.boundPort(), a.boundPort());
    EXPECT_LE(b.boundPort(), a.boundPort() + 19);

    // Same allowLan: only the folder changes, the port stays.
    const int32_t port = a.boundPort();
    ASSERT_TRUE(a.start(site.root + "/sub", false, first, nullptr));
    EXPECT_EQ(a.boundPort(), port);
    EXPECT_EQ(parseReply(roundTrip(port, "GET / HTTP/1.1\r\n\r\n")).body, "sub page");

    // Twenty ports all taken.
    std::vector<int> holders;
    const int32_t blockedFirst = first + 40;
    for (int32_t p = blockedFirst; p < blockedFirst + 20; ++p) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(p));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) ::listen(fd, 1);
        holders.push_back(fd);
    }
    HttpServer c;
    std::string error;
    EXPECT_FALSE(c.start(site.root, false, blockedFirst, &error));
    EXPECT_EQ(error, "No free port between " + std::to_string(blockedFirst) + " and " +
                         std::to_string(blockedFirst + 19) + ".");
    EXPECT_FALSE(c.isRunning());
    EXPECT_EQ(c.localUrl(), "");
    for (int fd : holders) ::close(fd);

    // Stopping frees the port at once, and stop is idempotent.
    a.stop();
    a.stop();
    EXPECT_EQ(a.localUrl(), "");
    ASSERT_TRUE(c.start(site.root, false, port, nullptr));
    EXPECT_EQ(c.boundPort(), port);

    // All interfaces: the local address stays the loopback one; the network one is an IPv4
    // address or, without a route, empty.
    ASSERT_TRUE(c.start(site.root, true, first + 60, nullptr));
    EXPECT_EQ(c.localUrl(), "http://127.0.0.1:" + std::to_string(c.boundPort()) + "/");
    const std::string lan = c.lanUrl();
    if (!lan.empty()) {
        EXPECT_EQ(lan.rfind("http://", 0), 0u);
        EXPECT_NE(lan.find(":" + std::to_string(c.boundPort()) + "/"), std::string::npos);
        EXPECT_EQ(lan.find("0.0.0.0"), std::string::npos);
    }
    EXPECT_EQ(parseReply(roundTrip(c.boundPort(), "GET / HTTP/1.1\r\n\r\n")).status, 200);
}

TEST(HttpServer, SilentOrTricklingPeersCannotHoldTheServerOrStop) {
    Site site;
    HttpServer server;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const int32_t port = server.boundPort();

    // A peer that trickles a byte every 300 ms would never finish its head.
    const int trickler = connectTo(port);
    ASSERT_GE(trickler, 0);
    std::thread trickle([trickler] {
        for (int i = 0; i < 40; ++i) {
            if (::send(trickler, "X", 1, MSG_NOSIGNAL) <= 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(parseReply(roundTrip(port, "GET / HTTP/1.1\r\n\r\n")).status, 200);
    EXPECT_LT(secondsSince(start), 3.0);  // not held up behind the trickler
    trickle.join();
    EXPECT_LT(secondsSince(start), 10.0) << "the trickler was let go at its head's time limit";
    EXPECT_EQ(readUntilClosed(trickler), "");
    ::close(trickler);

    // A peer that asks for a large file and reads it a trickle at a time is dropped as well.
    test::writeText(site.root + "/big.glb", std::string(24 * 1024 * 1024, 'g'));
    const int slowReader = connectTo(port);
    ASSERT_GE(slowReader, 0);
    ::send(slowReader, "GET /big.glb HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL);
    std::atomic<bool> answered{false};
    std::thread sip([slowReader, &answered] {
        char piece[512];
        for (int i = 0; i < 150 && !answered.load(); ++i) {
            if (::recv(slowReader, piece, sizeof(piece), MSG_DONTWAIT) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point behindReader = Clock::now();
    EXPECT_EQ(parseReply(roundTrip(port, "GET / HTTP/1.1\r\n\r\n")).status, 200);
    EXPECT_LT(secondsSince(behindReader), 8.0);
    answered.store(true);
    sip.join();
    ::close(slowReader);

    // A peer that began its request and fell silent is being served when Stop comes: Stop does
    // not wait for its time-out.
    const int silent = connectTo(port);
    ::send(silent, "GET /", 5, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point stopStart = Clock::now();
    server.stop();
    EXPECT_LT(secondsSince(stopStart), 0.5);
    ::close(silent);
}

// True once the server has closed the connection (or the peer saw an error on it).
bool closedByServer(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0;
}

// A browser opens connections ahead of its requests and, on a slow device, may use one many
// seconds later, sending its request in pieces. Meanwhile the connection holds up no other, and
// when the request comes it is answered.
TEST(HttpServer, AConnectionOpenedAheadIsServedWhenItsRequestComesLate) {
    Site site;
    HttpServer server;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const int32_t port = server.boundPort();
    const Clock::time_point opened = Clock::now();
    const int spare = connectTo(port);
    ASSERT_GE(spare, 0);
    // Past the kernel's hold on connections that sent nothing: the server has this one in hand.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(parseReply(roundTrip(port, "GET / HTTP/1.1\r\n\r\n")).status, 200);
    EXPECT_FALSE(closedByServer(spare)) << "answered only once the silent connection was dropped";

    std::this_thread::sleep_for(std::chrono::seconds(10) - (Clock::now() - opened));
    for (const char* piece : {"GET /game", ".json HTTP/1.1\r\nHost: x\r\n", "\r\n"}) {
        ASSERT_GT(::send(spare, piece, std::strlen(piece), MSG_NOSIGNAL), 0) << "the server closed it";
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const Reply reply = parseReply(readUntilClosed(spare));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"title\":\"t\"}");
    ::close(spare);
}

// Silent connections still cost bounded time and number: past the idle limit they are closed, and
// more of them than the server waits on make the longest silent give way to a real request.
TEST(HttpServer, SilentConnectionsAreBoundedInTimeAndNumber) {
    HttpServerLimits limits;
    limits.idle = std::chrono::milliseconds(6000);
    Site site;
    HttpServer server(limits);
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const int32_t port = server.boundPort();
    std::vector<int> silent;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));  // all of them past the kernel's hold
    const Clock::time_point asked = Clock::now();
    EXPECT_EQ(parseReply(roundTrip(port, "GET / HTTP/1.1\r\n\r\n")).status, 200);
    EXPECT_LT(secondsSince(asked), 3.0);
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
    size_t closed = 0;
    while (Clock::now() < giveUp && closed < silent.size()) {
        closed = 0;
        for (const int fd : silent) closed += closedByServer(fd) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(closed, silent.size()) << "silent connections outlived the idle limit";
    for (const int fd : silent) ::close(fd);
}

// The server's side of a port as the kernel shows it (IPv4), so a test can wait until the server
// has taken and read what the peers sent instead of guessing how long that takes.
struct ServerSockets {
    size_t held = 0;    // connections the kernel has not handed over yet (sent nothing so far)
    size_t queued = 0;  // handed over and waiting for accept
    size_t open = 0;    // established, accepted or queued
    size_t unread = 0;  // bytes arrived on those and not read yet
};

ServerSockets serverSockets(int32_t port) {
    ServerSockets sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t portAt = local.find(':');
        const size_t receiveAt = queues.find(':');
        if (portAt == std::string::npos || receiveAt == std::string::npos) continue;
        if (std::stol(local.substr(portAt + 1), nullptr, 16) != port) continue;
        const size_t receiveQueue = std::stoul(queues.substr(receiveAt + 1), nullptr, 16);
        if (state == "0A") {
            sockets.queued += receiveQueue;  // a listening socket shows its accept queue here
        } else if (state == "03") {
            ++sockets.held;
        } else if (state == "01") {
            ++sockets.open;
            sockets.unread += receiveQueue;
        }
    }
    return sockets;
}

// Checks `done` every few milliseconds for up to 20 s.
template <typename Condition>
bool waitFor(Condition done) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True when the server closes any of `fds` within `within`; returns as soon as one is closed.
bool anyClosedByServerWithin(const std::vector<int>& fds, std::chrono::milliseconds within) {
    std::vector<pollfd> polled;
    for (const int fd : fds) polled.push_back({fd, POLLIN | POLLRDHUP, 0});
    return ::poll(polled.data(), nfds_t(polled.size()), int(within.count())) > 0;
}

// A request that comes while begun requests nearly fill the connections the server waits on is
// answered, and the begun ones stay: none of them is silent.
TEST(HttpServer, ARequestIsAnsweredWhileBegunRequestsNearlyFillTheWait) {
    HttpServerLimits limits;
    limits.head = std::chrono::milliseconds(60000);  // the begun requests outlast a busy machine
    Site site;
    HttpServer server(limits);
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const int32_t port = server.boundPort();
    std::vector<int> begun;
    for (int i = 0; i < 31; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "G", 1, MSG_NOSIGNAL), 1);
        begun.push_back(fd);
    }
    ASSERT_TRUE(waitFor([port] {
        const ServerSockets sockets = serverSockets(port);
        return sockets.held == 0 && sockets.queued == 0 && sockets.open == 31 && sockets.unread == 0;
    })) << "the server did not take and read the begun requests";

    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    std::string raw;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) raw.append(buffer, size_t(got));
    EXPECT_EQ(got, 0) << "not closed in order: " << std::strerror(errno);
    ::close(fd);
    const Reply reply = parseReply(raw);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "<p>page</p>");
    for (const int partial : begun) EXPECT_FALSE(closedByServer(partial));

    const std::string rest = "ET /game.json HTTP/1.1\r\n\r\n";
    ASSERT_GT(::send(begun[0], rest.data(), rest.size(), MSG_NOSIGNAL), 0);
    EXPECT_EQ(parseReply(readUntilClosed(begun[0])).body, "{\"title\":\"t\"}");
    for (const int partial : begun) ::close(partial);
}

// The server holds as many silent connections as it waits on for as long as nothing else comes; a
// further connection takes the place of the one silent longest.
TEST(HttpServer, AFullSetOfSilentConnectionsStaysUntilAFurtherOneComes) {
    Site site;
    HttpServer server;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const int32_t port = server.boundPort();
    // The first is handed to the server seconds before the others: the one silent longest.
    std::vector<int> silent{connectTo(port)};
    ASSERT_GE(silent[0], 0);
    ASSERT_TRUE(waitFor([port] {
        const ServerSockets sockets = serverSockets(port);
        return sockets.held == 0 && sockets.queued == 0 && sockets.open == 1;
    }));
    for (int i = 1; i < 32; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    ASSERT_TRUE(waitFor([port] {
        const ServerSockets sockets = serverSockets(port);
        return sockets.held == 0 && sockets.queued == 0;
    })) << "the server did not take the silent connections";
    // A wrongly closed one goes at once; a second is ample even on a busy machine.
    EXPECT_FALSE(anyClosedByServerWithin(silent, std::chrono::milliseconds(1000)));

    const Reply reply = parseReply(roundTrip(port, "GET /game.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"title\":\"t\"}");
    EXPECT_TRUE(waitFor([&silent] { return closedByServer(silent[0]); }));
    for (size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(closedByServer(silent[i])) << i;
    for (const int fd : silent) ::close(fd);
}

TEST(HttpServer, PeersThatLeaveOrStopReadingNeverHurtTheProcess) {
    Site site;
    test::writeText(site.root + "/big.glb", std::string(16 * 1024 * 1024, 'g'));
    HttpServer server;
    ASSERT_TRUE(server.start(site.root, false, firstTestPort(), nullptr));
    const int32_t port = server.boundPort();

    // Leaving in the middle of a large answer: without MSG_NOSIGNAL the next send raises SIGPIPE.
    for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        ::send(fd, "GET /big.glb HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL);
        char some[1000];
        EXPECT_GT(::recv(fd, some, sizeof(some), 0), 0);
        linger reset{1, 0};  // close with a reset, as a cancelled download does
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        ::close(fd);
    }
    // Asking and leaving at once: the answer meets a closed socket (EPIPE on this system).
    for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        ::send(fd, "GET /big.glb HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL);
        ::close(fd);
    }
    // Leaving before the head is complete.
    const int early = connectTo(port);
    ::send(early, "GET /", 5, MSG_NOSIGNAL);
    ::close(early);
    EXPECT_EQ(parseReply(roundTrip(port, "GET / HTTP/1.1\r\n\r\n")).status, 200);

    // A peer that asks for the large file and never reads: Stop still returns at once.
    const int stalled = connectTo(port);
    ::send(stalled, "GET /big.glb HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point stopStart = Clock::now();
    server.stop();
    EXPECT_LT(secondsSince(stopStart), 0.5);
    ::close(stalled);
}

}  // namespace
}  // namespace kivo
