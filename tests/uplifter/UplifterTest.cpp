/*
 * Starts the built launcher as a child process and checks what it hands to pkexec, what it prints
 * and how it exits. In the fixture tests SetUp() writes a fake pkexec into the temporary folder,
 * launch() points PATH at it, and the fake leaves its arguments in a file that launch() reads back
 * into a Launch. One test goes through the installed pkexec instead and needs root. The last two
 * call elevatedCommand and findInPath directly and start no process.
 */
#include "TestPaths.h"
#include "TempEnv.h"
#include "uplifter/Uplifter.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kUplifter = fmtest::uplifterProgram();

// An exitCode of -1 means that the program did not start, ran out of time or crashed.
struct Launch {
    int exitCode = -1;
    QByteArray err;
    std::vector<std::string> pkexecArgs;  // empty when the fake pkexec did not run
};

class UplifterProcess : public fmtest::TempEnvTest {
protected:
    // A pkexec that behaves as the real one towards its caller: once the user has answered (half
    // a second), a caller whose parent has gone (its parent is no longer the process that started
    // it, or is init) is refused; else it records its arguments and ends with FAKE_PKEXEC_EXIT,
    // as the elevated program would.
    void SetUp() override {
        std::filesystem::create_directories(m_env.file("bin"));
        const std::string fake = m_env.file("bin/pkexec");
        // PATH will hold only the fake's folder, so the script names sleep and mv by full path.
        // The fourth field of /proc/$$/stat is the parent now, while PPID keeps the one from the
        // shell's start; they differ once the launcher has ended early. The record is renamed into
        // place, so it is either whole or absent.
        std::ofstream(fake) << "#!/bin/sh\n"
                               "/bin/sleep 0.5\n"
                               "read -r _ _ _ parent _ < /proc/$$/stat\n"
                               "if [ \"$parent\" != \"$PPID\" ] || [ \"$parent\" = 1 ]; then\n"
                               "  echo 'Refusing to render service to dead parents.' >&2\n"
                               "  exit 127\n"
                               "fi\n"
                               "printf '%s\\n' \"$@\" > \"$FAKE_PKEXEC_OUT.tmp\" && /bin/mv \"$FAKE_PKEXEC_OUT.tmp\" "
                               "\"$FAKE_PKEXEC_OUT\"\n"
                               "exit \"${FAKE_PKEXEC_EXIT:-0}\"\n";
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    }

    // Runs `program` to its end against the fake pkexec. `env` is a copy, and its default is taken
    // at each call, after m_env has set the XDG variables, so the child inherits the temporary
    // folders.
    Launch launch(const std::string& program, const QStringList& args, bool withPkexec = true, int pkexecExit = 0,
                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
        const std::string out = m_env.file("pkexec.txt");
        // A test may launch several times with the same file; a record left by an earlier run
        // would pass for this one's.
        std::filesystem::remove(out);
        // The whole PATH is replaced, so an installed pkexec is not found through it. The folder
        // "none" is never created, which stands for a machine without pkexec.
        env.insert(QStringLiteral("PATH"), QString::fromStdString(withPkexec ? m_env.file("bin") : m_env.file("none")));
        env.insert(QStringLiteral("FAKE_PKEXEC_OUT"), QString::fromStdString(out));
        env.insert(QStringLiteral("FAKE_PKEXEC_EXIT"), QString::number(pkexecExit));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(program), args);
        Launch r;
        // Also false when the program could not be started. The kill and second wait keep the
        // QProcess from being destroyed while its child runs.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        // After a crash exitCode() has no meaning, so -1 is reported.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError();
        // The launcher ends after pkexec: what pkexec recorded is there now or never.
        std::ifstream in(out);
        // Without a record the stream fails at once and pkexecArgs stays empty.
        for (std::string line; std::getline(in, line);) r.pkexecArgs.push_back(line);
        return r;
    }
};

