/*
 * Opens first and then judges the descriptor by fstat, so the file checked is the one used even if
 * the path changes meanwhile.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

UniqueFd openRegularFile(const char* path, int flags, mode_t mode) {
    const bool truncate = (flags & O_TRUNC) != 0;
    // O_NOCTTY keeps a terminal from becoming our controlling one before fstat turns it away.
    UniqueFd fd(::open(path, (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode));
    if (!fd) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    if ((flags & O_NONBLOCK) == 0) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd.get(), 0) != 0) return {};
    return fd;
}

}  // namespace platform
