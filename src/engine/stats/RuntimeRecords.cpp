#include "engine/stats/RuntimeRecords.h"

#include "core/ConnectionKind.h"

std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecords;
std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecordsShown;
std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecords;
std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecordsShown;

namespace {
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_senderGeneration{};
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_receiverGeneration{};

}  // namespace

void SenderRuntimeRecord::clear() { *this = SenderRuntimeRecord{}; }

void ReceiverRuntimeRecord::clear() { *this = ReceiverRuntimeRecord{}; }

void TakeRuntimeSnapshots() {
    g_SenderRecordsShown = g_SenderRecords;
    g_ReceiverRecordsShown = g_ReceiverRecords;
}

std::uint32_t BeginSenderRun(int n) {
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

bool IsAnySenderCnxTransmitting() {
    for (int n = 0; n < kConnectionCount; ++n) {
        const SenderRuntimeRecord& r = g_SenderRecords[n];
        const std::int32_t s = r.status;
        const bool sctp = IsSctp(g_Context.sender[n]);
        if (r.running != 0 && s != 3 && s != 4 && s != 5 && (s != 2 || sctp)) return true;
        if (g_Context.unitaryMode == 0 && r.threadActive != 0) return true;
    }
    return false;
}
