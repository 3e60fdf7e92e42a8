// The page side of flowmill-loopback: the engine's calls land here instead of in a window. It
// does what the statistics page does when a send thread ends (the row's run flag drops), writes
// the "ERROR" lines to standard error and remembers which rows reported one. Any thread.
#pragma once
#include <atomic>
#include <cstdio>
#include <string>

#include "engine/EngineHost.h"
#include "engine/RuntimeRecords.h"

class LoopbackHost final : public EngineHost {
public:
    LoopbackHost() { InstallEngineHost(this); }
    ~LoopbackHost() override { InstallEngineHost(nullptr); }
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    void resetSenderStartButton(int n, std::uint32_t generation) override {
        if (n < 0 || n >= kConnectionCount || generation != SenderRunGeneration(n)) return;
        g_SenderRecords[n].running = 0;
        g_SenderRecords[n].threadActive = 0;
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
    std::atomic<bool> m_senderErrors[kConnectionCount] = {};
    std::atomic<bool> m_receiverErrors[kConnectionCount] = {};
};
