/*
 * Assigns an accepted TCP call to one of the 16 receiver rows and claims that row's slot. A
 * listener first prepares per-row facts that may need the resolver, working on a copy of the
 * configuration. For each call, a fresh view of the rows is taken under g_RxSlotLock, a function
 * without side effects picks the row, and context and record are filled before the lock is
 * released. A slot claimed in this way can be handed back, which resets the call and empties both.
 */
#include "engine/receiver/TCPFilterProc.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ConnectionKind.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/ReceiverSetup.h"
#include "engine/stats/RuntimeRecords.h"

namespace {

// The bytes are in network order as they stand in the address. Any family other than AF_INET6 is
// read as sockaddr_in.
const std::uint8_t* addressBytes(const sockaddr* a) {
    return a->sa_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr.s6_addr
                                    : reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
}

std::size_t addressLength(const sockaddr* a) { return a->sa_family == AF_INET6 ? 16 : 4; }

// The caller's address matches the row's Coming From address (same family and bytes).
bool sameAddress(const sockaddr* caller, const sockaddr_storage& want) {
    const auto* w = reinterpret_cast<const sockaddr*>(&want);
    // Families are compared first, so both sides have the same length, 16 or 4 bytes, when the
    // bytes are compared. Ports play no part.
    return w->sa_family == caller->sa_family && std::memcmp(addressBytes(w), addressBytes(caller), addressLength(caller)) == 0;
}

// The callee address is the row's interface address of the call's family.
bool onInterface(const sockaddr* callee, const RowInterface& itf) {
    if (callee->sa_family == AF_INET6)
        return itf.hasV6 && std::memcmp(itf.v6.s6_addr, addressBytes(callee), 16) == 0;
    return itf.hasV4 && std::memcmp(&itf.v4, addressBytes(callee), 4) == 0;
}

// The first reason that applies is the one returned, so the order decides what gets traced: a
// missing file name or a foreign caller is reported only for a free TCP row on the listener's
// port.
CallRefusal refusalOf(int i, int listenerRow, bool listenerV6, const CallRowViews& views, const ListenerRows& rows,
                      const sockaddr* caller, const sockaddr* callee) {
    const CallRowView& v = views[i];
    if (v.slotBusy) return CallRefusal::Busy;
    if (IsMode(v.receiverMode, ReceiverWorkingMode::Disable) || v.protocol != static_cast<std::int32_t>(TrafficProtocol::Tcp) ||
        v.port != views[listenerRow].port)
        return CallRefusal::OtherListener;
    if (v.callAccepted) return CallRefusal::Busy;
    if (IsFileMode(v.receiverMode) && !v.fileNameSet) return CallRefusal::MissingFileName;
    const ListenerRow& row = rows[i];
    if (!v.anyAddress && row.comingFromSet && !sameAddress(caller, row.comingFrom)) return CallRefusal::OtherCaller;
    // A listener serves one family, so an IPv4 row is passed over for a call that came in on an
    // IPv6 listener, and the reverse.
    if (row.v6 != listenerV6) return CallRefusal::OtherFamily;
    // A row without a named interface accepts a call on any local address. A named one without an
    // address of the call's family refuses it.
    if (row.itf.named && !onInterface(callee, row.itf)) return CallRefusal::OtherInterface;
    return CallRefusal::None;
}

// The views of the 16 rows now; under g_RxSlotLock.
CallRowViews viewsNow() {
    CallRowViews views;
    for (int i = 0; i < kConnectionCount; ++i) {
        const ConnectionConfig& cfg = g_Context.receiver[i];
        const ReceiverContext& ctx = g_ReceiverContext[i];
        CallRowView& v = views[i];
        // Either sign keeps the row out: `inUse` can still be set after the socket has gone, and a
        // new call must not take over a context that is still in use.
        v.slotBusy = ctx.socket.load() >= 0 || ctx.inUse.load() != 0;
        v.callAccepted = g_ReceiverRecords[i].callAccepted == 1;
        v.receiverMode = cfg.receiverMode;
        v.protocol = cfg.protocol;
        v.port = cfg.port;
        v.fileNameSet = cfg.fileName[0] != '\0';
        v.anyAddress = IsAnyAddress(cfg);
    }
    return views;
}

}  // namespace

