/*
 * Implements a loopback peer whose single worker thread receives on a bound socket, stores what
 * came in and, if asked, sends it back. The constructor picks the UDP or the TCP loop by socket
 * type. Captured data is written and copied out under one mutex, while the byte total is an atomic
 * that waitForBytes polls without the lock. The loops wait on their sockets in 20 ms slices, so a
 * stop request from the destructor is noticed soon.
 */
#include "EchoPeer.h"

#include "engine/net/RttHeader.h"

#include <chrono>
#include <utility>

namespace fmtest {

EchoPeer::EchoPeer(int type, bool echo, int holdSequence, bool v6, int firstEchoDelayMs)
    : m_fd(boundSocket(type, v6)), m_echo(echo), m_hold(holdSequence), m_firstEchoDelayMs(firstEchoDelayMs) {
    // Started in the body, when the members the loops use have been initialised.
    m_thread = std::jthread([this, type](std::stop_token stop) {
        if (type == SOCK_DGRAM) runUdp(stop);
        else runTcp(stop);
    });
}

EchoPeer::~EchoPeer() {
    m_thread.request_stop();
    // Joined here, before any member is destroyed, because the loops use the socket, the mutex and
    // the buffers.
    if (m_thread.joinable()) m_thread.join();
}

std::vector<std::uint8_t> EchoPeer::stream() const {
    std::lock_guard lock(m_lock);
    return m_stream;
}

std::vector<std::vector<std::uint8_t>> EchoPeer::datagrams() const {
    std::lock_guard lock(m_lock);
    return m_datagrams;
}

bool EchoPeer::waitForBytes(std::size_t bytes, int ms) const {
    for (int waited = 0; waited < ms; waited += 5) {
        if (m_total.load() >= bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_total.load() >= bytes;
}

void EchoPeer::runUdp(std::stop_token stop) {
    std::vector<std::uint8_t> buf(65536);
    std::vector<std::uint8_t> held;
    sockaddr_storage heldFrom{};
    socklen_t heldLen = 0;
    while (!stop.stop_requested()) {
        pollfd p{m_fd.get(), POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd.get(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) continue;
        {
            std::lock_guard lock(m_lock);
            m_datagrams.emplace_back(buf.begin(), buf.begin() + n);
        }
        // Raised after the data is stored, so once waitForBytes returns true the counted bytes are
        // already in the capture.
        m_total += static_cast<std::size_t>(n);
        if (!m_echo) continue;
        // The length is checked first: a shorter datagram would leave bytes of an earlier one in
        // the buffer to be read as its header.
        const bool hold = m_hold >= 0 && n >= 14 && ReadRttHeader(buf.data()).sequence == static_cast<std::uint32_t>(m_hold);
        if (hold) {
            held.assign(buf.begin(), buf.begin() + n);
            heldFrom = from;
            heldLen = len;
            continue;
        }
        ::sendto(m_fd.get(), buf.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        // With 2 held, arrivals 1, 2, 3 are echoed as 1, 3, 2. If nothing follows the held
        // datagram, it is not sent.
        if (!held.empty()) {
            ::sendto(m_fd.get(), held.data(), held.size(), 0, reinterpret_cast<sockaddr*>(&heldFrom), heldLen);
            held.clear();
        }
    }
}

void EchoPeer::runTcp(std::stop_token stop) {
    // One call is served; when it ends, the thread ends too.
    platform::UniqueFd call;
    while (!stop.stop_requested() && !call.valid()) call = acceptWithin(m_fd.get(), 20);
    std::vector<std::uint8_t> buf(65536);
    while (!stop.stop_requested() && call.valid()) {
        pollfd p{call.get(), POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        const ssize_t n = ::recv(call.get(), buf.data(), buf.size(), 0);
        if (n <= 0) break;
        {
            std::lock_guard lock(m_lock);
            m_stream.insert(m_stream.end(), buf.begin(), buf.begin() + n);
        }
        m_total += static_cast<std::size_t>(n);
        if (!m_echo) continue;
        if (m_firstEchoDelayMs > 0) {
            // The exchange sets the delay to zero, so only the first echo waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::exchange(m_firstEchoDelayMs, 0)));
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n) && !stop.stop_requested()) {
            pollfd w{call.get(), POLLOUT, 0};
            if (::poll(&w, 1, 20) != 1) continue;
            // A send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error instead of a SIGPIPE that would end the test process.
            const ssize_t s = ::send(call.get(), buf.data() + done, static_cast<std::size_t>(n) - done, MSG_NOSIGNAL);
            if (s <= 0) return;
            done += static_cast<std::size_t>(s);
        }
    }
}

}  // namespace fmtest
