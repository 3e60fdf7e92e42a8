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

// Takes every complete message at the front of the reassembly buffer. Raw data (no magic
// where a message should start) go to the destination file whole.
void takeMessages(ReceiverContext& ctx, int n, std::uint32_t bytes, int generatorWait, bool& messageSeen) {
    std::uint8_t* buf = ctx.reassemblyBuffer;
    std::size_t start = 0;
    const std::size_t fill = ctx.reassemblyFill;
    while (start < fill) {
        const std::uint8_t* p = buf + start;
        const std::size_t held = fill - start;
        if (!startsLikeMagic(p, held)) {
            if (messageSeen)
                WriteTrace(TraceLevel::Detail, "Fmill:Recv no RTT Magic in Cnx %d", n + 1);
            else if (generatorWait != 0)
                WriteTrace(TraceLevel::General, "Fmill:Recv no RTT Magic in Cnx %d", n + 1);
            else
                WriteTrace(TraceLevel::Detail, "FmRx:Recv no RTT Magic in Cnx %d", n + 1);
            WriteDestFile(n, p, held);
            start = fill;
            break;
        }
        if (held < kRttHeaderBytes) break;  // the header's end comes with the next receive
        const RttHeader h = ReadRttHeader(p);
        const std::size_t length = h.length;
        WriteTrace(TraceLevel::Detail,
                   generatorWait != 0 ? "Fmill:TCP Rtt length %u Seq %u time %u " : "FmRx:TCP Rtt length %u Seq %u time %u ",
                   static_cast<unsigned>(h.length), h.sequence, h.sendTime);
        if (held < kRttHeaderBytes + length) {
            WriteTrace(TraceLevel::Detail,
                       generatorWait != 0 ? "Fmill:Recv not enough data (%zu/%zu) for Cnx %d"
                                          : "FmRx:Recv not enough data (%zu/%zu) for Cnx %d",
                       held, length, n + 1);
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
        if (generatorWait != 0 || IsFileMode(ctx.workingMode)) WriteDestFile(n, p + kRttHeaderBytes, length);
        start += kRttHeaderBytes + length;
    }
    // One move per receive keeps the partial message at the front.
    if (start > 0 && start < fill) std::memmove(buf, buf + start, fill - start);
    ctx.reassemblyFill = static_cast<std::uint32_t>(fill - start);
}

}  // namespace

void ParseTcpRttStream(int n, std::uint32_t bytes, int generatorWait) {
    if (n < 0 || n >= kConnectionCount) return;
    ReceiverContext& ctx = g_ReceiverContext[n];
    if (bytes > kReceiveBufferBytes) bytes = kReceiveBufferBytes;
    const std::uint8_t* chunk = ctx.receiveBuffers[0];
    std::size_t taken = 0;
    bool messageSeen = false;
    do {
        // The buffer holds the longest message a header can announce, so each round frees room.
        const std::size_t room = kReassemblyBytes - ctx.reassemblyFill;
        const std::size_t take = bytes - taken < room ? bytes - taken : room;
        std::memcpy(ctx.reassemblyBuffer + ctx.reassemblyFill, chunk + taken, take);
        ctx.reassemblyFill += static_cast<std::uint32_t>(take);
        taken += take;
        takeMessages(ctx, n, bytes, generatorWait, messageSeen);
    } while (taken < bytes);
    AddReceiverReceivedVolume(n, static_cast<std::int32_t>(bytes));
}
