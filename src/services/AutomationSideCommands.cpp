// The operations both command handlers share: context commands, columns, specific parameters,
// export registration and interface selection.
#include "services/AutomationCommands.h"

#include "automation/AutomationResultText.h"
#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "core/Settings.h"
#include "engine/interfaces/InterfaceLists.h"
#include "engine/stats/RuntimeRecords.h"
#include "platform/PublicFolders.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The longest refresh period and averaging window a command may set, in seconds.
constexpr std::int32_t kMaxPeriodSeconds = 60;

// Returns a reference, so callers write into the configuration record itself. cnx must already be
// a valid connection index, because operator[] does not check it.
ConnectionConfig& recordOf(AutomationData& data, bool senderSide, int cnx) {
    return senderSide ? data.context.sender[static_cast<std::size_t>(cnx)]
                      : data.context.receiver[static_cast<std::size_t>(cnx)];
}

}  // namespace

// One entry per connection in both arrays, zero at program start. programAutomationData hands them
// to the handlers, and FillCommandResult passes them on to the result.
std::array<std::int32_t, kConnectionCount> g_SenderCommandState{};
std::array<std::uint8_t, kConnectionCount> g_ReceiverCommandFlag{};

AutomationData programAutomationData() {
    // The values are matched by position, so a change in the member order of AutomationData must
    // be repeated here. Sender and receiver entries of the same type could otherwise be swapped
    // without a compile error.
    return AutomationData{g_Context,          g_SenderRecords,       g_ReceiverRecords,     g_SenderAddressRows,
                          g_ReceiverAddressRows, g_SenderCommandState, g_ReceiverCommandFlag, SystemInterfaces(),
                          g_BinaryUnits != 0};
}

// Takes the text up to the first zero byte or, if there is none, the whole field. A completely
// filled field without a terminator is therefore read no further than its end.
std::string FieldText(std::span<const char> field) {
    return std::string(field.data(), ::strnlen(field.data(), field.size()));
}

// Compares the whole text and is case-sensitive: "IPv6" matches only "IPv6", not "ipv6" or "IPv6
// ".
bool FieldIs(std::span<const char> field, const char* text) { return FieldText(field) == text; }

void FillCommandResult(AutomationResult& result, std::int32_t code, const AutomationData& data,
                       const std::string& errorText) {
    // The inputs take writable character spans, so the text is copied into a buffer with its own
    // terminator; an empty text becomes a single zero byte. Both sides point to this one buffer,
    // which must live until FillAutomationResult has returned.
    std::vector<char> error(errorText.begin(), errorText.end());
    error.push_back('\0');
    AutomationResultInputs inputs;
    inputs.senderState = data.senderState;
    inputs.receiverFlag = data.receiverFlag;
    inputs.senderError = std::span<char>(error);
    inputs.receiverError = std::span<char>(error);
    FillAutomationResult(result, code, inputs);
}

std::int32_t LoadContext(SidePageOps& ops, const char* path, std::int32_t mode, bool senderSide,
                         std::string& errorText) {
    WriteTrace(TraceLevel::Detail, "LoadContext 1");
    errorText = ops.loadContext(path, mode != 0);
    WriteTrace(TraceLevel::Detail, "LoadContext 2 ");
    // An empty text means success. Otherwise the code tells the side, 4 for the sender and 5 for
    // the receiver, and errorText keeps the reason for the caller.
    if (!errorText.empty()) return senderSide ? 4 : 5;
    WriteTrace(TraceLevel::Detail, "LoadContext 3 ");
    return 0;
}

// Copies only as many of the seven given columns as the side uses and leaves further stored
// entries alone. The page sets up its columns afterwards, once the new choice is in the context.
std::int32_t SelectStatisticsColumns(SidePageOps& ops, AutomationData& data, bool senderSide,
                                     const std::int32_t (&column)[7]) {
    if (senderSide)
        std::copy_n(column, kSenderColumnsUsed, data.context.senderColumns.begin());
    else
        std::copy_n(column, kReceiverColumnsUsed, data.context.receiverColumns.begin());
    ops.setupColumns();
    return 0;
}

