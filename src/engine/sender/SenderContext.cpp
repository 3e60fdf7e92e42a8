/*
 * Holds the static slots of the sender connections and returns one slot to its empty state for a
 * new run. The echo thread works on the same buffers, counters and socket, so the reset joins it
 * before it touches any of them.
 */
#include "engine/sender/SenderContext.h"

#include <cstring>

SenderContext g_SenderContext[kSenderContextSlots];

namespace {
// The TCP echo reassembly room of each connection, beside the contexts.
alignas(64) std::uint8_t g_TcpEchoBuffers[16][kTcpEchoBufferBytes];
}  // namespace

void ResetSenderContext(SenderContext& ctx) {
    const auto slot = static_cast<int>(&ctx - g_SenderContext);
    // The echo thread reads the socket: it ends before the socket closes.
    if (ctx.echoThread.joinable()) {
        ctx.echoThread.request_stop();
        ctx.echoThread.join();
    }
    ctx.protocol = 0;
    ctx.sourceFile.reset();
    ctx.destinationFile.reset();
    std::memset(ctx.sendBuffer, 0, sizeof ctx.sendBuffer);
    std::memset(ctx.receiveBuffer, 0, sizeof ctx.receiveBuffer);
    ctx.socket.reset();
    ctx.destinationV4 = {};
    ctx.destinationV6 = {};
    ctx.sendAllowed = 0;
    ctx.sizeGenerator = {};
    ctx.delayGenerator = {};
    ctx.contentGenerator = {};
    ctx.loopsLeft = 0;
    ctx.loopIdleMs = 0;
    ctx.sequenceNumber = 0;
    ctx.echo = EchoState{};
    // The assignment above replaced the whole echo state, buffer pointer included, so the pointer
    // is set again. There are 17 slots but 16 buffers: slot 15 gets the last one, slot 16 gets
    // null.
    ctx.echo.tcpBuffer = slot >= 0 && slot < 16 ? g_TcpEchoBuffers[slot] : nullptr;
    ctx.receivedBytes = 0;
    ctx.receiveFlags = 0;
    ctx.groupV4 = {};
    ctx.groupV6 = {};
    ctx.groupJoined = 0;
    ctx.delayCarryUs = 0;
    ctx.icmpState = 0;
    ctx.icmpIdentifier = 0;
    ctx.resolvedAddress = {};
    ctx.resolvedLength = 0;
    ctx.resolvedFamily = 0;
    ctx.readCalls = 0;
}
