/*
 * Holds the live records of the sender and receiver rows, copies them for display and numbers the
 * runs of each row. A start raises the row's generation; a stop mark stores the generation current
 * at that moment, so it applies to that run and lapses at the next start. Generations and marks
 * are acquire/release atomics and need no lock.
 */
#include "engine/stats/RuntimeRecords.h"

#include "core/ConnectionKind.h"

std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecords;
std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecordsShown;
std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecords;
std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecordsShown;

namespace {
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_senderGeneration{};
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_receiverGeneration{};
// The sender run generation whose stop the user asked for; 0 for none (generations start at 1).
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_senderStopAsked{};

}  // namespace

void SenderRuntimeRecord::clear() { *this = SenderRuntimeRecord{}; }

// Assigns field by field, so a concurrent reader may see some fields already zeroed and others
// not; `reserved` stays untouched because its assignment copies nothing.
void ReceiverRuntimeRecord::clear() { *this = ReceiverRuntimeRecord{}; }

void TakeRuntimeSnapshots() {
    // No lock is held, so a snapshot may pair a new byte count with an older packet count.
    g_SenderRecordsShown = g_SenderRecords;
    g_ReceiverRecordsShown = g_ReceiverRecords;
}

std::uint32_t BeginSenderRun(int n) {
    // fetch_add returns the old number, hence the + 1: the first run is 1, which leaves 0 for a
    // row that never ran or a bad index.
    return IsConnectionIndex(n) ? g_senderGeneration[n].fetch_add(1, std::memory_order_acq_rel) + 1 : 0;
}
std::uint32_t BeginReceiverRun(int n) {
    return IsConnectionIndex(n) ? g_receiverGeneration[n].fetch_add(1, std::memory_order_acq_rel) + 1 : 0;
}
std::uint32_t SenderRunGeneration(int n) {
    return IsConnectionIndex(n) ? g_senderGeneration[n].load(std::memory_order_acquire) : 0;
}
std::uint32_t ReceiverRunGeneration(int n) {
    return IsConnectionIndex(n) ? g_receiverGeneration[n].load(std::memory_order_acquire) : 0;
}

void MarkSenderStopAsked(int n) {
    // Storing the generation instead of a flag means no reset is needed: a mark of 3 no longer
    // matches once the row starts run 4.
    if (IsConnectionIndex(n)) g_senderStopAsked[n].store(SenderRunGeneration(n), std::memory_order_release);
}
bool SenderStopAsked(int n) {
    if (!IsConnectionIndex(n)) return false;
    const std::uint32_t marked = g_senderStopAsked[n].load(std::memory_order_acquire);
    // Without the zero test a row that never ran would count as stopped, since both numbers are
    // then 0.
    return marked != 0 && marked == SenderRunGeneration(n);
}

bool IsAnySenderCnxTransmitting() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const SenderRuntimeRecord& r = g_SenderRecords[n];
        // Read once, so that the comparisons below judge the same value even if the status changes
        // meanwhile.
        const std::int32_t s = r.status;
        const bool sctp = IsSctp(g_Context.sender[n]);
        if (r.running != 0 && s != 3 && s != 4 && s != 5 && (s != 2 || sctp)) return true;
        if (g_Context.unitaryMode == 0 && r.threadActive != 0) return true;
    }
    return false;
}
