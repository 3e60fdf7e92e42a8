// FlowmillV2 as a real process: it comes up and answers the readiness query, a second start is
// refused while the first lives on, a session-end close writes the last session, a context
// with a receiver and a sender started from the command line moves traffic on loopback, and a
// second start with "-STOP" or "-UNLOAD" stops or ends the running instance, a session end
// answers the boxes open and starts nothing of the start-up after one, a FIFO as the trace file
// does not hold the start-up, a stop of a TCP pair is no error in the sender's export, and the
// context paths a start records name the file the user named from any folder.
#include "TestPaths.h"
#include "EventLogCatcher.h"
#include "FlowmillEnv.h"
#include "ReadinessWait.h"

#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "automation/AutomationCodes.h"
#include "automation/AutomationCommand.h"
#include "automation/AutomationResult.h"
#include "core/ContextBlock.h"
#include "platform/PresenceProbe.h"
#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kProgramPath = fmtest::flowmillProgram();
const char* const kProgram = kProgramPath.c_str();

class FlowmillProcess : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_rpcPort = fmtest::freePort();
        fmtest::writeProgramSettings(m_rpcPort);
        m_presence = fmtest::ownPresenceName("process");
    }
    void TearDown() override {
        for (QProcess* p : {&m_first, &m_second, &m_other}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void start(QProcess& p, const QStringList& args, const QString& program = QString::fromLatin1(kProgram),
               const fmtest::EventLogCatcher* events = nullptr) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QString::fromStdString(m_presence));
        if (events) events->pointAtThis(env);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!m_folder.empty()) p.setWorkingDirectory(QString::fromStdString(m_folder));
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Polls the readiness query until it answers `want` (0 ready, 4 connections active); bounded.
    bool waitForReadiness(std::int32_t want, int limitMs = 20000) {
        return fmtest::readinessAnswers(m_rpcPort, limitMs, [want](std::int32_t value) { return value == want; });
    }

    // A second start with `option` ("-STOP", "-UNLOAD") and no display at all; its exit code,
    // -1 when it hangs.
    int secondStart(const char* option) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QString::fromStdString(m_presence));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromLatin1(kProgram), {QString::fromLatin1(option)});
        if (!p.waitForStarted(10000)) return -3;
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    // A process whose name only begins with the program's, in the same test run.
    void startLookalike() {
        const std::string exe = m_env.file("FlowmillV2x");
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), QString::fromStdString(exe)));
        QFile::setPermissions(QString::fromStdString(exe), QFile::ReadOwner | QFile::ExeOwner);
        start(m_other, {"60"}, QString::fromStdString(exe));
    }

    int closeForSessionEnd(QProcess& p) {
        p.terminate();  // SIGTERM: the session ends, the program closes without prompts
        if (!p.waitForFinished(15000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    std::string lastSession() {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        return store.string(QStringLiteral("Context"), QStringLiteral("LastSession")).value_or(QString()).toStdString();
    }

    std::string saveContext(const ContextBlock& b, const char* name = "x.Ctx") {
        const std::string path = m_env.file(name);
        std::string error;
        EXPECT_TRUE(SaveContextFile(path, b, error)) << error;
        return path;
    }

    // The first recent context (empty when none).
    std::string firstRecent() {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        return store.string(QStringLiteral("Recent File List"), QStringLiteral("File1")).value_or(QString()).toStdString();
    }

    std::uint16_t m_rpcPort = 0;
    std::string m_presence;
    std::string m_folder;  // the programs' start folder, when not the test's
    QProcess m_first;
    QProcess m_second;
    QProcess m_other;
};

TEST_F(FlowmillProcess, SecondStartIsRefusedAndTheFirstLivesOn) {
    start(m_first, {"-R"});
    ASSERT_TRUE(waitForReadiness(0));
    start(m_second, {"-R"});
    ASSERT_TRUE(m_second.waitForFinished(15000));
    EXPECT_EQ(m_second.exitCode(), 1);
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_TRUE(waitForReadiness(0, 5000));
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
}

TEST_F(FlowmillProcess, SessionEndCloseWritesTheLastSession) {
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort(), {}, 2));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path)});
    ASSERT_TRUE(waitForReadiness(0));
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    EXPECT_EQ(lastSession(), path);
    // The next start loads the last session again and keeps it.
    start(m_second, {"-R"});
    ASSERT_TRUE(waitForReadiness(0));
    EXPECT_EQ(closeForSessionEnd(m_second), 0);
    EXPECT_EQ(lastSession(), path);
}

