/*
 * Converts addresses between stored bytes and text, and turns a host into one socket address.
 * ResolveHostAddress tries the host as a number, then as a name, lets chooseResolvedAnswer pick
 * from the list, and copies the pick out before the list is freed. Its description uses the same
 * text functions, so it overwrites the calling thread's IPv4ToString buffer.
 */
#include "core/AddressText.h"

#include "common/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// Frees the resolver's list on every return path; pointers into the list must not outlive this
// object.
struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

void appendGroup(std::string& out, const unsigned char* address, int group) {
    char buf[8];
    const unsigned hi = address[2 * group];
    const unsigned lo = address[2 * group + 1];
    if (hi != 0) {
        // The low byte is padded to two digits because a high byte precedes it: 0x20 and 0x01 give
        // "2001", and 0x0d and 0xb8 give "db8".
        std::snprintf(buf, sizeof buf, "%x%2.2x", hi, lo);
    } else {
        std::snprintf(buf, sizeof buf, "%x", lo);
    }
    out += buf;
}

bool isZeroGroup(const unsigned char* address, int group) {
    return address[2 * group] == 0 && address[2 * group + 1] == 0;
}

}  // namespace

const char* IPv4ToString(unsigned address) {
    thread_local char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF,
                  (address >> 16) & 0xFF, (address >> 24) & 0xFF);
    return text;
}

unsigned StringToIPv4(const char* text) {
    unsigned result = 0;
    const char* p = text ? text : "";
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        // Digits are taken up to the first other character; only the low byte is kept, so
        // wrapping on absurdly long digit runs is harmless.
        while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned>(*p++ - '0');
        result |= (value & 0xFF) << (8 * part);
        // Searching for the next dot skips whatever follows the digits: "1x.2" reads as 1.2.0.0.
        const char* dot = std::strchr(p, '.');
        if (!dot) break;
        p = dot + 1;
    }
    return result;
}

std::string IPv6ToString(const unsigned char* address) {
    std::string out;
    bool compressed = false;
    bool skipping = false;      // inside the zero groups that follow "::"
    for (int g = 0; g < 8; ++g) {
        // For fe80 followed by six zero groups and 1, group 0 writes "fe80:", group 1 adds the
        // second colon, groups 2 to 6 write nothing and group 7 writes "1", giving "fe80::1". Only
        // one run is shortened, since a second "::" would make the text ambiguous.
        if (!compressed && g >= 1 && g <= 5 && isZeroGroup(address, g) && isZeroGroup(address, g + 1)) {
            out += ':';
            compressed = true;
            skipping = true;
            ++g;  // both zero groups are shortened
            continue;
        }
        // Group 7 is written even when zero, so sixteen zero bytes give "0::0".
        if (skipping && isZeroGroup(address, g) && g != 7) continue;
        skipping = false;
        appendGroup(out, address, g);
        if (g < 7) out += ':';
    }
    return out;
}

const addrinfo* chooseResolvedAnswer(const addrinfo* answers, int ipVersionMode) {
    const bool automatic = ipVersionMode != 0 && ipVersionMode != 1;
    // Only the second answer is looked at, and it is taken whatever its family is. An empty list
    // comes back as null.
    if (automatic && answers && answers->ai_family == AF_INET6 && answers->ai_next) return answers->ai_next;
    return answers;
}

bool ResolveHostAddress(const char* host, int port, bool stream, ResolvedAddress* result,
                        std::string* description, int ipVersionMode) {
    // Set before anything can fail, so each failing return leaves this text in place.
    if (description) *description = "IP Protocol: Unspecified / IP Address: Unspecified";
    if (!host) return false;
    addrinfo hints{};
    hints.ai_family = ipVersionMode == 0 ? AF_INET : ipVersionMode == 1 ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = stream ? SOCK_STREAM : SOCK_DGRAM;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);

    AddrInfoList answers;
    // A numeric address needs no name service; only a name is looked up.
    hints.ai_flags = AI_NUMERICHOST;
    int rc = ::getaddrinfo(host, service, &hints, &answers.head);
    // EAI_NONAME here means the host is not a numeric address, so the second call may ask the name
    // service. Other errors end the resolution at once.
    if (rc == EAI_NONAME) {
        hints.ai_flags = 0;
        rc = ::getaddrinfo(host, service, &hints, &answers.head);
    }
    if (rc != 0 || !answers.head) return false;

    const addrinfo* chosen = chooseResolvedAnswer(answers.head, ipVersionMode);

    if (description) {
        std::string text = "IP Address after resolution: ";
        if (chosen->ai_family == AF_INET6) {
            const auto* sa = reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr);
            text += IPv6ToString(sa->sin6_addr.s6_addr) + " (IPv6)";
        } else if (chosen->ai_family == AF_INET) {
            const auto* sa = reinterpret_cast<const sockaddr_in*>(chosen->ai_addr);
            text += std::string(IPv4ToString(sa->sin_addr.s_addr)) + " (IPv4)";
        } else {
            text += "Unspecified";
        }
        if (ipVersionMode == 0) {
            text += "\nIP Version: IPv4";
        } else if (ipVersionMode == 1) {
            text += "\nIP Version: IPv6";
        } else {
            text += chosen->ai_family == AF_INET6 ? "\nIP Version: IPv6 automatically selected"
                                                  : "\nIP Version: IPv4 automatically selected";
        }
        *description = text;
    }
    if (result) {
        ResolvedAddress r;
        r.family = chosen->ai_family;
        r.socktype = chosen->ai_socktype;
        r.protocol = chosen->ai_protocol;
        // The length is capped at the size of the storage, so the copy below cannot run past it.
        r.addrLen = std::min<socklen_t>(chosen->ai_addrlen, sizeof r.addr);
        std::memcpy(&r.addr, chosen->ai_addr, r.addrLen);
        *result = r;
    }
    return true;
}

bool IsIPv6Available() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Other errors, such as running out of descriptors, say nothing about the family, so IPv6
        // still counts as available.
        if (errno == EAFNOSUPPORT) {
            WriteTrace(TraceLevel::General, "IPv6 is not supported by this environment");
            return false;
        }
        return true;
    }
    ::close(fd);
    return true;
}

// Both limits are included: 16 and 239 pass, 15 and 240 do not. Only one byte is read, and the
// pointer must not be null.
bool IsUsableAddressByte(const unsigned char* address) { return address[0] >= 16 && address[0] <= 239; }
