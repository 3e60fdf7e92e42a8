// The sender connection as a send loop sees it: SenderContext, SenderRuntimeRecord and the
// row's configuration. One per run, on the send thread.
#pragma once
#include <stop_token>

#include "engine/pacing/SendSide.h"
#include "engine/pacing/SocketWait.h"

struct SenderContext;

// Takes the echoes queued on sender n's socket into its record, series and received-data file.
class SenderEchoDrain final : public EchoDrain {
public:
    explicit SenderEchoDrain(int n) : m_n(n) {}
    std::uint32_t drain(int& error) override;
    // Books one received piece of `bytes` bytes in the context's receive buffer.
    static void takeEcho(int n, std::size_t bytes);

private:
    int m_n;
};

class SenderSide final : public SendSide {
public:
    // `settings` is the run's copy (the send thread's); it outlives the side.
    SenderSide(int n, SendLoopSettings& settings);

    int connection() const override { return m_n; }
    bool receiverSide() const override { return false; }
    bool isTcp() const override;
    bool isUdp() const override;
    SendLoopSettings& settings() override { return m_settings; }
    bool running() override;
    void stopOnBrokenTcp() override;
    std::uint8_t* sendBuffer() override;
    std::uint32_t takeSequence() override;
    std::uint32_t rttMagic() const override;
    std::int32_t packetSize() override;
    std::int32_t interPacketDelay() override;
    std::uint8_t packetContent() override;
    void setVolumes(double toSend, double remaining) override;
    void reduceRemaining(double bytes) override;
    void addTotalSent(std::uint64_t bytes) override;
    void bookSent(std::int32_t bytes) override;
    void storeRegulator(const CRateRegulator& reg) override;
    bool permission(std::uint32_t& events) override;
    SendOutcome sendPacket(const std::uint8_t* data, std::size_t length, int& error, std::size_t& stoppedAfter) override;
    unsigned batchLimit() const override;
    SendOutcome sendBatch(mmsghdr* msgs, unsigned count, unsigned& sent, int& error) override;
    bool pace(std::int64_t delayUs, std::uint32_t events, bool generatorSleep) override;
    bool startEchoReceiver() override;
    int sourceFile() override;
    bool reopenSourceFile() override;
    void idleBetweenLoops(std::int32_t ms) override;
    void report(const char* line) override;

private:
    int m_n;
    SendLoopSettings& m_settings;
    SenderContext& m_ctx;
    SenderEchoDrain m_drain;
    bool m_drainEchoes = true;  // false while the echo thread reads the socket
    UdpSegmentation m_segmentation;
};

// The echo receive thread of a packets-generator run (SndRecvTh); ends on a stop request or
// when the run flag is cleared.
void SndRecvTh(std::stop_token stop, int n);
