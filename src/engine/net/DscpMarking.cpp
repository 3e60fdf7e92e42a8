/*
 * Writes a DSCP value as the socket's traffic class byte: 46 goes out as 184, and a family other
 * than AF_INET6 takes the IPv4 option.
 */
#include "engine/net/DscpMarking.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "engine/base/WinsockErrors.h"

bool SetDscpMarking(int fd, int family, std::int32_t dscp, int* wsaError) {
    const int value = DscpTrafficClass(dscp);
    const int r = family == AF_INET6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &value, sizeof value)
                                     : ::setsockopt(fd, IPPROTO_IP, IP_TOS, &value, sizeof value);
    if (r == 0) return true;
    if (wsaError != nullptr) *wsaError = LastWinsockError();
    return false;
}
