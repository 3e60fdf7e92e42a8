// What a caller hands the law editor and gets back: the list to edit, the law selected in the
// caller's own list, and which help page applies. The generator parameter dialogs fill one,
// run CSaisieLoiSecondEd::EditLaws and, when it answers true, take `selection` unless it is -1.
#pragma once
#include "core/ContextBlock.h"

#include <cstdint>

struct LawEditorCall {
    LawListKind kind = LawListKind::StartTimes;
    // In: the caller's law (-1 none). Out, after OK: the law to select, or -1 to keep the own.
    std::int32_t selection = -1;
    // Opened from a connection's generator parameters (else the Automatic-mode parameters).
    bool fromGenerator = false;
};

// The block's list of `kind`. The GUI thread is the lists' only writer, so it reads them unlocked.
LawList& lawListOf(ContextBlock& block, LawListKind kind);

// Copies `laws` over the block's list of `kind` under the law-list lock. GUI thread.
void storeLawList(ContextBlock& block, LawListKind kind, const LawList& laws);
