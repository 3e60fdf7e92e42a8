// The live state of one sender connection: written by its send thread (and echo thread), read
// by the pages, tables, export and timer without locks. Every field is a whole relaxed atomic,
// so a display snapshot is a plain field-wise copy. A double without a value holds -1.0.
#pragma once
#include "engine/base/AtomicText.h"
#include "engine/pacing/CRateRegulator.h"
#include "engine/base/RelaxedAtomic.h"

#include <cstddef>
#include <cstdint>

struct SenderRuntimeRecord {
    RelaxedAtomic<double> rxBitRate;        // bit/s received back over the window
    RelaxedAtomic<double> txBitRate;        // bit/s sent over the window
    RelaxedAtomic<double> txPacketRate;     // packets/s sent (main timer)
    RelaxedAtomic<double> rxPacketRate;     // packets/s received back (main timer)
    RelaxedAtomic<double> jitterMean;       // ms over the window
    RelaxedAtomic<std::uint64_t> bytesSent;
    RelaxedAtomic<std::uint64_t> bytesReceived;
    RelaxedAtomic<std::uint64_t> packetsSent;
    RelaxedAtomic<std::uint64_t> packetsReceived;
    RelaxedAtomic<double> volumeToSend;     // bytes of the current law draw or file run
    RelaxedAtomic<double> remainingVolume;  // bytes of it still to send
    RelaxedAtomic<double> sequenceErrors;   // in the window
    RelaxedAtomic<double> rttMean;          // ms over the window
    RelaxedAtomic<std::uint8_t> running;    // start acknowledgement and run flag; the page clears it to stop
    RelaxedAtomic<std::int32_t> status;     // SenderStatus
    RelaxedAtomic<std::int32_t> exportedStatus;
    AtomicText<256> statusText;
    RelaxedAtomic<std::int32_t> shownRunning;
    RelaxedAtomic<std::int32_t> errorFlag;
    RelaxedAtomic<std::int32_t> errorStatus;
    RelaxedAtomic<std::uint8_t> rttValid;
    RelaxedAtomic<std::uint8_t> headerSeen;
    // Protocol code 3 state: no such connection is ever opened, so these stay 0.
    RelaxedAtomic<std::uint8_t> sctpResume;
    RelaxedAtomic<std::uint8_t> sctpBusy;
    RelaxedAtomic<std::int32_t> sctpCounters[11];
    CRateRegulator regulator;               // copy of the send routine's regulator at set-up
    RelaxedAtomic<std::int32_t> threadActive;
    RelaxedAtomic<std::uint8_t> errorExported;

    // Zeroes every field (what "clear the record" means before a start). The writing thread only.
    void clear();
};

static_assert(sizeof(SenderRuntimeRecord) == 712);
static_assert(offsetof(SenderRuntimeRecord, bytesSent) == 40);
static_assert(offsetof(SenderRuntimeRecord, running) == 104);
static_assert(offsetof(SenderRuntimeRecord, statusText) == 116);
static_assert(offsetof(SenderRuntimeRecord, rttValid) == 384);
static_assert(offsetof(SenderRuntimeRecord, regulator) == 432);
static_assert(offsetof(SenderRuntimeRecord, threadActive) == 704);
