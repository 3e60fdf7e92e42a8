/*
 * Reads the shared settings section into a plain ToolSettings value, which ReadReruzozizSettings()
 * then applies to the globals and the trace. The reading helpers turn absent, empty or
 * out-of-range data into no value, so the defaults of the structure stay in force. Writing happens
 * only where the section already exists. g_PublicFolders must hold the context folder before the
 * settings are applied, because a relative trace file name is resolved against it.
 */
#include "automaton/ToolSettings.h"

#include "common/Trace.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <limits>
#include <optional>

namespace reruzoziz {

bool g_UseLocalTime = false;
bool g_BinaryUnits = false;
platform::PublicFolders g_PublicFolders;

namespace {

const QString kProgram = QStringLiteral("FlowmillV2");
const QString kSection = QStringLiteral("Settings");
constexpr std::size_t kReruzozizPathMax = 254;  // FlowmillV2 keeps it in 255 bytes

// A value whose data is empty counts as absent.
std::optional<QString> text(const platform::SettingsStore& user, const char* name) {
    const auto v = user.string(kSection, QString::fromLatin1(name));
    if (!v || v->isEmpty()) return std::nullopt;
    return v;
}

// A 32-bit value; the unsigned spelling of a negative one is taken too (a mask is bits).
std::optional<std::int32_t> dword(const platform::SettingsStore& user, const char* name) {
    // Tested as text first, so that an empty value counts as absent whatever the integer read
    // would make of it.
    if (!text(user, name)) return std::nullopt;
    const auto v = user.integer(kSection, QString::fromLatin1(name));
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    // Going through the unsigned type keeps the low 32 bits: 4294967295 and -1 both become -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
}

}  // namespace

ToolSettings readToolSettings(const platform::SettingsStore& user) {
    ToolSettings s;
    s.sectionFound = user.hasSection(kSection);
    if (!s.sectionFound) return s;
    if (const auto name = text(user, "ReruzozizDebugFileName")) s.traceFileName = name->toStdString();
    // The flag tells a stored 0 from an absent value, which the mask alone cannot do because its
    // default is 0 too.
    if (const auto mask = dword(user, "ReruzozizDebugLevel")) {
        s.traceMask = *mask;
        s.traceMaskFound = true;
    }
    if (const auto v = dword(user, "UseLocalTime")) s.useLocalTime = *v != 0;
    // A port the traffic program would not take either keeps the default (it does the same).
    if (const auto v = dword(user, "RPCPORT"); v && *v >= 1 && *v <= 65535) s.rpcPort = *v;
    if (const auto v = dword(user, "UsedUnit")) s.binaryUnits = *v != 0;
    return s;
}

ToolSettings readToolSettings() {
    const platform::SettingsStore user(kProgram);
    return readToolSettings(user);
}

LineTextOptions lineTextOptions(const ToolSettings& settings) {
    LineTextOptions o;
    o.useLocalTime = settings.useLocalTime;
    o.binaryUnits = settings.binaryUnits;
    return o;
}

std::string traceFilePath(const std::string& name, const platform::PublicFolders& folders) {
    if (name.empty()) return {};
    if (name.front() == '/') return name;
    // Without this test the name would be joined to an empty folder and land in the root
    // directory.
    if (folders.contextFilesDir.empty()) return {};
    return folders.contextFilesDir + "/" + name;
}

std::int32_t ReadReruzozizSettings(platform::SettingsStore& user, TraceWriter& trace) {
    const ToolSettings s = readToolSettings(user);
    g_UseLocalTime = s.useLocalTime;
    g_BinaryUnits = s.binaryUnits;
    trace.setMask(s.traceMask);
    const std::string path = traceFilePath(s.traceFileName, g_PublicFolders);
    if (!path.empty()) {
        // The folder may not exist yet: the public folders are made later in start-up.
        platform::makePublicFolders(g_PublicFolders);
        trace.openFile(path);
    }
    // A level that is empty or does not fit 32 bits also counts as not found, so it is replaced by
    // 0 as well.
    if (s.sectionFound && !s.traceMaskFound) {
        user.setValue(kSection, QStringLiteral("ReruzozizDebugLevel"), 0);
        user.sync();
    }
    // The mask is switched to General for this one line, so that it does not depend on the stored
    // level, and then restored. It comes after openFile() so that a configured trace file can
    // receive it.
    const std::int32_t mask = trace.mask();
    trace.setMask(TraceLevel::General);
    trace.write(TraceLevel::General, "AutFMV2: DebugLevel x%x Port %d", static_cast<unsigned>(mask),
                static_cast<int>(s.rpcPort));
    trace.setMask(mask);
    return s.rpcPort;
}

bool writeReruzozizPath(platform::SettingsStore& user, const std::string& programPath) {
    if (programPath.empty() || programPath.size() > kReruzozizPathMax || !user.hasSection(kSection)) return false;
    // A name the file would hold as another one would start another program.
    const std::optional<QString> path = platform::storableName(programPath);
    if (!path) {
        ReruzozizTrace().write(TraceLevel::General, "ReruzozizPath not recorded: the name is not UTF-8 (%s)",
                               programPath.c_str());
        return false;
    }
    const bool ok = user.setValue(kSection, QStringLiteral("ReruzozizPath"), *path);
    // sync() stands first so that it runs even when setValue() failed; the result is true only if
    // both succeeded.
    return user.sync() && ok;
}

bool writeUseLocalTime(platform::SettingsStore& user, bool useLocalTime) {
    if (!user.hasSection(kSection)) return false;
    const bool ok = user.setValue(kSection, QStringLiteral("UseLocalTime"), useLocalTime ? 1 : 0);
    return user.sync() && ok;
}

}  // namespace reruzoziz