struct TailCase {
    const char* name;
    QStringList args;
    bool passed;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class UplifterTail : public UplifterProcess, public ::testing::WithParamInterface<TailCase> {};

TEST_P(UplifterTail, PassesFromAutomationOnlyWhenExact) {
    const TailCase& c = GetParam();
    const Launch r = launch(kUplifter, c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QByteArray());
    // Ends the test here when too little was recorded, because front() and back() below need a
    // filled vector.
    ASSERT_GE(r.pkexecArgs.size(), 2u);
    EXPECT_EQ(r.pkexecArgs.front(), "/usr/bin/env");
    const std::string flowmill = std::filesystem::path(kUplifter).parent_path().string() + "/FlowmillV2";
    // For "exact" the record ends with the program and then the flag; for "trailing_blank" and the
    // other cases the program itself comes last, so nothing of the tail got through.
    if (c.passed) {
        ASSERT_GE(r.pkexecArgs.size(), 3u);
        EXPECT_EQ(r.pkexecArgs[r.pkexecArgs.size() - 2], flowmill);
        EXPECT_EQ(r.pkexecArgs.back(), "-FROMAUTOMATION");
    } else {
        EXPECT_EQ(r.pkexecArgs.back(), flowmill);
    }
    // Root reads the user's settings and data.
    const std::vector<std::string>& a = r.pkexecArgs;
    // These are the folders TempEnv set for this test, handed on as assignments to /usr/bin/env.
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

// The presence names go through pkexec when set, so that the tool started under them finds the
// program it elevated; unset, nothing is passed and the program takes the designed names.
TEST_F(UplifterProcess, PresenceNamesGoThroughPkexecOnlyWhenSet) {
    const std::vector<std::string> names = {"FLOWMILL_PRESENCE_NAME", "RERUZOZIZ_PRESENCE_NAME"};
    // Keeps the order in which pkexec got them, so the comparison below also fixes that order. The
    // "=" stops a longer variable name with the same beginning from matching.
    auto passed = [&](const Launch& r) {
        std::vector<std::string> found;
        for (const std::string& a : r.pkexecArgs)
            for (const std::string& n : names)
                if (a.starts_with(n + "=")) found.push_back(a);
        return found;
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QStringLiteral("fmv2-up"));
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), QStringLiteral("tool-up"));
    const Launch set = launch(kUplifter, {}, true, 0, env);
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(passed(set), (std::vector<std::string>{"FLOWMILL_PRESENCE_NAME=fmv2-up", "RERUZOZIZ_PRESENCE_NAME=tool-up"}));
    // Removed explicitly, since `env` still holds the values from above and the test run's own
    // environment could have set them too.
    for (const std::string& n : names) env.remove(QString::fromStdString(n));
    const Launch unset = launch(kUplifter, {}, true, 0, env);
    EXPECT_EQ(unset.exitCode, 0) << unset.err.toStdString();
    // Without this check the next one would also hold if pkexec had never run.
    EXPECT_FALSE(unset.pkexecArgs.empty());
    EXPECT_TRUE(passed(unset).empty());
}

TEST_F(UplifterProcess, CopyElsewhereStartsItsOwnFoldersProgram) {
    std::filesystem::create_directories(m_env.file("other"));
    const std::string copy = m_env.file("other/AnyName");
    std::filesystem::copy_file(kUplifter, copy);
    const Launch r = launch(copy, {QStringLiteral("-FROMAUTOMATION")});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.pkexecArgs.size(), 2u);
    // The flag is last and the program stands before it. No FlowmillV2 exists in this folder: the
    // fake only records the path, so the test shows that it follows the launcher's place and not
    // its file name.
    EXPECT_EQ(r.pkexecArgs[r.pkexecArgs.size() - 2], m_env.file("other/FlowmillV2"));
}

