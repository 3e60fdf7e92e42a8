/*
 * Runs ReadSettings on real INI files in a temporary environment and checks what ends up in the
 * globals and the application object, what the file holds afterwards, and in some tests what is
 * traced. A typical test stores values through SettingsStore, calls read(), and looks at the file
 * with a small parser of its own, so that QSettings does not vouch for itself. Because the results
 * land in process-wide globals and the shared trace, the fixture resets both before and after a
 * test. The last tests follow the search for the Reruzoziz path: user profile, machine-wide
 * profile, then the program's own folder.
 */
#include "core/Settings.h"

#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "platform/SettingsStore.h"
#include "TempEnv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using Ini = std::map<std::string, std::string>;

// A plain reader of one INI section, independent of QSettings.
Ini readSection(const std::string& file, const std::string& section) {
    Ini values;
    std::ifstream in(file);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        // getline removes just the \n; in a file with CR LF ends the value would otherwise be
        // "5\r".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            // Any header line sets the flag anew, so the next section ends this one. The name has
            // to match exactly, letter case included.
            inSection = line == "[" + section + "]";
        } else if (inSection && line.find('=') != std::string::npos) {
            // Split at the first '=', so a value may contain more of them. A key that appears
            // twice keeps its last value, and a file that cannot be opened gives an empty map.
            const auto eq = line.find('=');
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

std::string readAll(const std::string& file) {
    // Binary, so that the CR LF line ends of the trace file are kept for the test that matches
    // them.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsTest : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        resetSettingsGlobals();
        FlowmillTrace().setMask(0);
        // Trace output goes here during a test and does not mix with the test report.
        m_devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        FlowmillTrace().setDebugFd(m_devNull);
    }
    void TearDown() override {
        FlowmillTrace().closeFile();
        FlowmillTrace().setMask(0);
        // The trace has to let go of the descriptor before it is closed, or later output would go
        // to a closed or reused number.
        FlowmillTrace().setDebugFd(2);
        ::close(m_devNull);
        resetSettingsGlobals();
    }

    std::string userFile() const { return m_env.file("config/Orvane/FlowmillV2.ini"); }

    void store(const char* name, const QVariant& value, bool machine = false) {
        platform::SettingsStore s(QStringLiteral("FlowmillV2"),
                                  machine ? platform::SettingsStore::Scope::System : platform::SettingsStore::Scope::User);
        // User values go into the group "Settings", machine-wide ones to the top level without a
        // group.
        s.setValue(machine ? QString() : QStringLiteral("Settings"), QString::fromLatin1(name), value);
        // Written out now, because read() opens stores of its own and has to find the value.
        s.sync();
    }

    void read(const std::string& programPath = "/opt/flowmill/FlowmillV2") {
        // New store objects on each call, so the values come from the files as they would at a
        // program start.
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        const platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
        ReadSettings(m_app, user, machine, programPath);
    }

    // An executable file at `relative` in the temporary folder.
    std::string executable(const std::string& relative) {
        const std::string path = m_env.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Lives through the whole test: a second read() starts from the members that the first one
    // left.
    CFlowmillApp m_app;
    int m_devNull = -1;
};

TEST_F(SettingsTest, FirstStartWritesEveryDefault) {
    read();
    // The whole section is compared, so a missing key fails the test and so does an additional
    // one.
    const Ini want = {
        {"DebugLevel", "0"},           {"DebugFileName", "FMV2_DEBUG.LOG"}, {"TCPInactivity", "5"},
        {"SCTPInactivity", "5"},       {"SCTPMaxChunkInQueue", "50"},       {"UDPInactivity", "5"},
        {"SendTimeout", "10"},         {"TCPReceiverPacketSize", "8192"},   {"TCPConnectRetryCounter", "1"},
        {"TCPNoDelay", "0"},           {"EnableMultipleInstance", "0"},     {"RPCPort", "1003"},
        {"UsedUnit", "0"},             {"ScientificDisplay", "1"},          {"IgnoreUDPReset", "0"},
        {"CheckNewVersion", "1"},      {"FMV2Path", "/opt/flowmill/FlowmillV2"}, {"StartingMode", "0"}};
    EXPECT_EQ(readSection(userFile(), "Settings"), want);
    // The file counts in seconds and the globals in milliseconds: 5 becomes 5000.
    EXPECT_EQ(g_TcpInactivityMs, 5000);
    EXPECT_EQ(g_SendTimeoutMs, 10000);
    EXPECT_EQ(g_TcpReceiverPacketSize, 8192);
    EXPECT_EQ(m_app.m_RpcPort, 1003);
    EXPECT_EQ(g_bCheckNewVersion, 1);
    EXPECT_FALSE(m_app.m_bReruzozizPathFound);
    // DebugLevel 0 opens no trace file, although a file name has been recorded.
    EXPECT_FALSE(FlowmillTrace().fileActive());
}

TEST_F(SettingsTest, RealStartRecordsTheRunningProgram) {
    // The form without arguments finds the stores and the program path itself, so the recorded
    // path has to be what /proc/self/exe points to.
    ReadSettings();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(readSection(userFile(), "Settings")["FMV2Path"], self);
}

TEST_F(SettingsTest, WriteStartingModeStoresOne) {
    // Leaves StartingMode at "0", so the "1" found below can come only from WriteStartingMode.
    read();
    m_app.WriteStartingMode();
    EXPECT_EQ(readSection(userFile(), "Settings")["StartingMode"], "1");
}

// One stored value, what it becomes and what the file holds afterwards.
struct ValueCase {
    const char* name;
    const char* key;
    const char* stored;
    // A getter instead of a value, because the result exists only after read() has run.
    std::int32_t (*kept)(const CFlowmillApp&);
    std::int32_t want;
    const char* fileAfter;
};

// The getters share one signature, so that the table can hold globals and application members
// alike; those for globals ignore the argument.
std::int32_t tcpInactivity(const CFlowmillApp&) { return g_TcpInactivityMs; }
std::int32_t udpInactivity(const CFlowmillApp&) { return g_UdpInactivityMs; }
std::int32_t sendTimeout(const CFlowmillApp&) { return g_SendTimeoutMs; }
std::int32_t receiveSize(const CFlowmillApp&) { return g_TcpReceiverPacketSize; }
std::int32_t rpcPort(const CFlowmillApp& app) { return app.m_RpcPort; }
std::int32_t ignoreUdpReset(const CFlowmillApp& app) { return app.m_bIgnoreUdpReset; }
std::int32_t checkNewVersion(const CFlowmillApp&) { return g_bCheckNewVersion; }
std::int32_t multipleInstance(const CFlowmillApp& app) { return app.m_bMultipleInstance; }
std::int32_t noDelay(const CFlowmillApp&) { return g_TcpNoDelay; }
std::int32_t retries(const CFlowmillApp&) { return g_TcpConnectRetryCounter; }

// SettingsTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StoredValue : public SettingsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(StoredValue, IsTakenOrFallsBack) {
    const ValueCase& c = GetParam();
    store(c.key, QString::fromLatin1(c.stored));
    read();
    EXPECT_EQ(c.kept(m_app), c.want);
    const Ini after = readSection(userFile(), "Settings");
    // Looked up in the spelling that was stored: "tcpinactivity" has to stay in the file under
    // that name.
    const auto it = after.find(c.key);
    ASSERT_NE(it, after.end());
    EXPECT_EQ(it->second, c.fileAfter);
}

