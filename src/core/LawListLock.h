// The lock over the block's three law lists: the law editor writes a list under it (exclusive),
// and every law draw copies its 144-byte record under it (shared), so a running connection never
// reads a record half written. Any thread; never held across anything but the copy.
#pragma once
#include <shared_mutex>

std::shared_mutex& LawListMutex();
