// The presence of a FlowmillV2 belongs to its user and its presence name, shown with real
// processes: "-STOP" and "-UNLOAD" of FlowmillV2 and "-STOP" of Reruzoziz reach only the
// instances of their own presence name (two named instances and a default one run side by side),
// the holder of the presence, a multiple-instance start and the starts waiting at a box alike,
// whatever the length of the name; a stop request never ends a caller or a program still
// starting; and another user's sockets under the user's names neither keep FlowmillV2 from
// starting, nor are signalled, nor hide an instance.
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "InstanceRun.h"
#include "IsolatedNetwork.h"
#include "OtherUserSockets.h"
#include "TestPaths.h"
#include "ToolRun.h"

#include "flowmill/ToolWatch.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fmtest::Instance;
using fmtest::programEnvironment;

const QString kFlowmill = QString::fromStdString(fmtest::flowmillProgram());
const QString kReruzoziz = QString::fromStdString(fmtest::reruzozizProgram());

// The environment of a "-STOP" or "-UNLOAD" caller: no display.
QProcessEnvironment callerEnvironment(const QString& home, const QString& presence) {
    QProcessEnvironment env = programEnvironment(home, presence);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    return env;
}

// A caller with `option` and presence name `presence`, without a display.
int callWith(const QString& program, const char* option, const QString& home, const QString& presence) {
    return fmtest::runTool(program, {QString::fromLatin1(option)}, callerEnvironment(home, presence)).code;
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

class PresenceStopEvery : public fmtest::TempEnvTest, public ::testing::WithParamInterface<fmtest::StopCallCase> {};

// A holds the presence name, B runs under the same name in multiple-instance mode (it holds no
// socket), another multiple-instance start waits at its box 248 and a second start at its refusal
// box 146, C runs under another name: the action reaches all four of the name in their states,
// never C.
TEST_P(PresenceStopEvery, ReachesEveryInstanceOfItsNameInEveryState) {
    const fmtest::StopCallCase& c = GetParam();
    const QString home = QString::fromStdString(m_env.path());
    const QString shared = QString::fromStdString(fmtest::ownPresenceName("every"));
    Instance a(home + QStringLiteral("/a"), shared);
    Instance b(home + QStringLiteral("/b"), shared, fmtest::Start::Multiple);
    Instance boxed(home + QStringLiteral("/boxed"), shared, fmtest::Start::AtBox248);
    Instance refused(home + QStringLiteral("/refused"), shared, fmtest::Start::Refused);
    Instance other(home + QStringLiteral("/c"), QString::fromStdString(fmtest::ownPresenceName("every-other")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(boxed.start());
    ASSERT_TRUE(refused.start());
    ASSERT_TRUE(other.start());

    EXPECT_EQ(callWith(c.tool ? kReruzoziz : kFlowmill, c.option, home + QStringLiteral("/caller"), shared), 0);
    fmtest::expectReached(c, {{"A", &a}, {"B", &b}}, boxed, refused);
    EXPECT_TRUE(other.running());
    EXPECT_FALSE(other.stopTraced());
}

INSTANTIATE_TEST_SUITE_P(Table, PresenceStopEvery,
                         ::testing::Values(fmtest::StopCallCase{"FlowmillStop", false, "-STOP", false},
                                           fmtest::StopCallCase{"FlowmillUnload", false, "-UNLOAD", true},
                                           fmtest::StopCallCase{"ReruzozizStop", true, "-STOP", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FlowmillV2 started with `args` by the test, as a user starts it; killed with the object
// when still running.
class Started {
public:
    Started(const QStringList& args, const QProcessEnvironment& env) {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(kFlowmill, args);
        m_process.waitForStarted(10000);
    }
    ~Started() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // The exit code once ended within 30 s; -1 when still running, -2 when ended by a signal.
    int exitCode() {
        if (!m_process.waitForFinished(30000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    bool running() const {
        return m_process.state() == QProcess::Running && ToolProcessAlive(static_cast<pid_t>(m_process.processId()));
    }
    // How it ended, for a failure's message.
    std::string end() {
        m_process.waitForFinished(1000);
        if (m_process.state() != QProcess::NotRunning) return "still running";
        return m_process.exitStatus() == QProcess::NormalExit ? "exit code " + std::to_string(m_process.exitCode())
                                                              : "crashed: " + m_process.errorString().toStdString();
    }

private:
    QProcess m_process;
};

class StopRequestRace : public fmtest::TempEnvTest {};

// Two callers started together never take each other's request for their own end, and each
// pair's request reaches the running instance, which runs on.
TEST_F(StopRequestRace, SimultaneousCallersEndWellAndTheInstanceRunsOn) {
    const QString home = QString::fromStdString(m_env.path());
    const QString name = QString::fromStdString(fmtest::ownPresenceName("race"));
    Instance running(home + QStringLiteral("/a"), name);
    ASSERT_TRUE(running.start());
    const QProcessEnvironment env = callerEnvironment(home + QStringLiteral("/caller"), name);
    for (int pair = 0; pair < 10; ++pair) {
        const int before = running.stopsTraced();
        Started first({QStringLiteral("-STOP")}, env);
        Started second({QStringLiteral("-STOP")}, env);
        EXPECT_EQ(first.exitCode(), 0) << "pair " << pair;
        EXPECT_EQ(second.exitCode(), 0) << "pair " << pair;
        EXPECT_TRUE(fmtest::spinUntil([&] { return running.stopsTraced() > before; }, 10000)) << "pair " << pair;
    }
    EXPECT_TRUE(running.running());
}

// Programs that start while a "-STOP" caller looks for instances (multiple-instance mode, under
// the caller's presence name) hold its request until their window is up: none of them is ended
// by it.
TEST_F(StopRequestRace, ProgramsStartingBesideACallerAreNotEnded) {
    const QString home = QString::fromStdString(m_env.path());
    const QString name = QString::fromStdString(fmtest::ownPresenceName("starting"));
    Instance holder(home + QStringLiteral("/holder"), name);
    ASSERT_TRUE(holder.start());
    const QString starts = home + QStringLiteral("/starts");
    QDir().mkpath(starts + QStringLiteral("/config/Orvane"));
    {
        QFile f(starts + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\nCheckNewVersion=0\nStartingMode=1\nEnableMultipleInstance=1\n");
    }
    const QProcessEnvironment callerEnv = callerEnvironment(home + QStringLiteral("/caller"), name);
    const QProcessEnvironment startEnv = programEnvironment(starts, name);
    std::vector<std::unique_ptr<Started>> callers;
    std::vector<std::unique_ptr<Started>> programs;
    for (int i = 0; i < 20; ++i) {
        callers.push_back(std::make_unique<Started>(QStringList{QStringLiteral("-STOP")}, callerEnv));
        ::usleep(static_cast<useconds_t>(i * 2000));  // 0 to 38 ms after the caller
        programs.push_back(std::make_unique<Started>(QStringList(), startEnv));
    }
    for (auto& caller : callers) EXPECT_EQ(caller->exitCode(), 0);
    ::sleep(1);
    for (std::size_t i = 0; i < programs.size(); ++i) EXPECT_TRUE(programs[i]->running()) << "start " << i << ": " << programs[i]->end();
    EXPECT_TRUE(holder.running());
}

class LongPresenceName : public fmtest::TempEnvTest {};

// A presence name of 95 characters leaves no room for an instance address after it: the
// programs take the shorter form alike, and "-UNLOAD" ends the holder and a multiple-instance
// start of the name.
TEST_F(LongPresenceName, UnloadEndsEveryInstanceOfTheName) {
    QString name = QString::fromStdString(fmtest::ownPresenceName("long"));
    name += QString(95 - name.size(), QLatin1Char('n'));
    const QString home = QString::fromStdString(m_env.path());
    Instance a(home + QStringLiteral("/a"), name);
    Instance b(home + QStringLiteral("/b"), name, fmtest::Start::AtBox248);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    EXPECT_FALSE(a.traced("No instance address"));
    EXPECT_EQ(callWith(kFlowmill, "-UNLOAD", home + QStringLiteral("/caller"), name), 0);
    EXPECT_TRUE(a.killed());
    EXPECT_TRUE(b.killed());
}

class SquattedPresence : public fmtest::TempEnvTest {};

// Nobody binds the name as it used to be and as it is for our user: FlowmillV2 starts all the
// same (without presence), and the stop commands still find it at its instance address:
// "-STOP" stops its traffic, "-UNLOAD" ends it, and Reruzoziz's "-STOP" ends the next one; none
// of them signals the squatter or writes to it.
TEST_F(SquattedPresence, AnotherUsersSocketNeitherStopsAStartNorHidesItNorIsSignalled) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const QString name = QString::fromStdString(fmtest::ownPresenceName("squatted"));
    fmtest::OtherUserSockets squatter({name.toLocal8Bit(), platform::presenceAddress(name).toLocal8Bit()});
    ASSERT_TRUE(squatter.listening());

    const QString home = QString::fromStdString(m_env.path());
    const QString caller = home + QStringLiteral("/caller");
    {
        Instance ours(home + QStringLiteral("/stopped"), name);
        ASSERT_TRUE(ours.start());
        EXPECT_TRUE(ours.traced("held by another user"));
        EXPECT_EQ(callWith(kFlowmill, "-STOP", caller, name), 0);
        EXPECT_TRUE(fmtest::spinUntil([&] { return ours.stopTraced(); }, 10000));
        EXPECT_TRUE(ours.running());
        EXPECT_EQ(callWith(kFlowmill, "-UNLOAD", caller, name), 0);
        EXPECT_TRUE(ours.killed());
    }
    Instance ours(home + QStringLiteral("/killed"), name);
    ASSERT_TRUE(ours.start());
    EXPECT_EQ(callWith(kReruzoziz, "-STOP", caller, name), 0);
    EXPECT_TRUE(ours.killed());
    EXPECT_TRUE(squatter.alive());
    EXPECT_EQ(squatter.heard(), QByteArray());
}

// Nobody listens at an address of our presence name's instances: FlowmillV2's "-STOP" and
// "-UNLOAD" and Reruzoziz's "-STOP" reach our instance and never signal nor write to nobody's.
TEST_F(SquattedPresence, AnotherUsersInstanceAddressIsNeverReached) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const QString name = QString::fromStdString(fmtest::ownPresenceName("squatted-instance"));
    const QByteArray prefix = platform::instanceAddressPrefix(platform::presenceAddress(name));
    fmtest::OtherUserSockets squatter({prefix + "1"});
    ASSERT_TRUE(squatter.listening());

    const QString home = QString::fromStdString(m_env.path());
    const QString caller = home + QStringLiteral("/caller");
    {
        Instance ours(home + QStringLiteral("/stopped"), name);
        ASSERT_TRUE(ours.start());
        EXPECT_EQ(callWith(kFlowmill, "-STOP", caller, name), 0);
        EXPECT_TRUE(fmtest::spinUntil([&] { return ours.stopTraced(); }, 10000));
        EXPECT_EQ(callWith(kFlowmill, "-UNLOAD", caller, name), 0);
        EXPECT_TRUE(ours.killed());
    }
    Instance ours(home + QStringLiteral("/killed"), name);
    ASSERT_TRUE(ours.start());
    EXPECT_EQ(callWith(kReruzoziz, "-STOP", caller, name), 0);
    EXPECT_TRUE(ours.killed());
    EXPECT_TRUE(squatter.alive());
    EXPECT_EQ(squatter.heard(), QByteArray());
}

// Nobody listens at addresses under our instance prefix, never accepts and keeps each backlog
// full: the callers wait for those only their short budget, beside our instances, and "-STOP"
// still reaches ours, the holder and a multiple-instance start.
TEST_F(SquattedPresence, FullBacklogsUnderOurPrefixHideNoInstance) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const QString name = QString::fromStdString(fmtest::ownPresenceName("squatted-backlog"));
    const QByteArray prefix = platform::instanceAddressPrefix(platform::presenceAddress(name));
    fmtest::OtherUserSockets squatter({prefix + "1", prefix + "2", prefix + "3"}, true);
    ASSERT_TRUE(squatter.listening());

    const QString home = QString::fromStdString(m_env.path());
    Instance a(home + QStringLiteral("/a"), name);
    Instance b(home + QStringLiteral("/b"), name, fmtest::Start::Multiple);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    EXPECT_EQ(callWith(kFlowmill, "-STOP", home + QStringLiteral("/caller"), name), 0);
    EXPECT_TRUE(fmtest::spinUntil([&] { return a.stopTraced(); }, 10000));
    EXPECT_TRUE(fmtest::spinUntil([&] { return b.stopTraced(); }, 10000));
    EXPECT_TRUE(squatter.alive());
}

}  // namespace
