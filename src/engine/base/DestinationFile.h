// The received-data file of a connection: every piece is written whole; a failed write is traced
// and closes the file, so the later pieces of the run are skipped and the run goes on.
#pragma once
#include <cstddef>

#include "platform/UniqueFd.h"

// Appends `length` bytes to `fd` (nothing when it is not open or `length` is 0). On a failure
// traces `failFormat` (level 1, one %d: the errno) and closes the file.
void WriteDestinationFile(platform::UniqueFd& fd, const void* data, std::size_t length, const char* failFormat);
