// The automation tool killed during a run: FlowmillV2 does not stay in scenario mode with its
// sender running; it leaves scenario mode and stops its connections as the tool's Stop would.
#include "TestPaths.h"
#include "IsolatedNetwork.h"
#include "TempEnv.h"
#include "ReadinessWait.h"
#include "ScenarioLines.h"
#include "TestPorts.h"
#include "automaton/ScenarioFile.h"
#include "automation/AutomationClient.h"
#include "automation/AutomationCodes.h"
#include "common/Trace.h"
#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kReruzoziz = QString::fromStdString(fmtest::reruzozizProgram());
const QString kTrafficProgram = QString::fromStdString(fmtest::flowmillProgram());

using fmtest::makeLine;

// A UDP socket on 127.0.0.1 that takes the sender's datagrams; its port, 0 on failure.
class UdpSink {
public:
    UdpSink() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~UdpSink() {
        if (m_fd >= 0) ::close(m_fd);
    }
    std::uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

class ToolGoneEndToEnd : public fmtest::TempEnvTest {
protected:
    void TearDown() override {
        for (QProcess* p : {&m_tool, &m_traffic}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }
    // Polls the readiness query until it answers `want` (0 ready, 4 connections active).
    bool readinessBecomes(std::int32_t want, int limitMs) {
        return fmtest::readinessAnswers(m_port, limitMs, [want](std::int32_t value) { return value == want; });
    }
    // Waits (bounded) until FlowmillV2's trace file holds `text`.
    bool traceHolds(const QByteArray& text) const {
        QElapsedTimer t;
        t.start();
        while (!trace().contains(text)) {
            if (t.elapsed() > 10000) return false;
            QThread::msleep(50);
        }
        return true;
    }
    QByteArray trace() const {
        QFile f(QString::fromStdString(m_env.file("fmv2-trace.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::uint16_t m_port = 0;
    QProcess m_traffic;
    QProcess m_tool;
};

TEST_F(ToolGoneEndToEnd, KilledToolEndsScenarioModeAndStopsTheSender) {
    if (!QFileInfo::exists(kTrafficProgram)) GTEST_SKIP() << "the FlowmillV2 program is not built in this tree";
    if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    m_port = fmtest::freePort();
    ASSERT_NE(m_port, 0);
    UdpSink sink;
    ASSERT_NE(sink.port(), 0);
    {
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPORT"), static_cast<int>(m_port));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("FMV2Path"), kTrafficProgram);
        user.setValue(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion"), 0);
        user.setValue(QStringLiteral("Settings"), QStringLiteral("StartingMode"), 1);
        user.setValue(QStringLiteral("Settings"), QStringLiteral("DebugLevel"), TraceLevel::General | TraceLevel::ToFile);
        user.setValue(QStringLiteral("Settings"), QStringLiteral("DebugFileName"),
                      QString::fromStdString(m_env.file("fmv2-trace.txt")));
        user.sync();
    }
    // Sender connection 1 sends UDP to the sink for far longer than the test, then a long WAIT.
    reruzoziz::ScenarioDocument doc;
    ScenarioLine start = makeLine(S_SET_AND_START_CONNECTIONS);
    StartConnectionsParams& p = start.command.params.startConnections;
    p.connection[0] = 1;
    std::strcpy(p.host, "127.0.0.1");
    p.port = sink.port();
    std::memcpy(p.protocol, "UDP", 3);
    p.volume = 1000;
    std::memcpy(p.volumeUnit, "MB", 2);
    p.packetSize = 100;
    p.interPacketDelay = 100;
    p.dscp = -1;
    ScenarioLine wait = makeLine(S_WAIT);
    wait.command.params.wait = {16, 0, 0, 0, 1, 0, 0};  // one hour
    doc.senderLines = {start, wait};
    const std::string scenario = m_env.file("long.scn");
    ASSERT_TRUE(reruzoziz::WriteScenarioFile(scenario, doc));

    m_traffic.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_traffic.start(kTrafficProgram, {});
    ASSERT_TRUE(m_traffic.waitForStarted(20000));
    // Up and answering before the tool looks for it (else the tool starts one of its own).
    ASSERT_TRUE(readinessBecomes(0, 30000));
    m_tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tool.start(kReruzoziz, {QStringLiteral("-START:") + QString::fromStdString(scenario)});
    ASSERT_TRUE(m_tool.waitForStarted(20000));
    ASSERT_TRUE(readinessBecomes(4, 60000)) << "the scenario's sender never ran";
    // FlowmillV2 has seen the running tool that registered itself.
    ASSERT_TRUE(traceHolds("Automation Tool registered (process " + QByteArray::number(m_tool.processId()) + ")"))
        << trace().toStdString();

    m_tool.kill();
    ASSERT_TRUE(m_tool.waitForFinished(10000));
    EXPECT_TRUE(readinessBecomes(0, 15000)) << "FlowmillV2 kept its sender running";
    EXPECT_TRUE(traceHolds("Scenario mode left: the Automation Tool is gone")) << trace().toStdString();
    EXPECT_EQ(m_traffic.state(), QProcess::Running) << "FlowmillV2 itself goes on";
}

}  // namespace
