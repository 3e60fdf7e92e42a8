/*
 * Turns what a sender connection gets back into round-trip times, jitter and received data, all
 * delivered through an EchoSink. A UDP datagram is judged on its own, while pieces of a TCP stream
 * are gathered in `tcpBuffer` until a header and its full data are present. Both paths share
 * AddRttSample and `expectedEchoSequence` in the connection's EchoState. TCP pieces must be passed
 * in stream order, since each call goes on from the bytes and the mode the last one left.
 */
#include "engine/sender/EchoParser.h"

#include <cstring>
#include <cstdlib>

#include "common/Trace.h"
#include "engine/sender/EchoSink.h"
#include "engine/net/RttHeader.h"

// Jitter is how far the gap between two arrivals differs from the gap between their send stamps.
// With stamps 1000 and 1020 and arrivals 1050 and 1085, the gaps are 20 and 35, so the second
// header gives 15 ms of jitter and an RTT of 65 ms. The first header has no predecessor and gives
// an RTT only.
void AddRttSample(EchoState& st, EchoSink& sink, const RttHeader& header) {
    const std::uint32_t arrival = sink.nowMs();
    const std::uint32_t now = sink.nowMs();
    if (sink.headerSeen()) {
        const std::int32_t gapArrival = static_cast<std::int32_t>(arrival - st.lastEchoArrival);
        const std::int32_t gapSent = static_cast<std::int32_t>(header.sendTime - st.lastEchoStamp);
        // Widened to 64 bits because the difference of two 32-bit gaps may not fit in 32.
        sink.addJitter(static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(gapArrival) - gapSent)));
    }
    sink.addRtt(now - header.sendTime);
    st.lastEchoArrival = arrival;
    st.lastEchoStamp = header.sendTime;
    // Comes last, so that the headerSeen test above still speaks of earlier headers.
    sink.markHeader(header.magic != RTT_MAGIC_GENERATOR);
}

// Expecting 5 and getting 8 adds one error and a gap of 3, takes no sample and moves the
// expectation to 9. A 6 that arrives afterwards is sampled and leaves the 9 alone.
void ParseUdpEcho(EchoState& st, EchoSink& sink, int cnx, const std::uint8_t* data, std::size_t bytes) {
    const std::uint8_t* payload = data;
    std::size_t payloadBytes = bytes;
    // The size is tested first, so a short datagram is never read as a header; without one, the
    // whole datagram is data.
    if (bytes >= kRttHeaderBytes && HasRttMagic(data)) {
        const RttHeader h = ReadRttHeader(data);
        payload = data + kRttHeaderBytes;
        payloadBytes = bytes - kRttHeaderBytes;
        if (h.sequence > st.expectedEchoSequence) {
            st.udpSequenceErrors += 1;
            st.udpSequenceGap += static_cast<std::int32_t>(h.sequence - st.expectedEchoSequence);
            WriteTrace(TraceLevel::General, "Fmill:Seq expect %d rcv %d on cnx %d (Err=%d #%d)",
                       static_cast<int>(st.expectedEchoSequence), static_cast<int>(h.sequence), cnx,
                       st.udpSequenceErrors, st.udpSequenceGap);
            sink.addSequenceError();
        } else {
            AddRttSample(st, sink, h);
        }
        if (h.sequence >= st.expectedEchoSequence) st.expectedEchoSequence = h.sequence + 1;
    }
    sink.writeData(payload, payloadBytes);
}

namespace {

// Moves as much of the rest of the chunk as fits into the reassembly buffer.
void takeIn(EchoState& st, const std::uint8_t*& rest, std::size_t& restBytes) {
    // When the buffer is full this moves nothing, and the remainder stays with the caller until
    // messages have left the buffer.
    const std::size_t room = kTcpEchoBufferBytes - static_cast<std::size_t>(st.tcpEchoBuffered);
    const std::size_t n = restBytes < room ? restBytes : room;
    std::memcpy(st.tcpBuffer + st.tcpEchoBuffered, rest, n);
    st.tcpEchoBuffered += static_cast<std::int32_t>(n);
    rest += n;
    restBytes -= n;
}

void flushBuffered(EchoState& st, EchoSink& sink) {
    sink.writeData(st.tcpBuffer, static_cast<std::size_t>(st.tcpEchoBuffered));
    st.tcpEchoBuffered = 0;
}

}  // namespace

