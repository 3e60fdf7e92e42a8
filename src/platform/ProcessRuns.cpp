#include "platform/ProcessRuns.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

namespace platform {

bool processRuns(pid_t pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // "/proc/<pid>/stat": "pid (name) S ..."; the name may hold blanks and parentheses.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;  // not readable here: kill() found it
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace platform
