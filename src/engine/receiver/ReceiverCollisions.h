// Which later receiver rows collide with a row that is about to start: a UDP row whose port is
// already bound gets no thread, a TCP row on the same listening port shares the earlier row's
// listener. Pure; any thread.
#pragma once
#include <array>
#include <cstdint>

#include "core/ContextBlock.h"

struct ReceiverRuntimeRecord;

// What the collision rules read of one receiver row.
struct ReceiverCollisionRow {
    bool startable = false;        // IsReceiverCnxStartable holds
    std::int32_t protocol = 0;     // TrafficProtocol
    std::int32_t port = 0;
    bool isIPv6 = false;           // the record's isIPv6
    bool hasInterface = false;     // interfaceName is not "Undefined"
    std::uint32_t interfaceIPv4 = 0;              // network byte order; 0: none
    std::array<std::uint8_t, 16> interfaceIPv6{};
};

enum class CollisionMark : std::uint8_t {
    None,        // starts its own thread
    PortUsed,    // status 2 ("the requested port is already used"), no thread
    Shared,      // served by the earlier row's TCP listener, no thread
};

using ReceiverCollisionRows = std::array<ReceiverCollisionRow, kConnectionCount>;

// The marks row i (0..15) puts on the later rows j > i; rows up to i stay None. SCTP rows are
// never marked; a row i outside 0..15 marks nothing.
std::array<CollisionMark, kConnectionCount> receiverCollisions(int i, const ReceiverCollisionRows& rows);

// Writes the marks into the records: PortUsed gives status 2, startOk 0, portShared 1; Shared
// gives startOk 1, row i's status, portShared 1.
void applyCollisionMarks(int i, const std::array<CollisionMark, kConnectionCount>& marks,
                         ReceiverRuntimeRecord* records);

// The collision facts of receiver row n from g_Context, g_ReceiverAddressRows and `startable`.
ReceiverCollisionRow collisionRowOf(int n, bool startable);
