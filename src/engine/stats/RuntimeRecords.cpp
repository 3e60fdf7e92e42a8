#include "engine/stats/RuntimeRecords.h"

std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecords;
std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecordsShown;
std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecords;
std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecordsShown;

namespace {
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_senderGeneration{};
std::array<std::atomic<std::uint32_t>, kConnectionCount> g_receiverGeneration{};

bool validRow(int n) { return n >= 0 && n < kConnectionCount; }
}  // namespace

void SenderRuntimeRecord::clear() { *this = SenderRuntimeRecord{}; }

void ReceiverRuntimeRecord::clear() { *this = ReceiverRuntimeRecord{}; }

void TakeRuntimeSnapshots() {
    g_SenderRecordsShown = g_SenderRecords;
    g_ReceiverRecordsShown = g_ReceiverRecords;
}

std::uint32_t BeginSenderRun(int n) {
    return validRow(n) ? g_senderGeneration[n].fetch_add(1, std::memory_order_acq_rel) + 1 : 0;
}
std::uint32_t BeginReceiverRun(int n) {
    return validRow(n) ? g_receiverGeneration[n].fetch_add(1, std::memory_order_acq_rel) + 1 : 0;
}
std::uint32_t SenderRunGeneration(int n) {
    return validRow(n) ? g_senderGeneration[n].load(std::memory_order_acquire) : 0;
}
std::uint32_t ReceiverRunGeneration(int n) {
    return validRow(n) ? g_receiverGeneration[n].load(std::memory_order_acquire) : 0;
}
