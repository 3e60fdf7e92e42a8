/*
 * Reads a uid from the two elevation variables and admits a peer only when its uid is root, ours
 * or that one.
 */
#include "platform/PeerUid.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {
std::optional<uid_t> uidFromEnv(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    unsigned long value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // The whole text must be digits, so "1000x" is refused, as is 4294967295, which as uid_t(-1)
    // stands for no user.
    if (ec != std::errc() || ptr != end || value > static_cast<uid_t>(-1) - 1) return std::nullopt;
    return static_cast<uid_t>(value);
}
}  // namespace

std::optional<uid_t> elevatingUid() {
    if (const auto uid = uidFromEnv("PKEXEC_UID")) return uid;
    return uidFromEnv("SUDO_UID");
}

bool peerUidAllowed(uid_t uid) {
    if (uid == 0 || uid == ::getuid() || uid == ::geteuid()) return true;
    const auto elevating = elevatingUid();
    return elevating && *elevating == uid;
}

}  // namespace platform
