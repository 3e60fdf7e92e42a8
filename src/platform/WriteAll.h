// The whole-buffer write of a file descriptor: goes on after a short write or an interrupted
// one, so a caller sees either everything written or the reason it was not.
#pragma once
#include <cstddef>

namespace platform {

// 0 when all `length` bytes were written, else the errno of the failed write; a write that
// took nothing gives `noProgress` (a full device on a regular file).
int WriteAll(int fd, const void* data, std::size_t length, int noProgress);

}  // namespace platform
