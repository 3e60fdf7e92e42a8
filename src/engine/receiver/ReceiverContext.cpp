/*
 * Holds the static receiver slots with their run flag and slot lock, and returns a slot to its
 * starting state between runs. The full reset includes the echo queue reset, which can also be
 * used alone to drop queued data.
 */
#include "engine/receiver/ReceiverContext.h"

// The echo and receive buffers alone take 20 x 65,536 = 1,310,720 bytes a slot, about 22 MB for 17
// slots, so a context does not belong on a thread's stack.
ReceiverContext g_ReceiverContext[kReceiverContextSlots];
std::atomic<std::uint8_t> g_bReceiverRunning{0};
std::mutex g_RxSlotLock;

void ResetEchoQueue(ReceiverContext& ctx) {
    for (int i = 0; i < kEchoSlots; ++i) {
        ctx.echoSlotBusy[i] = 0;
        // The length doubles as the count of bytes queued in the slot, so it has to go back to the
        // full buffer size here.
        ctx.echoDescriptors[i] = iovec{ctx.echoBuffers[i], kReceiveBufferBytes};
        ctx.echoSendDescriptors[i] = iovec{ctx.echoBuffers[i], kReceiveBufferBytes};
        ctx.echoPeers[i] = {};
        ctx.echoPeerLengths[i] = 0;
    }
    ctx.echoWriteIndex = 0;
    ctx.echoReadIndex = 0;
    ctx.echoQueuedBytes = 0;
}

// Leaves `inUse` alone because the caller holds the slot through it; clearing it here would give
// up ownership in the middle of the reset.
void ResetReceiverContext(ReceiverContext& ctx) {
    ctx.connection = 0;
    ctx.sourceFile.reset();
    ctx.destinationFile.reset();
    ctx.sendAllowed = 0;
    ctx.isIPv6 = 0;
    ctx.socket.reset();
    ctx.addressText[0] = '\0';
    ctx.peerV4 = {};
    ctx.peerV6 = {};
    ctx.loopsLeft = 0;
    ctx.loopIdleMs = 0;
    ctx.sizeGenerator = {};
    ctx.delayGenerator = {};
    ctx.contentGenerator = {};
    ctx.sequenceNumber = 0;
    ctx.expectedSequence = 0;
    ctx.lastHeaderStamp = 0;
    ctx.lastHeaderArrival = 0;
    ctx.reassemblyFill = 0;
    ctx.receivedBytes = 0;
    ctx.receiveFlags = 0;
    for (int i = 0; i < kReceiveDescriptors; ++i) {
        ctx.receiveDescriptors[i] = iovec{ctx.receiveBuffers[i], kReceiveBufferBytes};
        ctx.receiveMessages[i] = {};
        ctx.receivePeers[i] = {};
    }
    // This is the UDP batch size; a TCP run needs 1, set after the reset.
    ctx.receiveDescriptorCount = kReceiveDescriptors;
    ctx.generatorFailed = 0;
    ResetEchoQueue(ctx);
    ctx.workingMode = 0;
    ctx.firstDataTime = 0;
    ctx.groupV4 = {};
    ctx.groupV6 = {};
    ctx.groupJoined = 0;
    ctx.delayCarryMs = 0;
    ctx.writable = 0;
    ctx.listenerBound = 0;
    ctx.resolvedAddress = {};
    ctx.resolvedLength = 0;
    ctx.resolvedFamily = 0;
    ctx.events = nullptr;
}
