// Owner of a descriptor that other threads read while it is held: reads are one lock-free load,
// the owner swaps or closes it. Closes what it holds on reset and on destruction.
#pragma once
#include <atomic>

#include "platform/UniqueFd.h"

namespace platform {

class AtomicFd {
public:
    AtomicFd() = default;
    ~AtomicFd() { reset(); }
    AtomicFd(const AtomicFd&) = delete;
    AtomicFd& operator=(const AtomicFd&) = delete;

    // The descriptor held now, -1 when none; any thread. A reader may see it closed just after.
    int load() const { return m_fd.load(); }

    // Closes the held descriptor (if any) and takes `fd`; the owner's thread.
    void reset(int fd = -1) {
        const int old = m_fd.exchange(fd);
        if (old >= 0) ::close(old);
    }
    void reset(UniqueFd fd) { reset(fd.release()); }

    // Hands the held descriptor over (readers see -1 from now on); the owner's thread.
    UniqueFd take() { return UniqueFd(m_fd.exchange(-1)); }

private:
    std::atomic<int> m_fd{-1};
};

}  // namespace platform
