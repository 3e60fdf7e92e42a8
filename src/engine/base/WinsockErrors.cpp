/*
 * One table links errno values, Winsock numbers and message texts, and is searched from either
 * end: by errno to translate a failure, by Winsock number to find its text. The remaining
 * functions build on the text lookup and differ in which numbers they accept. Callers normally
 * translate errno first and pass the result on, because the text functions do not understand raw
 * errno values.
 */
#include "engine/base/WinsockErrors.h"

#include <cerrno>
#include <cstdio>

namespace {

// The errno values are unique keys for the translation, but several may share one Winsock number:
// EACCES and EPERM both give 10013.
struct ErrorEntry {
    int errnoValue;
    int wsa;
    const char* text;
};

// Texts as Windows gives them for these numbers.
constexpr ErrorEntry kErrors[] = {
    {EINTR, 10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {EBADF, 10009, "The file handle supplied is not valid."},
    {EACCES, 10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {EPERM, 10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {EFAULT, 10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {EINVAL, 10022, "An invalid argument was supplied."},
    {EMFILE, 10024, "Too many open sockets."},
    {EAGAIN, 10035, "A non-blocking socket operation could not be completed immediately."},
    {EINPROGRESS, 10036, "A blocking operation is currently executing."},
    {EALREADY, 10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {ENOTSOCK, 10038, "An operation was attempted on something that is not a socket."},
    {EDESTADDRREQ, 10039, "A required address was omitted from an operation on a socket."},
    {EMSGSIZE, 10040, "A message sent on a datagram socket was larger than the internal message buffer or some other network limit, or the buffer used to receive a datagram into was smaller than the datagram itself."},
    {EPROTOTYPE, 10041, "A protocol was specified in the socket function call that does not support the semantics of the socket type requested."},
    {ENOPROTOOPT, 10042, "An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call."},
    {EPROTONOSUPPORT, 10043, "The requested protocol has not been configured into the system, or no implementation for it exists."},
    {ESOCKTNOSUPPORT, 10044, "The support for the specified socket type does not exist in this address family."},
    {EOPNOTSUPP, 10045, "The attempted operation is not supported for the type of object referenced."},
    {EPFNOSUPPORT, 10046, "The protocol family has not been configured into the system or no implementation for it exists."},
    {EAFNOSUPPORT, 10047, "An address incompatible with the requested protocol was used."},
    {EADDRINUSE, 10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {EADDRNOTAVAIL, 10049, "The requested address is not valid in its context."},
    {ENETDOWN, 10050, "A socket operation encountered a dead network."},
    {ENETUNREACH, 10051, "A socket operation was attempted to an unreachable network."},
    {ENETRESET, 10052, "The connection has been broken due to keep-alive activity detecting a failure while the operation was in progress."},
    {ECONNABORTED, 10053, "An established connection was aborted by the software in your host machine."},
    {EPIPE, 10053, "An established connection was aborted by the software in your host machine."},
    {ECONNRESET, 10054, "An existing connection was forcibly closed by the remote host."},
    {ENOBUFS, 10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a queue was full."},
    {ENOMEM, 10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a queue was full."},
    {EISCONN, 10056, "A connect request was made on an already connected socket."},
    {ENOTCONN, 10057, "A request to send or receive data was disallowed because the socket is not connected and (when sending on a datagram socket using a sendto call) no address was supplied."},
    {ESHUTDOWN, 10058, "A request to send or receive data was disallowed because the socket had already been shut down in that direction with a previous shutdown call."},
    {ETIMEDOUT, 10060, "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond."},
    {ECONNREFUSED, 10061, "No connection could be made because the target machine actively refused it."},
    {ELOOP, 10062, "Cannot translate name."},
    {ENAMETOOLONG, 10063, "Name component or name was too long."},
    {EHOSTDOWN, 10064, "A socket operation failed because the destination host was down."},
    {EHOSTUNREACH, 10065, "A socket operation was attempted to an unreachable host."},
};

}  // namespace

// ECONNREFUSED finds its row and gives 10061. A value without a row falls through the loop and
// comes back unchanged, so the original number is still reported.
int WinsockError(int errnoValue) {
    if (errnoValue == 0) return 0;
    for (const ErrorEntry& e : kErrors)
        if (e.errnoValue == errnoValue) return e.wsa;
    return errnoValue;
}

// errno must still hold the failure, so call this before any other library or system call that may
// overwrite it.
int LastWinsockError() { return WinsockError(errno); }

const char* WinsockErrorText(int wsaError) {
    // 997 has no row because no errno value in the table translates to it; its text is therefore
    // supplied here.
    if (wsaError == Wsa::kIoPending) return "Overlapped I/O operation is in progress.";
    // The first match wins. Numbers 10013, 10053 and 10055 have two rows each, and both rows must
    // keep the same text, or the second one would never be shown.
    for (const ErrorEntry& e : kErrors)
        if (e.wsa == wsaError) return e.text;
    return nullptr;
}

std::string DescribeWinsockError(int wsaError) {
    // The longest text in the table is under 200 characters, so text and number fit; a longer one
    // would be cut, not overrun the buffer.
    char line[400];
    if (const char* text = WinsockErrorText(wsaError))
        std::snprintf(line, sizeof line, "%s (%d)", text, wsaError);
    else
        std::snprintf(line, sizeof line, "Socket error %d", wsaError);
    // The return copies the buffer into a std::string, so nothing points at the local array
    // afterwards.
    return line;
}

// Having a text is not enough here: 10013 is in the table and still gives nullptr, because only
// the four listed numbers are named as reasons.
const char* BindFailureReason(int wsa) {
    switch (wsa) {
    case Wsa::kInvalidArgument:
    case Wsa::kAddressInUse:
    case Wsa::kAddressNotAvailable:
    case Wsa::kNetworkDown: return WinsockErrorText(wsa);
    default: return nullptr;
    }
}

bool FormatConnectionLine(char* out, std::size_t size, const char* prefix, int wsa, int cnx) {
    // This switch also guards the lookup below. Each number let through has a row in the table;
    // one without a row would build a std::string from nullptr, so a new case needs a table entry
    // too.
    switch (wsa) {
    case Wsa::kNetworkDown:
    case Wsa::kNetworkUnreachable:
    case Wsa::kConnectionAborted:
    case Wsa::kConnectionReset:
    case Wsa::kNotConnected:
    case Wsa::kTimedOut:
    case Wsa::kConnectionRefused: break;
    default: return false;
    }
    const std::string text = WinsockErrorText(wsa);
    // The reset text is printed whole, giving "...by the remote host.(Cnx #03)" for cnx 3. The
    // others are printed one character short, which drops the final period: "...actively refused
    // it (Cnx #03)". That relies on each text ending in a period.
    if (wsa == Wsa::kConnectionReset)
        std::snprintf(out, size, "%s%s(Cnx #%2.2d)", prefix, text.c_str(), cnx);
    else
        std::snprintf(out, size, "%s%.*s (Cnx #%2.2d)", prefix, static_cast<int>(text.size() - 1), text.c_str(), cnx);
    // True means that the number was accepted; a line longer than `size` is cut and still reported
    // as true.
    return true;
}

// Narrower than the list in FormatConnectionLine: 10051, 10060 and 10061 get a report line there
// but do not count as broken here.
bool IsBrokenConnection(int wsa) {
    return wsa == Wsa::kNetworkDown || wsa == Wsa::kConnectionAborted || wsa == Wsa::kConnectionReset ||
           wsa == Wsa::kNotConnected;
}
