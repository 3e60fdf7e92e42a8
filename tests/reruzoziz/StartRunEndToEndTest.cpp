#include "TestPaths.h"
#include "EventLogCatcher.h"
#include "EventLoopWait.h"
#include "IsolatedNetwork.h"
#include "ReadinessWait.h"
#include "TempEnv.h"
#include "ProcessGuard.h"
#include "ScenarioLines.h"
#include "TestPorts.h"
#include "automaton/ScenarioFile.h"
#include "automation/AutomationCodes.h"
#include "automation/RpcServer.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

const QString kTool = QString::fromStdString(fmtest::reruzozizProgram());
const QString kTrafficProgram = QString::fromStdString(fmtest::flowmillProgram());
const QString kStandIn = QString::fromStdString(fmtest::buildPath("tests/reruzoziz/fake/FlowmillV2"));

using fmtest::makeLine;

// The results file's lines without their time stamps.
std::vector<std::string> textsOf(const std::string& file) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t end = file.find("\r\n", at);
        if (end == std::string::npos) break;
        const std::string line = file.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        texts.push_back(tab != std::string::npos && line.size() > 2 && line[2] == '/' ? line.substr(tab + 1) : line);
        at = end + 2;
    }
    return texts;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StartRunEndToEnd : public fmtest::TempEnvTest {
protected:
    // Runs the scenario of the checks with `Reruzoziz -START:` against `program` (started with
    // `args`) listening on `port`, and checks the results file. `real`: the traffic program
    // itself answers, so the two stops of idle sides are warnings; a stand-in answers success.
    // `results`: the results file as the scenario names it, relative to the test's folder (the
    // tool's working folder); "results.txt" there when empty.
    void runAndCheck(const QString& program, const QStringList& args, std::uint16_t port, bool real,
                     const std::string& results = {});
};

// The tool started with "-START:" runs the scenario against the traffic program exactly as a user
// would, and the automatic save leaves the results file behind.
TEST_F(StartRunEndToEnd, ResultsFileOfACommandLineRun) {
    if (!QFileInfo::exists(kTrafficProgram)) GTEST_SKIP() << "the FlowmillV2 program is not built in this tree";
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    const std::uint16_t port = fmtest::freePort();
    ASSERT_NE(port, 0);
    runAndCheck(kTrafficProgram, {}, port, true);
}

// The same against a stand-in: the test's own automation server on the port, and the stand-in
// holding the traffic program's presence.
TEST_F(StartRunEndToEnd, ResultsFileAgainstAStandIn) {
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    RpcServerOptions o;
    o.port = 0;
    AutomationHandlers h;  // every command answers status "0"
    h.isFMV2ReadyToExecuteScenario = [] { return 0; };
    RpcServer server(std::move(h), o);
    ASSERT_TRUE(server.start());
    runAndCheck(kStandIn, {QStringLiteral("-FROMAUTOMATION")}, server.port(), false);
    server.stop();
}

// A results file whose name has a 250-byte last part (relative: the field holds 259 bytes) is
// written like any other; its temporary name beside it leaves no room for the decoration.
TEST_F(StartRunEndToEnd, ResultsFileOfALongNameAgainstAStandIn) {
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    RpcServerOptions o;
    o.port = 0;
    AutomationHandlers h;
    h.isFMV2ReadyToExecuteScenario = [] { return 0; };
    RpcServer server(std::move(h), o);
    ASSERT_TRUE(server.start());
    runAndCheck(kStandIn, {QStringLiteral("-FROMAUTOMATION")}, server.port(), false, std::string(250, 'R'));
    server.stop();
}

// A results file that cannot be created keeps the run from starting: silent, the tool says why
// in one system-log entry and its trace, starts no traffic program and stays open. Runs as any
// user: the tool and the traffic program it would start have presence names of their own.
TEST_F(StartRunEndToEnd, ResultsFileInAMissingFolderIsLoggedAndTheRunDoesNotStart) {
    const std::string trace = m_env.file("tool.log");
    {
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPORT"), static_cast<int>(fmtest::freePort()));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("FMV2Path"), kStandIn);
        user.setValue(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugFileName"), QString::fromStdString(trace));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugLevel"), 65536 | 1);
        user.sync();
    }
    reruzoziz::ScenarioDocument doc;
    doc.options.autoSaveResults = true;
    doc.options.resultsSaveMode = 1;
    doc.options.resultsSavePeriod = 1;
    doc.options.resultsFile = m_env.file("missing/results.txt");
    doc.senderLines = {makeLine(S_STOP_ALL_CONNECTIONS)};
    const std::string scenario = m_env.file("run.scn");
    ASSERT_TRUE(reruzoziz::WriteScenarioFile(scenario, doc));

    fmtest::EventLogCatcher events;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    events.pointAtThis(env);
    const QString own = QStringLiteral("fmv2-test-results-%1-").arg(::getpid());
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), own + QStringLiteral("tool"));
    env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), own + QStringLiteral("fmv2"));
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(kTool, {QStringLiteral("-START:") + QString::fromStdString(scenario)});
    ASSERT_TRUE(tool.waitForStarted(20000));
    const QString entry = QStringLiteral("Reruzoziz: Error: impossible to create the results file (No such file or "
                                         "directory): '%1'").arg(QString::fromStdString(doc.options.resultsFile));
    const bool logged = fmtest::spinUntil([&] { return !events.entries().isEmpty(); }, 30000);
    const bool stillOpen = tool.state() == QProcess::Running;
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(20000));
    ASSERT_TRUE(logged);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(events.entries(), QStringList{entry});  // all sent before the tool ended
    EXPECT_NE(readFile(trace).find(entry.mid(11).toStdString()), std::string::npos) << readFile(trace);
    for (const fmtest::Descendant& d : fmtest::descendants())
        EXPECT_EQ(d.commandLine.find("FlowmillV2"), std::string::npos) << "started: " << d.commandLine;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(doc.options.resultsFile)));
}

