// The clock and socket events one pacing wait sees; the real one polls the connection's socket,
// tests use a fake clock. Used on the thread that runs the connection's send routine.
#pragma once
#include <cstdint>

#include "platform/NetworkEvents.h"

class WaitPort {
public:
    virtual ~WaitPort() = default;
    virtual std::uint64_t nowUs() = 0;  // the microsecond clock (platform::NowUs)
    // Blocks until the microsecond clock reaches `deadlineUs`, a socket event arrives or the run
    // flag is cleared. Returns the events seen (0: deadline or stop); echoes that arrived are
    // taken in by the port itself and reported as Read. `error` gets a Winsock number on failure.
    virtual std::uint32_t waitEvents(std::uint64_t deadlineUs, int& error) = 0;
    // False once the connection was told to stop.
    virtual bool running() = 0;
};
