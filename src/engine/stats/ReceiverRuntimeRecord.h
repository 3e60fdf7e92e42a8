// The live state of one receiver connection: written by its receive thread and the receiver
// page, read by the tables, export and timer without locks. Every field is a whole relaxed
// atomic, so a display snapshot is a plain field-wise copy. A double without a value holds -1.0.
#pragma once
#include "engine/base/RelaxedAtomic.h"

#include <cstddef>
#include <cstdint>

// The `status` values the receive threads write (the others are startability reasons).
namespace ReceiverStatus {
constexpr std::int32_t kRunning = 0;
constexpr std::int32_t kPortInUse = 2;    // the bind failed: "Problem: the requested port is already used."
constexpr std::int32_t kCallInactive = 9; // a TCP call ended by inactivity
}  // namespace ReceiverStatus

struct ReceiverRuntimeRecord {
    RelaxedAtomic<double> txBitRate;        // bit/s echoed or generated over the window
    RelaxedAtomic<double> rxBitRate;        // bit/s received over the window
    RelaxedAtomic<double> txPacketRate;
    RelaxedAtomic<double> rxPacketRate;
    RelaxedAtomic<std::uint64_t> bytesSent;
    RelaxedAtomic<std::uint64_t> bytesReceived;
    RelaxedAtomic<std::uint64_t> packetsSent;
    RelaxedAtomic<std::uint64_t> packetsReceived;
    RelaxedAtomic<double> jitterMean;       // ms over the window
    RelaxedAtomic<double> sequenceErrors;   // in the window
    RelaxedAtomic<std::uint8_t> started;    // acknowledgement and run flag; the page clears it to stop
    RelaxedAtomic<std::uint8_t> callAccepted;     // a TCP call or the UDP socket is being served
    RelaxedAtomic<std::uint8_t> exportedAccepted; // callAccepted as last written to the export file
    RelaxedAtomic<std::uint8_t> startOk;    // 1 while the start has not failed (TCP listener rows)
    RelaxedAtomic<std::int32_t> status;     // 0 or the reason the row does not run
    RelaxedAtomic<std::uint32_t> lastReceiveTick;
    RelaxedAtomic<std::uint32_t> receiveIntervalCount;
    RelaxedAtomic<std::uint32_t> receiveIntervalSum;
    RelaxedAtomic<std::int32_t> receiveIntervalMean;
    RelaxedAtomic<std::uint32_t> echoCount;
    RelaxedAtomic<std::uint32_t> echoTimeSum;
    RelaxedAtomic<std::int32_t> echoTimeMean;
    RelaxedAtomic<double> volumeToSend;     // Generator mode
    RelaxedAtomic<double> remainingVolume;  // Generator mode
    RelaxedAtomic<std::uint8_t> firstHeaderSeen;
    RelaxedAtomic<std::uint8_t> errorExported;    // an "ERROR" line was written for this run
    RelaxedAtomic<std::int32_t> notEchoed;  // UDP packets or TCP bytes dropped from a full echo queue
    RelaxedAtomic<std::uint8_t> portShared;
    RelaxedAtomic<std::uint8_t> generating;
    // Keeps the record at its designed size. Never copied: a record is cleared by its receive
    // thread while the GUI thread copies it, and only the atomic fields may meet that way.
    struct Reserved {
        std::uint8_t bytes[14] = {};
        Reserved() = default;
        Reserved(const Reserved&) {}
        Reserved& operator=(const Reserved&) { return *this; }
    } reserved;

    // Zeroes every field. The writing thread only.
    void clear();
};

static_assert(sizeof(ReceiverRuntimeRecord) == 160);
static_assert(offsetof(ReceiverRuntimeRecord, started) == 80);
static_assert(offsetof(ReceiverRuntimeRecord, status) == 84);
static_assert(offsetof(ReceiverRuntimeRecord, volumeToSend) == 120);
static_assert(offsetof(ReceiverRuntimeRecord, notEchoed) == 140);