// The lines of an export file (empty when absent).
QStringList exportLines(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// A periodic line of connection #01 whose received volume (the 10th field) is above zero.
bool receiverMoved(const QStringList& lines) {
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() > 9 && f[0] == QStringLiteral("Connection #01 (TCP)") && f[9].toLongLong() > 0) return true;
    }
    return false;
}

bool anyLineStartsWith(const QStringList& lines, const QString& head) {
    for (const QString& line : lines)
        if (line.startsWith(head)) return true;
    return false;
}

TEST_F(FlowmillProcess, ReceiverAndSender3FromTheCommandLineMoveTraffic) {
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort(), m_env.path(), 2));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-R", "-S03"});
    ASSERT_TRUE(waitForReadiness(4));  // connections active
    // Received bytes show in the receiver's periodic export line within 5 s.
    const std::string receiverExport = m_env.file("receiver-export.txt");
    QElapsedTimer t;
    t.start();
    while (!receiverMoved(exportLines(receiverExport)) && t.elapsed() < 5000) QThread::msleep(100);
    EXPECT_TRUE(receiverMoved(exportLines(receiverExport))) << exportLines(receiverExport).join("\n").toStdString();
    EXPECT_TRUE(anyLineStartsWith(exportLines(m_env.file("sender-export.txt")), "Connection #03 (TCP) START"));
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
}

TEST_F(FlowmillProcess, AllSendersAndTheReceiverWriteBothExportFiles) {
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort(), m_env.path(), 0));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-SALL", "-R"});
    ASSERT_TRUE(waitForReadiness(4));
    QElapsedTimer t;
    t.start();
    auto bothStarted = [this] {
        return anyLineStartsWith(exportLines(m_env.file("sender-export.txt")), "Connection #01 (TCP) START") &&
               anyLineStartsWith(exportLines(m_env.file("receiver-export.txt")), "Connection #01 (TCP) START");
    };
    while (!bothStarted() && t.elapsed() < 5000) QThread::msleep(100);
    EXPECT_TRUE(bothStarted());
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    // Only the one sender with an address ran.
    EXPECT_FALSE(anyLineStartsWith(exportLines(m_env.file("sender-export.txt")), "Connection #02"));
}

// A receiver fed over UDP by the instance's own sender #01, traced to a file of the test.
ContextBlock udpLoopback(std::uint16_t port) {
    ContextBlock b = MakeLoopbackContext(port);
    b.receiver[0].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    b.sender[0].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    return b;
}

bool fileHasLine(const std::string& path, const QString& text) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    return QString::fromLatin1(f.readAll()).contains(text);
}

TEST_F(FlowmillProcess, StopFromASecondStartEndsTheTrafficAndKeepsTheInstance) {
    const std::string trace = m_env.file("trace.log");
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("DebugLevel"), TraceLevel::ToFile | TraceLevel::Automation);
        store.setValue(QStringLiteral("Settings"), QStringLiteral("DebugFileName"), QString::fromStdString(trace));
        store.sync();
    }
    startLookalike();
    const std::string path = saveContext(udpLoopback(fmtest::freePort()));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-R", "-S01"});
    ASSERT_TRUE(waitForReadiness(4));  // receiver and sender running
    EXPECT_EQ(secondStart("-STOP"), 0);
    // Nothing runs any more (bounded wait), the request is traced, the instance lives on.
    EXPECT_TRUE(waitForReadiness(0, 5000));
    EXPECT_TRUE(fileHasLine(trace, QStringLiteral("Stop requested")));
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_EQ(m_other.state(), QProcess::Running);
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
}

// Traces of the run into `path` (the general level, to a file).
void traceToFile(const std::string& path) {
    platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    store.setValue(QStringLiteral("Settings"), QStringLiteral("DebugLevel"), TraceLevel::ToFile | TraceLevel::General);
    store.setValue(QStringLiteral("Settings"), QStringLiteral("DebugFileName"), QString::fromStdString(path));
    store.sync();
}

