#include "pages/LawEditorCall.h"

#include "core/LawListLock.h"

#include <mutex>

LawList& lawListOf(ContextBlock& block, LawListKind kind) {
    switch (kind) {
    case LawListKind::Volumes: return block.volumeLaws;
    case LawListKind::Delays: return block.delayLaws;
    case LawListKind::StartTimes: break;
    }
    return block.startTimeLaws;
}

void storeLawList(ContextBlock& block, LawListKind kind, const LawList& laws) {
    // Running connections copy their law records under the shared side of this lock.
    std::unique_lock lock(LawListMutex());
    lawListOf(block, kind) = laws;
}
