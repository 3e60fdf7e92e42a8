// What the Generator mode of a receiver connection needs of the receive side: its socket and
// peer, the state kept in its ReceiverContext, and the receive path for what the peer sends
// meanwhile. The receive thread implements it over its context; used on that thread only.
#pragma once
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "engine/pacing/ValueGenerators.h"
#include "platform/UniqueFd.h"

// Outcome of taking one pending receive off the socket.
enum class PeerReceive { Nothing, Counted, ForeignSource, Closed, Failed };

class GeneratorLink {
public:
    virtual ~GeneratorLink() = default;

    virtual int connection() const = 0;   // receiver row n, 0..15
    virtual int socket() const = 0;
    virtual bool isTcp() const = 0;
    virtual bool isIPv6() const = 0;
    // The peer that reached the receiver (UDP sends go there).
    virtual const sockaddr* peer(socklen_t& length) const = 0;

    virtual std::uint8_t* generatorBuffer() = 0;  // 65,536 bytes
    virtual std::uint32_t& sequenceNumber() = 0;
    virtual ValueGeneratorState& sizeGenerator() = 0;
    virtual ValueGeneratorState& delayGenerator() = 0;
    virtual ContentGeneratorState& contentGenerator() = 0;
    virtual platform::UniqueFd& sourceFile() = 0;  // the file routine's file, owned by the connection
    virtual std::int32_t& delayCarryMs() = 0;
    virtual std::uint8_t& sendAllowed() = 0;
    virtual std::uint32_t& firstDataTime() = 0;

    // Takes one pending receive (a datagram or a piece of the stream) through the receive path:
    // checks its source against the row's resolved address, parses it and counts it. `error`
    // gets the Winsock number of a failure.
    virtual PeerReceive receivePending(int& error) = 0;
    // Gives the context's slot back (in-use 0); the receive thread ends on it.
    virtual void releaseSlot() = 0;
    // The peer closed: in-use 0 and socket 0.
    virtual void releaseClosed() = 0;
    // Trace (1) and an "ERROR" line of the receiver export.
    virtual void report(const char* line) = 0;
    virtual void setGeneratorFailed(bool failed) = 0;
};
