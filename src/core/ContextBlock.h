// The configuration block: every user setting of the traffic program in one 60,328-byte
// record, saved and loaded byte for byte as a context file (packed, little-endian), with the
// enumerations its fields use. Plain data shared without a lock (see g_Context).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/GeneratorParameters.h"

// Version word of a context file, the first four bytes of the block.
enum class ContextVersion : std::uint32_t {
    Current = 0x20600000,  // 60,328 bytes
    V24 = 0x20320000,      // 60,320 bytes (v2.4.x and v2.5.0)
    V23 = 0x20300000,      // 81,072 bytes (v2.3.0 and v2.3.1)
    V22 = 0x20200000,      // 80,816 bytes (v2.2.0 and v2.2.1)
    V21 = 0x20100000,      // 80,808 bytes (v2.1.0)
    V20 = 0x01000000,      // 40,528 bytes (v2.0.12)
};

enum class TrafficProtocol : std::int32_t {
    Tcp = 0,
    Udp = 1,
    Icmp = 2,  // sender only
    Sctp = 3,  // shown by the pages; no SCTP socket is ever opened
};

enum class ReceiverWorkingMode : std::int32_t {
    Absorber = 0,
    AbsorberFile = 1,
    Echoer = 2,
    EchoerFile = 3,
    Generator = 4,
    Disable = 5,
};

enum class IpVersionMode : std::int32_t {
    IPv4Only = 0,
    IPv6Only = 1,
    Automatic = 2,
};

// Kind of a statistical law; p1/p2 are (low, high), (lambda, -), (scale, shape), (mean, sd).
enum class LawKind : std::int32_t {
    Uniform = 0,
    Exponential = 1,
    Pareto = 2,
    Gauss = 3,
};

// Which of the block's three law lists a law belongs to (units of its values).
enum class LawListKind : std::int32_t {
    StartTimes = 0,  // milliseconds
    Volumes = 1,     // bytes
    Delays = 2,      // milliseconds
};

// Status of a sender runtime record.
enum class SenderStatus : std::int32_t {
    Idle = 0,
    Sending = 1,
    Connecting = 2,
    Failed = 3,
    WaitingEcho = 4,
    ResetByRemote = 5,
};

enum class GraphDisplayMode : std::int32_t {
    BothSides = 0,
    Sender = 1,
    Receiver = 2,
};

constexpr int kConnectionCount = 16;
constexpr bool IsConnectionIndex(int n) { return n >= 0 && n < kConnectionCount; }
constexpr int kLawCount = 20;
constexpr int kSenderColumnSlots = 13;
constexpr int kReceiverColumnSlots = 14;
constexpr int kSenderColumnsUsed = 7;
constexpr int kReceiverColumnsUsed = 5;
constexpr int kStatisticCount = 13;      // statistic indexes 0..12 of either side
constexpr std::int32_t kEmptyColumn = -1;

#pragma pack(push, 1)

// One sender or receiver connection (same layout for both sides).
struct ConnectionConfig {
    char address[90];                  // sender: destination; receiver: accepted remote
    char interfaceName[502];           // "Undefined" = chosen by the system
    std::int32_t ipVersionMode;        // IpVersionMode
    std::uint8_t portInvalid;
    std::uint8_t padding1[3];
    std::int32_t port;                 // sender: destination port; receiver: local port
    std::int32_t protocol;             // TrafficProtocol
    char fileName[260];
    std::int32_t senderOff;            // 0 "On", 1 "Off"
    std::int32_t receiverMode;         // ReceiverWorkingMode
    GeneratorParameters generator;
    std::uint8_t multicastDestination;
    std::uint8_t isReceiverRecord;
    std::uint8_t staticSourcePort;
    std::uint8_t padding2;
    std::int32_t sourcePort;
    std::uint8_t isMulticast;
    std::uint8_t isBroadcast;
    std::uint8_t isIPv6;
    std::uint8_t padding3;
};

// One statistical law; an empty name marks a free slot.
struct LawRecord {
    char name[40];
    char description[80];  // "<kind title>\n<range>"
    std::int32_t kind;     // LawKind
    std::uint8_t padding[4];
    double p1;
    double p2;
};

struct LawList {
    LawRecord law[kLawCount];
};

// Statistics export choices of one side.
struct ExportSettings {
    std::uint8_t defined;
    std::uint8_t anyConnection;
    std::uint8_t anyStatistic;
    std::uint8_t receiverSide;
    char fileName[260];
    std::uint8_t connection[kConnectionCount];
    std::uint8_t statistic[kStatisticCount];
    std::uint8_t padding1[3];
    std::int32_t maxSizeMB;
    std::uint8_t enabled;
    std::uint8_t padding2[3];
};