// A message box open during start-up (the export folder is missing: message 181) is answered
// by the end of the session, which ends the program and keeps its last session.
TEST_F(FlowmillProcess, SessionEndAnswersABoxOfTheStartUp) {
    const std::string trace = m_env.file("trace.log");
    traceToFile(trace);
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort(), m_env.file("missing"), 0));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-R"});
    QElapsedTimer t;
    t.start();
    while (!fileHasLine(trace, QStringLiteral("Can't open export file")) && t.elapsed() < 20000) QThread::msleep(50);
    ASSERT_TRUE(fileHasLine(trace, QStringLiteral("Can't open export file")));
    // The box was posted before this query, which its modal loop answers.
    ASSERT_TRUE(waitForReadiness(4));
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    EXPECT_EQ(lastSession(), path);
}

// A FIFO named as the trace file, which nobody reads, does not hold the start-up.
TEST_F(FlowmillProcess, FifoAsTraceFileDoesNotHoldTheStartUp) {
    const std::string fifo = m_env.file("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    traceToFile(fifo);
    start(m_first, {"-R"});
    EXPECT_TRUE(waitForReadiness(0));
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
}

// A session end while a box of the start-up is open (the receiver's export folder is missing:
// message 181, shown while the first receiver row waits for its thread) ends the program
// without the start-up actions still to come: the second receiver row never starts, sender #01
// never connects.
TEST_F(FlowmillProcess, SessionEndDuringAStartUpBoxStartsNothingMore) {
    const std::string trace = m_env.file("trace.log");
    traceToFile(trace);
    QTcpServer senderTarget;
    ASSERT_TRUE(senderTarget.listen(QHostAddress::LocalHost, fmtest::freePort()));
    ContextBlock b = MakeLoopbackContext(fmtest::freePort(), m_env.file("missing"), 0);
    b.receiver[0].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    b.receiver[1] = b.receiver[0];
    b.receiver[1].port = fmtest::freePort();
    b.sender[0].port = senderTarget.serverPort();
    const std::string path = saveContext(b);
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-R", "-S01"});
    QElapsedTimer t;
    t.start();
    while (!fileHasLine(trace, QStringLiteral("Can't open export file")) && t.elapsed() < 20000) QThread::msleep(50);
    ASSERT_TRUE(fileHasLine(trace, QStringLiteral("Can't open export file")));
    ASSERT_TRUE(waitForReadiness(4));  // answered by the box's loop: the box is open
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    // Each receive thread traces its totals when it ends; the row that waited while the box was
    // open was stopped by the close, so its wait ran out.
    if (fileHasLine(trace, QStringLiteral("Start acknowledge timeout for recv cnx 1"))) {
        EXPECT_FALSE(fileHasLine(trace, QStringLiteral("Rx cnx 2 UDP")));
    }
    EXPECT_FALSE(fileHasLine(trace, QStringLiteral("Tx cnx 1")));
    EXPECT_FALSE(senderTarget.waitForNewConnection(500));
}

// A question asked later (a close request from another program while traffic runs: message
// 196, a box of the main window) does not keep the program either.
TEST_F(FlowmillProcess, SessionEndAnswersAQuestionAskedLater) {
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort()));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-R", "-S01"});
    ASSERT_TRUE(waitForReadiness(4));
    ASSERT_TRUE(platform::PresenceSend(QString::fromStdString(m_presence), "CLOSE"));
    ASSERT_TRUE(waitForReadiness(4, 5000));  // the question is open; the traffic still runs
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    EXPECT_EQ(lastSession(), path);
}

// The lines of `lines` that begin with `head`.
QStringList linesStartingWith(const QStringList& lines, const QString& head) {
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(head)) found << line;
    return found;
}