// Each pass takes in more bytes, hands on a message, flushes data without a header, or returns.
// Mode 0 is final, because later calls then write straight through without looking for headers.
void ParseTcpEcho(EchoState& st, EchoSink& sink, int cnx, const std::uint8_t* data, std::size_t bytes) {
    if (st.tcpEchoMode == 0) {
        WriteTrace(TraceLevel::General, "***Fmill:Seq NO RTT ACTIVATED ***");
        sink.writeData(data, bytes);
        return;
    }
    if (static_cast<std::size_t>(st.tcpEchoBuffered) + bytes > 65536) {
        WriteTrace(TraceLevel::General, "***Fmill:Seq expect %d IN BUF %d RX %d",
                   static_cast<int>(st.expectedEchoSequence), st.tcpEchoBuffered, static_cast<int>(bytes));
    }
    if (st.tcpEchoBuffered == 0 && st.tcpEchoMode == 1 && (bytes < 4 || !HasRttMagic(data)))
        WriteTrace(TraceLevel::General, "Fmill:Recv no RTT Magic (lg %d) in Cnx %d", static_cast<int>(bytes), cnx);

    const std::uint8_t* rest = data;
    std::size_t restBytes = bytes;
    takeIn(st, rest, restBytes);
    for (;;) {
        const auto buffered = static_cast<std::size_t>(st.tcpEchoBuffered);
        if (buffered < kRttHeaderBytes) {
            if (restBytes == 0) return;  // the partial header waits for the next piece
            takeIn(st, rest, restBytes);
            continue;
        }
        // Reached only with a whole header's worth of bytes, so a header cut in two is not
        // mistaken for plain data.
        if (!HasRttMagic(st.tcpBuffer)) {
            if (restBytes == 0) {
                if (st.tcpEchoMode != -1)
                    WriteTrace(TraceLevel::General, "Fmill:Recv no RTT Magic (lg %d) in Cnx %d",
                               static_cast<int>(buffered), cnx);
                flushBuffered(st, sink);
                return;
            }
            // Bytes left over here mean the buffer was filled without a header being found. Mode 0
            // holds for later calls unless a header further on in this piece sets it to 1.
            if (st.tcpEchoMode == -1) st.tcpEchoMode = 0;
            WriteTrace(TraceLevel::General, "Fmill:Recv no RTT Magic in Cnx %d", cnx);
            flushBuffered(st, sink);
            takeIn(st, rest, restBytes);
            continue;
        }
        const RttHeader h = ReadRttHeader(st.tcpBuffer);
        WriteTrace(TraceLevel::Detail, "Fmill:TCP Rtt length %d Seq %d time %d ", h.length,
                   static_cast<int>(h.sequence), static_cast<int>(h.sendTime));
        st.tcpEchoMode = 1;
        const std::size_t need = kRttHeaderBytes + h.length;
        if (buffered < need) {
            WriteTrace(TraceLevel::Automation, "Fmill:Recv not enough data (%d/%d) [%d] for Cnx %d",
                       static_cast<int>(buffered), static_cast<int>(need), static_cast<int>(restBytes), cnx + 1);
            if (restBytes == 0) return;
            // A whole message is smaller than the buffer, so there is room here and the loop moves
            // forward.
            takeIn(st, rest, restBytes);
            continue;
        }
        if (h.sequence != st.expectedEchoSequence) {
            WriteTrace(TraceLevel::General, "***Fmill:Seq expect %d rcv %d on cnx %d (d=%d sum=%d) %lld/%lld",
                       static_cast<int>(st.expectedEchoSequence), static_cast<int>(h.sequence), cnx + 1,
                       static_cast<int>(h.sequence - st.expectedEchoSequence), 0,
                       static_cast<long long>(st.totalEchoBytes), static_cast<long long>(st.totalSentBytes.load()));
        }
        AddRttSample(st, sink, h);
        // Restarting from the received number keeps one jump from being traced again for each
        // later message.
        st.expectedEchoSequence = h.sequence + 1;
        sink.writeData(st.tcpBuffer + kRttHeaderBytes, h.length);
        // The bytes behind the message move to the front, where the next header is looked for; the
        // ranges can overlap, which memcpy does not allow.
        std::memmove(st.tcpBuffer, st.tcpBuffer + need, buffered - need);
        st.tcpEchoBuffered = static_cast<std::int32_t>(buffered - need);
        if (st.tcpEchoBuffered == 0 && restBytes == 0) return;
    }
}
