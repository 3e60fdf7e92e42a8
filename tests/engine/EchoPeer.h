// A small UDP or TCP peer for the sender tests: captures what arrives and, as an echoer, sends
// it back (optionally holding one datagram back to arrive late). Runs on its own thread until
// destroyed; every wait is bounded.
#pragma once
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"

namespace fmtest {

class EchoPeer {
public:
    // `echo`: send everything back. `holdSequence` >= 0 (UDP): the datagram whose RTT sequence
    // number it is goes back after the next one. `firstEchoDelayMs` (TCP): the first echo waits
    // that long after its bytes arrived, as a slow peer's would.
    EchoPeer(int type, bool echo, int holdSequence = -1, bool v6 = false, int firstEchoDelayMs = 0);
    ~EchoPeer();

    std::uint16_t port() const { return localPort(m_fd.get()); }
    // Bytes received (TCP) or datagrams received (UDP), copied under the lock.
    std::vector<std::uint8_t> stream() const;
    std::vector<std::vector<std::uint8_t>> datagrams() const;
    // Waits at most `ms` until `bytes` have arrived in all.
    bool waitForBytes(std::size_t bytes, int ms) const;

private:
    void runUdp(std::stop_token stop);
    void runTcp(std::stop_token stop);

    platform::UniqueFd m_fd;
    bool m_echo;
    int m_hold;
    int m_firstEchoDelayMs;
    mutable std::mutex m_lock;
    std::vector<std::uint8_t> m_stream;
    std::vector<std::vector<std::uint8_t>> m_datagrams;
    std::atomic<std::size_t> m_total{0};
    std::jthread m_thread;
};

}  // namespace fmtest
