#include "TestPaths.h"
#include "TempEnv.h"
#include "uplifter/Uplifter.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kUplifter = fmtest::uplifterProgram();

struct Launch {
    int exitCode = -1;
    QByteArray err;
    std::vector<std::string> pkexecArgs;  // empty when the fake pkexec did not run
};

class UplifterProcess : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_env.file("bin"));
        const std::string fake = m_env.file("bin/pkexec");
        std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_PKEXEC_OUT.tmp\" && /bin/mv \"$FAKE_PKEXEC_OUT.tmp\" "
                               "\"$FAKE_PKEXEC_OUT\"\n";
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    }

    Launch launch(const std::string& program, const QStringList& args, bool withPkexec = true) {
        const std::string out = m_env.file("pkexec.txt");
        std::filesystem::remove(out);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QString::fromStdString(withPkexec ? m_env.file("bin") : m_env.file("none")));
        env.insert(QStringLiteral("FAKE_PKEXEC_OUT"), QString::fromStdString(out));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(program), args);
        Launch r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError();
        if (!withPkexec) return r;
        // The launcher does not wait for pkexec.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < end) QThread::msleep(10);
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) r.pkexecArgs.push_back(line);
        return r;
    }
};

struct TailCase {
    const char* name;
    QStringList args;
    bool passed;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class UplifterTail : public UplifterProcess, public ::testing::WithParamInterface<TailCase> {};

TEST_P(UplifterTail, PassesFromAutomationOnlyWhenExact) {
    const TailCase& c = GetParam();
    const Launch r = launch(kUplifter, c.args);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.pkexecArgs.size(), 2u);
    EXPECT_EQ(r.pkexecArgs.front(), "/usr/bin/env");
    const std::string flowmill = std::filesystem::path(kUplifter).parent_path().string() + "/FlowmillV2";
    if (c.passed) {
        ASSERT_GE(r.pkexecArgs.size(), 3u);
        EXPECT_EQ(r.pkexecArgs[r.pkexecArgs.size() - 2], flowmill);
        EXPECT_EQ(r.pkexecArgs.back(), "-FROMAUTOMATION");
    } else {
        EXPECT_EQ(r.pkexecArgs.back(), flowmill);
    }
    // Root reads the user's settings and data.
    const std::vector<std::string>& a = r.pkexecArgs;
    EXPECT_NE(std::find(a.begin(), a.end(), "XDG_CONFIG_HOME=" + m_env.path() + "/config"), a.end());
    EXPECT_NE(std::find(a.begin(), a.end(), "XDG_DATA_HOME=" + m_env.path() + "/data"), a.end());
}

INSTANTIATE_TEST_SUITE_P(
    Tails, UplifterTail,
    ::testing::Values(TailCase{"exact", {QStringLiteral("-FROMAUTOMATION")}, true},
                      TailCase{"lower_case", {QStringLiteral("-fromautomation")}, false},
                      TailCase{"trailing_blank", {QStringLiteral("-FROMAUTOMATION ")}, false},
                      TailCase{"two_arguments", {QStringLiteral("-FROMAUTOMATION"), QStringLiteral("x")}, false},
                      TailCase{"none", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UplifterProcess, CopyElsewhereStartsItsOwnFoldersProgram) {
    std::filesystem::create_directories(m_env.file("other"));
    const std::string copy = m_env.file("other/AnyName");
    std::filesystem::copy_file(kUplifter, copy);
    const Launch r = launch(copy, {QStringLiteral("-FROMAUTOMATION")});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.pkexecArgs.size(), 2u);
    EXPECT_EQ(r.pkexecArgs[r.pkexecArgs.size() - 2], m_env.file("other/FlowmillV2"));
}

TEST_F(UplifterProcess, WithoutPkexecOneLineAndExitZero) {
    const Launch r = launch(kUplifter, {QStringLiteral("-FROMAUTOMATION")}, false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.err.contains("pkexec"));
    EXPECT_FALSE(std::filesystem::exists(m_env.file("pkexec.txt")));
}

const char* fakeEnv(const char* name) {
    static const std::map<std::string, std::string> env = {{"HOME", "/home/u"}, {"DISPLAY", ":1"}};
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
}

TEST(UplifterCommand, UnsetXdgFoldersComeFromHome) {
    EXPECT_EQ(uplifter::elevatedCommand("/usr/bin/pkexec", "/opt/f/FlowmillV2", false, fakeEnv),
              (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/env", "DISPLAY=:1",
                                        "XDG_CONFIG_HOME=/home/u/.config", "XDG_DATA_HOME=/home/u/.local/share",
                                        "/opt/f/FlowmillV2"}));
}

TEST(UplifterCommand, RelativePathEntriesAreNeverSearched) {
    EXPECT_EQ(uplifter::findInPath("sh", ":.:bin"), "");
    EXPECT_EQ(uplifter::findInPath("sh", "/nonexistent:/bin"), "/bin/sh");
}

}  // namespace
