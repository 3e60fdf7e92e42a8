// Uplifter: restarts FlowmillV2 with administrator rights through pkexec. No window, no trace,
// and the exit code is 0 in every case: nobody reads it.
#include "uplifter/Uplifter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
const char* readEnv(const char* name) { return std::getenv(name); }
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 0;
    const std::string program = uplifter::flowmillPathBeside(std::string(self, static_cast<std::size_t>(n)));

    const std::string pkexec = uplifter::findInPath("pkexec", std::getenv("PATH"));
    if (pkexec.empty()) {
        std::fputs("Uplifter: pkexec is not installed; FlowmillV2 cannot be started with administrator rights.\n", stderr);
        return 0;
    }
    const std::vector<std::string> cmd =
        uplifter::elevatedCommand(pkexec, program, uplifter::fromAutomation(arguments), readEnv);
    std::vector<char*> cargv;
    for (const std::string& a : cmd) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, pkexec.c_str(), nullptr, nullptr, cargv.data(), environ) != 0) return 0;
    // pkexec refuses a caller whose parent has gone, and the elevated FlowmillV2 runs under it:
    // this process lives until pkexec, and so the program, has ended.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}
