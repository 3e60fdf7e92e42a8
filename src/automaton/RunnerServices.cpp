/*
 * Supplies the real clocks, sleep and process start that the runners receive as injected
 * functions. realRunnerServices fills the set; its process function splits a command line into
 * words, starts the program directly and polls for its exit code until it ends or the abort flag
 * is set.
 */
#include "automaton/RunnerServices.h"

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace reruzoziz {

namespace {

constexpr int kExitPollMs = 100;

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word: "" adds an empty argument, while a run of blanks
    // adds none.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            inWord = true;
            while (++i < text.size() && text[i] != '\'') word += text[i];
        } else if (c == '"') {
            inWord = true;
            while (++i < text.size() && text[i] != '"') {
                // Inside double quotes a backslash escapes only a quote or another backslash;
                // before other characters it is kept.
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
                word += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            inWord = true;
            word += text[++i];
        } else {
            // A backslash at the very end of the text also comes here and is kept as it is.
            inWord = true;
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

namespace {

// No shell: the command line is split into words as a shell would (quotes and backslashes), and
// nothing else is interpreted.
int runProcess(const std::string& commandLine, const std::atomic<bool>& abort) {
    std::vector<std::string> args = splitCommandLine(commandLine);
    if (args.empty()) return 1;
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 1;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // The shell convention: a process ended by signal 9 gives 137.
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
    // Intervals use the steady clock, which doesn't jump when the system time is set; nowMs gives
    // the calendar time.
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