// A TCP pair in one instance stopped by a second start: the stop the user asked for is no
// error, and the sender's connection ends with its END line.
TEST_F(FlowmillProcess, StopOfATcpPairWritesNoErrorAndTheSendersEnd) {
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort(), m_env.path(), 0));
    start(m_first, {QString::fromStdString("-CONTEXT:" + path), "-R", "-S01"});
    ASSERT_TRUE(waitForReadiness(4));
    const std::string senderExport = m_env.file("sender-export.txt");
    const std::string receiverExport = m_env.file("receiver-export.txt");
    auto bothStarted = [&] {
        return anyLineStartsWith(exportLines(senderExport), "Connection #01 (TCP) START") &&
               anyLineStartsWith(exportLines(receiverExport), "Connection #01 (TCP) START");
    };
    QElapsedTimer t;
    t.start();
    while (!bothStarted() && t.elapsed() < 5000) QThread::msleep(50);
    ASSERT_TRUE(bothStarted());
    EXPECT_EQ(secondStart("-STOP"), 0);
    ASSERT_TRUE(waitForReadiness(0, 10000));
    t.restart();
    while (!anyLineStartsWith(exportLines(senderExport), "Connection #01 (TCP) END") && t.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_EQ(linesStartingWith(exportLines(senderExport), "Connection #01 (TCP) END").size(), 1)
        << exportLines(senderExport).join("\n").toStdString();
    EXPECT_EQ(linesStartingWith(exportLines(senderExport), "Connection #01 (TCP) ERROR"), QStringList());
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
}

// The receiver's last periodic "Rx Packets" of connection #01 (UDP), -1 before one.
long long lastRxPackets(const QStringList& lines, long long* seqErrors) {
    long long packets = -1;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() > 15 && f[0] == QStringLiteral("Connection #01 (UDP)")) {
            packets = f[10].toLongLong();
            *seqErrors = f[15].toLongLong();
        }
    }
    return packets;
}

// Back-to-back small datagrams leave in batches; every one is counted once on each side.
TEST_F(FlowmillProcess, UdpBurstArrivesWholeCountedOnBothSides) {
    constexpr int kDatagrams = 20'000;
    ContextBlock b = udpLoopback(fmtest::freePort());
    const ContextBlock exports = MakeLoopbackContext(0, m_env.path(), 0);
    b.senderExport = exports.senderExport;
    b.receiverExport = exports.receiverExport;
    b.socketReceiveBuffer = b.socketSendBuffer = 4 << 20;  // the burst fits in the receiving socket
    GeneratorParameters& g = b.sender[0].generator;
    g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
    g.packetsNumber = kDatagrams;
    g.size.mode = g.delay.mode = static_cast<std::int32_t>(ValueMode::Fixed);
    g.size.fixed = 64;
    g.delay.fixed = 0;
    start(m_first, {QString::fromStdString("-CONTEXT:" + saveContext(b)), "-R", "-S01"});
    ASSERT_TRUE(waitForReadiness(4));
    const std::string senderExport = m_env.file("sender-export.txt");
    const std::string receiverExport = m_env.file("receiver-export.txt");
    long long seqErrors = -1;
    QElapsedTimer t;
    t.start();
    while (lastRxPackets(exportLines(receiverExport), &seqErrors) < kDatagrams && t.elapsed() < 15000)
        QThread::msleep(100);
    EXPECT_EQ(lastRxPackets(exportLines(receiverExport), &seqErrors), kDatagrams)
        << exportLines(receiverExport).join("\n").toStdString();
    EXPECT_EQ(seqErrors, 0);
    const QStringList end = linesStartingWith(exportLines(senderExport), "Connection #01 (UDP) END");
    ASSERT_EQ(end.size(), 1) << exportLines(senderExport).join("\n").toStdString();
    EXPECT_EQ(end[0].split(QLatin1Char('\t')).value(6).toLongLong(), kDatagrams) << end[0].toStdString();
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
}

TEST_F(FlowmillProcess, UnloadFromASecondStartKillsTheInstanceOnly) {
    startLookalike();
    start(m_first, {"-R"});
    ASSERT_TRUE(waitForReadiness(0));
    const qint64 pid = m_first.processId();
    EXPECT_EQ(secondStart("-UNLOAD"), 0);
    ASSERT_TRUE(m_first.waitForFinished(10000));
    EXPECT_EQ(m_first.exitStatus(), QProcess::CrashExit);  // SIGKILL
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
    EXPECT_EQ(m_other.state(), QProcess::Running);
}