// Suppose row 2 is free without an interface and row 5 is free and names the callee's. Row 2 is
// noted first, then row 5 replaces it and ends the scan with lastLooked 5. If row 5 names another
// interface, row 2 stays and the scan runs to 15. Null addresses or a bad listener row give the
// default choice, row -1.
CallChoice ChooseCallRow(const CallRowViews& views, const ListenerRows& rows, int listenerRow, bool listenerV6,
                         const sockaddr* caller, const sockaddr* callee) {
    CallChoice c;
    if (caller == nullptr || callee == nullptr || listenerRow < 0 || listenerRow >= kConnectionCount) return c;
    for (int i = 0; i < kConnectionCount; ++i) {
        c.lastLooked = i;
        c.refusals[i] = refusalOf(i, listenerRow, listenerV6, views, rows, caller, callee);
        if (c.refusals[i] != CallRefusal::None) continue;
        if (rows[i].itf.named) {
            c.row = i;
            break;
        }
        // Only the first such row is kept. The scan goes on, since a later row that names the
        // interface takes precedence.
        if (c.firstWithoutAdapter == -1) c.firstWithoutAdapter = c.row = i;
    }
    return c;
}

std::unique_ptr<ReceiverRowCopies> CopyReceiverRows() {
    // Allocated before the lock is taken, so the lock covers just the copying.
    auto copies = std::make_unique<ReceiverRowCopies>();
    std::lock_guard lock(g_RxSlotLock);
    std::copy(std::begin(g_Context.receiver), std::end(g_Context.receiver), copies->begin());
    return copies;
}

void PrepareListenerRows(ListenerRows& rows, int port) {
    // The resolver may take a while: it works on the copy, the lock is not held meanwhile.
    const std::unique_ptr<ReceiverRowCopies> copies = CopyReceiverRows();
    for (int i = 0; i < kConnectionCount; ++i) {
        ListenerRow& row = rows[i];
        row = ListenerRow{};
        const ConnectionConfig& cfg = (*copies)[i];
        // The interface is parsed for each row, but address and family are worked out only for TCP
        // rows on this port; the others keep the defaults.
        row.itf = ParseRowInterface(cfg.interfaceName);
        if (!IsTcp(cfg) || cfg.port != port) continue;
        if (IsAnyAddress(cfg)) {
            row.v6 = cfg.ipVersionMode == static_cast<std::int32_t>(IpVersionMode::IPv6Only);
            continue;
        }
        // One zeroed byte beyond the field terminates the copy even when the field is full.
        char host[sizeof cfg.address + 1] = {};
        std::memcpy(host, cfg.address, sizeof cfg.address);
        ResolvedAddress resolved;
        if (ResolveHostAddress(host, 2009, true, &resolved, nullptr, cfg.ipVersionMode)) {
            row.comingFromSet = true;
            std::memcpy(&row.comingFrom, &resolved.addr, sizeof resolved.addr);
        }
        // Follows the rule of ResolveReceiverAddress: a resolved IPv6 address or the record's
        // `isIPv6` byte makes the row IPv6. The resolved family counts only when resolving
        // succeeded.
        row.v6 = (row.comingFromSet && resolved.family == AF_INET6) || cfg.isIPv6 != 0;
    }
}

