// Runs the chosen receiver and sender rows of g_Context the way the pages start and stop them:
// record cleared, run generation begun, thread started, acknowledgement awaited (4 s); then the
// stop flags, and bounded waits for every thread's end. Driver (main) thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SeriesTally.h"

class LoopbackHost;

struct SenderOutcome {
    int row = 0;                 // 0..15
    bool started = false;        // acknowledged within 4 s
    bool clean = false;          // started, no failure, ended when asked
    std::int32_t status = 0;     // last status seen before the row stopped
    std::string statusText;
    std::uint64_t bytesSent = 0, packetsSent = 0, bytesReceived = 0, packetsReceived = 0;
    SeriesTally tally;
    explicit SenderOutcome(int n) : row(n), tally(Side::Sender, n) {}
};

struct ReceiverOutcome {
    int row = 0;
    bool started = false;
    bool clean = false;
    std::int32_t status = 0;     // the record's status (2: port already used)
    std::uint64_t bytesReceived = 0, packetsReceived = 0, bytesSent = 0, packetsSent = 0;
    SeriesTally tally;
    explicit ReceiverOutcome(int n) : row(n), tally(Side::Receiver, n) {}
};

class LoopbackDriver {
public:
    LoopbackDriver(std::vector<int> senders, std::vector<int> receivers);
    ~LoopbackDriver();

    // Starts the receivers (in row order, as the receiver page does), then the senders, runs for
    // `seconds` (less when every sender ended by itself) and stops everything. False when a row
    // did not start or stop cleanly, or a thread did not end in time (`stuck` is then set and
    // the process must not wait for it).
    bool run(double seconds);

    const std::vector<SenderOutcome>& senders() const { return m_senders; }
    const std::vector<ReceiverOutcome>& receivers() const { return m_receivers; }
    bool stuck() const { return m_stuck; }
    // kbit/s (1,000 bits) of each whole second of the traffic, from the tally's per-second bytes.
    std::vector<double> throughputKbps(const SeriesTally& tally) const;

private:
    void startReceivers();
    void startSenders();
    void pollUntil(std::uint32_t endMs);
    void stopSenders();
    void stopReceivers();
    void takeSeconds(std::uint32_t upTo);
    void watchStatuses();

    std::vector<SenderOutcome> m_senders;
    std::vector<ReceiverOutcome> m_receivers;
    std::unique_ptr<LoopbackHost> m_host;
    std::uint32_t m_firstSecond = 0;       // engine-clock second of the tallies' first entry
    std::uint32_t m_nextSecond = 0;
    std::uint32_t m_trafficStartSecond = 0;
    std::uint32_t m_trafficEndSecond = 0;
    bool m_stuck = false;
};
