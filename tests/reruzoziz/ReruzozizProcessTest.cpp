#include "TestPaths.h"
#include "EventLoopWait.h"
#include "IsolatedNetwork.h"
#include "TempEnv.h"
#include "TestPorts.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/ScenarioDocument.h"
#include "automaton/ScenarioFile.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// Reruzoziz started by a test in a folder of its own choice with arguments taken byte for byte (a
// shell script holds them, so a name need not be UTF-8): offscreen, the settings of the test's
// folder, presence names of the test, its trace in tool.log, and an FMV2Path that names a
// program doing nothing, so a "-START:" run starts no traffic program.
class ToolCommandLinePaths : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        const QString settings = QStringLiteral("Settings");
        store.setValue(settings, QStringLiteral("ReruzozizDebugFileName"), QString::fromStdString(trace()));
        store.setValue(settings, QStringLiteral("ReruzozizDebugLevel"), 65536 | 1 | 2);
        store.setValue(settings, QStringLiteral("RPCPort"), fmtest::freePort());  // nothing answers there
        store.setValue(settings, QStringLiteral("FMV2Path"), QStringLiteral("/bin/true"));
        store.sync();
        m_folder = std::filesystem::canonical(m_env.path()).string();
        m_toolSettings = platform::SettingsStore(QStringLiteral("Reruzoziz")).fileName();
    }

    std::string trace() const { return m_env.file("tool.log"); }
    bool traced(const std::string& text) const {
        std::ifstream in(trace(), std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.find(text) != std::string::npos;
    }
    // The recent list's first entry as the tool left it, read from a copy under a name of its own:
    // this process's settings cache may hold an older state of the tool's file.
    std::string firstRecent() {
        static int copies = 0;
        const QString copy = QString::fromStdString(m_env.file("recent-" + std::to_string(++copies) + ".ini"));
        if (!QFile::copy(m_toolSettings, copy)) return {};
        std::string first;
        {
            const QSettings read(copy, QSettings::IniFormat);
            first = read.value(QStringLiteral("Recent File List/File1")).toString().toStdString();
        }
        QFile::remove(copy);
        return first;
    }
    std::string scenario(const std::string& name) const {
        ScenarioDocument d;
        d.senderLines.resize(1);
        EXPECT_TRUE(WriteScenarioFile(m_folder + "/" + name, d)) << name;
        return m_folder + "/" + name;
    }

    // Runs the tool in `folder` with `arguments` until its start-up opened the command line's
    // scenario (it is first in the recent list, or traced as not recorded there), then ends it as
    // a session end does. False when it never did.
    bool openWith(const std::string& folder, const std::vector<std::string>& arguments) {
        QFile::remove(m_toolSettings);
        QFile::remove(QString::fromStdString(trace()));
        const std::string script = m_env.file("tool.sh");
        {
            std::ofstream out(script, std::ios::binary);
            out << "exec \"$1\"";
            for (const std::string& a : arguments) out << " '" << a << "'";
            out << "\n";
        }
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), QStringLiteral("rrz-paths-%1").arg(::getpid()));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QStringLiteral("fm-paths-%1").arg(::getpid()));
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(QString::fromStdString(folder));
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.start(QStringLiteral("/bin/sh"), {QString::fromStdString(script), kReruzoziz});
        if (!tool.waitForStarted(10000)) return false;
        const bool opened = fmtest::spinUntil(
            [&] { return !firstRecent().empty() || traced("Recent file not recorded: its name is not UTF-8"); }, 30000);
        if (!opened) {
            std::ifstream in(trace(), std::ios::binary);
            ADD_FAILURE() << "not opened; the tool's trace:\n" << in.rdbuf();
        }
        tool.terminate();
        if (!tool.waitForFinished(15000)) {
            tool.kill();
            tool.waitForFinished(5000);
        }
        return opened;
    }

    std::string m_folder;  // the test's folder as the tool's start folder names it
    QString m_toolSettings;
};

// The scenario path is the text after the option as given, only its enclosing quotes dropped,
// and made absolute against the start folder: each command line opens the file it names (and
// no file the old rewriting would have named, which exists beside it), recorded as it is.
TEST_F(ToolCommandLinePaths, EachCommandLineOpensTheFileItNames) {
    const std::string enDash = "\xE2\x80\x93";
    std::filesystem::create_directory(m_env.file("A"));
    for (const char* decoy : {"xy.scn", "a-b.scn"}) scenario(decoy);
    const struct {
        const char* name;
        const char* folder;  // start folder under the test's; "" for the test's
        std::vector<std::string> arguments;
        std::string opened;  // the recent list's first entry
    } cases[] = {
        {"-start: inside the name", "", {"-START:" + m_folder + "/x-start:y.scn"}, scenario("x-start:y.scn")},
        {"en dash in the name", "", {m_folder + "/a" + enDash + "b.scn"}, scenario("a" + enDash + "b.scn")},
        {"typographic quotes around", "", {"\xE2\x80\x9C" + m_folder + "/q r.scn\xE2\x80\x9D"}, scenario("q r.scn")},
        {"-START: with an en dash", "", {enDash + "START:" + m_folder + "/s.scn"}, scenario("s.scn")},
        {"relative, bare", "A", {"rel.scn"}, scenario("A/rel.scn")},
        {"relative, -START:", "A", {"-START:./rel.scn"}, scenario("A/rel.scn")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openWith(c.folder[0] ? m_folder + "/" + c.folder : m_folder, c.arguments));
        EXPECT_EQ(firstRecent(), c.opened);
    }
}

// A scenario whose name is not UTF-8 opens, and is not recorded as another name: the recent list
// stays empty and the trace says why (that line comes only after the file was read).
TEST_F(ToolCommandLinePaths, NameNotUtf8OpensAndIsNotRecorded) {
    const std::string name = scenario("lat\xE9.scn");
    const bool opened = openWith(m_folder, {name});
    ::unlink(name.c_str());  // the temporary folder's removal passes such a name over
    EXPECT_TRUE(opened);
    EXPECT_TRUE(traced("Recent file not recorded: its name is not UTF-8 (" + name + ")"));
    EXPECT_EQ(firstRecent(), "");
}

}  // namespace
