#include "core/Settings.h"

#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "platform/SettingsStore.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::int32_t kTcpInactivityMs = 5000;
constexpr std::int32_t kSctpInactivityMs = 5000;
constexpr std::int32_t kSctpMaxChunkInQueue = 50;
constexpr std::int32_t kUdpInactivityMs = 5000;
constexpr std::int32_t kSendTimeoutMs = 10000;
constexpr std::int32_t kTcpReceiverPacketSize = 8192;
constexpr std::int32_t kTcpReceiveBufferBytes = 65536;
constexpr std::int32_t kTcpConnectRetryCounter = 1;
constexpr std::int32_t kRpcPort = 1003;
constexpr const char* kDefaultTraceFile = "FMV2_DEBUG.LOG";
constexpr std::size_t kTraceFileNameMax = 259;
constexpr std::size_t kReruzozizPathMax = sizeof(CFlowmillApp::m_ReruzozizPath) - 1;

const char* const kDecimalRateUnits[4] = {"kb/s", "Mb/s", "Gb/s", "Tb/s"};
const char* const kDecimalSizeUnits[4] = {"kB", "MB", "GB", "TB"};
const char* const kBinaryRateUnits[4] = {"Kib/s", "Mib/s", "Gib/s", "Tib/s"};
const char* const kBinarySizeUnits[4] = {"kiB", "MiB", "GiB", "TiB"};

const QString kProgram = QStringLiteral("FlowmillV2");
const QString kSection = QStringLiteral("Settings");

// An integer value by the profile rule: absent, unreadable or -1 writes `current` back and
// gives nothing; anything else is given as stored.
std::optional<std::int64_t> readOrWriteBack(platform::SettingsStore& user, const char* name,
                                            std::int64_t current) {
    const auto v = user.integer(kSection, QString::fromLatin1(name));
    if (v && *v != -1) return v;
    user.setValue(kSection, QString::fromLatin1(name), QVariant::fromValue<qlonglong>(current));
    return std::nullopt;
}

// `value` when it lies in [lo, hi]; else `fallback`, with a level-1 trace.
std::int32_t checked(const char* name, std::int64_t value, std::int64_t lo, std::int64_t hi,
                     std::int32_t fallback) {
    if (value >= lo && value <= hi) return static_cast<std::int32_t>(value);
    WriteTrace(TraceLevel::General, "Settings: %s = %lld out of range, %d used", name,
               static_cast<long long>(value), fallback);
    return fallback;
}

void readInteger(platform::SettingsStore& user, const char* name, std::int32_t& target,
                 std::int32_t fallback) {
    if (const auto v = readOrWriteBack(user, name, target)) {
        target = checked(name, *v, INT32_MIN, INT32_MAX, fallback);
    }
}

// A value in seconds kept in milliseconds; negative or oversized values fall back.
void readSeconds(platform::SettingsStore& user, const char* name, std::int32_t& targetMs,
                 std::int32_t fallbackMs) {
    if (const auto v = readOrWriteBack(user, name, targetMs / 1000)) {
        targetMs = checked(name, *v, 0, INT32_MAX / 1000, fallbackMs / 1000) * 1000;
    }
}

