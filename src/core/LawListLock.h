// The lock over the block's three law lists: the law editor writes a list under it (exclusive),
// and every law draw copies its 144-byte record under it (shared), so a running connection never
// reads a record half written. Any thread; never held across anything but the copy.
#pragma once
#include <cstdint>
#include <shared_mutex>

#include "core/ContextBlock.h"

std::shared_mutex& LawListMutex();

// Entry `index` of `list`, copied under a shared hold of LawListMutex; a zeroed record when the
// index lies outside the list.
LawRecord CopyLaw(const LawList& list, std::int32_t index);
