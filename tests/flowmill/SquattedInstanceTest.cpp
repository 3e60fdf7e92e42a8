// Another user's socket at our presence addresses, with real processes: the one-instance rule
// holds beside it (a second FlowmillV2 is refused with box 146, a multiple-instance start shows
// 248, a second Reruzoziz is refused with 61218, and "Reruzoziz -START:" runs its scenario against
// the FlowmillV2 that runs instead of starting one), whether the socket answers garbage or keeps
// its backlog full, and nothing ever writes to it or signals it. And a stop caller signals only
// the processes it found: one whose number another process took meanwhile is skipped.
#include "EventLogCatcher.h"
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "InstanceRun.h"
#include "OtherUserSockets.h"
#include "TestPaths.h"

#include "automation/AutomationCodes.h"
#include "automaton/ScenarioFile.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t kNobody = 65534;
const QString kFlowmill = QString::fromStdString(fmtest::flowmillProgram());

struct SquatterCase {
    const char* name;
    bool fullBacklog;  // else it accepts every connection and answers it with garbage
};

void PrintTo(const SquatterCase& c, std::ostream* os) { *os << c.name; }

class SquattedOneInstance : public fmtest::TempEnvTest, public ::testing::WithParamInterface<SquatterCase> {
protected:
    QString home() const { return QString::fromStdString(m_env.path()); }
};

ScenarioLine lineOf(std::int32_t code) {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = code;
    l.isSenderPart = code < 16 ? 1 : 0;
    return l;
}

std::vector<pid_t> instancePids(const QString& name) {
    std::vector<pid_t> pids;
    for (const platform::InstancePeer& p : platform::FindInstances(platform::presenceAddress(name), ::geteuid()).peers)
        pids.push_back(p.pid);
    return pids;
}

