/*
 * Checks listing, filtering and killing processes by executable name against real ones: the test
 * process itself and children made from a copy of /bin/sleep. A child is spawned, waited for until
 * /proc shows its own executable, and then looked up by pid in the ids that GetTaskList fills in.
 * Cases that need a second user run as root, fork, drop to uid 65534 and hand their verdict back
 * as an exit code, since a gtest failure recorded in a forked child never reaches the parent.
 */
#include "common/TaskList.h"

#include "TempEnv.h"
#include "common/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; passing environ to posix_spawn gives the child the
// test's environment.
extern char** environ;

namespace {

// A copy of sleep(1) under a name of the test's own, so parallel test processes never
// see each other's children.
class Sleeper {
public:
    Sleeper(const std::string& folder, const std::string& name) {
        const std::string exe = folder + "/" + name;
        // copy_file throws when the target exists, so two sleepers in one folder need different
        // names. It also copies the permissions, which keeps the copy executable.
        std::filesystem::copy_file("/bin/sleep", exe);
        // A local string because argv wants writable characters. The limit of a minute ends the
        // child even if the destructor never runs.
        std::string seconds = "60";
        char* argv[] = {const_cast<char*>(exe.c_str()), seconds.data(), nullptr};
        // posix_spawn leaves the pid unspecified on failure, so it is set back to -1, which tests
        // catch with ASSERT_GT and the destructor skips.
        if (::posix_spawn(&m_pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) m_pid = -1;
    }
    ~Sleeper() {
        // kill(-1, SIGKILL) would hit every process the user may signal, so -1 must never get past
        // this check.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            // SIGKILL alone leaves a zombie that keeps its pid until it is waited for.
            reap();
        }
    }
    pid_t pid() const { return m_pid; }
    // Waits for the child's end; its wait status.
    int reap() {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Once waited for, the pid can be given to a new process; forgetting it keeps the
        // destructor from killing a stranger.
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
};

std::vector<int> listIds(const std::string& name) {
    // The filler -7 is neither a pid nor 0, so the check below proves that GetTaskList zeroed the
    // slots after its n ids. With n = 2, everything from ids[2] on must be 0.
    std::vector<int> ids(kTaskListMax, -7);
    const int n = GetTaskList(ids.data(), name.c_str());
    EXPECT_GE(n, 0);
    EXPECT_TRUE(std::all_of(ids.begin() + std::max(n, 0), ids.end(), [](int id) { return id == 0; }));
    // A negative n has already failed the test; max keeps the size valid so that the test can go
    // on.
    ids.resize(static_cast<std::size_t>(std::max(n, 0)));
    return ids;
}

bool contains(const std::vector<int>& ids, pid_t pid) { return std::find(ids.begin(), ids.end(), pid) != ids.end(); }

// posix_spawn returns once the child runs, but its exec may still be under way: wait (bounded)
// until /proc shows the new executable.
void waitForExec(pid_t pid, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    while (std::chrono::steady_clock::now() < deadline) {
        // The error_code overload does not throw when the process is gone: the path comes back
        // empty, matches no name, and the loop runs on to the deadline.
        std::error_code ec;
        if (std::filesystem::read_symlink(link, ec).filename() == name) return;
        std::this_thread::yield();
    }
    FAIL() << "child " << pid << " never ran " << name;
}

class TaskListTest : public fmtest::TempEnvTest {
protected:
    // With a pid of three digits or more the name passes the 15 characters that Linux keeps in
    // /proc/<pid>/comm, so a lookup by that short name could not find it.
    const std::string m_name = "FmTestSleeper" + std::to_string(::getpid());
};

}  // namespace

TEST_F(TaskListTest, FindsTheWholeNameWithoutRegardToCase) {
    Sleeper exact(m_env.path(), m_name);
    Sleeper longer(m_env.path(), m_name + "X");
    ASSERT_GT(exact.pid(), 0);
    ASSERT_GT(longer.pid(), 0);
    waitForExec(exact.pid(), m_name);
    waitForExec(longer.pid(), m_name + "X");

    const std::vector<int> ids = listIds(m_name);
    EXPECT_TRUE(contains(ids, exact.pid()));
    EXPECT_FALSE(contains(ids, longer.pid()));

    std::string upper = m_name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_TRUE(contains(listIds(upper), exact.pid()));

    // One character short is a prefix of the running name and must not match.
    EXPECT_FALSE(contains(listIds(m_name.substr(0, m_name.size() - 1)), exact.pid()));
    // The lower-case x must still find the child whose name ends in X.
    EXPECT_TRUE(contains(listIds(m_name + "x"), longer.pid()));
}

TEST_F(TaskListTest, ListsItselfUnderItsOwnName) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename();
    EXPECT_TRUE(contains(listIds(self), ::getpid()));
    EXPECT_TRUE(listIds("FmNoSuchProgramAnywhere").empty());
    EXPECT_TRUE(listIds("").empty());
}

TEST_F(TaskListTest, KillTaskEndsTheProcessWithSigkill) {
    Sleeper sleeper(m_env.path(), m_name);
    ASSERT_GT(sleeper.pid(), 0);
    waitForExec(sleeper.pid(), m_name);
    ASSERT_EQ(KillTask(static_cast<unsigned>(sleeper.pid())), 0);
    // Taken before reap(), which sets the stored pid to -1.
    const pid_t pid = sleeper.pid();
    const int status = sleeper.reap();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_FALSE(contains(listIds(m_name), pid));
}

