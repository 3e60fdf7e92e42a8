/*
 * Plays the server end of one FTP session over loopback on a background thread. The constructor
 * opens the control port and starts serve(), which answers command lines from the script and opens
 * a second listener when PASV arrives. A byte in the stop pipe ends the pending wait and, since
 * nothing reads it out, every later one too. commands() and accepted() join the thread before they
 * read what it recorded, so no lock is needed.
 */
#include "FtpStub.h"

#include "TestPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace fttest {

namespace {

int listenOn(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits up to 15 s for `fd` or the stop pipe; true when `fd` is readable.
bool readable(int fd, int stopFd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    // The stop pipe wins when both are ready. POLLHUP counts as readable so that the caller's recv
    // gets to see the end.
    return ::poll(p, 2, 15000) > 0 && (p[0].revents & (POLLIN | POLLHUP)) && !(p[1].revents & POLLIN);
}

void sendText(int fd, const std::string& text) {
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// One line without its line end; empty when the peer closed.
std::string readLine(int fd, int stopFd) {
    std::string line;
    char c;
    // A line is cut after 1000 bytes and its rest comes back as the next one.
    for (int i = 0; i < 1000; ++i) {
        if (!readable(fd, stopFd) || ::recv(fd, &c, 1, 0) != 1) return std::string();
        if (c == '\n') break;
        if (c != '\r') line += c;
    }
    return line;
}

}  // namespace

FtpStub::FtpStub(FtpScript script) : m_script(std::move(script)) {
    ::pipe(m_stopPipe);
    // A port reported free can be taken before bind gets it, so up to 20 are tried.
    for (int i = 0; i < 20 && m_listenFd < 0; ++i) {
        m_port = fmtest::freePort();
        m_listenFd = listenOn(m_port);
    }
    m_thread = std::thread([this] { serve(); });
}

FtpStub::~FtpStub() {
    (void)::write(m_stopPipe[1], "x", 1);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listenFd);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

std::vector<std::string> FtpStub::commands() {
    // No stop byte is sent, so the session runs on until the client closes, the commands run out
    // or a wait times out.
    if (m_thread.joinable()) m_thread.join();
    return m_commands;
}

int FtpStub::accepted() {
    (void)::write(m_stopPipe[1], "x", 1);
    if (m_thread.joinable()) m_thread.join();
    return m_accepted;
}

void FtpStub::serve() {
    if (!readable(m_listenFd, m_stopPipe[0])) return;
    const int fd = ::accept(m_listenFd, nullptr, nullptr);
    if (fd < 0) return;
    ++m_accepted;
    if (m_script.silent) {
        // Holds the connection open until the client sends something or closes, the stop byte
        // comes or 15 s pass.
        readable(fd, m_stopPipe[0]);
        ::close(fd);
        return;
    }
    sendText(fd, m_script.greeting + "\r\n");
    int dataListen = -1;
    // A greeting that starts with 421 skips the loop, so the connection closes right after it.
    for (int step = 0; step < 10 && m_script.greeting.rfind("421", 0) != 0; ++step) {
        const std::string line = readLine(fd, m_stopPipe[0]);
        if (line.empty()) break;
        m_commands.push_back(line);
        if (line.rfind("USER", 0) == 0) {
            sendText(fd, "331 password please\r\n");
        } else if (line.rfind("PASS", 0) == 0) {
            sendText(fd, "230 logged in\r\n");
        } else if (line == "PASV") {
            std::uint16_t port = 0;
            for (int i = 0; i < 20 && dataListen < 0; ++i) {
                port = fmtest::freePort();
                // -2 is negative like a failed listenOn, so all 20 rounds run and the reply names
                // the last port tried, without a listener.
                dataListen = m_script.dataListening ? listenOn(port) : -2;
            }
            // The port goes out as two bytes, high one first: 50000 becomes 195,80, since 195 *
            // 256 + 80 = 50000.
            sendText(fd, "227 Entering Passive Mode (" + m_script.pasvHost + "," + std::to_string(port / 256) +
                             "," + std::to_string(port % 256) + ").\r\n");
        } else if (line.rfind("RETR", 0) == 0) {
            if (m_script.fileMissing) {
                sendText(fd, "550 no such file\r\n");
                continue;
            }
            sendText(fd, "150 opening data connection\r\n");
            if (dataListen >= 0 && readable(dataListen, m_stopPipe[0])) {
                const int data = ::accept(dataListen, nullptr, nullptr);
                for (const std::string& piece : m_script.pieces) {
                    sendText(data, piece);
                    // The pause lets the client receive the pieces in separate reads instead of
                    // one merged block.
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                }
                ::close(data);
            }
            sendText(fd, "226 transfer complete\r\n");
        } else {
            sendText(fd, "500 unknown\r\n");
        }
    }
    if (dataListen >= 0) ::close(dataListen);
    ::close(fd);
}

}  // namespace fttest
