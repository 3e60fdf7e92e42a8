// What a send loop needs of the connection it runs for: the sender side (SenderContext and
// SenderRuntimeRecord) or a receiver in Generator mode. One side object per run; used only on
// the thread that runs the loop.
#pragma once
#include <cstddef>
#include <cstdint>

class CRateRegulator;
struct mmsghdr;
struct SendLoopSettings;

// How one packet's send ended.
enum class SendOutcome { Done, Timeout, WaitFailed, Error, Stopped };

class SendSide {
public:
    virtual ~SendSide() = default;

    virtual int connection() const = 0;       // n, 0..15
    virtual bool receiverSide() const = 0;
    virtual bool isTcp() const = 0;
    virtual bool isUdp() const = 0;
    virtual SendLoopSettings& settings() = 0; // the run's own copy of its configuration

    virtual bool running() = 0;               // `running` or `started`
    virtual void stopOnBrokenTcp() = 0;       // clears the in-use byte and the run flag

    virtual std::uint8_t* sendBuffer() = 0;   // kSendBufferBytes
    virtual std::uint32_t takeSequence() = 0; // post-incremented per header
    virtual std::uint32_t rttMagic() const = 0;

    virtual std::int32_t packetSize() = 0;    // value generators of the side
    virtual std::int32_t interPacketDelay() = 0;
    virtual std::uint8_t packetContent() = 0;

    virtual void setVolumes(double toSend, double remaining) = 0;
    virtual void reduceRemaining(double bytes) = 0;
    virtual void addTotalSent(std::uint64_t bytes) = 0;  // law and generator
    virtual void bookSent(std::int32_t bytes) = 0;       // one packet of `bytes`
    virtual void storeRegulator(const CRateRegulator& reg) = 0;

    // Send permission: true when the socket may send; `events` gets what else was seen.
    virtual bool permission(std::uint32_t& events) = 0;
    // Sends `length` bytes whole; `error` gets the Winsock number of a failed send. On Stopped,
    // `stoppedAfter` gets the bytes already on their way (a stream gets part of the packet).
    virtual SendOutcome sendPacket(const std::uint8_t* data, std::size_t length, int& error, std::size_t& stoppedAfter) = 0;
    // Datagrams one batch send may carry (UDP); 1: every packet is sent on its own.
    virtual unsigned batchLimit() const { return 1; }
    // Sends the `count` datagrams of `msgs` in their order to the connection's destination (the
    // side sets each one's address); `sent` gets how many went out. Done once all did; else the
    // outcome for msgs[sent] (Error with `error`, Timeout, WaitFailed, Stopped).
    virtual SendOutcome sendBatch(mmsghdr* msgs, unsigned count, unsigned& sent, int& error) {
        (void)msgs;
        (void)count;
        sent = 0;
        error = 0;
        return SendOutcome::Error;
    }
    // The pause of `delayUs` microseconds after a packet; false ends the routine (receiver side).
    virtual bool pace(std::int64_t delayUs, std::uint32_t events, bool generatorSleep) = 0;

    virtual bool startEchoReceiver() = 0;     // packets generator of the sender
    virtual int sourceFile() = 0;             // open file of the file routine, -1 none
    virtual bool reopenSourceFile() = 0;
    virtual void idleBetweenLoops(std::int32_t ms) = 0;  // ended early by a stop

    // Trace (1) and an "ERROR" line of the side's export.
    virtual void report(const char* line) = 0;
};
