// What a statistics table reads of one connection row, as plain values, and the changes a sender
// line makes to its runtime record; the table reads and writes them through a StatisticsRows
// that its page installs (the engine's runtime records in the program, plain arrays in tests).
// Plain data; the interface is called on the GUI thread.
#pragma once
#include <cstdint>
#include <string>

// One sender row: its configuration bits and a copy of its runtime record.
struct SenderLineInputs {
    bool startable = false;   // IsSenderCnxStartable
    bool unitaryMode = true;  // the block's unitaryMode
    bool clearOnStop = false;
    bool senderOff = false;
    std::int32_t protocol = 0;  // TrafficProtocol
    bool rttOption = false;
    bool running = false;
    std::int32_t status = 0;  // SenderStatus
    std::string statusText;
    bool errorFlag = false;
    bool shownRunning = false;
    bool rttValid = false;
    double txBitRate = -1.0;
    double txPacketRate = -1.0;
    double rxBitRate = -1.0;
    double rxPacketRate = -1.0;
    double remainingVolume = 0.0;
    double volumeToSend = 0.0;
    double rttMean = -1.0;
    double jitterMean = -1.0;
    double sequenceErrors = 0.0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t packetsSent = 0;
    std::uint64_t packetsReceived = 0;
};

// The record changes of drawing a sender line, and the line's Start button state.
struct SenderLineEffects {
    bool clearErrorFlag = false;
    bool setErrorFlag = false;
    bool setShownRunning = false;
    bool startButtonEnabled = false;
};

// One receiver row: the receiver's running state, the row's configuration and its record.
struct ReceiverLineInputs {
    bool receiving = false;  // CReceiver::m_bReceiving
    std::int32_t protocol = 0;
    std::int32_t receiverMode = 0;  // ReceiverWorkingMode
    bool rttOption = false;
    bool started = false;
    bool callAccepted = false;
    bool startOk = false;
    std::int32_t status = 0;
    bool firstHeaderSeen = false;
    double txBitRate = -1.0;
    double txPacketRate = -1.0;
    double rxBitRate = -1.0;
    double rxPacketRate = -1.0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t packetsSent = 0;
    std::uint64_t packetsReceived = 0;
    std::int32_t notEchoed = 0;
    double remainingVolume = 0.0;
    double volumeToSend = 0.0;
    double jitterMean = -1.0;
    double sequenceErrors = 0.0;
};

// One line of the sender destinations list.
struct DestinationLineInputs {
    std::string address;
    std::int32_t port = 0;
    std::int32_t protocol = 0;
    std::int32_t status = 0;  // the sender record's status
    bool invalidShown = false;      // the row field's m_bInvalidShown
    bool addressUnusable = false;   // the row field's m_bAddressUnusable
};

class StatisticsRows {
public:
    virtual ~StatisticsRows() = default;
    // Sender row n (0..15); the rates of a running row are brought up to date first.
    virtual SenderLineInputs senderRow(int n) = 0;
    virtual void applySenderEffects(int n, const SenderLineEffects& effects) = 0;
    virtual ReceiverLineInputs receiverRow(int n) = 0;
    virtual DestinationLineInputs destinationRow(int n) = 0;
};
