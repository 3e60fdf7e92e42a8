// The page side of flowmill-loopback: the engine's calls land here instead of in a window. It
// does what the statistics page does when a send thread ends (the row's run flag drops), later
// on the driver's thread as the page does on its own, writes the "ERROR" lines to standard error
// and remembers which rows reported one. Any thread unless said otherwise.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/EngineHost.h"
#include "engine/stats/RuntimeRecords.h"

class LoopbackHost final : public EngineHost {
public:
    LoopbackHost() { InstallEngineHost(this); }
    ~LoopbackHost() override { InstallEngineHost(nullptr); }
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    void resetSenderStartButton(int n, std::uint32_t generation) override {
        if (n >= 0 && n < kConnectionCount) m_resetPending[n] = static_cast<std::int64_t>(generation);
    }
    // Runs the queued ends of send threads: the row's run flags drop unless it was started again
    // meanwhile. Driver thread, outside its acknowledgement waits (the page's thread is busy there).
    void applyPendingResets() {
        for (int n = 0; n < kConnectionCount; ++n) {
            const std::int64_t generation = m_resetPending[n].exchange(-1);
            if (generation < 0 || static_cast<std::uint32_t>(generation) != SenderRunGeneration(n)) continue;
            g_SenderRecords[n].running = 0;
            g_SenderRecords[n].threadActive = 0;
        }
    }
    void exportErrorLine(Side side, int n, const std::string& text, std::uint32_t generation) override {
        (void)generation;
        std::fprintf(stderr, "flowmill-loopback: %s %d: %s\n", side == Side::Sender ? "sender" : "receiver",
                     n + 1, text.c_str());
        if (n >= 0 && n < kConnectionCount) (side == Side::Sender ? m_senderErrors : m_receiverErrors)[n] = true;
    }

    bool senderReported(int n) const { return m_senderErrors[n]; }
    bool receiverReported(int n) const { return m_receiverErrors[n]; }

private:
    std::atomic<std::int64_t> m_resetPending[kConnectionCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                                  -1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<bool> m_senderErrors[kConnectionCount] = {};
    std::atomic<bool> m_receiverErrors[kConnectionCount] = {};
};
