// FlowmillV2 for a normal user: the install step gives the installed program exactly the rights
// for raw ICMP sockets and ports below 1024; run as uid nobody it pings and serves automation on a low
// port, and its "-STOP" and "-UNLOAD" reach every instance of nobody's; without the rights it says
// which one is missing and how to mend it, and goes on.
// Setting file capabilities needs root, setcap/getcap and a file system with extended
// attributes: without them the tests skip.
#include "InstanceRun.h"
#include "NobodyFolder.h"
#include "ReadinessWait.h"
#include "TestPaths.h"
#include "ToolRun.h"
#include "TestPorts.h"

#include "automation/AutomationClient.h"
#include "automation/AutomationProcedures.h"
#include "common/Trace.h"
#include "core/ContextBlock.h"
#include "core/ContextFile.h"
#include "core/LoopbackContext.h"
#include "flowmill/FlowmillProgram.h"
#include "platform/EventLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
const QString kRights = QStringLiteral("cap_net_raw,cap_net_bind_service+ep");

using fmtest::ToolRun;

// A port below 1024 nobody listens on (root may bind it); 0 when none is free.
std::uint16_t freeLowPort() {
    for (std::uint16_t port = 1003; port > 900; --port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 0;
}

class NetworkRights : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root: sets file capabilities and runs the program as uid nobody";
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
        m_setcap = QStandardPaths::findExecutable(QStringLiteral("setcap"), sbin);
        m_getcap = QStandardPaths::findExecutable(QStringLiteral("getcap"), sbin);
        if (m_setcap.isEmpty() || m_getcap.isEmpty()) GTEST_SKIP() << "setcap/getcap missing (libcap2-bin)";
        // uid nobody must reach the installed program, wherever the build and TMPDIR lie.
        if (!m_dir.isValid()) GTEST_SKIP() << m_dir.whyNot().toStdString();
        const QString prefix = m_dir.filePath(QStringLiteral("prefix"));
        // The machine-wide settings the install step writes stay in the test's folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DESTDIR"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("system")));
        const ToolRun install = fmtest::runTool(QStringLiteral(FLOWMILL_CMAKE_COMMAND),
                                    {"--install", QString::fromStdString(fmtest::buildDir()), "--prefix", prefix}, env);
        ASSERT_EQ(install.code, 0) << install.output.toStdString();
        m_installOutput = install.output;
        m_program = prefix + QStringLiteral("/bin/FlowmillV2");
        ASSERT_TRUE(QFile::exists(m_program));
        makeNobodyHome();
    }

    void TearDown() override {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The capabilities getcap shows on the installed program ("" when none).
    QString fileRights() {
        const ToolRun r = fmtest::runTool(m_getcap, {m_program});
        QString text = r.output.trimmed();
        if (!text.startsWith(m_program)) return {};
        text = text.mid(m_program.size()).trimmed();
        if (text.startsWith(QLatin1Char('='))) text = text.mid(1).trimmed();  // older getcap
        return text;
    }

    // Skips when the install step could not set the rights (no CAP_SETFCAP, no xattrs).
    bool rightsSet() { return !fileRights().isEmpty(); }

    void makeNobodyHome() {
        m_home = m_dir.filePath(QStringLiteral("home"));
        m_trace = m_home + QStringLiteral("/trace.log");
        ASSERT_TRUE(QDir().mkpath(m_home + QStringLiteral("/export")));
        ASSERT_TRUE(fmtest::makeHomeOf(m_home, kNobody));
    }

    void writeSettings(std::uint16_t rpcPort) {
        const QString path = m_home + QStringLiteral("/config/Orvane/FlowmillV2.ini");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nDebugLevel=%2\nDebugFileName=%3\n")
                    .arg(rpcPort)
                    .arg(TraceLevel::ToFile | TraceLevel::General)
                    .arg(m_trace)
                    .toUtf8());
        f.close();
        ASSERT_EQ(::chown(path.toLocal8Bit().constData(), kNobody, kNobody), 0);
    }

    // The installed program as uid nobody, offscreen, with its settings in nobody's folders.
    void startAsNobody(const QStringList& args = {QStringLiteral("-R")}) {
        const QString presence = QStringLiteral("fmv2-test-rights-%1").arg(::getpid());
        m_process.setProcessEnvironment(fmtest::otherUserEnvironment(fmtest::programEnvironment(m_home, presence), m_home));
        m_process.setWorkingDirectory(m_home);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        fmtest::runAs(m_process, kNobody);
        m_process.start(m_program, args);
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    // The child could not become uid nobody (a container without CAP_SETUID).
    bool couldNotSwitchUser() {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 126;
    }

    // Polls the version call until it answers; bounded.
    std::optional<std::int32_t> versionAnswer(std::uint16_t port) {
        AutomationClient client(FlowmillTrace(), port);
        client.BindRPC(1);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && m_process.state() == QProcess::Running) {
            const RpcCallResult r = client.VersionOfFMV2();
            if (r.ok()) return r.value;
            QThread::msleep(100);
        }
        return std::nullopt;
    }

    static std::string fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(no file " + path.toStdString() + ")";
    }

    QStringList traceLinesWith(const QString& text) {
        QFile f(m_trace);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.contains(text)) lines << line;
        return lines;
    }

    // A context whose sender #01 pings 127.0.0.1 and exports its statistics to nobody's folder.
    QString savePingContext() {
        ContextBlock b = MakeLoopbackContext(fmtest::freePort(), (m_home + QStringLiteral("/export")).toStdString(), 0);
        ConnectionConfig& ping = b.sender[0];
        ping.protocol = static_cast<std::int32_t>(TrafficProtocol::Icmp);
        ping.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv4Only);
        // 100-byte requests every 100 ms, as a ping does.
        for (auto [g, value] : {std::pair{&ping.generator.size, 100}, std::pair{&ping.generator.delay, 100}}) {
            g->mode = static_cast<std::int32_t>(ValueMode::Fixed);
            g->fixed = value;
        }
        const std::string path = (m_home + QStringLiteral("/ping.Ctx")).toStdString();
        std::string error;
        EXPECT_TRUE(SaveContextFile(path, b, error)) << error;
        EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        return QString::fromStdString(path);
    }

    // The packets received by the ping row (the 11th field of its periodic export line).
    std::int64_t pingReplies() {
        QFile f(m_home + QStringLiteral("/export/sender-export.txt"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        std::int64_t most = 0;
        for (const QString& line : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() > 10 && fields[0] == QStringLiteral("Connection #01 (ICMP)"))
                most = std::max<std::int64_t>(most, fields[10].toLongLong());
        }
        return most;
    }

    // A session-end close once the window is up (the readiness query says so).
    int closeForSessionEnd(std::uint16_t port) {
        fmtest::readinessAnswers(port, 20000, [](std::int32_t value) { return value != 3; }, &m_process);  // 3: not up yet
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    fmtest::NobodyFolder m_dir;
    QString m_setcap;
    QString m_getcap;
    QString m_program;
    QString m_installOutput;
    QString m_home;
    QString m_trace;
    QProcess m_process;
};

TEST_F(NetworkRights, InstallAsRootSetsExactlyTheTwoRights) {
    if (!rightsSet()) GTEST_SKIP() << "file capabilities could not be set here: " << m_installOutput.toStdString();
    EXPECT_TRUE(m_installOutput.contains(QStringLiteral("Set ") + kRights)) << m_installOutput.toStdString();
    const QString rights = fileRights();
    EXPECT_TRUE(rights == QStringLiteral("cap_net_bind_service,cap_net_raw=ep") ||
                rights == QStringLiteral("cap_net_bind_service,cap_net_raw+ep"))
        << rights.toStdString();
}

TEST_F(NetworkRights, NobodyWithTheRightsPingsAndServesAutomationOnALowPort) {
    if (!rightsSet()) GTEST_SKIP() << "file capabilities could not be set here: " << m_installOutput.toStdString();
    const std::uint16_t port = freeLowPort();
    if (port == 0) GTEST_SKIP() << "no free port below 1024";
    writeSettings(port);
    startAsNobody({QStringLiteral("-CONTEXT:") + savePingContext(), QStringLiteral("-S01")});
    const std::optional<std::int32_t> version = versionAnswer(port);
    if (couldNotSwitchUser()) GTEST_SKIP() << "cannot switch to uid nobody here";
    EXPECT_EQ(version, std::optional<std::int32_t>(kAutomationVersionWord));
    // The ping row gets replies (bounded wait).
    QElapsedTimer t;
    t.start();
    while (pingReplies() == 0 && t.elapsed() < 15000 && m_process.state() == QProcess::Running) QThread::msleep(200);
    EXPECT_GT(pingReplies(), 0) << fileText(m_home + QStringLiteral("/export/sender-export.txt")) << fileText(m_trace);
    EXPECT_EQ(closeForSessionEnd(port), 0);
    EXPECT_TRUE(traceLinesWith(QStringLiteral("CAP_NET")).isEmpty()) << traceLinesWith(QStringLiteral("CAP_NET")).join('\n').toStdString();
}

TEST_F(NetworkRights, NobodyWithoutTheRightsIsToldWhyAndGoesOn) {
    if (rightsSet()) {
        ASSERT_EQ(fmtest::runTool(m_setcap, {"-r", m_program}).code, 0);
    }
    const std::uint16_t port = fmtest::freePort();
    writeSettings(port);
    startAsNobody();
    // The program goes on: it answers on an ordinary port.
    const std::optional<std::int32_t> version = versionAnswer(port);
    if (couldNotSwitchUser()) GTEST_SKIP() << "cannot switch to uid nobody here";
    EXPECT_EQ(version, std::optional<std::int32_t>(kAutomationVersionWord));
    EXPECT_EQ(closeForSessionEnd(port), 0);
    const QStringList lines = traceLinesWith(QStringLiteral("CAP_NET_RAW"));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("setcap ") + kRights + QLatin1Char(' ') + m_program))
        << lines[0].toStdString();
}