// Columns of a statistics table in display order: statistic index 0..12, or -1 for an empty
// slot; slots past the side's used count are 0.
template <std::size_t Slots>
using StatisticsColumns = std::array<std::int32_t, Slots>;

struct ContextBlock {
    std::uint32_t version;  // ContextVersion
    std::uint8_t autoCompleteOn;
    std::uint8_t padding1[3];
    std::int32_t statsRefreshSeconds;
    std::int32_t averagingWindowSeconds;
    std::int32_t socketReceiveBuffer;
    std::int32_t socketSendBuffer;
    std::int32_t fileTransferPort;
    char fileTransferRemoteFile[260];
    char fileTransferLocalFile[260];
    char fileTransferHost[92];
    std::int32_t fileTransferIPv6;
    std::int32_t graphRefreshSeconds;
    std::int32_t graphScale;  // 10, 100, 1000 Mb/s, or -1 = graphUserMin/Max (kb/s)
    std::int32_t graphUserMin;
    std::int32_t graphUserMax;
    ConnectionConfig sender[kConnectionCount];
    std::uint8_t padding2[4];
    LawList startTimeLaws;
    LawList volumeLaws;
    // Automatic-mode settings.
    std::int32_t automaticVolumeLaw;     // index into volumeLaws
    std::int32_t automaticStartTimeLaw;  // index into startTimeLaws
    std::int32_t automaticDataSize;      // bytes per send
    std::uint8_t automaticRunning;
    std::uint8_t padding3[3];
    LawList delayLaws;
    std::uint8_t unitaryMode;  // 1 Unitary, 0 Automatic
    std::uint8_t padding4[3];
    ConnectionConfig receiver[kConnectionCount];
    std::int32_t tcpEchoWaitMs;
    std::int32_t udpEchoWaitMs;
    std::int32_t regulatorWindowSeconds;
    std::int32_t maxPacketSize;
    std::uint8_t graphConnectionChecks[3][kConnectionCount];  // by GraphDisplayMode
    std::uint8_t graphReserved1;
    std::uint8_t padding5[3];
    std::int32_t graphDisplayMode;  // GraphDisplayMode
    std::uint8_t graphShowTx;
    std::uint8_t graphShowTotal;
    std::uint8_t graphReserved2[2][kConnectionCount];
    std::uint8_t graphReserved3[4];
    std::uint8_t clearOnStop;
    std::uint8_t padding6;
    ExportSettings senderExport;
    ExportSettings receiverExport;
    StatisticsColumns<kSenderColumnSlots> senderColumns;
    StatisticsColumns<kReceiverColumnSlots> receiverColumns;
};

#pragma pack(pop)

constexpr std::size_t kContextBlockSize = 60'328;

