// ParseTcpRttStream: RTT header + data messages back to back in a receiver's TCP stream. A
// message, or a header, that a receive cuts in two waits in the reassembly buffer and is
// completed by the next receive, so the stream never loses its framing.
#include <cstring>

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "engine/receiver/ReceivePath.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/net/RttHeader.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"

namespace {

bool startsLikeMagic(const std::uint8_t* p, std::size_t length) {
    const std::uint8_t magic[4] = {RTT_MAGIC_SENDER & 0xFF, (RTT_MAGIC_SENDER >> 8) & 0xFF,
                                   (RTT_MAGIC_SENDER >> 16) & 0xFF, RTT_MAGIC_SENDER >> 24};
    return std::memcmp(p, magic, length < 4 ? length : 4) == 0;
}

// Takes every complete message at the front of `p` (`held` bytes) and returns the bytes taken;
// what is left is the start of a message the next receive completes. Raw data (no magic where
// a message should start) go to the destination file whole and are all taken; `raw` says so.
std::size_t takeMessages(ReceiverContext& ctx, int n, const std::uint8_t* p, std::size_t held, std::uint32_t bytes,
                         int generatorWait, bool& messageSeen, bool& raw) {
    std::size_t start = 0;
    while (start < held) {
        const std::uint8_t* m = p + start;
        const std::size_t left = held - start;
        if (!startsLikeMagic(m, left)) {
            if (messageSeen)
                WriteTrace(TraceLevel::Detail, "Fmill:Recv no RTT Magic in Cnx %d", n + 1);
            else if (generatorWait != 0)
                WriteTrace(TraceLevel::General, "Fmill:Recv no RTT Magic in Cnx %d", n + 1);
            else
                WriteTrace(TraceLevel::Detail, "FmRx:Recv no RTT Magic in Cnx %d", n + 1);
            WriteDestFile(n, m, left);
            raw = true;
            return held;
        }
        if (left < kRttHeaderBytes) break;  // the header's end comes with the next receive
        const RttHeader h = ReadRttHeader(m);
        const std::size_t length = h.length;
        WriteTrace(TraceLevel::Detail,
                   generatorWait != 0 ? "Fmill:TCP Rtt length %u Seq %u time %u " : "FmRx:TCP Rtt length %u Seq %u time %u ",
                   static_cast<unsigned>(h.length), h.sequence, h.sendTime);
        if (left < kRttHeaderBytes + length) {
            WriteTrace(TraceLevel::Detail,
                       generatorWait != 0 ? "Fmill:Recv not enough data (%zu/%zu) for Cnx %d"
                                          : "FmRx:Recv not enough data (%zu/%zu) for Cnx %d",
                       left, length, n + 1);
            break;
        }
        messageSeen = true;
        const std::uint32_t expected = ctx.expectedSequence;
        if (h.sequence == expected) {
            g_ReceiverRecords[n].firstHeaderSeen = 1;
        } else {
            if (generatorWait != 0)
                WriteTrace(TraceLevel::General, "FmRx:Seq expect %u rcv %u on cnx %d", expected, h.sequence, n + 1);
            else
                WriteTrace(TraceLevel::General,
                           "FmRx:Seq expect %u rcv %u on cnx %d (Data size received: %u / Size buf 1: %zu / Size buf 2: %zu)",
                           expected, h.sequence, n + 1, bytes, ctx.receiveDescriptors[0].iov_len,
                           ctx.receiveDescriptors[1].iov_len);
            AddSequenceError(Side::Receiver, n);
        }
        ctx.expectedSequence = h.sequence + 1;
        AddTransitSample(n, h);
        if (generatorWait != 0 || IsFileMode(ctx.workingMode)) WriteDestFile(n, m + kRttHeaderBytes, length);
        start += kRttHeaderBytes + length;
    }
    return start;
}

// Bytes the message held in the reassembly buffer still lacks: its header first, then its data.
std::size_t heldMessageNeeds(const ReceiverContext& ctx) {
    const std::size_t fill = ctx.reassemblyFill;
    if (fill < kRttHeaderBytes) return kRttHeaderBytes - fill;
    return kRttHeaderBytes + ReadRttHeader(ctx.reassemblyBuffer).length - fill;
}

}  // namespace

void ParseTcpRttStreamAt(int n, const std::uint8_t* data, std::uint32_t bytes, int generatorWait) {
    if (n < 0 || n >= kConnectionCount) return;
    ReceiverContext& ctx = g_ReceiverContext[n];
    std::size_t taken = 0;
    bool messageSeen = false;
    bool raw = false;
    // A message an earlier receive cut in two is completed in the reassembly buffer, taking only
    // the bytes it lacks; the rest is parsed where it lies.
    while (ctx.reassemblyFill > 0 && taken < bytes) {
        const std::size_t need = heldMessageNeeds(ctx);
        const std::size_t take = bytes - taken < need ? bytes - taken : need;
        std::memcpy(ctx.reassemblyBuffer + ctx.reassemblyFill, data + taken, take);
        ctx.reassemblyFill += static_cast<std::uint32_t>(take);
        taken += take;
        const std::size_t done = takeMessages(ctx, n, ctx.reassemblyBuffer, ctx.reassemblyFill, bytes, generatorWait,
                                              messageSeen, raw);
        if (done == ctx.reassemblyFill) ctx.reassemblyFill = 0;
        if (raw) {  // the rest of this receive is raw data too
            if (taken < bytes) WriteDestFile(n, data + taken, bytes - taken);
            taken = bytes;
        }
    }
    if (taken < bytes) {
        const std::size_t done = takeMessages(ctx, n, data + taken, bytes - taken, bytes, generatorWait, messageSeen, raw);
        const std::size_t rest = bytes - taken - done;
        // A trailing partial message (at most a header and 65,535 bytes) waits for the next receive.
        std::memcpy(ctx.reassemblyBuffer, data + taken + done, rest);
        ctx.reassemblyFill = static_cast<std::uint32_t>(rest);
    }
    AddReceiverReceivedVolume(n, static_cast<std::int32_t>(bytes));
}

void ParseTcpRttStream(int n, std::uint32_t bytes, int generatorWait) {
    if (n < 0 || n >= kConnectionCount) return;
    if (bytes > kReceiveBufferBytes) bytes = kReceiveBufferBytes;
    ParseTcpRttStreamAt(n, g_ReceiverContext[n].receiveBuffers[0], bytes, generatorWait);
}
