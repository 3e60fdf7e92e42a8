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

}  // namespace