static_assert(sizeof(ConnectionConfig) == 1'568);
static_assert(offsetof(ConnectionConfig, interfaceName) == 90);
static_assert(offsetof(ConnectionConfig, ipVersionMode) == 592);
static_assert(offsetof(ConnectionConfig, portInvalid) == 596);
static_assert(offsetof(ConnectionConfig, port) == 600);
static_assert(offsetof(ConnectionConfig, protocol) == 604);
static_assert(offsetof(ConnectionConfig, fileName) == 608);
static_assert(offsetof(ConnectionConfig, senderOff) == 868);
static_assert(offsetof(ConnectionConfig, receiverMode) == 872);
static_assert(offsetof(ConnectionConfig, generator) == 876);
static_assert(offsetof(ConnectionConfig, multicastDestination) == 1'556);
static_assert(offsetof(ConnectionConfig, isReceiverRecord) == 1'557);
static_assert(offsetof(ConnectionConfig, staticSourcePort) == 1'558);
static_assert(offsetof(ConnectionConfig, sourcePort) == 1'560);
static_assert(offsetof(ConnectionConfig, isMulticast) == 1'564);
static_assert(offsetof(ConnectionConfig, isBroadcast) == 1'565);
static_assert(offsetof(ConnectionConfig, isIPv6) == 1'566);

static_assert(sizeof(LawRecord) == 144);
static_assert(offsetof(LawRecord, description) == 40);
static_assert(offsetof(LawRecord, kind) == 120);
static_assert(offsetof(LawRecord, p1) == 128);
static_assert(offsetof(LawRecord, p2) == 136);
static_assert(sizeof(LawList) == 2'880);

static_assert(sizeof(ExportSettings) == 304);
static_assert(offsetof(ExportSettings, anyConnection) == 1);
static_assert(offsetof(ExportSettings, anyStatistic) == 2);
static_assert(offsetof(ExportSettings, receiverSide) == 3);
static_assert(offsetof(ExportSettings, fileName) == 4);
static_assert(offsetof(ExportSettings, connection) == 264);
static_assert(offsetof(ExportSettings, statistic) == 280);
static_assert(offsetof(ExportSettings, maxSizeMB) == 296);
static_assert(offsetof(ExportSettings, enabled) == 300);

static_assert(sizeof(StatisticsColumns<kSenderColumnSlots>) == 52);
static_assert(sizeof(StatisticsColumns<kReceiverColumnSlots>) == 56);

static_assert(sizeof(ContextBlock) == kContextBlockSize);
static_assert(offsetof(ContextBlock, autoCompleteOn) == 4);
static_assert(offsetof(ContextBlock, statsRefreshSeconds) == 8);
static_assert(offsetof(ContextBlock, averagingWindowSeconds) == 12);
static_assert(offsetof(ContextBlock, socketReceiveBuffer) == 16);
static_assert(offsetof(ContextBlock, socketSendBuffer) == 20);
static_assert(offsetof(ContextBlock, fileTransferPort) == 24);
static_assert(offsetof(ContextBlock, fileTransferRemoteFile) == 28);
static_assert(offsetof(ContextBlock, fileTransferLocalFile) == 288);
static_assert(offsetof(ContextBlock, fileTransferHost) == 548);
static_assert(offsetof(ContextBlock, fileTransferIPv6) == 640);
static_assert(offsetof(ContextBlock, graphRefreshSeconds) == 644);
static_assert(offsetof(ContextBlock, graphScale) == 648);
static_assert(offsetof(ContextBlock, graphUserMin) == 652);
static_assert(offsetof(ContextBlock, graphUserMax) == 656);
static_assert(offsetof(ContextBlock, sender) == 660);
static_assert(offsetof(ContextBlock, sender) + sizeof(ConnectionConfig) * 15 == 24'180);
static_assert(offsetof(ContextBlock, startTimeLaws) == 25'752);
static_assert(offsetof(ContextBlock, volumeLaws) == 28'632);
static_assert(offsetof(ContextBlock, automaticVolumeLaw) == 31'512);
static_assert(offsetof(ContextBlock, automaticStartTimeLaw) == 31'516);
static_assert(offsetof(ContextBlock, automaticDataSize) == 31'520);
static_assert(offsetof(ContextBlock, automaticRunning) == 31'524);
static_assert(offsetof(ContextBlock, delayLaws) == 31'528);
static_assert(offsetof(ContextBlock, unitaryMode) == 34'408);
static_assert(offsetof(ContextBlock, receiver) == 34'412);
static_assert(offsetof(ContextBlock, tcpEchoWaitMs) == 59'500);
static_assert(offsetof(ContextBlock, udpEchoWaitMs) == 59'504);
static_assert(offsetof(ContextBlock, regulatorWindowSeconds) == 59'508);
static_assert(offsetof(ContextBlock, maxPacketSize) == 59'512);
static_assert(offsetof(ContextBlock, graphConnectionChecks) == 59'516);
static_assert(offsetof(ContextBlock, graphReserved1) == 59'564);
static_assert(offsetof(ContextBlock, graphDisplayMode) == 59'568);
static_assert(offsetof(ContextBlock, graphShowTx) == 59'572);
static_assert(offsetof(ContextBlock, graphShowTotal) == 59'573);
static_assert(offsetof(ContextBlock, graphReserved2) == 59'574);
static_assert(offsetof(ContextBlock, graphReserved3) == 59'606);
static_assert(offsetof(ContextBlock, clearOnStop) == 59'610);
static_assert(offsetof(ContextBlock, senderExport) == 59'612);
static_assert(offsetof(ContextBlock, receiverExport) == 59'916);
static_assert(offsetof(ContextBlock, senderColumns) == 60'220);
static_assert(offsetof(ContextBlock, receiverColumns) == 60'272);

// The live block: a global every subsystem reads and writes directly, without a lock; whole
// replacements are refused while any connection runs. Defined in core/Context.cpp.
extern ContextBlock g_Context;
// The comparison copy taken after each load, save and New; the block is modified when any
// of its bytes differ (padding included).
extern ContextBlock g_SavedContext;

// The bytes of the block that a traffic thread reads while the interface or an automation thread
// writes them (the scheduler's run byte, the export choices) are read and written through
// std::atomic_ref: single byte stores as before, the layout unchanged.
inline std::uint8_t LoadSharedByte(const std::uint8_t& b) {
    return std::atomic_ref(const_cast<std::uint8_t&>(b)).load(std::memory_order_relaxed);
}
inline void StoreSharedByte(std::uint8_t& b, std::uint8_t value) {
    std::atomic_ref(b).store(value, std::memory_order_relaxed);
}
// Copies export settings over others, `enabled` and the connection choices through
// StoreSharedByte.
void StoreExportSettings(ExportSettings& to, const ExportSettings& from);
