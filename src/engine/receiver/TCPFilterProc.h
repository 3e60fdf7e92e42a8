// The slot choice for an incoming TCP call: which receiver row (and so which ReceiverContext
// slot) serves a call that a listener accepted. Linux has no accept condition function, so the
// listener accepts first and closes a call with a reset when no row can take it.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <memory>

#include "core/ContextBlock.h"
#include "engine/interfaces/RowInterface.h"
#include "platform/UniqueFd.h"

// What the slot choice needs of one row beyond its configuration, fixed when the listener
// starts: its Coming From address and family, and its interface.
struct ListenerRow {
    bool comingFromSet = false;      // the row names an address that resolved
    sockaddr_storage comingFrom{};
    bool v6 = false;                 // the family the row's calls arrive in
    RowInterface itf;
};

using ListenerRows = std::array<ListenerRow, 16>;

// What the row choice reads of one receiver row at the moment of the call.
struct CallRowView {
    bool slotBusy = false;       // its context holds a socket or is in use (or still ending)
    bool callAccepted = false;   // its record serves a call
    std::int32_t receiverMode = 0;
    std::int32_t protocol = 0;
    std::int32_t port = 0;
    bool fileNameSet = false;
    bool anyAddress = true;      // "ANY_ADDRESS": no Coming From filter
};
using CallRowViews = std::array<CallRowView, 16>;

// Why a row does not take a call.
enum class CallRefusal { None, Busy, OtherListener, MissingFileName, OtherCaller, OtherFamily, OtherInterface };

struct CallChoice {
    int row = -1;          // the chosen row, -1 when none can take the call
    int lastLooked = 15;   // the scan stops at the first free row that names its interface
    int firstWithoutAdapter = -1;
    std::array<CallRefusal, 16> refusals{};  // of the rows looked at
};

// The row choice alone, without locks, traces or claims: a free row on the listener's port that
// accepts the caller; the first that names the callee's interface wins, else the first free row
// without one. Pure.
CallChoice ChooseCallRow(const CallRowViews& views, const ListenerRows& rows, int listenerRow, bool listenerV6,
                         const sockaddr* caller, const sockaddr* callee);

using ReceiverRowCopies = std::array<ConnectionConfig, 16>;

// The receiver rows as the page last wrote them whole: it writes a row's parts a thread reads
// under g_RxSlotLock, so the copy is taken under it.
std::unique_ptr<ReceiverRowCopies> CopyReceiverRows();

// Fills `rows` from a copy of the receiver configuration (resolving each TCP row's Coming From address on
// `port`). May block in the resolver; the listener's thread at its start.
void PrepareListenerRows(ListenerRows& rows, int port);

// Chooses the row for a call from `caller` that arrived at `callee` on row `listenerRow`'s
// listener (family `listenerV6`): a free row on the same port that accepts the caller, one that
// names the callee's interface first. Under g_RxSlotLock it clears and claims the chosen slot
// (context and record), hands it the call (`call` is then empty), and returns its index; -1 when
// no row can take the call (`call` is left to the listener).
int TCPFilterProc(int listenerRow, bool listenerV6, const ListenerRows& rows, const sockaddr* caller,
                  const sockaddr* callee, platform::UniqueFd& call);

// Gives a claimed slot back after a failure: the call is reset, the slot's context and record
// cleared. The listener's thread.
void ReleaseCallSlot(int slot);