TEST_F(FlowmillProcess, StopOrUnloadWithoutARunningInstanceExitsWithOne) {
    startLookalike();
    EXPECT_EQ(secondStart("-STOP"), 1);
    EXPECT_EQ(secondStart("-UNLOAD"), 1);
    EXPECT_EQ(m_other.state(), QProcess::Running);
}

// A context path one character too long or more, bare or after "-CONTEXT:", whose first 259
// characters name a context file: nothing of that file is loaded (the last session's context
// starts, as after any refused path, and LastSession names it again at exit), and the refusal
// reaches the system log once.
TEST_F(FlowmillProcess, AContextPathTooLongLoadsNoCutFile) {
    const std::string previous = saveContext(MakeLoopbackContext(fmtest::freePort(), {}, 2), "previous.Ctx");
    const std::string name = "/cut.Ctx";
    std::string folder = m_env.file("padding-");
    folder += std::string(259 - folder.size() - name.size(), 'd');
    std::filesystem::create_directories(folder);
    const std::string cut = folder + name;
    ASSERT_EQ(cut.size(), 259u);
    {
        std::string error;
        ASSERT_TRUE(SaveContextFile(cut, MakeLoopbackContext(fmtest::freePort(), {}, 2), error)) << error;
    }
    const QString overlong = QString::fromStdString(cut + std::string(41, 'a'));
    const struct {
        const char* name;
        QString argument;
    } forms[] = {{"bare", overlong}, {"-CONTEXT:", QStringLiteral("-CONTEXT:") + overlong}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        {
            platform::SettingsStore store(QStringLiteral("FlowmillV2"));
            store.setValue(QStringLiteral("Context"), QStringLiteral("LastSession"), QString::fromStdString(previous));
            store.sync();
        }
        fmtest::EventLogCatcher events;
        start(m_first, {form.argument}, QString::fromLatin1(kProgram), &events);
        ASSERT_TRUE(waitForReadiness(0));
        EXPECT_EQ(closeForSessionEnd(m_first), 0);
        EXPECT_EQ(lastSession(), previous);
        const QStringList refusals = events.entries().filter(QStringLiteral("too long"));
        EXPECT_EQ(refusals.join(QLatin1Char('\n')).toStdString(), "FlowmillV2: Context file path of 300 bytes is too long");
    }
}

// A relative context path given in folder A, in either form, names A's file at the next starts:
// from folder B, which holds another file of that name (not a context), and from folder C,
// which holds none. LastSession and the recent list name it absolutely.
TEST_F(FlowmillProcess, RelativeContextPathNamesTheSameFileFromAnyFolder) {
    for (const char* folder : {"A", "B", "C"}) std::filesystem::create_directory(m_env.file(folder));
    saveContext(MakeLoopbackContext(fmtest::freePort(), {}, 2), "A/rel.Ctx");
    {
        QFile other(QString::fromStdString(m_env.file("B/rel.Ctx")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not a context");
    }
    const std::string inA = std::filesystem::canonical(m_env.file("A/rel.Ctx")).string();
    const struct {
        const char* name;
        QStringList arguments;
    } forms[] = {{"-CONTEXT:", {QStringLiteral("-CONTEXT:rel.Ctx")}}, {"bare", {QStringLiteral("./rel.Ctx")}}};
    for (const auto& form : forms) {
        {
            platform::SettingsStore store(QStringLiteral("FlowmillV2"));
            store.remove(QStringLiteral("Context"), QStringLiteral("LastSession"));
            store.remove(QStringLiteral("Recent File List"), QStringLiteral("File1"));
            store.sync();
        }
        const struct {
            const char* folder;
            QStringList arguments;
        } starts[] = {{"A", form.arguments}, {"B", {}}, {"C", {}}};
        for (const auto& run : starts) {
            SCOPED_TRACE(std::string(form.name) + ", then from " + run.folder);
            m_folder = m_env.file(run.folder);
            start(m_first, run.arguments);
            ASSERT_TRUE(waitForReadiness(0));
            EXPECT_EQ(closeForSessionEnd(m_first), 0);
            EXPECT_EQ(lastSession(), inA);
            EXPECT_EQ(firstRecent(), inA);
        }
    }
}

// A context file whose name is not UTF-8 loads, and is recorded nowhere: the settings file would
// hold another name. LastSession is empty as after an untitled session, the recent list keeps
// what it had, and the trace says why (the recent list's line comes only after a load worked).
TEST_F(FlowmillProcess, ContextNameNotUtf8LoadsAndIsNotRecordedAsAnother) {
    const std::string trace = m_env.file("trace.log");
    traceToFile(trace);
    const std::string previous = saveContext(MakeLoopbackContext(fmtest::freePort()), "previous.Ctx");
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Context"), QStringLiteral("LastSession"), QString::fromStdString(previous));
        store.setValue(QStringLiteral("Recent File List"), QStringLiteral("File1"), QString::fromStdString(previous));
        store.sync();
    }
    const std::string latin1Name = saveContext(MakeLoopbackContext(fmtest::freePort()), "lat\xE9.Ctx");
    // The name's byte reaches the program as it is only through a shell.
    start(m_first, {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"-CONTEXT:$(printf '%s/lat\\351.Ctx' \"$1\")\""),
                    QString::fromLatin1(kProgram), QString::fromStdString(m_env.path())},
          QStringLiteral("/bin/sh"));
    const QString loaded = QStringLiteral("Recent context not recorded: its name is not UTF-8 (") +
                           QString::fromStdString(m_env.path()) + QStringLiteral("/lat");
    QElapsedTimer t;
    t.start();
    while (!fileHasLine(trace, loaded) && t.elapsed() < 20000) QThread::msleep(50);
    ::unlink(latin1Name.c_str());  // the temporary folder's removal passes such a name over
    ASSERT_TRUE(fileHasLine(trace, loaded));
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    EXPECT_EQ(lastSession(), "");
    EXPECT_EQ(firstRecent(), previous);
    EXPECT_TRUE(fileHasLine(trace, QStringLiteral("LastSession not recorded: the name is not UTF-8")));
}

