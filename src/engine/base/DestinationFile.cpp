/*
 * Writes a piece whole or gives the file up: closing it on failure makes the entry test skip later
 * pieces.
 */
#include "engine/base/DestinationFile.h"

#include <cerrno>

#include "common/Trace.h"
#include "platform/WriteAll.h"

void WriteDestinationFile(platform::UniqueFd& fd, const void* data, std::size_t length, const char* failFormat) {
    if (!fd || length == 0) return;
    const int err = platform::WriteAll(fd.get(), data, length, ENOSPC);
    if (err == 0) return;
    WriteTrace(TraceLevel::General, failFormat, err);
    fd.reset();
}
