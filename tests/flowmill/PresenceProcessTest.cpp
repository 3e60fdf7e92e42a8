// The presence of a FlowmillV2 belongs to its user and its presence name, shown with real
// processes: "-STOP" and "-UNLOAD" of FlowmillV2 and "-STOP" of Reruzoziz reach only the
// instance of their own presence name (two named instances and a default one run side by side),
// and another user's sockets under the user's names neither keep FlowmillV2 from starting nor
// are signalled.
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "IsolatedNetwork.h"
#include "OtherUserSockets.h"
#include "ReadinessWait.h"
#include "TestPaths.h"
#include "ToolRun.h"

#include "common/Trace.h"
#include "flowmill/ToolWatch.h"
#include "platform/PresenceServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <unistd.h>

namespace {

const QString kFlowmill = QString::fromStdString(fmtest::flowmillProgram());
const QString kReruzoziz = QString::fromStdString(fmtest::reruzozizProgram());

// The environment of a program of the test: offscreen, the settings and data of `home`, the
// presence name `presence` (empty: the designed one) and a tool presence name of the test.
QProcessEnvironment programEnvironment(const QString& home, const QString& presence) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), QString::fromStdString(fmtest::ownPresenceName("tool")));
    if (presence.isEmpty()) env.remove(QStringLiteral("FLOWMILL_PRESENCE_NAME"));
    else env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), presence);
    return env;
}

// One FlowmillV2 with a receiver, its own settings folder, RPC port and trace file.
class Instance {
public:
    Instance(const QString& home, const QString& presence) : m_home(home), m_presence(presence) {}
    ~Instance() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start() {
        QDir().mkpath(m_home + QStringLiteral("/config/Orvane"));
        QFile f(m_home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nDebugLevel=%2\nDebugFileName=%3\n")
                    .arg(m_port)
                    .arg(TraceLevel::ToFile | TraceLevel::General | TraceLevel::Automation)
                    .arg(trace())
                    .toUtf8());
        f.close();
        m_process.setProcessEnvironment(programEnvironment(m_home, m_presence));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(kFlowmill, {QStringLiteral("-R")});
        return m_process.waitForStarted(10000) &&
               fmtest::readinessAnswers(m_port, 20000, [](std::int32_t v) { return v == 0; }, &m_process);
    }

    // Alive now: QProcess learns of an end only when its loop turns.
    bool running() const {
        return m_process.state() == QProcess::Running && ToolProcessAlive(static_cast<pid_t>(m_process.processId()));
    }
    bool killed() {
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit;
    }
    bool stopTraced() const {
        QFile f(trace());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Stop requested");
    }
    const QString& presence() const { return m_presence; }

private:
    QString trace() const { return m_home + QStringLiteral("/trace.log"); }

    QString m_home;
    QString m_presence;
    std::uint16_t m_port = fmtest::freePort();
    QProcess m_process;
};

// A caller with `option` and presence name `presence`, without a display.
int callWith(const QString& program, const char* option, const QString& home, const QString& presence) {
    QProcessEnvironment env = programEnvironment(home, presence);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    return fmtest::runTool(program, {QString::fromLatin1(option)}, env).code;
}

struct StopCase {
    const char* name;
    bool tool;          // Reruzoziz -STOP, else FlowmillV2 with `option`
    const char* option;
    std::size_t target;  // instance 0 or 1: named; 2: the default one
    bool ends;           // the target is killed, else its traffic is stopped
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PresenceStop : public fmtest::TempEnvTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        // The default instance holds the designed name: alone in a network namespace of its own.
        if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs root: a private network namespace for the default name";
    }
};

TEST_P(PresenceStop, ReachesTheInstanceOfItsPresenceNameOnly) {
    const StopCase& c = GetParam();
    const QString home = QString::fromStdString(m_env.path());
    std::array<std::unique_ptr<Instance>, 3> instances;
    const std::array<QString, 3> names = {QString::fromStdString(fmtest::ownPresenceName("one")),
                                          QString::fromStdString(fmtest::ownPresenceName("two")), QString()};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i] = std::make_unique<Instance>(home + QStringLiteral("/i%1").arg(i), names[i]);
        ASSERT_TRUE(instances[i]->start()) << i;
    }

    const QString caller = home + QStringLiteral("/caller");
    EXPECT_EQ(callWith(c.tool ? kReruzoziz : kFlowmill, c.option, caller, names[c.target]), 0);

    Instance& target = *instances[c.target];
    if (c.ends) {
        EXPECT_TRUE(target.killed());
    } else {
        EXPECT_TRUE(fmtest::spinUntil([&] { return target.stopTraced(); }, 10000));
        EXPECT_TRUE(target.running());
    }
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (i == c.target) continue;
        EXPECT_TRUE(instances[i]->running()) << i;
        EXPECT_FALSE(instances[i]->stopTraced()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PresenceStop,
                         ::testing::Values(StopCase{"FlowmillStopNamed", false, "-STOP", 0, false},
                                           StopCase{"FlowmillStopDefault", false, "-STOP", 2, false},
                                           StopCase{"FlowmillUnloadNamed", false, "-UNLOAD", 1, true},
                                           StopCase{"FlowmillUnloadDefault", false, "-UNLOAD", 2, true},
                                           StopCase{"ReruzozizStopNamed", true, "-STOP", 0, true},
                                           StopCase{"ReruzozizStopDefault", true, "-STOP", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class SquattedPresence : public fmtest::TempEnvTest {};

// Nobody binds the name as it used to be and as it is for our user: FlowmillV2 starts all the
// same, and neither its start nor a second start with "-STOP" or "-UNLOAD" (which find no
// instance of ours) signals the squatter or writes to it; Reruzoziz's "-STOP" neither.
TEST_F(SquattedPresence, AnotherUsersSocketNeitherStopsAStartNorIsSignalled) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const QString name = QString::fromStdString(fmtest::ownPresenceName("squatted"));
    fmtest::OtherUserSockets squatter({name.toLocal8Bit(), platform::presenceAddress(name).toLocal8Bit()});
    ASSERT_TRUE(squatter.listening());

    const QString home = QString::fromStdString(m_env.path());
    Instance ours(home + QStringLiteral("/ours"), name);
    ASSERT_TRUE(ours.start());
    EXPECT_EQ(callWith(kFlowmill, "-STOP", home + QStringLiteral("/caller"), name), 1);
    EXPECT_EQ(callWith(kFlowmill, "-UNLOAD", home + QStringLiteral("/caller"), name), 1);
    EXPECT_EQ(callWith(kReruzoziz, "-STOP", home + QStringLiteral("/caller"), name), 0);
    EXPECT_TRUE(ours.running());
    EXPECT_FALSE(ours.stopTraced());
    EXPECT_TRUE(squatter.alive());
    EXPECT_EQ(squatter.heard(), QByteArray());
}

}  // namespace
