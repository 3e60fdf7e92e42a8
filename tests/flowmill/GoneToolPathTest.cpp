// The programs as built, each with settings that name the other at a path that is gone (an
// install that was removed): each takes the other program beside itself and says so in its trace.
// Own settings folder, presence names and ports; ended as a session end does (SIGTERM).
#include "FlowmillEnv.h"
#include "ReadinessWait.h"
#include "TestPaths.h"

#include "common/Trace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each built program as a child process whose saved path to the other leads nowhere, and
// searches its trace for the line naming the replacement. Settings must be stored before start(),
// as the child reads them for itself. traced() polls the file, closeForSessionEnd() ends the
// child, and TearDown() kills one that a failed assertion left running. A trace that cannot be
// opened yet reads as empty, which the polling takes as "not written so far".
QByteArray fileText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GoneToolPath : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_rpcPort = fmtest::freePort();
        fmtest::writeProgramSettings(m_rpcPort);
    }
    void TearDown() override {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    void setting(const char* name, const QVariant& value) {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Settings"), QString::fromLatin1(name), value);
        // Writes the value out now, so that the child process finds it in the file.
        store.sync();
    }

    void start(const std::string& program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QString::fromStdString(fmtest::ownPresenceName("gone-path")));
        env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"),
                   QString::fromStdString(fmtest::ownPresenceName("gone-path-tool")));
        m_process.setProcessEnvironment(env);
        // The child's output goes straight to the test's own, with no pipe to drain.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QString::fromStdString(program), {});
        // A failure here leaves only start(), not the test body; traced() then gives up at once,
        // since the process is not running.
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    // True once the trace holds `line` (bounded, while the program runs).
    bool traced(const std::string& line) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && m_process.state() == QProcess::Running) {
            if (fileText(m_trace).contains(QByteArray::fromStdString(line))) return true;
            QThread::msleep(50);
        }
        // One last read catches a line written between the final poll and the program's end or the
        // timeout.
        return fileText(m_trace).contains(QByteArray::fromStdString(line));
    }

    // Gives the exit code, -1 if the program is still there after 15 s, or -2 if it did not exit
    // normally. Dying from the SIGTERM itself counts as -2, so 0 means the program handled the
    // signal and left in order.
    int closeForSessionEnd() {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    std::uint16_t m_rpcPort = 0;
    // m_env belongs to the base class, so it is already built when this initializer runs.
    std::string m_trace = m_env.file("trace.txt");
    QProcess m_process;
};

TEST_F(GoneToolPath, FlowmillV2TakesTheReruzozizBesideIt) {
    // Nothing creates "removed" in the temporary folder, so the path is sure to be missing.
    setting("RERUZOZIZPATH", QString::fromStdString(m_env.file("removed/bin/Reruzoziz")));
    setting("DebugLevel", TraceLevel::ToFile | TraceLevel::General);
    setting("DebugFileName", QString::fromStdString(m_trace));
    start(fmtest::flowmillProgram());
    // Any answer but 3 will do; the process is up and answering before its trace is searched.
    EXPECT_TRUE(fmtest::readinessAnswers(m_rpcPort, 20000, [](std::int32_t v) { return v != 3; }, &m_process));
    EXPECT_TRUE(traced("Settings: RERUZOZIZPATH " + m_env.file("removed/bin/Reruzoziz") + " not found, " +
                       fmtest::reruzozizProgram() + " beside this program used"))
        << fileText(m_trace).toStdString();
    EXPECT_EQ(closeForSessionEnd(), 0);
}

TEST_F(GoneToolPath, ReruzozizTakesTheFlowmillV2BesideIt) {
    setting("FMV2Path", QString::fromStdString(m_env.file("removed/bin/FlowmillV2")));
    setting("ReruzozizDebugLevel", TraceLevel::ToFile | TraceLevel::General);
    setting("ReruzozizDebugFileName", QString::fromStdString(m_trace));
    start(fmtest::reruzozizProgram());
    // The watcher looks for the traffic program twice a second; the line comes once.
    ASSERT_TRUE(traced("FMV2Path " + m_env.file("removed/bin/FlowmillV2") + " not found, " +
                       fmtest::flowmillProgram() + " beside this program used"))
        << fileText(m_trace).toStdString();
    // At two looks a second, 1200 ms spans at least two more, so a line repeated at each look
    // would push the count above 1.
    QThread::msleep(1200);
    EXPECT_EQ(fileText(m_trace).count("beside this program used"), 1) << fileText(m_trace).toStdString();
    // The exit code is not checked here; the call just ends the program before the fixture goes.
    closeForSessionEnd();
}

}  // namespace
