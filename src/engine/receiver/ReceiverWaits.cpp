// The receiver's waits in Generator mode: pending events between packets, and the paced wait
// that takes in what the peer sends meanwhile.
#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "common/Trace.h"
#include "core/Settings.h"
#include "engine/pacing/CarriedWait.h"
#include "engine/receiver/GeneratorLink.h"
#include "engine/receiver/ReceiverGenerator.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/pacing/SocketWait.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

namespace {

// Slice handed to PollUntil. RecvBis looks at `started` and at the UDP silence limit between
// polls, so a long delay need not run out before a stop is noticed.
constexpr std::uint32_t kStopSliceMs = 100;

// POLLERR is turned into a read event so that the following receive call collects the socket's
// error. Hang-ups count for TCP alone: POLLIN with POLLRDHUP gives FD_READ and FD_CLOSE there, but
// FD_READ on UDP.
std::uint32_t eventsOf(int revents, bool tcp) {
    std::uint32_t e = 0;
    if (revents & (POLLIN | POLLERR)) e |= platform::FD_READ;
    if (revents & POLLOUT) e |= platform::FD_WRITE;
    if (tcp && (revents & (POLLRDHUP | POLLHUP))) e |= platform::FD_CLOSE;
    return e;
}

short wanted(GeneratorLink& link) {
    short w = POLLIN;
    if (link.isTcp()) w |= POLLRDHUP;
    // poll reports a writable socket every time it is asked, so POLLOUT is requested just while
    // sending is blocked. Asking always would make each wait return at once and spin.
    if (!link.sendAllowed()) w |= POLLOUT;
    return w;
}

void reportLine(GeneratorLink& link, const char* fmt, int value, int n) {
    char line[TraceWriter::kLineBytes];
    std::snprintf(line, sizeof line, fmt, value, n);
    link.report(line);
}

// A failed receive of the Generator mode's wait; always ends the routine.
void receiveFailed(GeneratorLink& link, int error) {
    const int n = link.connection();
    WriteTrace(TraceLevel::General, "Fmill:RTh (in Recv) failed cause %d on cnx %d ", error, n);
    if (!IsBrokenConnection(error)) {
        reportLine(link, "Fmill:RecvBis - WaitForSingleObject err is %d for Cnx %d", error, n + 1);
        return;
    }
    // A broken TCP call cannot continue, so its slot is released and the row marked as stopped; a
    // UDP row keeps both.
    if (link.isTcp()) {
        link.releaseSlot();
        g_ReceiverRecords[n].started = 0;
    }
    char line[TraceWriter::kLineBytes];
    FormatConnectionLine(line, sizeof line, "Fmill:RecvBis - ", error, n + 1);
    link.report(line);
}

}  // namespace

int EnumNetworkEvents(GeneratorLink& link, std::uint32_t* events) {
    *events = 0;
    pollfd p{link.socket(), wanted(link), 0};
    if (::poll(&p, 1, 0) == 1) *events = eventsOf(p.revents, link.isTcp());
    // Setting the flag also makes wanted() drop POLLOUT, so a write event is reported once per
    // blocked period.
    if (*events & platform::FD_WRITE) link.sendAllowed() = 1;
    return 1;
}