int TCPFilterProc(int listenerRow, bool listenerV6, const ListenerRows& rows, const sockaddr* caller,
                  const sockaddr* callee, platform::UniqueFd& call) {
    if (caller == nullptr || callee == nullptr || listenerRow < 0 || listenerRow >= kConnectionCount) return -1;
    // Held from the choice to the end of the claim. If it were released in between, two listeners
    // could pick the same free row.
    std::lock_guard lock(g_RxSlotLock);
    char from[64];
    int fromPort = 0;
    DescribeAddress(caller, from, sizeof from, &fromPort);
    if (listenerV6) WriteTrace(TraceLevel::General, "Fmill:Rcv TCP IPv6 incoming from %s port %d", from, fromPort);
    else WriteTrace(TraceLevel::Automation, "Fmill:Rcv TCP IPv4 incoming from %s port %d", from, fromPort);

    const CallChoice choice = ChooseCallRow(viewsNow(), rows, listenerRow, listenerV6, caller, callee);
    // Entries after lastLooked were never judged and still hold None, so tracing them would show
    // them as free rows.
    for (int i = 0; i <= choice.lastLooked; ++i) {
        switch (choice.refusals[i]) {
        case CallRefusal::MissingFileName: WriteTrace(TraceLevel::General, "Fmill:Rcv TCP missing file name %d", i + 1); break;
        case CallRefusal::OtherCaller: {
            char want[64];
            int port = 0;
            DescribeAddress(reinterpret_cast<const sockaddr*>(&rows[i].comingFrom), want, sizeof want, &port);
            WriteTrace(TraceLevel::Automation, "Fmill:Rcv TCP incoming from %s can't match cnx %d addr %s", from, i + 1, want);
            break;
        }
        case CallRefusal::None:
            if (rows[i].itf.named) WriteTrace(TraceLevel::General, "Cnx with adapter: %d", i);
            else WriteTrace(TraceLevel::General, "First cnx without adapter: %d", choice.firstWithoutAdapter);
            break;
        default: break;
        }
    }
    const int chosen = choice.row;
    // `call` has not been touched on this path, so the listener still owns the socket and has to
    // close it.
    if (chosen < 0) {
        WriteTrace(TraceLevel::General, "Fmill:RTh TCP no room available for %s port %d", from, fromPort);
        return -1;
    }

    ReceiverContext& ctx = g_ReceiverContext[chosen];
    // The old context is emptied before the new call's values go in; in the reverse order the
    // reset would wipe them.
    ResetReceiverContext(ctx);
    ctx.inUse.store(1);
    ctx.receiveDescriptorCount = 1;
    ctx.workingMode = g_Context.receiver[chosen].receiverMode;
    ctx.connection = chosen;
    ctx.isIPv6 = listenerV6 ? 1 : 0;
    // The listener's family decides how `caller` is read, so it must point to a full address of
    // that family.
    if (listenerV6) std::memcpy(&ctx.peerV6, caller, sizeof ctx.peerV6);
    else std::memcpy(&ctx.peerV4, caller, sizeof ctx.peerV4);
    // Ownership moves to the slot here and `call` is left empty, so the listener no longer closes
    // this connection.
    ctx.socket.reset(std::move(call));
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[chosen];
    // startOk belongs to the row's start and not to a single call, so it is carried across the
    // clear.
    const std::uint8_t startOk = rec.startOk;
    rec.clear();
    rec.startOk = startOk;
    rec.started = 1;
    // From here refusalOf reports the row as busy, and UpdateReceiverExportState leaves the state
    // alone if the row is exported.
    rec.callAccepted = 1;
    return chosen;
}

void ReleaseCallSlot(int slot) {
    if (slot < 0 || slot >= kConnectionCount) return;
    std::lock_guard lock(g_RxSlotLock);
    ReceiverContext& ctx = g_ReceiverContext[slot];
    // The socket is taken out of the context before the context is reset, so the peer gets a reset
    // and not an orderly close.
    ResetAndClose(ctx.socket.take());
    ResetReceiverContext(ctx);
    g_ReceiverRecords[slot].clear();
    // Goes to 0 last, when socket, context and record are already emptied, so the slot does not
    // look free while it is being cleaned up.
    ctx.inUse.store(0);
}
