// The stop commands as users run them, with real processes: Reruzoziz's "-STOP" ends every
// other Reruzoziz of the caller's user and tool presence name in every state (its main frame
// up, a second start at box 61218, running without presence beside another user's socket),
// never another name's or another user's, and two callers at once both end; another user's
// flood at an instance address, or a listener of theirs at the presence address that answers no
// probe, hides no instance from "-UNLOAD" or Reruzoziz's "-STOP"; and an
// instance address of the caller's user that it cannot reach is traced and never reported as
// success.
#include "ConnectionFlood.h"
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "InstanceRun.h"
#include "NobodyFolder.h"
#include "OtherUserSockets.h"
#include "TestPaths.h"

#include "platform/InstanceAddress.h"
#include "platform/PresenceServer.h"
#include "platform/UniqueFd.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using fmtest::Instance;
using fmtest::ToolInstance;
using fmtest::ToolStart;

constexpr uid_t kNobody = 65534;
const QString kFlowmill = QString::fromStdString(fmtest::flowmillProgram());
const QString kReruzoziz = QString::fromStdString(fmtest::reruzozizProgram());

// The user another user's flood comes from: nobody when the test may switch to it, else the
// test's own (the flood keeps a backlog full all the same).
std::optional<uid_t> floodUser() { return ::geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt; }

class ToolStop : public fmtest::TempEnvTest {
protected:
    QString home() const { return QString::fromStdString(m_env.path()); }
    QString name(const char* tag) const { return QString::fromStdString(fmtest::ownPresenceName(tag)); }
    // Nothing holds this traffic-program name: the callers' first step finds no instance.
    QString noFlowmill() const { return name("no-flowmill"); }
};

// R1 holds the tool's presence with its main frame up, R2 waits at its box 61218, R3 runs under
// another tool name and, as root, nobody runs one under the same name: "-STOP" ends R1 and R2
// with one line each, and nothing else.
TEST_F(ToolStop, EndsEveryOtherToolOfTheUserAndNameInEveryState) {
    const QString shared = name("tool-every");
    ToolInstance r1(home() + QStringLiteral("/r1"), shared);
    ToolInstance r2(home() + QStringLiteral("/r2"), shared, ToolStart::AtBox61218);
    ToolInstance r3(home() + QStringLiteral("/r3"), name("tool-every-other"));
    ASSERT_TRUE(r1.start());
    ASSERT_TRUE(r2.start());
    ASSERT_TRUE(r3.start());
    // Nobody's runs from a folder nobody reaches (the build may lie where it cannot search).
    fmtest::NobodyFolder nobodyFolder;
    std::optional<ToolInstance> nobodys;
    if (::geteuid() == 0 && nobodyFolder.isValid()) {
        const QString program = nobodyFolder.copyProgram(kReruzoziz);
        ASSERT_FALSE(program.isEmpty()) << nobodyFolder.whyNot().toStdString();
        nobodys.emplace(nobodyFolder.filePath(QStringLiteral("home")), shared, ToolStart::Frame, kNobody, program);
        const bool started = nobodys->start();
        if (!started && nobodys->couldNotSwitchUser()) {
            nobodys.reset();
        } else {
            ASSERT_TRUE(started);
        }
    }

    const fmtest::TracedCall call = fmtest::callTraced(kReruzoziz, "-STOP", home() + QStringLiteral("/caller"), noFlowmill(), shared);
    EXPECT_EQ(call.code, 0) << call.trace.toStdString();
    EXPECT_TRUE(r1.killed());
    EXPECT_TRUE(r2.killed());
    EXPECT_TRUE(r3.running());
    if (nobodys) {
        EXPECT_TRUE(nobodys->running());
    }
    EXPECT_EQ(call.trace.count(QStringLiteral("Process Automation for Flowmill V2 killed")), 2) << call.trace.toStdString();
    EXPECT_TRUE(call.trace.contains(QStringLiteral("Stop without running instance of Flowmill V2")));

    // Nothing of the name is left: its presence is gone with its holder.
    const fmtest::TracedCall again = fmtest::callTraced(kReruzoziz, "-STOP", home() + QStringLiteral("/again"), noFlowmill(), shared);
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.trace.contains(QStringLiteral("Stop without running instance of Automation for Flowmill V2")))
        << again.trace.toStdString();
    EXPECT_TRUE(r3.running());
}

