// The working storage of one sender connection's threads: socket, files, buffers, generator
// state, sequence and echo counters. 17 static slots; a send thread owns its slot from its
// start to its clean-up (`inUse`), its echo thread shares it. The context owns its socket and
// files: whatever it still holds is closed by a reset of the context.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/sender/EchoParser.h"
#include "engine/pacing/SendLoops.h"
#include "engine/pacing/ValueGenerators.h"
#include "platform/UniqueFd.h"

struct SenderContext {
    std::atomic<std::uint8_t> inUse{0};
    std::int32_t protocol = 0;            // TrafficProtocol of the run, set before its threads read it
    platform::UniqueFd sourceFile;
    platform::UniqueFd destinationFile;
    alignas(64) std::uint8_t sendBuffer[kSendBufferBytes];
    alignas(64) std::uint8_t receiveBuffer[kSendBufferBytes];
    platform::UniqueFd socket;  // read by the echo thread, closed by the send thread after it ends
    sockaddr_in destinationV4{};
    sockaddr_in6 destinationV6{};
    std::uint8_t sendAllowed = 0;
    ValueGeneratorState sizeGenerator;
    std::int32_t loopsLeft = 0;
    std::int32_t loopIdleMs = 0;
    ValueGeneratorState delayGenerator;
    ContentGeneratorState contentGenerator;
    std::uint32_t sequenceNumber = 0;
    EchoState echo;                       // expected sequence, jitter references, TCP echo mode
    RelaxedAtomic<std::uint32_t> receivedBytes{0};  // the send and echo threads both write it
    std::uint32_t receiveFlags = 0;
    ip_mreq groupV4{};
    ipv6_mreq groupV6{};
    std::uint8_t groupJoined = 0;
    std::int64_t delayCarryUs = 0;     // what the last pacing wait overran
    std::uint32_t icmpState = 0;
    std::uint32_t icmpIdentifier = 0;     // identifier of the last ICMP request
    sockaddr_storage resolvedAddress{};   // the destination as resolved at start
    socklen_t resolvedLength = 0;
    int resolvedFamily = 0;               // AF_INET or AF_INET6; 0 when unresolved
    std::uint32_t readCalls = 0;          // pauses of 0 ms since the last look at the echoes
    std::jthread echoThread;              // SndRecvTh of the packets generator
};

inline constexpr int kSenderContextSlots = 17;

// The slots, indexed by connection number (the send thread uses 0..15).
extern SenderContext g_SenderContext[kSenderContextSlots];

// Clears every field of `ctx` but `inUse` for a new run (buffers zeroed): ends an echo thread
// still running, then closes the socket and files still held. The thread that owns the slot.
void ResetSenderContext(SenderContext& ctx);
