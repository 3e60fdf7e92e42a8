/*
 * Moves the calling thread into a new network namespace and brings up its loopback interface,
 * which starts out down.
 */
#include "IsolatedNetwork.h"

#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fmtest {

namespace {
bool loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first, so that IFF_UP is added to them and does not replace them.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool isolateNetwork() {
    // The static runs this once, and later calls return the first outcome, failure included.
    static const bool isolated = ::unshare(CLONE_NEWNET) == 0 && loopbackUp();
    return isolated;
}

}  // namespace fmtest