// Zero or a negative value leaves the stored period unchanged, and larger values are cut to the
// limit: a refresh time of 90 is stored as 60, while 0 keeps the old one.
std::int32_t SetSpecificParameters(AutomationData& data, std::int32_t refreshTime, std::int32_t samplingPeriod) {
    // Longer periods would leave the one-second work and the graphs without a value for minutes.
    if (refreshTime > 0) data.context.statsRefreshSeconds = std::min(refreshTime, kMaxPeriodSeconds);
    if (samplingPeriod > 0) data.context.averagingWindowSeconds = std::min(samplingPeriod, kMaxPeriodSeconds);
    return 0;
}

std::int32_t StartExport(SidePageOps& ops, ExportSettings& side) {
    // Code 8 means that export is already enabled on this side; nothing is started a second time.
    if (LoadSharedByte(side.enabled) != 0) return 8;
    StoreSharedByte(side.enabled, 1);
    ops.exportStart();
    // Read after exportStart so that it belongs to this start. It is kept in a local because the
    // page state is still set before returning.
    const std::int32_t code = ops.lastExportResult();
    ops.setExportState(1);
    return code;
}

bool TestCreateExportFile(const char* path) {
    struct stat before {};
    // Must be asked before the open below, since O_CREAT makes the file and the difference would
    // be lost. Only a file created here changes owner.
    const bool existed = ::stat(path, &before) == 0;
    // O_NONBLOCK: a FIFO without a reader fails at once instead of blocking the call forever.
    platform::UniqueFd fd(::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644));
    if (!fd) return false;
    struct stat st {};
    // An open can also succeed on something other than a regular file, such as a device or a FIFO
    // that has a reader; those are refused as export targets. Without O_TRUNC, the content of an
    // existing file survives the test.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    fd.reset();
    if (!existed) platform::giveToInvokingUser(path);
    return true;
}

std::int32_t RegisterStatistics(SidePageOps& ops, AutomationData& data, bool senderSide,
                                const RegisterStatisticsParams& params) {
    // A running export is stopped before its settings are replaced.
    if (ops.exportRunning()) ops.exportStop();
    ExportSettings& live = senderSide ? data.context.senderExport : data.context.receiverExport;
    // Built apart and stored with StoreExportSettings: a thread of the side may still be ending
    // and reading the connection choices.
    ExportSettings e{};
    // The automatic-export choice is not among the parameters, so it is saved from the live
    // settings and put back once the file test has passed.
    const std::uint8_t automatic = LoadSharedByte(live.enabled);
    e.defined = 1;
    e.receiverSide = senderSide ? 0 : 1;
    // Only exactly 1 selects a connection or a statistic; 0, 2 or -1 all store 0.
    for (int i = 0; i < kConnectionCount; ++i) e.connection[i] = params.connection[i] == 1 ? 1 : 0;
    for (int i = 0; i < kStatisticCount; ++i) e.statistic[i] = params.statistic[i] == 1 ? 1 : 0;
    const std::string file = FieldText(params.file);
    std::memcpy(e.fileName, file.data(), file.size());
    if (!TestCreateExportFile(e.fileName)) {
        // The new choices and file name are stored even when the file cannot be used, but enabled
        // and maxSizeMB are still zero at this point, so automatic export is off afterwards.
        StoreExportSettings(live, e);
        return senderSide ? 16 : 17;
    }
    e.maxSizeMB = params.maxSizeMB;
    e.enabled = automatic;
    StoreExportSettings(live, e);
    return 0;
}

