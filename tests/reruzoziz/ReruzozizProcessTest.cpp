#include "TestPaths.h"
#include "EventLoopWait.h"
#include "IsolatedNetwork.h"
#include "TempEnv.h"
#include "automaton/ReruzozizApp.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <fstream>
#include <unistd.h>

namespace {

const QString kReruzoziz = QString::fromStdString(fmtest::reruzozizProgram());
const QString kFakeProgram = QString::fromStdString(fmtest::buildPath("tests/reruzoziz/fake/FlowmillV2"));

struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
};

ProcessRun run(const QString& program, const QStringList& args, int limitMs = 60000) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    ProcessRun r;
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    return r;
}

class ReruzozizProcess : public fmtest::TempEnvTest {};

TEST_F(ReruzozizProcess, ShortParameterEndsWithItsTextOnStandardOutput) {
    const ProcessRun r = run(kReruzoziz, {QStringLiteral("ab")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "Parameter [ab] is invalid (size < 5 bytes)\n");
}

// In a private process namespace, so -STOP sees only the processes of this test.
TEST_F(ReruzozizProcess, SecondStartEndsAtOnceAndStopEndsBoth) {
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs private namespaces (root)";
    const std::string script = m_env.file("stop.sh");
    std::ofstream(script) << R"(set -u
F="$1"; R="$2"; S="$3"; FN="$4"; RN="$5"
"$F" & fpid=$!
"$R" "$S" & rpid=$!
i=0
until "$F" probe "$FN" && "$F" probe "$RN"; do
  i=$((i+1)); [ $i -lt 300 ] || { echo "never up"; exit 1; }; sleep 0.1
done
timeout 60 "$R" "-START:$S"; echo "second:$?"
[ -e /proc/$rpid ] && echo "first still runs"
timeout 60 "$R" -STOP; echo "stop:$?"
gone() { [ ! -e /proc/$1 ] || grep -q '^State:[[:space:]]*Z' /proc/$1/status; }
i=0
until gone $fpid && gone $rpid; do
  i=$((i+1)); [ $i -lt 300 ] || { echo "still running"; exit 1; }; sleep 0.1
done
echo "both ended"
)";
    const ProcessRun r = run(QStringLiteral("unshare"),
                      {QStringLiteral("--fork"), QStringLiteral("--pid"), QStringLiteral("--mount-proc"),
                       QStringLiteral("sh"), QString::fromStdString(script), kFakeProgram, kReruzoziz,
                       QString::fromStdString(m_env.file("x.scn")), platform::flowmillPresenceName(),
                       platform::reruzozizPresenceName()},
                      120000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "second:0\nfirst still runs\nstop:0\nboth ended\n");
}

// -STOP run as root ends its own user's FlowmillV2 and leaves another user's alone (a program of
// that name run as nobody), in private namespaces so it sees only this test's processes.
TEST_F(ReruzozizProcess, StopLeavesOtherUsersProcessesAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs private namespaces (root)";
    const std::string script = m_env.file("stop-users.sh");
    std::ofstream(script) << R"(set -u
F="$1"; R="$2"; FN="$3"
D=$(mktemp -d) || exit 1
trap 'rm -rf "$D"' EXIT
cp /bin/sleep "$D/FlowmillV2" && chmod 755 "$D" "$D/FlowmillV2" || exit 1
setpriv --reuid=65534 --regid=65534 --clear-groups "$D/FlowmillV2" 60 & opid=$!
"$F" & fpid=$!
i=0
until "$F" probe "$FN"; do
  i=$((i+1)); [ $i -lt 300 ] || { echo "never up"; exit 1; }; sleep 0.1
done
timeout 60 "$R" -STOP; echo "stop:$?"
gone() { [ ! -e /proc/$1 ] || grep -q '^State:[[:space:]]*Z' /proc/$1/status; }
i=0
until gone $fpid; do
  i=$((i+1)); [ $i -lt 300 ] || { echo "ours still runs"; break; }; sleep 0.1
done
gone $opid && echo "other user's ended" || echo "other user's runs"
kill $opid 2>/dev/null
wait $opid 2>/dev/null
exit 0
)";
    const ProcessRun r = run(QStringLiteral("unshare"),
                             {QStringLiteral("--fork"), QStringLiteral("--pid"), QStringLiteral("--mount-proc"),
                              QStringLiteral("sh"), QString::fromStdString(script), kFakeProgram, kReruzoziz,
                              platform::flowmillPresenceName()},
                             120000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "stop:0\nother user's runs\n");
}

TEST_F(ReruzozizProcess, CloseAndBringToTheTopReachTheTrafficProgram) {
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    QProcess traffic;
    traffic.start(kFakeProgram, {QStringLiteral("-FROMAUTOMATION")});
    ASSERT_TRUE(traffic.waitForStarted(20000));
    // The stand-in itself holds the presence, not a program some other run left behind.
    ASSERT_TRUE(fmtest::spinUntil(
        [&] { return platform::FindPresence(platform::flowmillPresenceName()).pid == traffic.processId(); }, 20000));
    reruzoziz::CReruzozizApp app;
    // Not registered yet: nothing is sent.
    app.OnBringFMV2ToTop();
    app.m_fmv2MainWindow = static_cast<std::int32_t>(traffic.processId());
    app.OnBringFMV2ToTop();
    // The close only once the raise was obeyed: lines of two connections may be read in either order.
    QByteArray obeyed;
    ASSERT_TRUE(fmtest::spinUntil(
        [&] {
            obeyed += traffic.readAllStandardOutput();
            return obeyed.endsWith('\n') || traffic.state() == QProcess::NotRunning;
        },
        20000));
    EXPECT_EQ(obeyed.toStdString(), "RAISE\n");
    app.OnCloseFMV2();
    ASSERT_TRUE(traffic.waitForFinished(20000));
    obeyed += traffic.readAllStandardOutput();
    EXPECT_EQ(traffic.exitCode(), 0);
    EXPECT_EQ(obeyed.toStdString(), "RAISE\nCLOSE\n");
}

bool fileContains(const std::string& path, const char* text) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
}

// The program as built: SIGTERM ends it while the close question asked for another program is
// open (the answering of boxes that open during the close is shown in-process, ToolMainFrame).
TEST_F(ReruzozizProcess, SessionEndEndsItWithTheCloseQuestionOpen) {
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    const std::string trace = m_env.file("tool.log");
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugFileName"), QString::fromStdString(trace));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugLevel"), 65536 | 1 | 2 | 4096);
        store.sync();
    }
    const std::string scenario = m_env.file("broken.scn");
    std::ofstream(scenario) << "not a scenario";
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(kReruzoziz, {QString::fromStdString(scenario)});
    ASSERT_TRUE(tool.waitForStarted(20000));
    // Up once its launch step is traced (the command line's unreadable scenario is passed over silently).
    ASSERT_TRUE(fmtest::spinUntil([&] { return fileContains(trace, "Launch requested"); }, 20000));
    ASSERT_TRUE(platform::PresenceSend(platform::reruzozizPresenceName(), "CLOSE"));  // asks, nested
    tool.terminate();
    const bool ended = tool.waitForFinished(15000);
    if (!ended) tool.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
}

}  // namespace