// Two callers started together never end each other (callers do not listen): both end by
// themselves, and the running tool is ended.
TEST_F(ToolStop, TwoCallersAtOnceBothEnd) {
    const QString shared = name("tool-two");
    ToolInstance r1(home() + QStringLiteral("/r1"), shared);
    ASSERT_TRUE(r1.start());
    QProcessEnvironment env = fmtest::programEnvironment(home() + QStringLiteral("/callers"), noFlowmill());
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), shared);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess first;
    QProcess second;
    for (QProcess* caller : {&first, &second}) {
        caller->setProcessEnvironment(env);
        caller->setProcessChannelMode(QProcess::ForwardedChannels);
        caller->start(kReruzoziz, {QStringLiteral("-STOP")});
    }
    for (QProcess* caller : {&first, &second}) {
        const bool ended = caller->waitForFinished(60000);
        if (!ended) caller->kill();
        caller->waitForFinished(5000);
        EXPECT_TRUE(ended);
        EXPECT_EQ(caller->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(caller->exitCode(), 0);
    }
    EXPECT_TRUE(r1.killed());
}

// Another user's socket holds the tool's presence address: our tool runs without presence, and
// "-STOP" still finds and ends it, without a word to the squatter.
TEST_F(ToolStop, AnotherUsersSocketAtThePresenceHidesNoTool) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const QString shared = name("tool-squatted");
    fmtest::OtherUserSockets squatter({platform::presenceAddress(shared).toLocal8Bit()});
    ASSERT_TRUE(squatter.listening());
    ToolInstance ours(home() + QStringLiteral("/ours"), shared);
    ASSERT_TRUE(ours.start());
    EXPECT_TRUE(ours.traced("held by another user"));
    const fmtest::TracedCall call = fmtest::callTraced(kReruzoziz, "-STOP", home() + QStringLiteral("/caller"), noFlowmill(), shared);
    EXPECT_EQ(call.code, 0) << call.trace.toStdString();
    EXPECT_TRUE(ours.killed());
    EXPECT_TRUE(squatter.alive());
    EXPECT_EQ(squatter.heard(), QByteArray());
}

struct FloodCase {
    const char* name;
    bool tool;  // Reruzoziz -STOP on a tool at box 61218, else FlowmillV2 -UNLOAD on one at box 248
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class FloodedStop : public ToolStop, public ::testing::WithParamInterface<FloodCase> {};

// Another user connects and closes in a loop at the instance address of a start left at its
// box, from more processes than the machine has cores, for longer than a caller may take: the
// caller ends it and the holder beside it, and says so.
TEST_P(FloodedStop, AFloodHidesNoInstance) {
    const FloodCase& c = GetParam();
    const QString shared = name("flooded");
    std::optional<Instance> holder;
    std::optional<Instance> boxed;
    std::optional<ToolInstance> toolHolder;
    std::optional<ToolInstance> toolBoxed;
    QByteArray address;
    if (c.tool) {
        toolHolder.emplace(home() + QStringLiteral("/r1"), shared);
        toolBoxed.emplace(home() + QStringLiteral("/r2"), shared, ToolStart::AtBox61218);
        ASSERT_TRUE(toolHolder->start());
        ASSERT_TRUE(toolBoxed->start());
        ASSERT_TRUE(toolBoxed->listensAtInstanceAddress());
        address = toolBoxed->instanceAddress();
    } else {
        holder.emplace(home() + QStringLiteral("/a"), shared);
        boxed.emplace(home() + QStringLiteral("/boxed"), shared, fmtest::Start::AtBox248);
        ASSERT_TRUE(holder->start());
        ASSERT_TRUE(boxed->start());
        ASSERT_TRUE(fmtest::spinUntil([&] { return boxed->listensAtInstanceAddress(); }, 10000));
        address = boxed->instanceAddress();
    }
    fmtest::ConnectionFlood flood(address, 32, floodUser());
    ASSERT_TRUE(flood.flooding());

    const fmtest::TracedCall call =
        c.tool ? fmtest::callTraced(kReruzoziz, "-STOP", home() + QStringLiteral("/caller"), noFlowmill(), shared)
               : fmtest::callTraced(kFlowmill, "-UNLOAD", home() + QStringLiteral("/caller"), shared, name("no-tool"));
    EXPECT_EQ(call.code, 0) << call.trace.toStdString();
    EXPECT_FALSE(call.trace.contains(QStringLiteral("not reached"))) << call.trace.toStdString();
    if (c.tool) {
        EXPECT_TRUE(toolHolder->killed());
        EXPECT_TRUE(toolBoxed->killed());
        EXPECT_EQ(call.trace.count(QStringLiteral("Process Automation for Flowmill V2 killed")), 2);
    } else {
        EXPECT_TRUE(holder->killed());
        EXPECT_TRUE(boxed->killed());
        EXPECT_EQ(call.trace.count(QStringLiteral("Process Flowmill V2 killed")), 2);
    }
}

// Another user's listener sits at the presence address and answers no probe (it keeps its
// backlog full, as a flood does): the kernel still says whose it is, so ours starts beside it
// without presence, and the caller finds the presence there and ends ours at its instance
// address.
TEST_P(FloodedStop, AnUnansweringPresenceHidesNoInstance) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const FloodCase& c = GetParam();
    const QString shared = name("full-presence");
    fmtest::OtherUserSockets full({platform::presenceAddress(shared).toLocal8Bit()}, true);
    ASSERT_TRUE(full.listening());
    std::optional<Instance> ours;
    std::optional<ToolInstance> ourTool;
    if (c.tool) {
        ourTool.emplace(home() + QStringLiteral("/r1"), shared);
        ASSERT_TRUE(ourTool->start());
        EXPECT_TRUE(ourTool->traced("held by another user"));
    } else {
        ours.emplace(home() + QStringLiteral("/a"), shared);
        ASSERT_TRUE(ours->start());
        EXPECT_TRUE(ours->traced("held by another user"));
    }

