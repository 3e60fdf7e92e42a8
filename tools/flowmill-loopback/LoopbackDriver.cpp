/*
 * Starts receiver rows before sender rows, lets the traffic run, then stops the senders before the
 * receivers, so that a sender finds its listener and its last data is still counted. Configuration
 * and live counters sit in global arrays shared with the engine's threads. This thread polls them,
 * feeds the tallies two seconds behind the clock, and copies the final counters after waiting for
 * the threads. A wait that runs out sets m_stuck, which skips the last tally and makes the run's
 * result false.
 */
#include "LoopbackDriver.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "LoopbackHost.h"
#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverCollisions.h"
#include "engine/receiver/ReceiverStart.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/SecondSeries.h"
#include "engine/sender/SendThread.h"
#include "engine/sender/SenderStart.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint32_t kAcknowledgeMs = 4000;  // the pages' start acknowledgement wait
constexpr std::uint32_t kPollMs = 10;
constexpr std::uint32_t kSenderEndMs = 10'000;  // clean-up after the stop, beside the echo waits
constexpr std::uint32_t kReceiverEndMs = 5000;  // the receive threads test the stop every 500 ms at most
constexpr std::uint32_t kSettleMs = 2000;       // in-flight data reaching the receivers

void sleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The predicate is tested once more at the limit, so a condition that came true during the last
// sleep still counts as met.
template <class Pred>
bool waitFor(Pred pred, std::uint32_t limitMs) {
    const std::uint32_t start = platform::NowMs();
    while (!pred()) {
        if (platform::msElapsed(start, platform::NowMs()) >= limitMs) return pred();
        sleepMs(kPollMs);
    }
    return true;
}

// A TCP sender's closing echo wait runs twice (before and after its half-close).
std::uint32_t closingEchoWaitMs(const ConnectionConfig& c) {
    // With a wait of 3000 ms a UDP row gives 3000 and a TCP row 6000. A row that is neither takes
    // the TCP wait once, and a wait of zero or less adds nothing.
    const std::int32_t wait = IsUdp(c) ? g_Context.udpEchoWaitMs : g_Context.tcpEchoWaitMs;
    return wait > 0 ? static_cast<std::uint32_t>(wait) * (IsTcp(c) ? 2u : 1u) : 0u;
}

bool ipv6Only(const ConnectionConfig& c) {
    return c.ipVersionMode == static_cast<std::int32_t>(IpVersionMode::IPv6Only);
}

// The record cleared to zero except `startOk`, as the receiver page does before a start.
void clearKeepingStartOk(ReceiverRuntimeRecord& r) {
    const std::uint8_t startOk = r.startOk;
    r.clear();
    r.startOk = startOk;
}

}  // namespace

// Receivers are sorted because startReceivers looks for port collisions from the current row
// onward; senders keep the order given. The host installs itself as the engine's host here, before
// a thread can start and call it.
LoopbackDriver::LoopbackDriver(std::vector<int> senders, std::vector<int> receivers)
    : m_host(std::make_unique<LoopbackHost>()) {
    std::sort(receivers.begin(), receivers.end());
    for (int n : senders) m_senders.emplace_back(n);
    for (int n : receivers) m_receivers.emplace_back(n);
}

// Defined here because the header only forward-declares LoopbackHost, and unique_ptr needs the
// complete type to delete it.
LoopbackDriver::~LoopbackDriver() = default;

bool LoopbackDriver::run(double seconds) {
    // The second of the tallies' entry 0, from which throughputKbps computes its index; it is read
    // before the starts so that no traffic second can precede it.
    m_nextSecond = m_firstSecond = SecondOf(platform::NowMs());
    startReceivers();
    startSenders();
    m_trafficStartSecond = SecondOf(platform::NowMs());
    // Adding 0.5 rounds to the nearest millisecond: 0.0016 s becomes 2 ms, not 1.
    pollUntil(platform::NowMs() + static_cast<std::uint32_t>(seconds * 1000.0 + 0.5));
    m_trafficEndSecond = SecondOf(platform::NowMs());
    stopSenders();
    stopReceivers();
    // The threads have ended, so the current second can be taken without the usual lag. After a
    // failed wait a thread may still be counting, and the step is left out.
    if (!m_stuck) takeSeconds(SecondOf(platform::NowMs()));
    bool clean = !m_stuck;
    for (const SenderOutcome& s : m_senders) clean = clean && s.clean;
    for (const ReceiverOutcome& r : m_receivers) clean = clean && r.clean;
    return clean;
}