TEST_P(SquattedOneInstance, SecondStartsAreRefusedAndTheToolFindsTheRunningProgram) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const SquatterCase& c = GetParam();
    const QString name = QString::fromStdString(fmtest::ownPresenceName("one-squatted"));
    const QString tool = QString::fromStdString(fmtest::ownPresenceName("one-squatted-tool"));
    fmtest::OtherUserSockets squatter({platform::presenceAddress(name).toLocal8Bit(),
                                       platform::presenceAddress(tool).toLocal8Bit()},
                                      c.fullBacklog, !c.fullBacklog);
    ASSERT_TRUE(squatter.listening());

    fmtest::Instance first(home() + QStringLiteral("/first"), name);
    ASSERT_TRUE(first.start());
    EXPECT_TRUE(first.traced("held by another user"));
    fmtest::Instance second(home() + QStringLiteral("/second"), name, fmtest::Start::Refused);
    ASSERT_TRUE(second.start());  // at box 146
    fmtest::Instance multiple(home() + QStringLiteral("/multiple"), name, fmtest::Start::AtBox248);
    ASSERT_TRUE(multiple.start());
    const std::vector<pid_t> before = instancePids(name);
    EXPECT_EQ(before.size(), 3u);

    // "-START:" with the first one's automation port: its run talks to that one and starts none.
    const QString toolHome = home() + QStringLiteral("/tool");
    const QString toolTrace = toolHome + QStringLiteral("/tool.log");
    ASSERT_TRUE(fmtest::writeTracedSettings(toolHome, toolTrace));
    {
        QFile f(toolHome + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QStringLiteral("RPCPORT=%1\nFMV2Path=%2\n").arg(first.port()).arg(kFlowmill).toUtf8());
    }
    reruzoziz::ScenarioDocument doc;
    doc.options.autoSaveResults = true;
    doc.options.resultsSaveMode = 1;
    doc.options.resultsSavePeriod = 1;
    doc.options.resultsFile = (toolHome + QStringLiteral("/results.txt")).toStdString();
    doc.senderLines = {lineOf(S_STOP_ALL_CONNECTIONS)};
    doc.receiverLines = {lineOf(R_STOP_RECEIVER)};
    const QString scenario = toolHome + QStringLiteral("/run.scn");
    ASSERT_TRUE(reruzoziz::WriteScenarioFile(scenario.toStdString(), doc));
    QProcessEnvironment env = fmtest::programEnvironment(toolHome, name);
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), tool);
    fmtest::EventLogCatcher events;  // a FlowmillV2 the tool started would write its refusal here
    events.pointAtThis(env);
    QProcess starter;
    starter.setProcessEnvironment(env);
    starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    starter.setStandardOutputFile(QProcess::nullDevice());
    starter.start(QString::fromStdString(fmtest::reruzozizProgram()), {QStringLiteral("-START:") + scenario});
    ASSERT_TRUE(starter.waitForStarted(10000));
    const auto results = [&] {
        QFile f(toolHome + QStringLiteral("/results.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const bool ran = fmtest::spinUntil(
        [&] {
            const QByteArray r = results();
            return r.contains("Sender Part is stopped") && r.contains("Receiver Part is stopped");
        },
        60000);
    EXPECT_TRUE(ran) << results().toStdString();
    EXPECT_TRUE(results().contains("STOP RECEIVER:")) << results().toStdString();
    EXPECT_EQ(instancePids(name).size(), before.size());
    EXPECT_TRUE(events.entries().filter(QStringLiteral("Only one instance")).isEmpty())
        << events.entries().join(QLatin1Char('\n')).toStdString();
    // FlowmillV2's Automation Tool menu and a second tool find this one where it listens.
    EXPECT_TRUE(platform::PresenceExists(tool));
    EXPECT_TRUE(platform::PresenceSend(tool, QByteArrayLiteral("RAISE")));
    fmtest::ToolInstance secondTool(home() + QStringLiteral("/tool2"), tool, fmtest::ToolStart::AtBox61218);
    EXPECT_TRUE(secondTool.start());
    EXPECT_EQ(starter.state(), QProcess::Running);
    starter.kill();
    starter.waitForFinished(5000);

    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    EXPECT_TRUE(squatter.alive());
    EXPECT_EQ(squatter.heard(), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(Table, SquattedOneInstance,
                         ::testing::Values(SquatterCase{"AnswersGarbage", false}, SquatterCase{"FullBacklog", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A found instance's number taken by another user's process before the signal ----

// Binds and listens at the abstract `name`; -1 on failure. After fork: system calls only.
int listenAt(const QByteArray& name, int backlog) {
    sockaddr_un a;
    socklen_t length = 0;
    if (!platform::abstractSocketAddress(name, a, length)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), length) != 0 || ::listen(fd, backlog) != 0) return -1;
    return fd;
}

int connectTo(const QByteArray& name) {
    sockaddr_un a;
    socklen_t length = 0;
    if (!platform::abstractSocketAddress(name, a, length)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0 ? fd : -1;
}

// Waits for a byte on `fd` for up to `ms`.
bool readByte(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char b = 0;
    return ::poll(&p, 1, ms) == 1 && ::read(fd, &b, 1) == 1;
}

// True when `pid` (a child) ended within `ms`; its status in `status`.
bool endsWithin(pid_t pid, int ms, int& status) {
    for (int waited = 0; waited <= ms; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        ::usleep(10'000);
    }
    return false;
}

// What the first process of the private pid namespace found, one bit each (0: as wanted).
enum Fault : int {
    kSetUp = 1,          // a helper did not come up
    kNotTaken = 2,       // nobody's process did not get the ended instance's number
    kTakerSignalled = 4, // nobody's process was signalled
    kOtherLives = 8,     // the caller's other target was not ended
    kCallerHung = 16,    // the caller did not end
};

// The namespace's first process: the instances, nobody's process and the caller, all children.
[[noreturn]] void runInNamespace(const QByteArray& presence, const QByteArray& prefix, char* const* callerArgv,
                                 char* const* callerEnv) {
    int fault = 0;
    // Something listens at the presence address, so the caller looks for instances; this
    // process is no FlowmillV2, so it is no target.
    const int holder = listenAt(presence, 8);
    int ready[2];
    int release[2];
    if (holder < 0 || ::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) ::_exit(kSetUp);
    // The found one: ends a little after the caller reached it, while the caller still searches.
    const pid_t found = ::fork();
    if (found == 0) {
        const int fd = listenAt(prefix + "1", 8);
        if (fd < 0 || ::write(ready[1], "f", 1) != 1) ::_exit(1);
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        ::usleep(200'000);
        ::_exit(c >= 0 ? 0 : 1);
    }
    // The caller's other target: takes every connection, runs until it is ended.
    const pid_t other = ::fork();
    if (other == 0) {
        const int fd = listenAt(prefix + "2", 8);
        if (fd < 0 || ::write(ready[1], "o", 1) != 1) ::_exit(1);
        for (;;) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) ::close(c);
        }
    }
    // A busy one of ours: its backlog full until released, so the search lasts until then.
    const pid_t busy = ::fork();
    if (busy == 0) {
        const int fd = listenAt(prefix + "3", 0);
        if (fd < 0 || connectTo(prefix + "3") < 0 || ::write(ready[1], "b", 1) != 1) ::_exit(1);
        readByte(release[0], 60'000);
        for (;;) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) ::close(c);
        }
    }
    for (int i = 0; i < 3; ++i)
        if (!readByte(ready[0], 10'000)) fault |= kSetUp;
    pid_t caller = -1;
    pid_t taker = -1;
    if (fault == 0) caller = ::fork();
    if (caller == 0) {
        ::execve(callerArgv[0], callerArgv, callerEnv);
        ::_exit(127);
    }
    int status = 0;
    if (caller > 0 && endsWithin(found, 20'000, status)) {
        // The next process made here gets the found one's number.
        const int f = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(found - 1));
        if (f < 0 || ::write(f, text, static_cast<std::size_t>(n)) != n) fault |= kSetUp;
        taker = ::fork();
        if (taker == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (;;) ::pause();
        }
        if (taker != found) fault |= kNotTaken;
    } else {
        fault |= kSetUp;
    }
    [[maybe_unused]] const ssize_t w = ::write(release[1], "r", 1);
    if (caller > 0 && !endsWithin(caller, 60'000, status)) fault |= kCallerHung;
    if (taker > 0 && ::waitpid(taker, &status, WNOHANG) != 0) fault |= kTakerSignalled;
    if (!endsWithin(other, 10'000, status)) fault |= kOtherLives;
    // Leaving ends every process of the namespace.
    ::_exit(fault);
}

class StopSignal : public fmtest::TempEnvTest {};

// A FlowmillV2 "-UNLOAD" caller finds an instance that ends while another address of ours keeps
// the search going, and a process of user nobody takes its number: that process lives, the
// caller's other target ends.
TEST_F(StopSignal, AProcessThatTookAFoundInstancesNumberIsNotSignalled) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: a private pid namespace whose next pid the test sets";
    const QString name = QString::fromStdString(fmtest::ownPresenceName("pid-reuse"));
    const QString home = QString::fromStdString(m_env.path());
    ASSERT_TRUE(fmtest::writeTracedSettings(home, home + QStringLiteral("/trace.log")));
    const QByteArray presence = platform::presenceAddress(name).toLocal8Bit();
    const QByteArray prefix = platform::instanceAddressPrefix(platform::presenceAddress(name));
    // Everything the namespace's processes use is made before the fork.
    QProcessEnvironment env = fmtest::programEnvironment(home, name);
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(variable));
    std::vector<std::string> envText;
    for (const QString& e : env.toStringList()) envText.push_back(e.toStdString());
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kFlowmill.toStdString();
    std::string option = "-UNLOAD";
    char* argv[] = {program.data(), option.data(), nullptr};

    const pid_t outer = ::fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID) != 0) ::_exit(100);
        const pid_t first = ::fork();
        if (first == 0) runInNamespace(presence, prefix, argv, envp.data());
        int status = 0;
        while (first > 0 && ::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(first > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 101);
    }
    int status = 0;
    while (::waitpid(outer, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    const int fault = WEXITSTATUS(status);
    QFile trace(home + QStringLiteral("/trace.log"));
    const QByteArray traced = trace.open(QIODevice::ReadOnly) ? trace.readAll() : QByteArray();
    EXPECT_NE(fault, 100) << "no private pid namespace";
    EXPECT_EQ(fault & kSetUp, 0) << traced.toStdString();
    EXPECT_EQ(fault & kNotTaken, 0) << "nobody's process did not get the number";
    EXPECT_EQ(fault & kTakerSignalled, 0) << traced.toStdString();
    EXPECT_EQ(fault & kOtherLives, 0) << traced.toStdString();
    EXPECT_EQ(fault & kCallerHung, 0);
    EXPECT_TRUE(traced.contains("ended before it was signalled")) << traced.toStdString();
}

}  // namespace
