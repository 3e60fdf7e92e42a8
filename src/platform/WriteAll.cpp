/*
 * Loops over write(2), moving on by the count each call reports, until the buffer is out or a call
 * fails.
 */
#include "platform/WriteAll.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

int WriteAll(int fd, const void* data, std::size_t length, int noProgress) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t w = ::write(fd, p + done, length - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        // Trying again here could loop forever.
        if (w == 0) return noProgress;
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

}  // namespace platform
