// The lock over the block's three law lists. A thread that draws from a law copies the law
// record under a shared hold and draws from its copy; the law editor holds it exclusively while
// it changes a list, so a draw never sees a half-written record.
#pragma once
#include <mutex>
#include <shared_mutex>

#include "core/ContextBlock.h"

std::shared_mutex& LawListLock();

// Entry `index` of `list`, copied under a shared hold of LawListLock; a zeroed record (kind
// Uniform, bounds 0) when the index lies outside the list.
LawRecord CopyLaw(const LawList& list, std::int32_t index);
