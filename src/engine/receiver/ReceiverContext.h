// The working storage of one receiver connection's threads: socket, files, receive, echo and
// reassembly buffers, header-parsing state, multicast membership and the Generator mode's
// state. 17 static slots indexed by connection number (0..15 used). A UDP receive thread or a
// TCP call thread owns its slot while `inUse` is 1; the TCP slot choice reads `socket` and
// `inUse` of every slot under the slot lock. The context owns its socket and files: whatever it
// still holds is closed by a reset of the context.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/net/RttHeader.h"
#include "engine/pacing/SendLoops.h"
#include "engine/pacing/ValueGenerators.h"
#include "platform/AtomicFd.h"
#include "platform/UniqueFd.h"

class SocketEvents;

inline constexpr int kReceiverContextSlots = 17;
inline constexpr int kEchoSlots = 10;
inline constexpr int kReceiveDescriptors = 10;
inline constexpr std::size_t kReceiveBufferBytes = 65536;
// The Absorber modes without a file use only a datagram's length and its first bytes (the RTT
// header): one receive takes this many datagrams, each read up to the slot's size, its length
// whole (MSG_TRUNC).
inline constexpr int kHeaderBatch = 64;
inline constexpr std::size_t kHeaderSlotBytes = 256;
// Room for the longest message a header can announce (14 + 65,535 bytes), so every message
// can be completed.
inline constexpr std::size_t kReassemblyBytes = kRttHeaderBytes + 65535;

struct ReceiverContext {
    std::atomic<std::uint8_t> inUse{0};
    std::int32_t connection = 0;
    platform::UniqueFd sourceFile;       // Generator mode's file routine
    platform::UniqueFd destinationFile;  // file modes
    alignas(64) std::uint8_t generatorBuffer[kSendBufferBytes];
    alignas(64) std::uint8_t echoBuffers[kEchoSlots][kReceiveBufferBytes];
    alignas(64) std::uint8_t receiveBuffers[kReceiveDescriptors][kReceiveBufferBytes];
    alignas(64) std::uint8_t reassemblyBuffer[kReassemblyBytes];
    iovec echoSendDescriptors[kEchoSlots] = {};  // gather list of one echo send (no copy)
    std::uint8_t sendAllowed = 0;
    std::uint8_t isIPv6 = 0;
    platform::AtomicFd socket;  // -1 when the slot is free for a TCP call
    char addressText[256] = {};
    sockaddr_in peerV4{};    // UDP IPv4: bind address, then the source of the last datagram
    sockaddr_in6 peerV6{};   // UDP IPv6: the source of the last datagram; TCP: the caller
    std::int32_t loopsLeft = 0;
    std::int32_t loopIdleMs = 0;
    ValueGeneratorState sizeGenerator;
    ValueGeneratorState delayGenerator;
    ContentGeneratorState contentGenerator;
    std::uint32_t sequenceNumber = 0;    // next header sent by the Generator mode
    std::uint32_t expectedSequence = 0;  // next sequence number expected from the sender
    std::uint32_t lastHeaderStamp = 0;
    std::uint32_t lastHeaderArrival = 0;
    std::uint32_t reassemblyFill = 0;
    std::uint32_t receivedBytes = 0;
    std::uint32_t receiveFlags = 0;
    iovec receiveDescriptors[kReceiveDescriptors] = {};
    std::uint32_t receiveDescriptorCount = 0;  // 10 for UDP (datagrams per batch), 1 for TCP
    std::uint8_t generatorFailed = 0;
    iovec echoDescriptors[kEchoSlots] = {};  // iov_len = bytes queued in the slot
    std::uint8_t echoSlotBusy[kEchoSlots] = {};
    sockaddr_in6 echoPeers[kEchoSlots] = {};  // UDP: where each queued datagram goes back to
    socklen_t echoPeerLengths[kEchoSlots] = {};
    std::uint32_t echoWriteIndex = 0;
    std::uint32_t echoReadIndex = 0;
    std::uint32_t echoQueuedBytes = 0;
    std::int32_t workingMode = 0;        // ReceiverWorkingMode taken when the run starts
    std::uint32_t firstDataTime = 0;
    ip_mreq groupV4{};
    ipv6_mreq groupV6{};
    std::uint8_t groupJoined = 0;
    std::int32_t delayCarryMs = 0;
    std::uint8_t writable = 0;
    std::uint8_t listenerBound = 0;
    sockaddr_storage resolvedAddress{};  // the row's address as resolved at start
    socklen_t resolvedLength = 0;
    int resolvedFamily = 0;              // AF_INET, AF_INET6, or 0 for "ANY_ADDRESS"
    SocketEvents* events = nullptr;      // the owning thread's event selection (re-armed after a full send)
    mmsghdr echoMessages[kEchoSlots] = {};  // one UDP echo batch
    // One batch of datagrams: message i lands in receiveBuffers[i] with its source in receivePeers[i].
    mmsghdr receiveMessages[kReceiveDescriptors] = {};
    sockaddr_in6 receivePeers[kReceiveDescriptors] = {};
    // The Absorber's batch: message i lands in receiveBuffers[0] at i * kHeaderSlotBytes.
    mmsghdr headerMessages[kHeaderBatch] = {};
    iovec headerDescriptors[kHeaderBatch] = {};
    sockaddr_in6 headerPeers[kHeaderBatch] = {};
};

extern ReceiverContext g_ReceiverContext[kReceiverContextSlots];

// 1 while the receiver runs; the receiver page sets and clears it, every receive thread ends
// within its stop period once it is 0.
extern std::atomic<std::uint8_t> g_bReceiverRunning;

// Guards the choice of a slot for an incoming TCP call (static: no page creates or deletes it).
extern std::mutex g_RxSlotLock;

// Clears every field of `ctx` but `inUse` for a new run (the buffers keep their bytes: each is
// written before it is read), closes the socket and files still held, points the descriptors at
// their buffers and frees the echo queue.
// The thread that owns the slot, or the slot choice under g_RxSlotLock.
void ResetReceiverContext(ReceiverContext& ctx);

// Empties the echo queue: every slot free, indexes and queued bytes 0.
void ResetEchoQueue(ReceiverContext& ctx);