void LoopbackDriver::startReceivers() {
    if (m_receivers.empty()) return;
    g_bReceiverRunning = 1;
    // Marks of an earlier run would make a row below skip its own listener.
    for (ReceiverRuntimeRecord& r : g_ReceiverRecords) r.portShared = 0;
    for (std::size_t k = 0; k < m_receivers.size(); ++k) {
        ReceiverOutcome& out = m_receivers[k];
        const int i = out.row;
        ReceiverRuntimeRecord& rec = g_ReceiverRecords[i];
        if (rec.portShared) {
            out.started = true;  // a TCP row served by an earlier row's listener
            continue;
        }
        const ConnectionConfig& c = g_Context.receiver[i];
        rec.startOk = IsUdp(c) ? 0 : 1;
        // Later chosen rows on the same port: a UDP row cannot bind it again, a TCP row shares
        // the listener (the receiver page's rules).
        ReceiverCollisionRows rows{};
        // Rows before k keep their zero entry. With rows 1 and 3 on one TCP port, the pass for row
        // 1 sees both, and row 3 can reach its own turn already marked as shared.
        for (std::size_t m = k; m < m_receivers.size(); ++m) {
            const int j = m_receivers[m].row;
            ReceiverCollisionRow row = collisionRowOf(j, true);
            row.isIPv6 = row.isIPv6 || ipv6Only(g_Context.receiver[j]);
            rows[static_cast<std::size_t>(j)] = row;
        }
        applyCollisionMarks(i, receiverCollisions(i, rows), g_ReceiverRecords.data());
        // This comes after the marks and before the thread start, so the new thread finds zeroed
        // counters.
        clearKeepingStartOk(rec);
        rec.notEchoed = 0;
        rec.status = 0;
        bool made = false;
        if (IsUdp(c)) {
            rec.startOk = 1;
            made = StartRcvUDPThread(i);
        } else if (IsTcp(c)) {
            made = StartRcvTCPListenThread(i);
        }
        // A row that is neither UDP nor TCP also ends here, since no thread was made for it.
        if (!made) {
            std::fprintf(stderr, "flowmill-loopback: receiver %d: Flowmill V2 can't provide resource to wait for incoming data\n", i + 1);
            rec.startOk = 0;
            continue;
        }
        if (!finishReceiverRow(i, waitReceiverAcknowledge(i, {}))) continue;
        // An acknowledged row with a non-zero status stays not started, and the loop goes on with
        // the next row.
        if (rec.status != 0) continue;
        out.started = true;
    }
}

void LoopbackDriver::startSenders() {
    const SenderStarter starter;
    // Each row is acknowledged or abandoned before the next one begins. A failed row keeps
    // `started` false, which later makes it not clean.
    for (SenderOutcome& out : m_senders) {
        const int n = out.row;
        if (!BeginSenderStart(n, starter)) {
            std::fprintf(stderr, "flowmill-loopback: sender %d: The system can't provide resource to generate the connection.\n", n + 1);
            continue;
        }
        if (!WaitSenderStartAcknowledge(n, starter)) {
            AbandonSenderStart(n);
            continue;
        }
        out.started = true;
    }
}

void LoopbackDriver::watchStatuses() {
    for (SenderOutcome& out : m_senders) {
        const SenderRuntimeRecord& rec = g_SenderRecords[out.row];
        const std::int32_t s = rec.status;
        // A return to zero is ignored: a row going 0, 3, 0 keeps 3 and the text read with it.
        if (s != 0 && s != out.status) {
            out.status = s;
            out.statusText = rec.statusText.str();
        }
    }
}

void LoopbackDriver::pollUntil(std::uint32_t endMs) {
    while (!platform::msReached(platform::NowMs(), endMs)) {
        m_host->applyPendingResets();
        watchStatuses();
        // Without this an empty sender list would count as ended at once; a run with receivers
        // alone lasts its full time.
        const bool anySender = !m_senders.empty();
        bool allEnded = anySender;
        for (const SenderOutcome& s : m_senders) allEnded = allEnded && !IsSendThreadAlive(s.row);
        if (allEnded) break;
        const std::uint32_t now = SecondOf(platform::NowMs());
        // The lag gives the threads time to finish a second before it is read: at second 100,
        // seconds up to 98 are taken. The test keeps the unsigned subtraction from wrapping.
        if (now >= 2) takeSeconds(now - 2);
        sleepMs(kPollMs);
    }
    // Catches a status set after the last pass of the loop.
    watchStatuses();
}

void LoopbackDriver::takeSeconds(std::uint32_t upTo) {
    // `upTo` is included, and m_nextSecond moves on, so no second is taken twice; an `upTo`
    // already passed does nothing.
    for (; m_nextSecond <= upTo; ++m_nextSecond) {
        for (SenderOutcome& s : m_senders) s.tally.takeSecond(m_nextSecond);
        for (ReceiverOutcome& r : m_receivers) r.tally.takeSecond(m_nextSecond);
    }
}

