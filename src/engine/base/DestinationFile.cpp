#include "engine/base/DestinationFile.h"

#include <cerrno>

#include "common/Trace.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

void WriteDestinationFile(int& fd, const void* data, std::size_t length, const char* failFormat) {
    if (fd < 0 || length == 0) return;
    const int err = platform::WriteAll(fd, data, length, ENOSPC);
    if (err == 0) return;
    WriteTrace(TraceLevel::General, failFormat, err);
    platform::CloseAndInvalidate(fd);
}