class NetworkRightsStop : public NetworkRights, public ::testing::WithParamInterface<fmtest::StopCallCase> {
protected:
    // `option` of the installed `program` as nobody, without a display; its exit code (-1: it did
    // not end in time, -2: it crashed, 126: it could not become nobody).
    int callAsNobody(const QString& program, const char* option, const QString& presence) {
        const QString home = m_dir.filePath(QStringLiteral("caller"));
        if (!fmtest::makeHomeOf(home, kNobody)) return -1;
        QProcessEnvironment env = fmtest::otherUserEnvironment(fmtest::programEnvironment(home, presence), home);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess caller;
        caller.setProcessEnvironment(env);
        caller.setWorkingDirectory(home);
        caller.setProcessChannelMode(QProcess::ForwardedChannels);
        fmtest::runAs(caller, kNobody);
        caller.start(program, {QString::fromLatin1(option)});
        if (!caller.waitForFinished(60000)) {
            caller.kill();
            caller.waitForFinished(5000);
            return -1;
        }
        return caller.exitStatus() == QProcess::NormalExit ? caller.exitCode() : -2;
    }
};

// Nobody runs the installed program with its rights, so the kernel keeps each instance's
// environment closed to nobody: A holds the presence name, B runs under it in multiple-instance
// mode, another multiple-instance start waits at its box 248 and a second start at its refusal
// box 146, C runs under another name, and root runs one under the same name. Nobody's caller
// reaches the four of nobody's name, never C nor root's.
TEST_P(NetworkRightsStop, ReachesEveryInstanceOfTheUserAndNoOther) {
    if (!rightsSet()) GTEST_SKIP() << "file capabilities could not be set here: " << m_installOutput.toStdString();
    const fmtest::StopCallCase& c = GetParam();
    const QString name = QStringLiteral("fmv2-test-rights-stop-%1").arg(::getpid());
    using fmtest::Start;
    fmtest::Instance a(m_dir.filePath(QStringLiteral("a")), name, Start::Holder, kNobody, m_program);
    fmtest::Instance b(m_dir.filePath(QStringLiteral("b")), name, Start::Multiple, kNobody, m_program);
    fmtest::Instance boxed(m_dir.filePath(QStringLiteral("boxed")), name, Start::AtBox248, kNobody, m_program);
    fmtest::Instance refused(m_dir.filePath(QStringLiteral("refused")), name, Start::Refused, kNobody, m_program);
    fmtest::Instance other(m_dir.filePath(QStringLiteral("c")), name + QStringLiteral("-other"), Start::Holder, kNobody,
                           m_program);
    fmtest::Instance roots(m_dir.filePath(QStringLiteral("root")), name, Start::Holder, std::nullopt, m_program);
    const bool started = a.start();
    if (!started && a.couldNotSwitchUser()) GTEST_SKIP() << "cannot switch to uid nobody here";
    ASSERT_TRUE(started);
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(boxed.start());
    ASSERT_TRUE(refused.start());
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(roots.start());

    const QString program = c.tool ? QFileInfo(m_program).absolutePath() + QStringLiteral("/Reruzoziz") : m_program;
    EXPECT_EQ(callAsNobody(program, c.option, name), 0);
    fmtest::expectReached(c, {{"A", &a}, {"B", &b}}, boxed, refused);
    for (fmtest::Instance* spared : {&other, &roots}) {
        EXPECT_TRUE(spared->running()) << (spared == &other ? "C" : "root's");
        EXPECT_FALSE(spared->stopTraced()) << (spared == &other ? "C" : "root's");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkRightsStop,
                         ::testing::Values(fmtest::StopCallCase{"FlowmillStop", false, "-STOP", false},
                                           fmtest::StopCallCase{"FlowmillUnload", false, "-UNLOAD", true},
                                           fmtest::StopCallCase{"ReruzozizStop", true, "-STOP", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MissingRights, EachMissingRightIsOneEventLogLineWithItsRemedy) {
    std::vector<std::pair<std::string, std::string>> entries;
    platform::SetEventLogSink([&](const std::string& source, const std::string& text) { entries.emplace_back(source, text); });
    ReportMissingRights({true, 1}, 1003, "/opt/fm/bin/FlowmillV2");
    EXPECT_TRUE(entries.empty());
    ReportMissingRights({false, 1024}, 1003, "/opt/fm/bin/FlowmillV2");
    platform::SetEventLogSink({});
    ASSERT_EQ(entries.size(), 2u);
    const char* rights[] = {"CAP_NET_RAW", "CAP_NET_BIND_SERVICE"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, "FlowmillV2");
        EXPECT_NE(entries[i].second.find(rights[i]), std::string::npos) << entries[i].second;
        EXPECT_NE(entries[i].second.find("setcap cap_net_raw,cap_net_bind_service+ep /opt/fm/bin/FlowmillV2"),
                  std::string::npos)
            << entries[i].second;
    }
}

}  // namespace