// A context path the start-up cannot take (300 bytes once made absolute: a relative path loaded
// through the automation interface in a deep folder) is refused where it comes in, and the last
// session is not lost: neither at that exit nor at the next start's.
TEST_F(FlowmillProcess, OverlongAutomationLoadKeepsTheLastSession) {
    const std::string previous = saveContext(MakeLoopbackContext(fmtest::freePort(), {}, 2), "previous.Ctx");
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Context"), QStringLiteral("LastSession"), QString::fromStdString(previous));
        store.sync();
    }
    const std::string deep = m_env.file(std::string(100, 'd') + "/" + std::string(60, 'e'));
    std::filesystem::create_directories(deep);
    const std::string folder = std::filesystem::canonical(deep).string();
    ASSERT_LT(folder.size(), 290u);
    const std::string relative = std::string(300 - folder.size() - 1 - 4, 'r') + ".Ctx";
    ASSERT_LT(relative.size(), sizeof(LoadContextParams::path));
    std::string error;
    ASSERT_TRUE(SaveContextFile(folder + "/" + relative, MakeLoopbackContext(fmtest::freePort()), error)) << error;

    m_folder = folder;
    start(m_first, {});
    ASSERT_TRUE(waitForReadiness(0));
    AutomationClient client(FlowmillTrace(), m_rpcPort);
    ASSERT_TRUE(client.BindRPC(1));
    client.PrepareFMV2ForExecution(1, 0);
    AutomationCommand load{};
    load.code = S_LOAD_CONTEXT;
    std::memcpy(load.params.loadContext.path, relative.c_str(), relative.size() + 1);
    AutomationResult result{};
    ASSERT_TRUE(client.ExecuteSenderCommand(load, result).ok());
    client.PrepareFMV2ForExecution(0, 0);
    EXPECT_EQ(std::string(result.status), "2");
    EXPECT_EQ(std::string(result.message).rfind("Flowmill V2 can't read the file [" + folder, 0), 0u) << result.message;
    EXPECT_EQ(closeForSessionEnd(m_first), 0);
    EXPECT_EQ(lastSession(), previous);
    m_folder.clear();
    start(m_second, {});
    ASSERT_TRUE(waitForReadiness(0));
    EXPECT_EQ(closeForSessionEnd(m_second), 0);
    EXPECT_EQ(lastSession(), previous);
}

}  // namespace