struct UnlistedCase {
    const char* name;
    unsigned id;
};

// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const UnlistedCase& c, std::ostream* os) { *os << c.name; }

class KillTaskUnlisted : public ::testing::TestWithParam<UnlistedCase> {};

// 0 and ids above INT_MAX would address process groups if they reached kill().
TEST_P(KillTaskUnlisted, ReturnsNotFound) { EXPECT_EQ(KillTask(GetParam().id), -1); }

// As a pid_t, 0xFFFFFFFF is -1, which kill() takes as every process it may signal, and 0xFFFFFFFE
// is -2, which means process group 2. 0x7FFFFFFF stays positive but lies above the highest pid
// Linux hands out.
INSTANTIATE_TEST_SUITE_P(Cases, KillTaskUnlisted,
                         ::testing::Values(UnlistedCase{"zero", 0u}, UnlistedCase{"all_processes", 0xFFFFFFFFu},
                                           UnlistedCase{"group_of_init", 0xFFFFFFFEu},
                                           UnlistedCase{"beyond_pid_max", 0x7FFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskListTest, KillTaskOfAnEndedProcessIsNotFound) {
    Sleeper sleeper(m_env.path(), m_name);
    ASSERT_GT(sleeper.pid(), 0);
    const pid_t pid = sleeper.pid();
    ::kill(pid, SIGKILL);
    // Needed before the check: a zombie still owns its pid and kill() on it succeeds.
    sleeper.reap();
    EXPECT_EQ(KillTask(static_cast<unsigned>(pid)), -1);
}

// A process of another user cannot be signalled: a failure, not "killed".
TEST_F(TaskListTest, KillTaskOfAnotherUsersProcessFails) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    Sleeper sleeper(m_env.path(), m_name);
    ASSERT_GT(sleeper.pid(), 0);
    waitForExec(sleeper.pid(), m_name);
    // The child leaves through _exit, so its copies of the sleeper and the fixture run no
    // destructors and the real sleeper is not killed from there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 100 tells a failed switch from a wrong KillTask result, which gives 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(KillTask(static_cast<unsigned>(sleeper.pid())) == -2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(::kill(sleeper.pid(), 0), 0);  // still running
}

TEST(IsProcessElevated, FollowsTheEffectiveUser) {
    // Starts at a value that is neither 0 nor 1, so a result that was never written shows up.
    int elevated = -1;
    const std::int32_t status = IsProcessElevated(&elevated);
    EXPECT_EQ(status, ::geteuid() == 0 ? kStatusOk : kStatusFalse);
    EXPECT_EQ(elevated, ::geteuid() == 0 ? 1 : 0);
    EXPECT_EQ(IsProcessElevated(nullptr), status);
}

TEST_F(TaskListTest, TracesTheComparisons) {
    const std::string out = m_env.file("trace.out");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    TraceWriter trace("FlowmillV2", true);
    trace.setDebugFd(fd);
    trace.setMask(TraceLevel::Automation);
    int ids[kTaskListMax];
    const int n = GetTaskList(ids, "FmNoSuchProgramAnywhere", trace);
    ::close(fd);
    EXPECT_EQ(n, 0);
    std::ifstream in(out);
    std::string first;
    std::getline(in, first);
    // rfind with position 0 can match at the start alone, so this is a starts-with test.
    EXPECT_EQ(first.rfind("FMV2 : TaskList platform 2 Major ", 0), 0u) << first;
    std::string line, last;
    bool compared = false;
    while (std::getline(in, line)) {
        // Blank lines are passed over so that last ends up as the last line with text.
        if (line.empty()) continue;
        compared = compared || line.find(" comparing '") != std::string::npos;
        last = line;
    }
    EXPECT_TRUE(compared);
    EXPECT_EQ(last.rfind("FMV2 : TaskList found  0 / ", 0), 0u) << last;
}

TEST_F(TaskListTest, TheFilterLeavesOutTheCallerAndOtherUsers) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename();
    auto listFiltered = [](const std::string& name, TaskFilter filter) {
        int ids[kTaskListMax];
        const int n = GetTaskList(ids, name.c_str(), FlowmillTrace(), filter);
        return std::vector<int>(ids, ids + std::max(n, 0));
    };
    // The first flag keeps to the caller's own user, the second leaves out the calling process;
    // the test process therefore passes the first and is dropped by the second.
    EXPECT_TRUE(contains(listFiltered(self, {true, false}), ::getpid()));
    EXPECT_FALSE(contains(listFiltered(self, {false, true}), ::getpid()));

    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    Sleeper sleeper(m_env.path(), m_name);
    ASSERT_GT(sleeper.pid(), 0);
    waitForExec(sleeper.pid(), m_name);
    // Seen by another user: listed by name, left out by the same-user filter.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        const bool listed = contains(listFiltered(m_name, {}), sleeper.pid());
        const bool filtered = contains(listFiltered(m_name, {true, false}), sleeper.pid());
        ::_exit(listed && !filtered ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // With both flags set the sleeper stays listed, being another process of the same user.
    EXPECT_TRUE(contains(listFiltered(m_name, {true, true}), sleeper.pid()));
}
