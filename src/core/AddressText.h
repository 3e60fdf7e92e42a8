// IP addresses as text and the resolution of a connection's host. Any thread.
#pragma once
#include <string>
#include <sys/socket.h>

// The chosen answer of a resolution, owned by the caller.
struct ResolvedAddress {
    int family = AF_UNSPEC;
    int socktype = 0;
    int protocol = 0;
    socklen_t addrLen = 0;
    sockaddr_storage addr{};
};

// "a.b.c.d" of an address stored as in sockaddr_in (first octet in the lowest byte). The text
// lives in storage of the calling thread until that thread's next call.
const char* IPv4ToString(unsigned address);

// The stored form of a dotted text: each part as a decimal number kept in one byte (no digits
// give 0, missing parts give 0). Never fails.
unsigned StringToIPv4(const char* text);

// Text of a 16-byte IPv6 address: lower-case groups without leading zeros; the first run of two
// or more zero groups that starts at group 1 to 5 is shortened to "::".
std::string IPv6ToString(const unsigned char* address);

// Resolves `host` for `port` as a stream (TCP) or datagram (UDP) peer with the IP version
// choice (0 IPv4 only, 1 IPv6 only, else automatic, which prefers a second answer over a first
// IPv6 one). Numeric addresses, with a zone too, are taken without a lookup. On success fills
// `result` and `description` (either may be null) and returns true; on failure `result` is
// untouched and `description` reads "IP Protocol: Unspecified / IP Address: Unspecified".
// May block in the system resolver.
bool ResolveHostAddress(const char* host, int port, bool stream, ResolvedAddress* result,
                        std::string* description, int ipVersionMode);

// The answer a resolution takes from the resolver's list: the first, except in automatic mode
// (not 0 or 1) when the first is IPv6 and a second exists: then the second.
const struct addrinfo* chooseResolvedAnswer(const struct addrinfo* answers, int ipVersionMode);

// False only when the system cannot make an IPv6 socket at all (the family is unsupported).
bool IsIPv6Available();

// True when the address's first byte is 16 to 239 (the interface list keeps such addresses).
bool IsUsableAddressByte(const unsigned char* address);
