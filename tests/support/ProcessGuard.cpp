#include "ProcessGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fmtest {

namespace {

struct StatFields {
    pid_t parent = 0;
    char state = 0;
};

// "/proc/<pid>/stat": "pid (name) S ppid ..."; the name may hold blanks and parentheses.
// False when the process is gone.
bool readStat(pid_t pid, StatFields& out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &out.state, &parent) != 2) return false;
    out.parent = static_cast<pid_t>(parent);
    return true;
}

std::string commandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    while (!text.empty() && text.back() == '\0') text.pop_back();
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// A descriptor that becomes readable when `pid` ends; -1 where the kernel has none.
int endNotice(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

class ProcessGuardListener final : public ::testing::EmptyTestEventListener {
public:
    // Runs after the fixture is gone, so no QProcess of the test still waits for its child.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        endLeftovers(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { endLeftovers("the test program"); }

private:
    static void endLeftovers(const std::string& who) {
        for (const Descendant& d : endDescendants())
            std::fprintf(stderr, "[ PROCESS  ] %s left process %d running; killed: %s\n", who.c_str(),
                         static_cast<int>(d.pid), d.commandLine.c_str());
        for (const Descendant& d : descendants())
            std::fprintf(stderr, "[ PROCESS  ] %s: process %d does not end: %s\n", who.c_str(), static_cast<int>(d.pid),
                         d.commandLine.c_str());
    }
};

}  // namespace

bool adoptOrphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL) == 0; }

std::vector<Descendant> descendants() {
    // No child at all (the case after nearly every test): nothing below, and no /proc walk.
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0 && errno == ECHILD) return {};
    std::multimap<pid_t, Descendant> byParent;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return {};
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        StatFields s;
        if (id <= 0 || *end != '\0' || !readStat(static_cast<pid_t>(id), s)) continue;
        byParent.emplace(s.parent, Descendant{static_cast<pid_t>(id), s.parent, s.state == 'Z' || s.state == 'X', {}});
    }
    ::closedir(dir);
    std::vector<Descendant> found;
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = byParent.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            parents.push_back(it->second.pid);
        }
    }
    for (Descendant& d : found)
        if (!d.ended) d.commandLine = commandLineOf(d.pid);
    return found;
}

std::vector<Descendant> endDescendants(int limitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<Descendant> running = descendants();
    std::erase_if(running, [](const Descendant& d) { return d.ended; });
    // Each round kills what runs and reaps what ended; a killed parent's children come to this
    // process (adoptOrphans) and are met in the next round.
    for (;;) {
        const std::vector<Descendant> now = descendants();
        if (now.empty()) break;
        std::vector<pollfd> ends;
        for (const Descendant& d : now) {
            if (d.ended) {
                if (d.parent == ::getpid()) ::waitpid(d.pid, nullptr, WNOHANG);
                continue;
            }
            if (const int fd = endNotice(d.pid); fd >= 0) ends.push_back({fd, POLLIN, 0});
            ::kill(d.pid, SIGKILL);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left > 0) {
            // Until one of the killed ends; 10 ms when there is nothing to watch (only zombies
            // whose parent is about to be reaped, or no pidfd).
            ::poll(ends.data(), ends.size(), ends.empty() ? static_cast<int>(std::min<long long>(left, 10))
                                                          : static_cast<int>(left));
        }
        for (const pollfd& p : ends) ::close(p.fd);
        if (left <= 0) break;
    }
    return running;
}

void installProcessGuard() {
    // The listener list owns the listener.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessGuardListener);
}

}  // namespace fmtest
