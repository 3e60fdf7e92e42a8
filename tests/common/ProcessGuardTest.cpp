// The test programs' process guard: a program started detached, the way both windowed programs
// start each other, stays below the test process and is ended and reaped by it.
#include "ProcessGuard.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// QProcess::startDetached, as Reruzoziz starts the traffic program.
pid_t startedByQt() {
    qint64 pid = 0;
    return QProcess::startDetached(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}, QString(), &pid)
               ? static_cast<pid_t>(pid)
               : -1;
}

// setsid and a second fork, as FlowmillV2 starts the automation tool.
pid_t startedBySetsid() {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], &grandchild, sizeof grandchild);
        ::_exit(0);
    }
    ::close(report[1]);
    pid_t grandchild = -1;
    if (child < 0 || ::read(report[0], &grandchild, sizeof grandchild) != static_cast<ssize_t>(sizeof grandchild))
        grandchild = -1;
    ::close(report[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return grandchild;
}

struct DetachCase {
    const char* name;
    pid_t (*start)();
};

class ProcessGuard : public ::testing::TestWithParam<DetachCase> {};

TEST_P(ProcessGuard, EndsAndReapsADetachedProgram) {
    ASSERT_TRUE(fmtest::adoptOrphans());
    const pid_t pid = GetParam().start();
    ASSERT_GT(pid, 0);
    const std::vector<fmtest::Descendant> below = fmtest::descendants();
    const auto found = std::find_if(below.begin(), below.end(), [&](const auto& d) { return d.pid == pid; });
    ASSERT_NE(found, below.end()) << "the detached program passed to init";
    EXPECT_EQ(found->parent, ::getpid());

    const std::vector<fmtest::Descendant> ended = fmtest::endDescendants();
    EXPECT_TRUE(std::any_of(ended.begin(), ended.end(), [&](const auto& d) { return d.pid == pid; }));
    EXPECT_TRUE(fmtest::descendants().empty());
    // Reaped as well: no zombie keeps the id.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

INSTANTIATE_TEST_SUITE_P(Starts, ProcessGuard,
                         ::testing::Values(DetachCase{"qt_start_detached", startedByQt},
                                           DetachCase{"setsid_and_second_fork", startedBySetsid}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
