// The live configuration block, its defaults and the reset of one side.
#include "core/Context.h"

#include <atomic>
#include <cstring>

#include "core/ContextHost.h"
#include "core/FixedText.h"
#include "core/FlowmillApp.h"
#include "core/Formatting.h"

// Holds the live block and its comparison copy, builds the default block, and resets, copies and
// compares blocks. MakeDefaultContext fills a zeroed local block from the tables below;
// SetDefaultContext copies it over g_Context and then has the installed host reset what lives
// outside the block. The record, column and export helpers serve both a fresh block and a reset of
// one side, so a default changed there changes both. Comparison covers padding too, so code that
// fills a block must leave its padding bytes defined.
ContextBlock g_Context{};
ContextBlock g_SavedContext{};

namespace {

ContextHost g_idleHost;
// Null means that no host is installed; GetContextHost then hands out g_idleHost, so its callers
// need no null check.
std::atomic<ContextHost*> g_host{nullptr};

struct DefaultLaw {
    const char* name;
    double p1;
    double p2;
};

// Every default law is uniform, so p1 is the low bound and p2 the high one, here in milliseconds:
// the first law spans 20 to 50 ms.
constexpr DefaultLaw kStartTimeLaws[] = {
    {"Default", 20.0, 50.0},
    {"Close connection law", 100.0, 200.0},
    {"Far off connection law", 10'000.0, 20'000.0},
    {"Variable connection law", 1.0, 100'000.0},
};
constexpr DefaultLaw kVolumeLaws[] = {
    {"Default", 10'000.0, 2'500'000.0},
    {"Small volume", 5'000'000.0, 10'000'000.0},
    {"High volume", 110'000'000.0, 1'050'000'000.0},
    {"Variable", 11'000'000.0, 950'000'000'000.0},
};
constexpr DefaultLaw kDelayLaws[] = {
    {"Default", 0.0, 5.0},
    {"Close delay law", 10.0, 20.0},
    {"Far off delay law", 500.0, 1'000.0},
    {"Variable delay law", 1.0, 1'000.0},
};

constexpr std::int32_t kSenderColumns[kSenderColumnsUsed] = {0, 2, 3, 4, 6, 7, 11};
constexpr std::int32_t kReceiverColumns[kReceiverColumnsUsed] = {4, 6, 0, 2, 11};

// Fills slots 0 to 3 only. The other 16 slots count as free because their names are empty, which
// relies on the caller having zeroed the list.
void setDefaultLaws(LawList& list, const DefaultLaw (&laws)[4], LawListKind listKind) {
    for (int i = 0; i < 4; ++i) {
        LawRecord& law = list.law[i];
        law.kind = static_cast<std::int32_t>(LawKind::Uniform);
        law.p1 = laws[i].p1;
        law.p2 = laws[i].p2;
        SetFixedText(law.name, laws[i].name);
        // Comes last because the description is text made from the law's kind and bounds, in the
        // units of the list.
        UpdateLawDescription(law, static_cast<int>(listKind));
    }
}

void resetExport(ExportSettings& e) {
    e.defined = 0;
    e.enabled = 0;
    e.anyConnection = 0;
    e.anyStatistic = 0;
    e.receiverSide = 0;
    SetFixedText(e.fileName, "");
    std::memset(e.connection, 0, sizeof e.connection);
    std::memset(e.statistic, 0, sizeof e.statistic);
    e.maxSizeMB = 10;
}

void setSenderColumns(ContextBlock& b) {
    for (int i = 0; i < kSenderColumnsUsed; ++i) b.senderColumns[i] = kSenderColumns[i];
}

void setReceiverColumns(ContextBlock& b) {
    for (int i = 0; i < kReceiverColumnsUsed; ++i) b.receiverColumns[i] = kReceiverColumns[i];
}

// The fields both a fresh block and a side reset give a sender record.
void resetSenderRecord(ConnectionConfig& c) {
    // staticSourcePort, sourcePort, isIPv6 and the generator are not set here: MakeDefaultContext
    // sets them itself, while ResetContextSide leaves the first three as they are.
    SetFixedText(c.address, "NO_ADDRESS");
    c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::Automatic);
    c.port = 2009;
    c.isReceiverRecord = 0;
    c.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    c.senderOff = 0;
    SetFixedText(c.interfaceName, "Undefined");
    c.isMulticast = 0;
    c.isBroadcast = 0;
}

// The fields both a fresh block and a side reset give a receiver record.
void resetReceiverRecord(ConnectionConfig& c) {
    SetFixedText(c.address, "ANY_ADDRESS");
    c.port = 2009;
    c.isReceiverRecord = 1;
    c.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
    // Replaces the whole generator, DSCP included, unlike the sender side of ResetContextSide,
    // which puts its DSCP value back.
    c.generator = DefaultGeneratorParameters();
    c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::Automatic);
    SetFixedText(c.interfaceName, "Undefined");
    SetFixedText(c.fileName, "");
    c.isMulticast = 0;
    c.isBroadcast = 0;
}

}  // namespace

ContextHost& GetContextHost() {
    ContextHost* host = g_host.load();
    return host ? *host : g_idleHost;
}

// Stores the pointer alone, so the host must outlive its installation; passing null brings back
// g_idleHost.
void SetContextHost(ContextHost* host) { g_host = host; }

ContextBlock MakeDefaultContext() {
    ContextBlock b;
    // ContextsDiffer compares raw bytes, so indeterminate padding would make two equal default
    // blocks look different. The zeroes also stand as the defaults of fields not set below, such
    // as the automatic law indexes.
    std::memset(&b, 0, sizeof b);  // padding included
    b.version = static_cast<std::uint32_t>(ContextVersion::Current);
    b.statsRefreshSeconds = 2;
    b.averagingWindowSeconds = 5;
    b.autoCompleteOn = 1;
    b.socketReceiveBuffer = 65'535;
    b.socketSendBuffer = 65'535;
    b.graphRefreshSeconds = 2;
    b.graphScale = 10;
    b.graphUserMin = 1;
    b.graphUserMax = 5;
    b.fileTransferPort = 2500;
    for (ConnectionConfig& c : b.sender) {
        resetSenderRecord(c);
        c.staticSourcePort = 0;
        c.sourcePort = 1024;
        c.isIPv6 = 0;
        c.generator = DefaultGeneratorParameters();
    }
    setSenderColumns(b);
    for (int i = 0; i < kConnectionCount; ++i) {
        ConnectionConfig& c = b.receiver[i];
        resetReceiverRecord(c);
        c.staticSourcePort = 0;
        c.sourcePort = 1024;
        c.isIPv6 = 0;
        // A byte copy, so the generators of both sides match in every byte of a fresh block.
        std::memcpy(&c.generator, &b.sender[i].generator, sizeof c.generator);
    }
    setReceiverColumns(b);
    setDefaultLaws(b.startTimeLaws, kStartTimeLaws, LawListKind::StartTimes);
    setDefaultLaws(b.volumeLaws, kVolumeLaws, LawListKind::Volumes);
    setDefaultLaws(b.delayLaws, kDelayLaws, LawListKind::Delays);
    b.automaticDataSize = 1460;
    b.unitaryMode = 1;
    b.tcpEchoWaitMs = 500;
    b.udpEchoWaitMs = 700;
    b.regulatorWindowSeconds = 2;
    b.maxPacketSize = 1460;
    b.graphShowTx = 1;
    b.clearOnStop = 0;
    resetExport(b.senderExport);
    resetExport(b.receiverExport);
    return b;
}

void CFlowmillApp::SetDefaultContext() {
    const ContextBlock fresh = MakeDefaultContext();
    CopyContext(g_Context, fresh);
    ContextHost& host = GetContextHost();
    host.resetRuntimeStorage();
    // The design reseeded the shared C generator here; draws use per-thread generators
    // seeded once, so there is nothing to reseed.
    host.clearRunFlags();
}

void ResetContextSide(ContextBlock& block, bool senderSide) {
    if (senderSide) {
        for (ConnectionConfig& c : block.sender) {
            resetSenderRecord(c);
            // Every generator default but the DSCP value, which the side keeps.
            const std::int32_t dscp = c.generator.dscp;
            c.generator = DefaultGeneratorParameters();
            c.generator.dscp = dscp;
        }
        resetExport(block.senderExport);
        setSenderColumns(block);
        block.clearOnStop = 0;
        return;
    }
    setReceiverColumns(block);
    for (ConnectionConfig& c : block.receiver) resetReceiverRecord(c);
    resetExport(block.receiverExport);
}

void CFlowmillApp::ResetContextSide(bool senderSide) { ::ResetContextSide(g_Context, senderSide); }

void CopyContext(ContextBlock& to, const ContextBlock& from) {
    // memcpy must not be given overlapping blocks, so copying a block onto itself is skipped.
    if (&to != &from) std::memcpy(&to, &from, sizeof to);
}

bool ContextsDiffer(const ContextBlock& a, const ContextBlock& b) {
    return std::memcmp(&a, &b, sizeof a) != 0;
}

bool IsContextModified() { return ContextsDiffer(g_Context, g_SavedContext); }

void StoreExportSettings(ExportSettings& to, const ExportSettings& from) {
    to.defined = from.defined;
    to.anyConnection = from.anyConnection;
    to.anyStatistic = from.anyStatistic;
    to.receiverSide = from.receiverSide;
    std::memcpy(to.fileName, from.fileName, sizeof to.fileName);
    // The connection bytes and `enabled` may be read by a traffic thread during the copy, so they
    // go through atomic stores one by one; the other fields are copied plainly.
    for (int i = 0; i < kConnectionCount; ++i) StoreSharedByte(to.connection[i], from.connection[i]);
    std::memcpy(to.statistic, from.statistic, sizeof to.statistic);
    // Padding is copied as well, so that a byte comparison of the two settings finds them equal.
    std::memcpy(to.padding1, from.padding1, sizeof to.padding1);
    to.maxSizeMB = from.maxSizeMB;
    StoreSharedByte(to.enabled, from.enabled);
    std::memcpy(to.padding2, from.padding2, sizeof to.padding2);
}
