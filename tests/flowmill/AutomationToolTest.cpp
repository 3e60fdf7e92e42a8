// "&Open the Automation Tool ...": an existing executable file is started without arguments (as
// the elevating user when this program runs as root for one), anything else shows message 161.
#include "FlowmillEnv.h"
#include "NobodyFolder.h"
#include "flowmill/RunningInstance.h"

#include "core/Messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class AutomationTool : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        SetMessageBoxSink(nullptr);
        ::unsetenv("PKEXEC_UID");
    }

    // A tool in `folder` (the test's own when empty) that writes its uid and its argument count into `out`.
    std::string writeTool(const std::string& out, mode_t mode = 0755, const std::string& folder = {}) {
        const std::string path = (folder.empty() ? m_env.path() : folder) + "/Reruzoziz";
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\necho \"$(id -u) $#\" > '") + out.c_str() + "'\n");
        f.close();
        ::chmod(path.c_str(), mode);
        return path;
    }

    // The tool's line (bounded wait), "" when it never wrote one.
    static std::string waitForLine(const std::string& out) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QFile f(QString::fromStdString(out));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray line = f.readAll().trimmed();
                if (!line.isEmpty()) return line.toStdString();
            }
            QThread::msleep(50);
        }
        return {};
    }

    std::vector<std::string> m_boxes;
};

TEST_F(AutomationTool, MissingOrNotExecutableShowsMessage161) {
    const std::string out = m_env.file("out.txt");
    const std::string plain = writeTool(out, 0644);
    for (const std::string& path : {std::string(), m_env.file("absent"), plain, m_env.path()}) {
        m_boxes.clear();
        EXPECT_FALSE(OpenAutomationTool(path)) << path;
        EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(161)}) << path;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

TEST_F(AutomationTool, StartsTheToolWithoutArguments) {
    const std::string out = m_env.file("out.txt");
    ASSERT_TRUE(OpenAutomationTool(writeTool(out)));
    EXPECT_EQ(waitForLine(out), std::to_string(::getuid()) + " 0");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AutomationTool, RunAsRootForAUserTheToolRunsAsThatUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: starts the tool as another user";
    // The user may read the tool and write its answer, wherever the test's own folder lies.
    fmtest::NobodyFolder folder;
    if (!folder.isValid()) GTEST_SKIP() << folder.whyNot().toStdString();
    const std::string shared = folder.filePath(QStringLiteral("shared")).toStdString();
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ::chmod(shared.c_str(), 0777);
    const std::string out = shared + "/out.txt";
    ::setenv("PKEXEC_UID", "65534", 1);
    ASSERT_TRUE(OpenAutomationTool(writeTool(out, 0755, folder.path().toStdString())));
    EXPECT_EQ(waitForLine(out), "65534 0");
}

}  // namespace
