// Finding RTT headers in what a sender connection gets back: UDP datagrams and the TCP echo
// stream. Runs on the one thread that reads the connection's echoes; no locks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/RelaxedAtomic.h"

class EchoSink;
struct RttHeader;

inline constexpr std::size_t kTcpEchoBufferBytes = 131072;

// The echo state of one run of a sender connection (zeroed at start, `tcpEchoMode` -1).
struct EchoState {
    std::uint32_t expectedEchoSequence = 0;
    std::int32_t udpSequenceErrors = 0;
    std::int32_t udpSequenceGap = 0;
    std::uint32_t lastEchoStamp = 0;
    std::uint32_t lastEchoArrival = 0;
    std::int32_t tcpEchoMode = -1;     // -1 not yet known, 1 headers present, 0 none
    std::int32_t tcpEchoBuffered = 0;  // bytes waiting in `tcpBuffer`
    std::uint64_t totalEchoBytes = 0;
    RelaxedAtomic<std::uint64_t> totalSentBytes{0};  // written by the sending thread
    std::uint8_t* tcpBuffer = nullptr;  // kTcpEchoBufferBytes of reassembly room
};

// RTT and jitter from one echoed header of connection `cnx` (0-based).
void AddRttSample(EchoState& st, EchoSink& sink, const RttHeader& header);

// One echoed datagram of `bytes` bytes at `data`.
void ParseUdpEcho(EchoState& st, EchoSink& sink, int cnx, const std::uint8_t* data, std::size_t bytes);

// One received piece of the TCP echo stream; partial packets wait in `st.tcpBuffer`.
void ParseTcpEcho(EchoState& st, EchoSink& sink, int cnx, const std::uint8_t* data, std::size_t bytes);
