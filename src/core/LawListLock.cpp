#include "core/LawListLock.h"

std::shared_mutex& LawListMutex() {
    static std::shared_mutex mutex;
    return mutex;
}