// pkexec ends as it does when the user dismisses the question or the program fails: the launcher
// still says nothing and ends with 0, once pkexec has ended.
TEST_F(UplifterProcess, EndsWithZeroWhateverPkexecEndsWith) {
    for (const int code : {126, 127, 1}) {
        const Launch r = launch(kUplifter, {QStringLiteral("-FROMAUTOMATION")}, true, code);
        EXPECT_EQ(r.exitCode, 0) << code;
        EXPECT_EQ(r.err, QByteArray()) << code;
        // A record proves that the fake got past its parent check, so a 127 here is the requested
        // code and not the refusal.
        EXPECT_FALSE(r.pkexecArgs.empty()) << code;
    }
}

TEST_F(UplifterProcess, WithoutPkexecOneLineAndExitZero) {
    const Launch r = launch(kUplifter, {QStringLiteral("-FROMAUTOMATION")}, false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_TRUE(r.err.contains("pkexec"));
    // launch() removed any older record, so a file here would mean that the fake ran.
    EXPECT_FALSE(std::filesystem::exists(m_env.file("pkexec.txt")));
}

// The installed pkexec and polkit: as root the request is granted without a question, and the
// program beside the launcher (here a stand-in that records who ran it) runs as root.
TEST(UplifterRealPkexec, StartsTheProgramBesideItAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: pkexec asks a normal user for a password";
    if (uplifter::findInPath("pkexec", "/usr/bin:/bin").empty()) GTEST_SKIP() << "pkexec is not installed";
    fmtest::TempEnv env;
    const std::string ran = env.file("ran.txt");
    std::filesystem::copy_file(kUplifter, env.file("Uplifter"));
    // The result path is written into the script's text, as pkexec passes on only a minimal
    // environment.
    std::ofstream(env.file("FlowmillV2")) << "#!/bin/sh\n{ id -u; printf '%s\\n' \"$@\"; } > '" << ran << "'\n";
    std::filesystem::permissions(env.file("FlowmillV2"), std::filesystem::perms::owner_all);
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    system.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const QString uplifter = QString::fromStdString(env.file("Uplifter"));
    const auto run = [&](const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(system);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), p.readAll());
    };
    auto [exitCode, out] = run(uplifter, {QStringLiteral("-FROMAUTOMATION")});
    // The launcher exits with 0 even when pkexec fails, so only the merged output can show that
    // polkit was out of reach.
    if (out.contains("Error getting authority")) {
        // No polkit service here (a container, CI): one of the run's own, in a mount namespace.
        const std::string polkitd = "/usr/lib/polkit-1/polkitd";
        if (!std::filesystem::exists(polkitd) || uplifter::findInPath("dbus-daemon", "/usr/bin:/bin").empty() ||
            uplifter::findInPath("unshare", "/usr/bin:/bin").empty())
            GTEST_SKIP() << "needs the polkit service on the system bus, or polkitd and dbus-daemon to start one: "
                         << out.toStdString();
        // Private propagation keeps mounts made in the new namespace away from the rest of the
        // machine. Both results of the first run are replaced.
        std::tie(exitCode, out) =
            run(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("bash"),
                 QString::fromStdString(fmtest::sourcePath("tests/uplifter/with-private-polkit.sh")), uplifter,
                 QStringLiteral("-FROMAUTOMATION")});
        if (out.startsWith("unshare:") || exitCode == 90 || exitCode == 91)
            GTEST_SKIP() << "needs a mount namespace and a system bus of the test's own: " << out.toStdString();
    }
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    std::ifstream in(ran);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The first line is the user id, 0 for root, and the second the passed flag. If the program
    // never ran, the list is empty and this fails, whatever the exit code was.
    EXPECT_EQ(lines, (std::vector<std::string>{"0", "-FROMAUTOMATION"})) << out.toStdString();
}

// Takes the place of getenv: null for an unset name. The map is static, so the returned pointers
// stay valid after the call.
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
    // The three entries are an empty one, which by PATH convention means the working folder, then
    // "." and "bin".
    EXPECT_EQ(uplifter::findInPath("sh", ":.:bin"), "");
    EXPECT_EQ(uplifter::findInPath("sh", "/nonexistent:/bin"), "/bin/sh");
}

}  // namespace
