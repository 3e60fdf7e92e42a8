// The local-caller rules of the automation server: the caller's address is loopback, and the
// caller's user may drive this program. Any thread.
#pragma once
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

// True when `addr` is a loopback address: 127.0.0.0/8, ::1, or an IPv4-mapped 127.0.0.0/8.
// Any other address, family or a too short length is not loopback.
bool isLoopbackPeer(const sockaddr* addr, socklen_t length);

// The uid that owns the other end of the connected TCP socket `fd` when that end is on this
// machine, found in the kernel's socket table (sock_diag, else /proc/net/tcp and tcp6). Empty
// when the entry cannot be found (the caller left, or the table cannot be read).
std::optional<uid_t> tcpPeerUid(int fd);

// Whether a loopback caller on `fd` is admitted: its uid is 0, ours or the one that elevated us.
// A uid that cannot be found is refused: a root server must not take file paths from any
// local user.
bool isAdmittedLocalCaller(int fd);