void StartRunEndToEnd::runAndCheck(const QString& program, const QStringList& args, std::uint16_t port, bool real,
                                   const std::string& results) {
    const std::string written = m_env.file(results.empty() ? "results.txt" : results);
    {
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPORT"), static_cast<int>(port));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("FMV2Path"), program);
        user.sync();
    }
    reruzoziz::ScenarioDocument doc;
    doc.options.autoSaveResults = true;
    doc.options.resultsSaveMode = 1;
    doc.options.resultsSavePeriod = 1;
    doc.options.resultsFile = results.empty() ? written : results;
    ScenarioLine specific = makeLine(S_SET_SPECIFIC_PARAMETERS);
    specific.command.params.specific = {2, 1};
    ScenarioLine repeat = makeLine(S_REPEAT);
    repeat.command.params.repeat.count = 2;
    ScenarioLine wait = makeLine(S_WAIT);
    wait.command.params.wait = {16, 0, 0, 0, 0, 0, 1};
    ScenarioLine launch = makeLine(R_LAUNCH_EXTERNAL_APPLICATION);
    std::snprintf(launch.command.params.externalApplication.commandLine, 255, "/bin/sh -c 'exit 3'");
    doc.senderLines = {specific, repeat, wait, makeLine(S_END_REPEAT), makeLine(S_STOP_ALL_CONNECTIONS)};
    doc.receiverLines = {makeLine(R_STOP_RECEIVER), launch, makeLine(R_START_RECEIVER)};
    const std::string scenario = m_env.file("run.scn");
    ASSERT_TRUE(reruzoziz::WriteScenarioFile(scenario, doc));

    QProcess traffic;
    traffic.start(program, args);
    ASSERT_TRUE(traffic.waitForStarted(20000));
    // Up and answering before the tool looks for it: a tool that finds no traffic program starts
    // one of its own, which would race this one for the presence and outlive the test.
    ASSERT_TRUE(fmtest::spinUntil([] { return platform::PresenceExists(platform::flowmillPresenceName()); }, 30000));
    ASSERT_TRUE(fmtest::readinessAnswers(port, 30000, [](std::int32_t value) { return value == 0; }, &traffic));
    QProcess tool;
    tool.start(kTool, {QStringLiteral("-START:") + QString::fromStdString(scenario)});
    ASSERT_TRUE(tool.waitForStarted(20000));
    const std::string receiverEnd = "\t-- The scenario for the Receiver Part is stopped\r\n";
    const std::string senderEnd = "\t-- The scenario for the Sender Part is stopped\r\n";
    const bool done = fmtest::spinUntil(
        [&] {
            const std::string f = readFile(written);
            return f.find(receiverEnd) != std::string::npos && f.find(senderEnd) != std::string::npos;
        },
        60000);
    tool.terminate();
    traffic.terminate();
    tool.waitForFinished(20000);
    traffic.waitForFinished(20000);
    ASSERT_TRUE(done) << readFile(written);

    const std::string file = readFile(written);
    EXPECT_EQ(textsOf(file), (std::vector<std::string>{
                                 "-- Sender Part Execution Results",
                                 "",
                                 "UTC Date\\Time\tResults",
                                 "-- Starting scenario execution",
                                 "SET SPECIFIC PARAMETERS: Command successful",
                                 "(Repeat - 01/02) REPEAT: Instruction executed",
                                 "(Repeat - 01/02) WAIT: Instruction executed",
                                 "(Repeat - 01/02) END REPEAT: Instruction executed",
                                 "(Repeat - 02/02) WAIT: Instruction executed",
                                 "END REPEAT: Instruction executed",
                                 real ? "STOP ALL CONNECTIONS: Warning: Connections are already stopped"
                                      : "STOP ALL CONNECTIONS: Command successful",
                                 "-- The scenario for the Sender Part is stopped",
                                 "",
                                 "",
                                 "-- Receiver Part Execution Results",
                                 "",
                                 "UTC Date\\Time\tResults",
                                 "-- Starting scenario execution",
                                 real ? "STOP RECEIVER: Warning: The receiver is already stopped."
                                      : "STOP RECEIVER: Command successful",
                                 "LAUNCH EXTERNAL APPLICATION: The external application failed. Return code: 3",
                                 "-- The scenario for the Receiver Part is stopped",
                             }));
    EXPECT_EQ(file.find("START RECEIVER"), std::string::npos);
}

}  // namespace
