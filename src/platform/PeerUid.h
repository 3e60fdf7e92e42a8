// Which local users may talk to a program over its presence socket: an abstract socket is open
// to every user of the machine. Any thread.
#pragma once
#include <optional>
#include <sys/types.h>

namespace platform {

// The uid that elevated this process (PKEXEC_UID, else SUDO_UID), when it is a plain number.
std::optional<uid_t> elevatingUid();

// True for root, our own real or effective uid, and the uid that elevated us.
bool peerUidAllowed(uid_t uid);

}  // namespace platform