// RERUZOZIZPATH in `section` of `store`, name compared without regard to case. An empty value
// counts as absent; one that does not fit the member is ignored rather than cut.
bool findReruzozizPath(const platform::SettingsStore& store, const QString& section,
                       CFlowmillApp& app) {
    const auto text = store.string(section, QStringLiteral("RERUZOZIZPATH"));
    if (!text || text->isEmpty()) return false;
    const QByteArray bytes = text->toUtf8();
    if (static_cast<std::size_t>(bytes.size()) > kReruzozizPathMax) {
        WriteTrace(TraceLevel::General, "Settings: RERUZOZIZPATH longer than %zu bytes ignored",
                   kReruzozizPathMax);
        return false;
    }
    std::memcpy(app.m_ReruzozizPath, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    app.m_ReruzozizPath[bytes.size()] = '\0';
    app.m_bReruzozizPathFound = 1;
    return true;
}

bool isProgramFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Neither profile names the tool (a build tree, or an install whose machine-wide settings were
// not written), or the one named is gone (its install was removed): the Reruzoziz that lies
// beside this program, as the set-up would have recorded.
bool findReruzozizBeside(const std::string& programPath, CFlowmillApp& app) {
    if (programPath.empty()) return false;
    const std::string text = (std::filesystem::path(programPath).parent_path() / "Reruzoziz").string();
    if (!isProgramFile(text) || text.size() > kReruzozizPathMax) return false;
    std::memcpy(app.m_ReruzozizPath, text.c_str(), text.size() + 1);
    app.m_bReruzozizPathFound = 1;
    return true;
}

// The trace's mask, file and debugger output; absent values are written back with their
// defaults when `writeBack`.
void readTrace(platform::SettingsStore& user, bool writeBack) {
    const auto level = user.integer(kSection, QStringLiteral("DebugLevel"));
    // A mask is a bit pattern: the unsigned spelling of a negative number is taken too.
    if (level && *level != 0 && *level >= INT32_MIN && *level <= UINT32_MAX) {
        FlowmillTrace().setMask(static_cast<std::int32_t>(static_cast<std::uint32_t>(*level)));
    } else if (level && *level != 0) {
        WriteTrace(TraceLevel::General, "Settings: DebugLevel = %lld out of range, 0 used",
                   static_cast<long long>(*level));
    } else if (writeBack) {
        user.setValue(kSection, QStringLiteral("DebugLevel"), FlowmillTrace().mask());
    }

    std::string fileName = kDefaultTraceFile;
    const auto stored = user.string(kSection, QStringLiteral("DebugFileName"));
    if (!stored || stored->isEmpty()) {
        if (writeBack) user.setValue(kSection, QStringLiteral("DebugFileName"), QString::fromLatin1(kDefaultTraceFile));
    } else if (static_cast<std::size_t>(stored->toUtf8().size()) > kTraceFileNameMax) {
        WriteTrace(TraceLevel::General, "Settings: DebugFileName longer than %zu bytes ignored",
                   kTraceFileNameMax);
    } else {
        fileName = stored->toStdString();
    }
    if (FlowmillTrace().mask() & TraceLevel::ToFile) FlowmillTrace().openFile(fileName);
    // The debugger output on standard error without a debugger, when asked for (never written
    // back: absent means off).
    if (const auto debugOutput = user.integer(kSection, QStringLiteral("DebugOutput")); debugOutput && *debugOutput != 0)
        FlowmillTrace().setDebugFd(2);
}

std::string runningProgramPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace

std::int32_t g_TcpInactivityMs = kTcpInactivityMs;
std::int32_t g_SctpInactivityMs = kSctpInactivityMs;
std::int32_t g_SctpMaxChunkInQueue = kSctpMaxChunkInQueue;
std::int32_t g_UdpInactivityMs = kUdpInactivityMs;
std::int32_t g_SendTimeoutMs = kSendTimeoutMs;
std::int32_t g_TcpReceiverPacketSize = kTcpReceiverPacketSize;
std::int32_t g_TcpConnectRetryCounter = kTcpConnectRetryCounter;
std::int32_t g_TcpNoDelay = 0;
std::int32_t g_BinaryUnits = 0;
std::int32_t g_ScientificDisplay = 1;
std::int32_t g_bCheckNewVersion = 1;
char g_RateUnits[4][12] = {"kb/s", "Mb/s", "Gb/s", "Tb/s"};
char g_SizeUnits[4][12] = {"kB", "MB", "GB", "TB"};

void applyUsedUnit(std::int32_t usedUnit) {
    g_BinaryUnits = usedUnit;
    const char* const* rate = usedUnit != 0 ? kBinaryRateUnits : kDecimalRateUnits;
    const char* const* size = usedUnit != 0 ? kBinarySizeUnits : kDecimalSizeUnits;
    for (int i = 0; i < 4; ++i) {
        std::strncpy(g_RateUnits[i], rate[i], sizeof g_RateUnits[i] - 1);
        std::strncpy(g_SizeUnits[i], size[i], sizeof g_SizeUnits[i] - 1);
    }
}

void resetSettingsGlobals() {
    g_TcpInactivityMs = kTcpInactivityMs;
    g_SctpInactivityMs = kSctpInactivityMs;
    g_SctpMaxChunkInQueue = kSctpMaxChunkInQueue;
    g_UdpInactivityMs = kUdpInactivityMs;
    g_SendTimeoutMs = kSendTimeoutMs;
    g_TcpReceiverPacketSize = kTcpReceiverPacketSize;
    g_TcpConnectRetryCounter = kTcpConnectRetryCounter;
    g_TcpNoDelay = 0;
    g_ScientificDisplay = 1;
    g_bCheckNewVersion = 1;
    applyUsedUnit(0);
}

void ReadSettings(CFlowmillApp& app, platform::SettingsStore& user,
                  const platform::SettingsStore& machine, const std::string& programPath) {
    readTrace(user, true);

    // After the trace settings: a path that is gone is traced.
    if (!findReruzozizPath(user, kSection, app) && !findReruzozizPath(machine, QString(), app)) {
        findReruzozizBeside(programPath, app);
    } else if (const std::string named = app.m_ReruzozizPath;
               !isProgramFile(named) && findReruzozizBeside(programPath, app)) {
        WriteTrace(TraceLevel::General, "Settings: RERUZOZIZPATH %s not found, %s beside this program used",
                   named.c_str(), app.m_ReruzozizPath);
    }

    readSeconds(user, "TCPInactivity", g_TcpInactivityMs, kTcpInactivityMs);
    readSeconds(user, "SCTPInactivity", g_SctpInactivityMs, kSctpInactivityMs);
    readInteger(user, "SCTPMaxChunkInQueue", g_SctpMaxChunkInQueue, kSctpMaxChunkInQueue);
    readSeconds(user, "UDPInactivity", g_UdpInactivityMs, kUdpInactivityMs);
    readSeconds(user, "SendTimeout", g_SendTimeoutMs, kSendTimeoutMs);
    if (const auto v = readOrWriteBack(user, "TCPReceiverPacketSize", g_TcpReceiverPacketSize)) {
        // The receive buffer holds 65536 bytes.
        g_TcpReceiverPacketSize =
            checked("TCPReceiverPacketSize", *v, 1, kTcpReceiveBufferBytes, kTcpReceiverPacketSize);
    }
    readInteger(user, "TCPConnectRetryCounter", g_TcpConnectRetryCounter, kTcpConnectRetryCounter);
    readInteger(user, "TCPNoDelay", g_TcpNoDelay, 0);
    readInteger(user, "EnableMultipleInstance", app.m_bMultipleInstance, 0);
    if (const auto v = readOrWriteBack(user, "RPCPort", app.m_RpcPort)) {
        app.m_RpcPort = checked("RPCPort", *v, 1, 65535, kRpcPort);
    }
    if (const auto v = readOrWriteBack(user, "UsedUnit", g_BinaryUnits)) {
        applyUsedUnit(checked("UsedUnit", *v, INT32_MIN, INT32_MAX, 0));
    }
    readInteger(user, "ScientificDisplay", g_ScientificDisplay, 1);
    app.m_bIgnoreUdpReset = 0;
    if (const auto v = readOrWriteBack(user, "IgnoreUDPReset", app.m_bIgnoreUdpReset)) {
        app.m_bIgnoreUdpReset = *v > 0 ? 1 : 0;
    }
    if (const auto v = readOrWriteBack(user, "CheckNewVersion", g_bCheckNewVersion > 0 ? 1 : 0)) {
        g_bCheckNewVersion = *v > 0 ? 1 : 0;
    }
    // Read by start-up itself; written here so that a first start shows every value.
    if (!user.integer(kSection, QStringLiteral("StartingMode"))) {
        user.setValue(kSection, QStringLiteral("StartingMode"), 0);
    }

    // For the automation tool, which starts this program from that path.
    if (!programPath.empty()) {
        user.setValue(kSection, QStringLiteral("FMV2Path"), QString::fromStdString(programPath));
    }
    user.sync();

    WriteTrace(TraceLevel::General,
               "Debug x%x TCP (inactivity %d ms Rec PacketSize %d bytes) Send timout %d ms",
               static_cast<unsigned>(FlowmillTrace().mask()), g_TcpInactivityMs,
               g_TcpReceiverPacketSize, g_SendTimeoutMs);
}

void ReadTraceSettings() {
    platform::SettingsStore user(kProgram);
    readTrace(user, false);
}

void ReadSettings() {
    platform::SettingsStore user(kProgram);
    const platform::SettingsStore machine(kProgram, platform::SettingsStore::Scope::System);
    ReadSettings(theApp, user, machine, runningProgramPath());
}

void CFlowmillApp::WriteStartingMode() {
    platform::SettingsStore user(kProgram);
    user.setValue(kSection, QStringLiteral("StartingMode"), 1);
    user.sync();
}
