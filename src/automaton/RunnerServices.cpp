#include "automaton/RunnerServices.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace reruzoziz {

namespace {

constexpr int kExitPollMs = 100;

// No shell: the command line is split as a shell would split words, and nothing else is
// interpreted.
int runProcess(const std::string& commandLine, const std::atomic<bool>& abort) {
    const QStringList words = QProcess::splitCommand(QString::fromLocal8Bit(commandLine.c_str()));
    if (words.isEmpty()) return 1;
    std::vector<std::string> args;
    for (const QString& w : words) args.push_back(w.toLocal8Bit().toStdString());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 1;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        } else if (r < 0) {
            return 1;
        }
        if (abort) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kExitPollMs));
    }
}

}  // namespace

RunnerServices realRunnerServices() {
    RunnerServices s;
    s.steadyMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    s.nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    s.sleep = [](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    s.runProcess = runProcess;
    return s;
}

}  // namespace reruzoziz