// Sets the IP version of a connection and, if an address is given, looks up the local interface
// that carries it and stores its index, addresses and name. An empty address changes the version
// alone. Returns 0, or 1 for an IPv4 and 2 for an IPv6 address that was not found.
std::int32_t SetInterface(SidePageOps& ops, AutomationData& data, bool senderSide, int cnx, const char (&ipVersion)[5],
                          const char (&localAddress)[255]) {
    ConnectionConfig& config = recordOf(data, senderSide, cnx);
    AddressRowState& row = (senderSide ? data.senderRows : data.receiverRows)[static_cast<std::size_t>(cnx)];
    auto table = std::make_unique<InterfaceTable>();
    EnumInterfaces(&config, &row, 0, table.get(), data.interfaces);
    const bool ipv6 = FieldIs(ipVersion, "IPv6");
    config.ipVersionMode = static_cast<std::int32_t>(ipv6 ? IpVersionMode::IPv6Only : IpVersionMode::IPv4Only);
    const std::string address = FieldText(localAddress);
    if (!address.empty()) {
        // The wanted address goes into a separate row, so the connection's real row stays as it is
        // until an interface has matched.
        AddressRowState probe;
        std::array<std::uint8_t, 16> ipv6Address{};
        std::uint32_t ipv4Address = 0;
        if (ipv6) {
            addrinfo hints{};
            hints.ai_family = AF_INET6;
            // Accepts numeric addresses only, so a host name fails here instead of causing a DNS
            // query.
            hints.ai_flags = AI_NUMERICHOST;
            addrinfo* found = nullptr;
            const int rc = ::getaddrinfo(address.c_str(), nullptr, &hints, &found);
            if (rc != 0 || found == nullptr) {
                WriteTrace(TraceLevel::General, "Scenario mode : Problem with IPv6 name resolution. Return code %d", rc);
                return 2;
            }
            // The cast holds because the hints asked for AF_INET6 only. The 16 bytes are copied
            // out before the list is freed.
            std::memcpy(ipv6Address.data(), &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr, 16);
            ::freeaddrinfo(found);
        } else {
            ipv4Address = StringToIPv4(address.c_str());
        }
        probe.setInterface(0, ipv4Address, ipv6Address, {});
        const int j = FormatInterfaceAddress(table.get(), &config, probe);
        if (j < 0) return ipv6 ? 2 : 1;
        const InterfaceEntry& e = table->entry[static_cast<std::size_t>(j)];
        std::array<std::uint8_t, 16> entryIPv6{};
        std::memcpy(entryIPv6.data(), e.ipv6Address, 16);
        // Starts from the zone indices the row already has: a sender replaces all 16 with those of
        // the interface, a receiver keeps its own.
        std::array<std::uint32_t, 16> zones = row.parts().m_ZoneIndices;
        if (senderSide) std::copy_n(e.zoneIndices, 16, zones.begin());
        row.setInterface(e.interfaceIndex, e.ipv4Address, entryIPv6, zones);
        // Clearing first removes the rest of a longer old name and, with one byte held back from
        // strncpy, keeps the name terminated.
        std::memset(config.interfaceName, 0, sizeof config.interfaceName);
        std::strncpy(config.interfaceName, e.name, sizeof config.interfaceName - 1);
    }
    ops.refreshInterface(cnx);
    return 0;
}

// Without a throughput limit, size and delay are both applied. With one, adjustDataSize picks
// which of them is fixed. For size 512, delay 10 and throughput 2000, true fixes the size at 512,
// leaves the delay values alone and sets adjustDelay to 1; false fixes the delay at 10, leaves the
// size alone and sets adjustDelay to 0. A size of 0 or less and a delay of -1 mean no change.
void ApplyGeneratorValues(GeneratorParameters& g, std::int32_t packetSize, std::int32_t interPacketDelay,
                          bool adjustDataSize, std::int32_t meanThroughput) {
    const bool limit = meanThroughput > 0;
    if (packetSize > 0 && (!limit || adjustDataSize)) {
        g.size.fixed = packetSize;
        g.size.mode = static_cast<std::int32_t>(ValueMode::Fixed);
    }
    if (interPacketDelay != -1 && (!limit || !adjustDataSize)) {
        g.delay.mode = static_cast<std::int32_t>(ValueMode::Fixed);
        g.delay.fixed = interPacketDelay;
        // A fixed delay and a packet-rate limit would both set the pace, so the limit is switched
        // off.
        g.limitPpsOn = 0;
    }
    if (limit) {
        g.limitKbpsOn = 1;
        g.limitKbps = meanThroughput;
        g.adjustDelay = adjustDataSize ? 1 : 0;
    } else {
        g.limitKbpsOn = 0;
    }
}
