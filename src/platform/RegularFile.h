// Opening files named by users, scenarios, contexts or settings: a FIFO or a device can neither
// hold the open nor be read or written in place of a file. Any thread.
#pragma once
#include "platform/UniqueFd.h"

#include <sys/types.h>

namespace platform {

// open(2) of `path` with `flags` (O_CLOEXEC is added) that never waits: the open is made with
// O_NONBLOCK and kept only when it names a regular file, which is then made blocking again and,
// when `flags` hold O_TRUNC, emptied (so nothing but a regular file is ever truncated). Otherwise
// an invalid descriptor with errno set (EISDIR for a folder, EINVAL for anything else that is
// not a regular file).
UniqueFd openRegularFile(const char* path, int flags, mode_t mode = 0644);

}  // namespace platform
