// The clock and socket events one pacing wait sees; the real one polls the connection's socket,
// tests use a fake clock. Used on the thread that runs the connection's send routine.
#pragma once
#include <cstdint>

// Socket event bits as Windows Sockets numbers them.
namespace NetEvent {
constexpr std::uint32_t Read = 0x01;
constexpr std::uint32_t Write = 0x02;
constexpr std::uint32_t Oob = 0x04;
constexpr std::uint32_t Accept = 0x08;
constexpr std::uint32_t Connect = 0x10;
constexpr std::uint32_t Close = 0x20;
}  // namespace NetEvent

class WaitPort {
public:
    virtual ~WaitPort() = default;
    virtual std::uint32_t nowMs() = 0;
    // Blocks until the millisecond clock reaches `deadlineMs`, a socket event arrives or the run
    // flag is cleared. Returns the events seen (0: deadline or stop); echoes that arrived are
    // taken in by the port itself and reported as Read. `error` gets a Winsock number on failure.
    virtual std::uint32_t waitEvents(std::uint32_t deadlineMs, int& error) = 0;
    // False once the connection was told to stop.
    virtual bool running() = 0;
};
