/*
 * Gives the transfer tests a plain client, a scripted server, file helpers and waits. The send and
 * read helpers loop because a socket call may move fewer bytes than asked. runDownload keeps the
 * Qt loop turning on the calling thread while the download runs on another. FakeServer takes one
 * connection on its own thread, stores the request and calls the script; the join in finish() is
 * what makes that request readable for the test.
 */
#include "TransferPeer.h"

#include "services/FileTransferWire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fttest {

int connectTo(const std::string& address, std::uint16_t port) {
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // When the 10 s run out recv fails with an error other than EINTR, which ends the read loops
    // below.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    int rc;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        ::inet_pton(AF_INET6, address.c_str(), &a.sin6_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const void* data, std::size_t len) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (len > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return; the default SIGPIPE
        // would end the whole test process.
        const ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> readUntilClose(int fd, std::size_t limit, bool* closed) {
    std::vector<std::uint8_t> out;
    std::uint8_t buf[65536];
    if (closed != nullptr) *closed = false;
    while (out.size() < limit) {
        // Never asks for more than is left: with a limit of 100000 and 65536 bytes read, the next
        // call takes at most 34464.
        const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, limit - out.size()), 0);
        if (n < 0 && errno == EINTR) continue;
        // Stays false after an error, a time-out or a reached limit. To see the close, the limit
        // must be larger than the data expected.
        if (n == 0 && closed != nullptr) *closed = true;
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::vector<std::uint8_t> readExactly(int fd, std::size_t len) {
    std::vector<std::uint8_t> out(len);
    std::size_t got = 0;
    while (got < len) {
        const ssize_t n = ::recv(fd, out.data() + got, len - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // The size tells the caller how much came: less than `len` after an early close, an error or a
    // time-out.
    out.resize(got);
    return out;
}

std::vector<std::uint8_t> request(const std::string& path) {
    const auto r = filetransfer::buildRequest(path);
    return r ? std::vector<std::uint8_t>(r->begin(), r->end()) : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed) {
    // The same seed gives the same bytes on each call, and a shorter result is the beginning of a
    // longer one.
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, just as an empty file does; fileExists
    // tells them apart.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    // A folder that can't be opened gives an empty list. The names come in the order of readdir,
    // unsorted.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    // `done` is asked once more after the last events, so it runs at least twice and must bear
    // repeated calls.
    return done();
}

bool haveIPv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    // The port stays 0, so the system picks a free one and a port in use can't spoil the answer.
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace fttest

#include <thread>

namespace fttest {

void runDownload(const DownloadJob& job, RecordingView& view) {
    // Cleared before the thread starts, so that an abort requested during this download isn't
    // wiped out.
    g_bDownloadAbort = 0;
    std::thread t([&] { FileDownloadThread(job, view); });
    // The serving side of the same process posts to the GUI thread meanwhile.
    waitUntil([&] { return view.finishCount() > 0; }, 60000);
    // The 60 s limit only the event loop; the join waits for as long as the thread runs, which
    // uses `job` and `view` by reference.
    t.join();
}

}  // namespace fttest

#include "TestPorts.h"

#include <poll.h>

namespace fttest {

FakeServer::FakeServer(Script script) : m_script(std::move(script)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    m_port = fmtest::freePort();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_ok = ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_listener, 1) == 0;
    // Started last, because serve() reads the listener and m_ok without a lock.
    m_thread = std::thread([this] { serve(); });
}

FakeServer::~FakeServer() {
    // The thread must have ended before the listener it polls is closed.
    finish();
    ::close(m_listener);
}

void FakeServer::serve() {
    pollfd p{m_listener, POLLIN, 0};
    // Without a client the wait ends after 20 s: the script isn't run and `request` stays empty.
    if (!m_ok || ::poll(&p, 1, 20000) <= 0) return;
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // May be short if the client closes early; the script is called all the same.
    request = readExactly(fd, filetransfer::kRequestSize);
    m_script(fd, request);
    ::close(fd);
}

}  // namespace fttest
