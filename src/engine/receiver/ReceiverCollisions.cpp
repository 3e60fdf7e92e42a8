/*
 * Compares a starting receiver row with each later row and records which of them must not open a
 * socket of their own. collisionRowOf gathers the facts of one row, receiverCollisions turns a
 * full set of them into marks, and applyCollisionMarks writes the marks into the runtime records.
 * The comparison itself works on plain values, so the global state is read in the first step and
 * the records are changed in the last.
 */
#include "engine/receiver/ReceiverCollisions.h"

#include <cstring>

#include "core/AddressRowState.h"
#include "engine/stats/ReceiverRuntimeRecord.h"

namespace {

constexpr std::int32_t kPortUsedStatus = 2;

bool isProtocol(const ReceiverCollisionRow& r, TrafficProtocol p) {
    return r.protocol == static_cast<std::int32_t>(p);
}

// The order of the arguments matters for UDP, where an IPv4 `first` without an interface claims
// the port on each address. With both rows IPv4 on port 5000, `first` without an interface and
// `later` with one, UDP gives PortUsed but TCP gives None.
CollisionMark markOf(const ReceiverCollisionRow& first, const ReceiverCollisionRow& later) {
    // The startable flag is tested for the later row alone; `first` is taken as a row that is
    // really starting.
    if (!later.startable || later.protocol != first.protocol || later.port != first.port) return CollisionMark::None;
    if (isProtocol(first, TrafficProtocol::Udp)) {
        if (first.isIPv6) {
            return later.isIPv6 && later.interfaceIPv6 == first.interfaceIPv6 ? CollisionMark::PortUsed
                                                                              : CollisionMark::None;
        }
        // A UDP IPv4 socket without interface is bound to every address of the port.
        const bool clash = !later.isIPv6 && (later.interfaceIPv4 == first.interfaceIPv4 || !first.hasInterface);
        return clash ? CollisionMark::PortUsed : CollisionMark::None;
    }
    if (isProtocol(first, TrafficProtocol::Tcp)) {
        // IPv4 and IPv6 listeners on one port stay separate, so neither row can be served by the
        // other.
        if (later.isIPv6 != first.isIPv6) return CollisionMark::None;
        // Sharing needs the same binding on both sides: no interface in either row, or the same
        // interface address in both.
        const bool bothDefault = !first.hasInterface && !later.hasInterface;
        const bool sameInterface = first.hasInterface && later.hasInterface &&
                                   (first.isIPv6 ? later.interfaceIPv6 == first.interfaceIPv6
                                                 : later.interfaceIPv4 == first.interfaceIPv4);
        return bothDefault || sameInterface ? CollisionMark::Shared : CollisionMark::None;
    }
    return CollisionMark::None;  // SCTP has no thread to share
}

}  // namespace

std::array<CollisionMark, kConnectionCount> receiverCollisions(int i, const ReceiverCollisionRows& rows) {
    std::array<CollisionMark, kConnectionCount> marks{};
    // A bad index returns the marks value-initialised, which is None for each row.
    if (i < 0 || i >= kConnectionCount) return marks;
    for (int j = i + 1; j < kConnectionCount; ++j)
        marks[static_cast<std::size_t>(j)] = markOf(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(j)]);
    return marks;
}

void applyCollisionMarks(int i, const std::array<CollisionMark, kConnectionCount>& marks,
                         ReceiverRuntimeRecord* records) {
    if (i < 0 || i >= kConnectionCount) return;
    // None leaves a record untouched, so a mark written for an earlier row i survives the later
    // calls.
    for (int j = i + 1; j < kConnectionCount; ++j) {
        ReceiverRuntimeRecord& r = records[j];
        switch (marks[static_cast<std::size_t>(j)]) {
        case CollisionMark::None:
            break;
        case CollisionMark::PortUsed:
            r.status = kPortUsedStatus;
            r.startOk = 0;
            r.portShared = 1;
            break;
        case CollisionMark::Shared:
            r.startOk = 1;
            // The status is copied once and does not follow row i afterwards, so row i's own
            // status must be set before this call.
            r.status = records[i].status.load();
            r.portShared = 1;
            break;
        }
    }
}

ReceiverCollisionRow collisionRowOf(int n, bool startable) {
    ReceiverCollisionRow row;
    // The default row has startable false, so as a later row it gets the mark None.
    if (n < 0 || n >= kConnectionCount) return row;
    const ConnectionConfig& c = g_Context.receiver[static_cast<std::size_t>(n)];
    const AddressParts parts = g_ReceiverAddressRows[static_cast<std::size_t>(n)].parts();
    row.startable = startable;
    row.protocol = c.protocol;
    row.port = c.port;
    row.isIPv6 = c.isIPv6 != 0;
    // The comparison is bounded by the size of the field, so a name that fills it without a
    // terminator is not read past its end.
    row.hasInterface = std::strncmp(c.interfaceName, "Undefined", sizeof c.interfaceName) != 0;
    row.interfaceIPv4 = parts.m_InterfaceIPv4;
    row.interfaceIPv6 = parts.m_InterfaceIPv6;
    return row;
}
