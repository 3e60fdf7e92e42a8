#include "flowmill/RunningInstance.h"

#include "common/TaskList.h"
#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "platform/PeerUid.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/SignalBridge.h"

#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Who the tool runs as: the elevating user when we run as root for one.
struct ToolUser {
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::vector<std::string> environment;  // HOME, USER and LOGNAME of that user
};

std::optional<ToolUser> toolUser() {
    ToolUser user;
    const auto elevating = platform::elevatingUid();
    if (::geteuid() != 0 || !elevating || *elevating == 0) return user;
    const passwd* pw = ::getpwuid(*elevating);
    if (pw == nullptr) return std::nullopt;  // never fall back to root
    user.drop = true;
    user.uid = pw->pw_uid;
    user.gid = pw->pw_gid;
    int count = 64;
    user.groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, user.groups.data(), &count) < 0) {
        user.groups.resize(static_cast<std::size_t>(count));
        ::getgrouplist(pw->pw_name, pw->pw_gid, user.groups.data(), &count);
    }
    user.groups.resize(static_cast<std::size_t>(count));
    user.environment = {std::string("HOME=") + pw->pw_dir, std::string("USER=") + pw->pw_name,
                        std::string("LOGNAME=") + pw->pw_name};
    return user;
}

// The environment the tool gets: ours, with the user's HOME, USER and LOGNAME when dropping.
std::vector<std::string> toolEnvironment(const ToolUser& user) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const bool replaced = user.drop && (entry.starts_with("HOME=") || entry.starts_with("USER=") ||
                                            entry.starts_with("LOGNAME="));
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), user.environment.begin(), user.environment.end());
    return env;
}

// Starts `path` detached (the tool outlives us and leaves no zombie); 0 or the errno of the
// failed step.
int startDetached(const std::string& path, const ToolUser& user) {
    // Everything the children use is made before fork: only async-signal-safe calls follow.
    const std::vector<std::string> env = toolEnvironment(user);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return e;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        int failed = 0;
        if (user.drop && (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
                          ::setuid(user.uid) != 0 || ::getuid() != user.uid))
            failed = errno != 0 ? errno : EPERM;
        if (failed == 0) {
            ::signal(SIGUSR1, SIG_DFL);
            platform::releaseStopRequestsForChild();
            ::execve(path.c_str(), argv, envp.data());
            failed = errno;
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], &failed, sizeof failed);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failed = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &failed, sizeof failed);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == static_cast<ssize_t>(sizeof failed) ? failed : 0;
}

}  // namespace

QString FlowmillPresenceName() { return platform::flowmillPresenceName(); }

int StopOrUnloadRunningInstance(bool unload) {
    const platform::PresenceHolder holder = ProbePresence(FlowmillPresenceName(), FlowmillTrace());
    if (!holder.found) {
        WriteTrace(TraceLevel::General, "Stop/Unload without running instance of Flowmill V2");
        return 1;
    }
    const InstanceTasks tasks = GetInstanceTasks(FlowmillPresenceName(), holder, "FlowmillV2", FlowmillTrace());
    if (tasks.processes.empty() && tasks.unreached.empty()) {
        WriteTrace(TraceLevel::General, "Process Flowmill V2 not found");
        return 1;
    }
    // Each process as it was found: one that ended since is skipped, whoever has its number now.
    const bool reached = unload ? SignalTasks(tasks, SIGKILL, FlowmillTrace(), "Process Flowmill V2 killed") > 0
                                : SignalTasks(tasks, SIGUSR1, FlowmillTrace()) > 0;  // each turns it into one stop request
    // An instance of ours may sit behind an address we could not reach: that is no success.
    const bool allReached = TraceUnreached(tasks, FlowmillTrace());
    return reached && allReached ? 0 : 1;
}

bool OpenAutomationTool(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    if (path.empty() || !file.isFile() || !file.isExecutable()) {
        DeliverMessage(MessageRoute::Box, MessageText(161), MessageIcon::Error, false);
        return false;
    }
    const std::optional<ToolUser> user = toolUser();
    if (!user) {
        WriteTrace(TraceLevel::General, "CreateProcess failed cause %d.", EPERM);
        return false;
    }
    const int failed = startDetached(file.absoluteFilePath().toStdString(), *user);
    if (failed != 0) {
        WriteTrace(TraceLevel::General, "CreateProcess failed cause %d.", failed);
        return false;
    }
    return true;
}

void CloseAutomationTool() {
    if (theApp.m_ReruzozizWnd != 0) platform::PresenceSend(platform::reruzozizPresenceName(), "CLOSE");
}

void BringAutomationToolToTop() {
    if (theApp.m_ReruzozizWnd != 0) platform::PresenceSend(platform::reruzozizPresenceName(), "RAISE");
}
