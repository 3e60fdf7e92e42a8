// FlowmillV2 as a real process: it comes up and answers the readiness query, a second start is
// refused while the first lives on, a session-end close writes the last session, and a context
// with a receiver and a sender started from the command line moves traffic on loopback.
#include "FlowmillEnv.h"

#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "core/ContextBlock.h"
#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kProgram = FLOWMILL_BINARY_DIR "/src/flowmill/FlowmillV2";

class FlowmillProcess : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_rpcPort = fmtest::freePort();
        fmtest::writeProgramSettings(m_rpcPort);
        m_presence = fmtest::ownPresenceName("process");
    }
    void TearDown() override {
        for (QProcess* p : {&m_first, &m_second}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void start(QProcess& p, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QString::fromStdString(m_presence));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromLatin1(kProgram), args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // Polls the readiness query until it answers `want` (0 ready, 4 connections active); bounded.
    bool waitForReadiness(std::int32_t want, int limitMs = 20000) {
        AutomationClient client(FlowmillTrace(), m_rpcPort);
        client.BindRPC(1);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limitMs) {
            const RpcCallResult r = client.IsFMV2ReadyToExecuteScenario();
            if (r.ok() && r.value == want) return true;
            QThread::msleep(100);
        }
        return false;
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

    std::uint16_t m_rpcPort = 0;
    std::string m_presence;
    QProcess m_first;
    QProcess m_second;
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

}  // namespace
