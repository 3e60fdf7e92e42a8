// What a send loop reads of the configuration, taken once when its run starts: the row's record
// and the block's general settings, with copies of the laws it draws from. A run reads only its
// own copy, so an edit of the block (pages, automation, the law editor) never reaches a running
// loop half-written, and nothing a loop changes (clamped limits, a ramp step of 0 read as 1)
// goes back into the block. One per run, owned by the thread that runs the loop.
#pragma once
#include <cstdint>

#include "core/ContextBlock.h"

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

