// Where the sender's echo parsing delivers its results (runtime record and series, or a test
// recorder). Called on the thread that reads the connection's echoes.
#pragma once
#include <cstddef>
#include <cstdint>

class EchoSink {
public:
    virtual ~EchoSink() = default;
    virtual std::uint32_t nowMs() = 0;                     // millisecond clock
    virtual void addJitter(std::uint32_t ms) = 0;
    virtual void addRtt(std::uint32_t ms) = 0;
    virtual void addSequenceError() = 0;
    virtual void writeData(const std::uint8_t* data, std::size_t length) = 0;  // received-data file
    virtual bool headerSeen() = 0;
    // An echoed header arrived; `ownMagic` when it carries the sender's magic.
    virtual void markHeader(bool ownMagic) = 0;
};