void LoopbackDriver::stopSenders() {
    std::uint32_t longestEchoWaitMs = 0;
    for (const SenderOutcome& s : m_senders) {
        // All flags drop before the wait, so the rows wind down side by side and the limit needs
        // the longest echo wait, not the sum. One TCP row with a 3000 ms wait gives 10,000 + 6000
        // ms.
        g_SenderRecords[s.row].running = 0;
        longestEchoWaitMs = std::max(longestEchoWaitMs, closingEchoWaitMs(g_Context.sender[s.row]));
    }
    const bool ended = waitFor(
        [&] {
            return std::none_of(m_senders.begin(), m_senders.end(),
                                [](const SenderOutcome& s) { return IsSendThreadAlive(s.row); });
        },
        kSenderEndMs + longestEchoWaitMs);
    if (!ended) {
        m_stuck = true;
        for (const SenderOutcome& s : m_senders)
            if (IsSendThreadAlive(s.row)) std::fprintf(stderr, "flowmill-loopback: sender %d did not end\n", s.row + 1);
    } else {
        // Joined only after each chosen row's thread has ended, as a join on a living one would
        // block past the limit.
        JoinSendThreads();
    }
    // The polling loop no longer runs, so ends queued since its last pass are handled here.
    m_host->applyPendingResets();
    for (SenderOutcome& out : m_senders) {
        const SenderRuntimeRecord& rec = g_SenderRecords[out.row];
        // A start that failed before the first poll left its reason and error flag but is Idle
        // again: the row ended failed with that reason.
        if (out.status == 0 && rec.errorFlag != 0) {
            out.status = static_cast<std::int32_t>(SenderStatus::Failed);
            out.statusText = rec.statusText.str();
        }
        out.bytesSent = rec.bytesSent;
        out.packetsSent = rec.packetsSent;
        out.bytesReceived = rec.bytesReceived;
        out.packetsReceived = rec.packetsReceived;
        const bool failed = rec.errorFlag != 0 || out.status == static_cast<std::int32_t>(SenderStatus::Failed) ||
                            out.status == static_cast<std::int32_t>(SenderStatus::ResetByRemote) ||
                            m_host->senderReported(out.row);
        out.clean = out.started && !failed && !IsSendThreadAlive(out.row);
    }
}

void LoopbackDriver::stopReceivers() {
    if (m_receivers.empty()) return;
    // Data still in flight or in socket buffers reaches the counters before the stop.
    std::uint64_t before = 0;
    const auto total = [&] {
        std::uint64_t sum = 0;
        for (const ReceiverOutcome& r : m_receivers) sum += g_ReceiverRecords[r.row].bytesReceived;
        return sum;
    };
    const std::uint32_t settleStart = platform::NowMs();
    // Two equal sums 100 ms apart count as settled; data that keeps arriving is cut off after
    // about kSettleMs.
    do {
        before = total();
        sleepMs(100);
    } while (total() != before && platform::msElapsed(settleStart, platform::NowMs()) < kSettleMs);

    // The verdict is taken before the stop, because `started`, which a UDP row must have set, is
    // cleared below.
    for (ReceiverOutcome& out : m_receivers) {
        const ReceiverRuntimeRecord& rec = g_ReceiverRecords[out.row];
        const bool udp = IsUdp(g_Context.receiver[out.row]);
        out.status = rec.status;
        out.clean = out.started && rec.startOk == 1 && rec.status == 0 && (!udp || rec.started == 1) &&
                    !m_host->receiverReported(out.row);
    }
    g_bReceiverRunning = 0;
    for (const ReceiverOutcome& r : m_receivers) g_ReceiverRecords[r.row].started = 0;
    // The flag is shared with the helper thread, which may outlive this function when it is
    // detached. The join runs there so that this thread can give up after kReceiverEndMs.
    auto joined = std::make_shared<std::atomic<bool>>(false);
    std::thread joiner([joined] {
        JoinReceiveThreads();
        *joined = true;
    });
    if (!waitFor([&] { return joined->load(); }, kReceiverEndMs)) {
        std::fprintf(stderr, "flowmill-loopback: a receive thread did not end\n");
        m_stuck = true;
        joiner.detach();  // the process ends without waiting for it
    } else {
        joiner.join();
    }
    for (ReceiverOutcome& out : m_receivers) {
        const ReceiverRuntimeRecord& rec = g_ReceiverRecords[out.row];
        out.bytesReceived = rec.bytesReceived;
        out.packetsReceived = rec.packetsReceived;
        out.bytesSent = rec.bytesSent;
        out.packetsSent = rec.packetsSent;
        // An error reported during the stop can still turn a clean row into a failed one, never
        // the reverse.
        if (m_host->receiverReported(out.row)) out.clean = false;
    }
}

std::vector<double> LoopbackDriver::throughputKbps(const SeriesTally& tally) const {
    std::vector<double> out;
    // The first and last seconds are partial and left out. Traffic from second 100 to 103 yields
    // 101 and 102, and 125,000 bytes in one of them give 1000 kbit/s. A run within two
    // neighbouring seconds gives an empty list.
    for (std::uint32_t s = m_trafficStartSecond + 1; s < m_trafficEndSecond; ++s) {
        const std::size_t i = s - m_firstSecond;
        if (i < tally.bytesPerSecond.size()) out.push_back(static_cast<double>(tally.bytesPerSecond[i]) * 8.0 / 1000.0);
    }
    return out;
}
