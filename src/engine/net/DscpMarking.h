// DSCP marking of a connection's packets. Linux honours the type-of-service byte set on the
// socket for both families, so no traffic-control layer is needed: IP_TOS for IPv4 and
// IPV6_TCLASS for IPv6, with the value dscp << 2. Any thread, on the socket's owner.
#pragma once
#include <cstdint>

// The byte a DSCP value gives: its 6-bit code point shifted over the two ECN bits.
constexpr int DscpTrafficClass(std::int32_t dscp) { return (dscp & 0x3F) << 2; }

// Sets the marking on `fd` of `family` (AF_INET or AF_INET6); false with `*wsaError` (the
// Winsock number) when the system refused it.
bool SetDscpMarking(int fd, int family, std::int32_t dscp, int* wsaError);
