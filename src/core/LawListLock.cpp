#include "core/LawListLock.h"

std::shared_mutex& LawListLock() {
    static std::shared_mutex lock;
    return lock;
}

LawRecord CopyLaw(const LawList& list, std::int32_t index) {
    if (index < 0 || index >= kLawCount) return LawRecord{};
    std::shared_lock hold(LawListLock());
    return list.law[index];
}
