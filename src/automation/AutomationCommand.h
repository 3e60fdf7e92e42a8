// The command record of the automation interface: a code and its 600-byte parameter union.
// Crosses the RPC transport and begins every scenario line, so the layout is fixed byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Codes 2 and 18.
struct LoadContextParams {
    std::int32_t mode;   // nonzero: new empty context; 0: load `path`
    char path[255];
    char pad;
};

// Codes 3 and 19.
struct RegisterStatisticsParams {
    std::int32_t statistic[13];   // 1 = export that statistic
    std::int32_t connection[16];  // 1 = export that connection
    char file[255];
    char pad;
    std::int32_t maxSizeMB;
};

// Codes 4 and 20 (read by the automation tool only).
struct RepeatParams {
    std::int32_t count;
};

// Codes 5 and 21: statistic index of each table column, -1 for none.
struct SelectColumnsParams {
    std::int32_t column[7];
};

// Codes 6 and 22.
struct SelectInterfaceParams {
    std::int32_t connection[16];
    char ipVersion[5];      // "IPv6" selects IPv6 only, anything else IPv4 only
    char localAddress[255]; // empty keeps the current interface
};

// Codes 7 and 24; each value is applied when above 0.
struct SpecificParams {
    std::int32_t refreshTime;     // seconds
    std::int32_t samplingPeriod;  // seconds
};

// Code 8.
struct StartConnectionsParams {
    std::int32_t connection[16];
    char host[255];
    char pad1;
    std::int32_t port;
    char protocol[4];  // "TCP", "UDP" or "ICMP": 4 characters need no terminating zero
    std::int32_t volume;
    std::int32_t duration;         // seconds
    std::int32_t packetSize;       // bytes
    std::int32_t interPacketDelay; // ms, -1 = keep
    std::int32_t meanThroughput;   // kbit/s, 0 or less = no limit
    std::uint8_t adjustDataSize;
    char pad2;
    std::int16_t dscp;             // -1 = keep
    char volumeUnit[4];            // "B", "KB", "MB", "GB", else packets
};

// Code 23 (receiver connections).
struct SetConnectionsParams {
    std::int32_t connection[16];
    char host[255];
    char pad;
    std::int32_t port;
    char protocol[4];
    std::int32_t packetSize;
    std::int32_t interPacketDelay;
    std::int32_t meanThroughput;
    std::int32_t workingMode;  // ReceiverWorkingMode 0..5, -1 = keep
    std::uint8_t adjustDataSize;
    char file[255];
};

// Code 11.
struct StopConnectionsParams {
    std::int32_t connection[16];
};

// Codes 14 and 30 (read by the automation tool only).
struct WaitParams {
    std::int32_t kind;
    std::int32_t month;
    std::int32_t year;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
};

// Codes 15 and 31 (read by the automation tool only).
struct ExternalApplicationParams {
    char commandLine[255];
};

// The arm is chosen by the command's code; `defaultArm` for codes without parameters.
union AutomationCommandParams {
    LoadContextParams loadContext;
    RegisterStatisticsParams registerStatistics;
    RepeatParams repeat;
    SelectColumnsParams selectColumns;
    SelectInterfaceParams selectInterface;
    SpecificParams specific;
    StartConnectionsParams startConnections;
    SetConnectionsParams setConnections;
    StopConnectionsParams stopConnections;
    WaitParams wait;
    ExternalApplicationParams externalApplication;
    std::int32_t defaultArm;
    std::uint8_t raw[600];
};

struct AutomationCommand {
    std::int32_t code;  // AutomationCommandCode
    AutomationCommandParams params;
};

#pragma pack(pop)

static_assert(sizeof(LoadContextParams) == 260);
static_assert(offsetof(LoadContextParams, path) == 4);
static_assert(sizeof(RegisterStatisticsParams) == 376);
static_assert(offsetof(RegisterStatisticsParams, connection) == 52);
static_assert(offsetof(RegisterStatisticsParams, file) == 116);
static_assert(offsetof(RegisterStatisticsParams, maxSizeMB) == 372);
static_assert(sizeof(RepeatParams) == 4);
static_assert(sizeof(SelectColumnsParams) == 28);
static_assert(sizeof(SelectInterfaceParams) == 324);
static_assert(offsetof(SelectInterfaceParams, ipVersion) == 64);
static_assert(offsetof(SelectInterfaceParams, localAddress) == 69);
static_assert(sizeof(SpecificParams) == 8);
static_assert(sizeof(StartConnectionsParams) == 356);
static_assert(offsetof(StartConnectionsParams, host) == 64);
static_assert(offsetof(StartConnectionsParams, port) == 320);
static_assert(offsetof(StartConnectionsParams, protocol) == 324);
static_assert(offsetof(StartConnectionsParams, volume) == 328);
static_assert(offsetof(StartConnectionsParams, meanThroughput) == 344);
static_assert(offsetof(StartConnectionsParams, adjustDataSize) == 348);
static_assert(offsetof(StartConnectionsParams, dscp) == 350);
static_assert(offsetof(StartConnectionsParams, volumeUnit) == 352);
static_assert(sizeof(SetConnectionsParams) == 600);
static_assert(offsetof(SetConnectionsParams, port) == 320);
static_assert(offsetof(SetConnectionsParams, protocol) == 324);
static_assert(offsetof(SetConnectionsParams, workingMode) == 340);
static_assert(offsetof(SetConnectionsParams, adjustDataSize) == 344);
static_assert(offsetof(SetConnectionsParams, file) == 345);
static_assert(sizeof(StopConnectionsParams) == 64);
static_assert(sizeof(WaitParams) == 28);
static_assert(offsetof(WaitParams, second) == 24);
static_assert(sizeof(ExternalApplicationParams) == 255);
static_assert(sizeof(AutomationCommandParams) == 600);
static_assert(sizeof(AutomationCommand) == 604);
static_assert(offsetof(AutomationCommand, params) == 4);
