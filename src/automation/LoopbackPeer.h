// The local-caller rule of the automation server. Pure; any thread.
#pragma once
#include <sys/socket.h>

// True when `addr` is a loopback address: 127.0.0.0/8, ::1, or an IPv4-mapped 127.0.0.0/8.
// Any other address, family or a too short length is not loopback.
bool isLoopbackPeer(const sockaddr* addr, socklen_t length);
