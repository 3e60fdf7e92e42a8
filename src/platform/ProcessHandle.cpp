#include "platform/ProcessHandle.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The start time of `pid` ("/proc/<pid>/stat" field 22), 0 when it cannot be read.
unsigned long long startTimeOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return 0;
    // The name, in parentheses, may hold blanks: the fields are counted after its end.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    unsigned long long start = 0;
    const int read = std::sscanf(stat.c_str() + close + 1,
                                 " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                                 &start);
    return read == 1 ? start : 0;
}

}  // namespace

ProcessHandle ProcessHandle::open(pid_t pid) {
    ProcessHandle handle;
    if (pid <= 0) return handle;
    // Through syscall(): older C libraries have no wrapper.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        handle.m_pid = pid;
        handle.m_pidfd = std::make_shared<const UniqueFd>(fd);
        return handle;
    }
    if (errno != ENOSYS) return handle;  // ESRCH: it ended already
    handle.m_startTime = startTimeOf(pid);
    if (handle.m_startTime != 0) handle.m_pid = pid;
    return handle;
}

ProcessHandle::Signalled ProcessHandle::signal(int signal) const {
    if (m_pid <= 0) return Signalled::Gone;
    int result;
    if (m_pidfd) {
        result = static_cast<int>(::syscall(SYS_pidfd_send_signal, m_pidfd->get(), signal, nullptr, 0));
    } else {
        // No pidfd: the number must still name the process of that start.
        if (startTimeOf(m_pid) != m_startTime) return Signalled::Gone;
        result = ::kill(m_pid, signal);
    }
    if (result == 0) return Signalled::Sent;
    return errno == ESRCH ? Signalled::Gone : Signalled::Refused;
}

}  // namespace platform
