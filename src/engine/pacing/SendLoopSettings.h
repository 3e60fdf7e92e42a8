// What a send loop reads of the configuration, taken once when its run starts: the row's record
// and the block's general settings, with copies of the laws it draws from. A run reads only its
// own copy, so an edit of the block (pages, automation, the law editor) never reaches a running
// loop half-written. The values a run raises (RaiseRunValues) go back into the block only through
// the engine host, on the GUI thread. One per run, owned by the thread that runs the loop.
#pragma once
#include <cstdint>
#include <vector>

#include "core/ContextBlock.h"
#include "engine/base/EngineHost.h"
#include "engine/base/Side.h"

struct SendLoopSettings {
    ConnectionConfig row{};              // the row's record at the start of the run
    bool unitary = true;                 // false: Automatic mode
    std::int32_t automaticDataSize = 0;  // bytes per send in the Automatic mode
    std::int32_t regulatorWindowSeconds = 1;
    std::int32_t maxPacketSize = 0;
    std::int32_t sendTimeoutMs = 0;
    bool binaryUnits = false;
    LawRecord volumeLaw{};               // the Law routine's volume law (unitary: the row's)
    std::int32_t delayLawIndex = 0;      // the row's delay law index, as configured
    LawRecord delayLaw{};                // its record; zeroed when the index lies outside the list
};

// The settings of a run of `row` from `block` and the program settings; the law records are
// copied under the law-list lock. Any thread; the caller keeps `block` from changing meanwhile
// (the GUI thread, or a thread that only reads it).
SendLoopSettings MakeSendLoopSettings(const ContextBlock& block, const ConnectionConfig& row);


struct RaisedValue {
    GeneratorValue which;
    std::int32_t value;
};

// Raises in the run's copy what cannot run as configured: a kbit/s limit below 8 to 8 (when
// `kbpsApplies`), a packet rate below 1 to 1 (when `ppsApplies`), each only while its limit is on
// and not 0; in the Unitary mode a ramp step of 0 of the size, delay or content generator to 1.
// Returns what it raised, in that order.
std::vector<RaisedValue> RaiseRunValues(SendLoopSettings& s, bool kbpsApplies, bool ppsApplies);

// RaiseRunValues, and each raised value handed to the host for record n of `side`.
void RaiseAndStoreRunValues(SendLoopSettings& s, Side side, int n, bool kbpsApplies, bool ppsApplies);
