/*
 * Hands out copies of law records under one process-wide shared mutex, created on first use.
 */
#include "core/LawListLock.h"

#include <mutex>

std::shared_mutex& LawListMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

LawRecord CopyLaw(const LawList& list, std::int32_t index) {
    if (index < 0 || index >= kLawCount) return LawRecord{};
    std::shared_lock hold(LawListMutex());
    return list.law[index];
}