bool RecvBis(GeneratorLink& link, std::int32_t delayMs, std::uint32_t events) {
    std::int32_t& carry = link.delayCarryMs();
    std::int32_t delay = delayMs;
    // Time overrun earlier is paid back here. With carry 5 and delay 20 the wait shrinks to 15 and
    // carry becomes 0. With carry 30 and delay 20 there is no wait and 10 stays carried, though a
    // pending read is still taken in.
    if (carry > 0 && delay != 0) {
        if (carry >= delay) {
            carry -= delay;
            if (!(events & platform::FD_READ)) return true;
            delay = 0;
        } else {
            delay -= carry;
            carry = 0;
        }
    }
    // Carry that this call did not use up, 10 in the second case above; it is added back at the
    // end.
    const std::int32_t saved = carry;
    if (delay <= 0 && !(events & platform::FD_READ)) return true;
    const int n = link.connection();
    // Must precede the first use of n as an index into the records. True lets the calling send
    // routine go on.
    if (n < 0 || n > 15) {
        WriteTrace(TraceLevel::General, "Fmill:RecvCb with invalid cnx %d", n);
        return true;
    }
    const std::uint32_t start = platform::NowMs();
    // Clock values may wrap, so they are compared through msDiff, the second argument less the
    // first, and never directly. With delay 0 the deadline is the start: the caller's events are
    // handled once and the loop ends.
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(delay > 0 ? delay : 0);
    bool result = true;
    bool received = false;
    std::uint32_t seen = 0;
    // The caller's events are handled before the first poll, so data already reported is not kept
    // waiting.
    std::uint32_t pending = events;
    for (;;) {
        if (pending == 0 && platform::msDiff(platform::NowMs(), deadline) > 0) {
            if (g_ReceiverRecords[n].started == 0) break;
            pollfd p{link.socket(), wanted(link), 0};
            const int r = PollUntil(link.socket(), p.events, deadline, kStopSliceMs);
            if (r < 0) {
                WriteTrace(TraceLevel::General, "Fmill:RTh Recv WaitForSingleOject err is %d for Cnx %d",
                           LastWinsockError(), n + 1);
                return true;
            }
            // A positive result is used as a poll event mask, not as a count of descriptors.
            pending = r > 0 ? eventsOf(r, link.isTcp()) : 0;
            // The silence test runs only after a poll that brought nothing. firstDataTime is
            // refreshed at each UDP receive, so the limit runs from the latest one: a receive at
            // 1000 with a limit of 5000 ends the routine once the clock passes 6000.
            if (pending == 0 && !link.isTcp() &&
                platform::msDiff(link.firstDataTime() + static_cast<std::uint32_t>(g_UdpInactivityMs), platform::NowMs()) > 0) {
                WriteTrace(TraceLevel::General, "RxGen:UDP Delay expired (last packet %d , delay %d) cur %ld",
                           static_cast<int>(link.firstDataTime()), g_UdpInactivityMs,
                           static_cast<long>(platform::NowMs()));
                return false;
            }
        }
        if (pending != 0) {
            // Events add up over all passes, because the close test below also asks whether a
            // write event came earlier in this wait.
            seen |= pending;
            // Reading goes first when a close arrives with it, so the peer's last data is taken in
            // before the close is acted on through `seen`.
            if (pending & platform::FD_READ) {
                int error = 0;
                const PeerReceive got = link.receivePending(error);
                if (!link.isTcp()) link.firstDataTime() = platform::NowMs();
                if (got == PeerReceive::ForeignSource) return false;
                if (got == PeerReceive::Failed) {
                    receiveFailed(link, error);
                    return false;
                }
                // An end of stream found by the receive is treated like a close event from poll.
                if (got == PeerReceive::Closed) seen |= platform::FD_CLOSE;
                if (got == PeerReceive::Counted) received = true;
            } else {
                if (FlowmillTrace().enabled(TraceLevel::Automation))
                    WriteTrace(TraceLevel::Automation, "Fmill:RTh (in Recv) Event x%x res %d for cnx %d", pending, 0, n + 1);
                if (pending & platform::FD_WRITE) link.sendAllowed() = 1;
                else if (pending & platform::FD_CLOSE) return false;
            }
            pending = 0;
        }
        // The time test.
        if (seen & platform::FD_CLOSE) {
            // After a close, a wait that counted data or saw a write event releases the call
            // itself and returns true, with `started` at 0 to show the stop. Otherwise false ends
            // the send routine and no release is done here.
            if (received || (seen & platform::FD_WRITE)) {
                link.releaseClosed();
                g_ReceiverRecords[n].started = 0;
                link.report("Fmill:ReceiveBis FD_CLOSE received");
                return result;
            }
            return false;
        }
        if (platform::msDiff(platform::NowMs(), deadline) > 0 && g_ReceiverRecords[n].started != 0) continue;
        break;
    }
    const std::int32_t elapsed = platform::msDiff(start, platform::NowMs());
    // An overrun shortens the next wait: delay 15, elapsed 18 and saved 0 carry 3, so a following
    // delay of 20 becomes 17.
    carry = std::abs(delay - elapsed) + saved;
    return result;
}