// There are two ways back to the default. A value of -1 or one that is no number counts as absent,
// and the default is written to the file. A number out of range is left in the file and just not
// used: 3000000 s would be 3000000000 ms, more than 2147483647. The receive size takes 65536 but
// neither 0 nor 100000, and the port neither 0 nor 70000. Numbers may be hexadecimal, 0x10 being
// 16.
INSTANTIATE_TEST_SUITE_P(Cases, StoredValue, ::testing::Values(
    ValueCase{"inactivity_seconds_to_ms", "TCPInactivity", "2", tcpInactivity, 2000, "2"},
    ValueCase{"stored_minus_one_is_absent", "TCPInactivity", "-1", tcpInactivity, 5000, "5"},
    ValueCase{"text_is_absent", "TCPInactivity", "abc", tcpInactivity, 5000, "5"},
    ValueCase{"negative_timeout_falls_back", "TCPInactivity", "-5", tcpInactivity, 5000, "-5"},
    ValueCase{"ms_overflow_falls_back", "TCPInactivity", "3000000", tcpInactivity, 5000, "3000000"},
    ValueCase{"name_case_ignored", "tcpinactivity", "3", tcpInactivity, 3000, "3"},
    ValueCase{"zero_inactivity_taken", "UDPInactivity", "0", udpInactivity, 0, "0"},
    ValueCase{"negative_send_timeout", "SendTimeout", "-3", sendTimeout, 10000, "-3"},
    ValueCase{"receive_size_above_buffer", "TCPReceiverPacketSize", "100000", receiveSize, 8192, "100000"},
    ValueCase{"receive_size_whole_buffer", "TCPReceiverPacketSize", "65536", receiveSize, 65536, "65536"},
    ValueCase{"receive_size_zero", "TCPReceiverPacketSize", "0", receiveSize, 8192, "0"},
    ValueCase{"receive_size_negative", "TCPReceiverPacketSize", "-7", receiveSize, 8192, "-7"},
    ValueCase{"port_taken", "RPCPort", "2000", rpcPort, 2000, "2000"},
    ValueCase{"port_zero", "RPCPort", "0", rpcPort, 1003, "0"},
    ValueCase{"port_too_high", "RPCPort", "70000", rpcPort, 1003, "70000"},
    ValueCase{"udp_reset_negative_off", "IgnoreUDPReset", "-5", ignoreUdpReset, 0, "-5"},
    ValueCase{"udp_reset_three_on", "IgnoreUDPReset", "3", ignoreUdpReset, 1, "3"},
    ValueCase{"version_check_off", "CheckNewVersion", "0", checkNewVersion, 0, "0"},
    ValueCase{"version_check_any_positive", "CheckNewVersion", "5", checkNewVersion, 1, "5"},
    ValueCase{"multiple_instance", "EnableMultipleInstance", "1", multipleInstance, 1, "1"},
    ValueCase{"no_delay", "TCPNoDelay", "1", noDelay, 1, "1"},
    ValueCase{"retries_hex", "TCPConnectRetryCounter", "0x10", retries, 16, "0x10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, UsedUnitOtherThanZeroMeansBinary) {
    store("UsedUnit", 2);
    read();
    // The stored 2 is kept as it is, not turned into 1 as the on/off settings in the table above
    // are.
    EXPECT_EQ(g_BinaryUnits, 2);
    EXPECT_STREQ(g_RateUnits[0], "Kib/s");
    EXPECT_STREQ(g_RateUnits[3], "Tib/s");
    EXPECT_STREQ(g_SizeUnits[0], "kiB");
    EXPECT_STREQ(g_SizeUnits[1], "MiB");
}

TEST_F(SettingsTest, TraceFileOpenedFromDebugLevel) {
    store("DebugLevel", "0x10101");
    // An empty name counts as absent: the default name is used and also written to the file.
    store("DebugFileName", "");
    read();
    EXPECT_EQ(readSection(userFile(), "Settings")["DebugFileName"], "FMV2_DEBUG.LOG");
    EXPECT_EQ(readSection(userFile(), "Settings")["DebugLevel"], "0x10101");
    EXPECT_EQ(FlowmillTrace().mask(), 0x10101);
    // The level was given as hexadecimal text; besides setting the mask it has to have opened the
    // file, or there is nothing to read below.
    ASSERT_TRUE(FlowmillTrace().fileActive());
    // Closed before reading, so that the text is complete.
    FlowmillTrace().closeFile();
    const std::string text = readAll(m_env.file("FMV2_DEBUG.LOG"));
    // Matched letter for letter, "timout" included, with the mask in hexadecimal, the timeouts in
    // milliseconds and a CR LF end. Only the time of day is left open.
    EXPECT_TRUE(std::regex_search(text, std::regex(
        R"(\n\d\d:\d\d:\d\d-\d\d\d:Debug x10101 TCP \(inactivity 5000 ms Rec PacketSize 8192 bytes\) Send timout 10000 ms\r\n)")))
        << text;
}

TEST_F(SettingsTest, OverlongTraceFileNameIsIgnoredNotCut) {
    // 304 characters. Cutting the name would create a file nobody asked for, so the default name
    // is used instead; unlike an empty name, the stored one stays in the settings.
    const std::string longName = std::string(300, 'x') + ".log";
    store("DebugLevel", 0x10001);
    store("DebugFileName", QString::fromStdString(longName));
    read();
    EXPECT_TRUE(FlowmillTrace().fileActive());
    EXPECT_TRUE(std::filesystem::exists(m_env.file("FMV2_DEBUG.LOG")));
    EXPECT_EQ(readSection(userFile(), "Settings")["DebugFileName"], longName);
}

struct PathCase {
    const char* name;
    const char* userKey;  // nullptr: nothing in the user profile
    std::string userValue;
    const char* machineValue;  // nullptr: nothing machine-wide
    bool found;
    std::string want;
};

class ReruzozizPath : public SettingsTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ReruzozizPath, UserBeforeMachine) {
    const PathCase& c = GetParam();
    if (c.userKey) store(c.userKey, QString::fromStdString(c.userValue));
    // The key has the same name in both profiles; the last argument sends this one to the
    // machine-wide file.
    if (c.machineValue) store("RERUZOZIZPATH", QString::fromLatin1(c.machineValue), true);
    read();
    EXPECT_EQ(m_app.m_bReruzozizPathFound != 0, c.found);
    EXPECT_EQ(std::string(m_app.m_ReruzozizPath), c.want);
}

// The limit lies between the two long rows: 1 + 253 = 254 characters are taken, while 255 are
// ignored and the machine-wide value is used. An empty user value is passed over in the same way.
// Where a path is found, it stays recorded although no such tool was created and none lies beside
// the program.
INSTANTIATE_TEST_SUITE_P(Cases, ReruzozizPath, ::testing::Values(
    PathCase{"machine_only", nullptr, "", "/opt/r/Reruzoziz", true, "/opt/r/Reruzoziz"},
    PathCase{"user_wins", "RERUZOZIZPATH", "/home/u/Reruzoziz", "/opt/r/Reruzoziz", true, "/home/u/Reruzoziz"},
    PathCase{"name_case_ignored", "ReruzozizPath", "/home/u/R", nullptr, true, "/home/u/R"},
    PathCase{"empty_user_value_skipped", "RERUZOZIZPATH", "", "/opt/r/Reruzoziz", true, "/opt/r/Reruzoziz"},
    PathCase{"overlong_ignored", "RERUZOZIZPATH", "/" + std::string(254, 'p'), "/opt/r/R", true, "/opt/r/R"},
    PathCase{"longest_that_fits", "RERUZOZIZPATH", "/" + std::string(253, 'p'), nullptr, true,
             "/" + std::string(253, 'p')},
    PathCase{"nowhere", nullptr, "", nullptr, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ReruzozizBesideTheProgramWhenNoProfileNamesIt) {
    const std::string folder = m_env.file("bin");
    std::filesystem::create_directories(folder);
    const std::string tool = folder + "/Reruzoziz";
    std::ofstream(tool) << "#!/bin/sh\n";
    // Readable and writable but not executable. The second half changes just this permission, so
    // the execute bit alone decides.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    read(folder + "/FlowmillV2");
    EXPECT_FALSE(m_app.m_bReruzozizPathFound) << "a file that cannot be run is no tool";

    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    read(folder + "/FlowmillV2");
    EXPECT_TRUE(m_app.m_bReruzozizPathFound);
    EXPECT_EQ(std::string(m_app.m_ReruzozizPath), tool);

    // A recorded path wins over the one beside.
    m_app.m_bReruzozizPathFound = 0;
    m_app.m_ReruzozizPath[0] = '\0';
    const std::string recorded = executable("opt/Reruzoziz");
    store("RERUZOZIZPATH", QString::fromStdString(recorded), true);
    read(folder + "/FlowmillV2");
    EXPECT_EQ(std::string(m_app.m_ReruzozizPath), recorded);
}

// A recorded tool that is gone (its install was removed), in either profile: the one beside the
// program, with a trace line that says so. With none beside, the recorded path stays (the
// Automation Tool menu then says it cannot start it).
TEST_F(SettingsTest, AGoneToolPathGivesTheToolBesideAndSaysSo) {
    const std::string tool = executable("bin/Reruzoziz");
    const std::string traceFile = m_env.file("trace.txt");
    for (const bool machine : {false, true}) {
        // The machine-wide pass needs an empty user profile: the value stored there by the first
        // pass would win.
        std::filesystem::remove(m_env.file("config/Orvane/FlowmillV2.ini"));
        store("RERUZOZIZPATH", QStringLiteral("/gone/bin/Reruzoziz"), machine);
        for (const bool beside : {true, false}) {
            // Truncated for each run, so the text read below comes from this run alone.
            const int fd = ::open(traceFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            FlowmillTrace().setDebugFd(fd);
            // SetUp turned tracing off; the line looked for needs this level.
            FlowmillTrace().setMask(TraceLevel::General);
            m_app.m_bReruzozizPathFound = 0;
            m_app.m_ReruzozizPath[0] = '\0';
            // No tool was put into "elsewhere", so the second run has nothing beside the program
            // to fall back on.
            read(beside ? m_env.file("bin/FlowmillV2") : m_env.file("elsewhere/FlowmillV2"));
            // Back to /dev/null before fd is closed, so the trace never holds a closed descriptor.
            FlowmillTrace().setDebugFd(m_devNull);
            ::close(fd);
            EXPECT_TRUE(m_app.m_bReruzozizPathFound) << machine << beside;
            EXPECT_EQ(std::string(m_app.m_ReruzozizPath), beside ? tool : "/gone/bin/Reruzoziz") << machine;
            // The comparison with `beside` works both ways: the line has to be there when the tool
            // beside was used and must be missing when the recorded path stayed.
            EXPECT_EQ(readAll(traceFile).find("Settings: RERUZOZIZPATH /gone/bin/Reruzoziz not found, " + tool +
                                              " beside this program used") != std::string::npos,
                      beside)
                << readAll(traceFile);
        }
    }
}

}  // namespace
