// The multicast test of a socket address, shared by the sender's and the receiver's set-up.
#pragma once
#include <sys/socket.h>

// True for an IPv4 224.0.0.0/4 or IPv6 ff00::/8 address.
bool IsMulticastAddress(const sockaddr* addr);