    const fmtest::TracedCall call =
        c.tool ? fmtest::callTraced(kReruzoziz, "-STOP", home() + QStringLiteral("/caller"), noFlowmill(), shared)
               : fmtest::callTraced(kFlowmill, "-UNLOAD", home() + QStringLiteral("/caller"), shared, name("no-tool"));
    EXPECT_EQ(call.code, 0) << call.trace.toStdString();
    EXPECT_TRUE(c.tool ? ourTool->killed() : ours->killed());
    EXPECT_TRUE(full.alive());
}

INSTANTIATE_TEST_SUITE_P(Table, FloodedStop,
                         ::testing::Values(FloodCase{"FlowmillUnload", false},
                                           FloodCase{"ReruzozizStop", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listener of our own user under the instance prefix that never takes a connection (its
// backlog full): the callers end the instance they reach, trace the address they could not
// reach and exit with 1, never 0.
TEST_P(FloodedStop, AnAddressOfOursLeftUnreachedIsNoSuccess) {
    const FloodCase& c = GetParam();
    const QString shared = name("unreached");
    std::optional<Instance> holder;
    std::optional<ToolInstance> toolHolder;
    if (c.tool) {
        toolHolder.emplace(home() + QStringLiteral("/r1"), shared);
        ASSERT_TRUE(toolHolder->start());
    } else {
        holder.emplace(home() + QStringLiteral("/a"), shared);
        ASSERT_TRUE(holder->start());
    }
    const QByteArray stuck = platform::instanceAddressPrefix(platform::presenceAddress(shared)) + "1";
    platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a;
    socklen_t length = 0;
    ASSERT_TRUE(platform::abstractSocketAddress(stuck, a, length));
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&a), length), 0);
    ASSERT_EQ(::listen(listener.get(), 0), 0);  // holds one connection, never taken
    const platform::UniqueFd filler(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(filler.get(), reinterpret_cast<const sockaddr*>(&a), length), 0);

    const fmtest::TracedCall call =
        c.tool ? fmtest::callTraced(kReruzoziz, "-STOP", home() + QStringLiteral("/caller"), noFlowmill(), shared)
               : fmtest::callTraced(kFlowmill, "-UNLOAD", home() + QStringLiteral("/caller"), shared, name("no-tool"));
    EXPECT_EQ(call.code, 1) << call.trace.toStdString();
    EXPECT_TRUE(call.trace.contains(QStringLiteral("Instance at %1 not reached").arg(QString::fromLatin1(stuck))))
        << call.trace.toStdString();
    EXPECT_TRUE(c.tool ? toolHolder->killed() : holder->killed());
}

}  // namespace
