// The received-data file of a connection: every piece is written whole; a failed write is traced
// and closes the file, so the later pieces of the run are skipped and the run goes on.
#pragma once
#include <cstddef>

// Appends `length` bytes to `fd` (nothing when it is not open or `length` is 0). On a failure
// traces `failFormat` (level 1, one %d: the errno), closes the file and sets `fd` to -1.
void WriteDestinationFile(int& fd, const void* data, std::size_t length, const char* failFormat);
