#include "common/TaskList.h"

#include "common/Trace.h"
#include "platform/InstanceAddress.h"
#include "platform/PeerUid.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

struct TaskEntry {
    unsigned processId;
    std::string exeName;  // file name of the executable, no folder
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The process id of a /proc entry, or 0 when the entry is not a process.
unsigned processIdOf(const char* entryName) {
    if (*entryName < '1' || *entryName > '9') return 0;
    unsigned long id = 0;
    for (const char* p = entryName; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        id = id * 10 + static_cast<unsigned long>(*p - '0');
        if (id > INT_MAX) return 0;
    }
    return static_cast<unsigned>(id);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string readSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[4096];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The executable's file name: from the exe link (exact, whatever argv[0] says); for processes
// of other users, whose link is closed to us, argv[0]; for kernel threads, comm.
std::string exeNameOf(unsigned id) {
    const std::string dir = "/proc/" + std::to_string(id);
    char target[PATH_MAX];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<std::size_t>(n));
        static const std::string kDeleted = " (deleted)";  // the file was replaced on disk
        if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
        return baseName(path);
    }
    const std::string cmdline = readSmallFile(dir + "/cmdline");
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (!argv0.empty()) return baseName(argv0);
    std::string comm = readSmallFile(dir + "/stat");
    const std::size_t open = comm.find('(');
    const std::size_t close = comm.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return comm.substr(open + 1, close - open - 1);
}

// Every process of the system (names only when asked); false when /proc cannot be read.
bool listProcesses(std::vector<TaskEntry>& table, bool withNames) {
    table.clear();
    const std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return false;
    while (const dirent* entry = ::readdir(proc.get())) {
        const unsigned id = processIdOf(entry->d_name);
        if (id != 0) table.push_back({id, withNames ? exeNameOf(id) : std::string()});
    }
    return true;
}

// The whole name, without regard to case; the design's names carried ".exe".
bool nameMatches(const std::string& exeName, const char* name) {
    const std::size_t len = std::strlen(name);
    if (len == 0) return false;
    if (exeName.size() == len) return ::strncasecmp(exeName.c_str(), name, len) == 0;
    return exeName.size() == len + 4 && ::strncasecmp(exeName.c_str(), name, len) == 0 &&
           ::strcasecmp(exeName.c_str() + len, ".exe") == 0;
}

// The real uid of a process (the first field of "Uid:" in its status), nullopt when unknown.
std::optional<uid_t> realUidOf(unsigned id) {
    const std::string status = readSmallFile("/proc/" + std::to_string(id) + "/status");
    const std::size_t at = status.find("\nUid:");
    if (at == std::string::npos) return std::nullopt;
    unsigned long uid = 0;
    if (std::sscanf(status.c_str() + at + 5, "%lu", &uid) != 1) return std::nullopt;
    return static_cast<uid_t>(uid);
}

bool keep(unsigned id, const TaskFilter& filter) {
    if (filter.excludeSelf && id == static_cast<unsigned>(::getpid())) return false;
    if (filter.sameRealUser && realUidOf(id) != std::optional<uid_t>(::getuid())) return false;
    return true;
}

// The holder of a presence probed as `holder`, when it is of our own and its executable is
// named `name`, else 0.
int presenceTask(const platform::PresenceHolder& holder, const char* name, TraceWriter& trace) {
    if (!holder.ours || holder.pid <= 0 || !holder.process.valid()) return 0;
    int ids[kTaskListMax];
    const int n = std::max(GetTaskList(ids, name, trace, TaskFilter{false, true}), 0);
    return std::find(ids, ids + n, static_cast<int>(holder.pid)) != ids + n ? holder.pid : 0;
}

bool listed(const InstanceTasks& tasks, pid_t pid) {
    return std::any_of(tasks.processes.begin(), tasks.processes.end(),
                       [pid](const platform::ProcessHandle& p) { return p.pid() == pid; });
}

void traceHeldByAnotherUser(const QString& presence, TraceWriter& trace) {
    trace.write(TraceLevel::General, "Presence name %s held by another user",
                platform::presenceAddress(presence).toLocal8Bit().constData());
}

void traceSystem(TraceWriter& trace) {
    utsname u{};
    int major = 0;
    int minor = 0;
    if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
    trace.write(TraceLevel::Automation, "FMV2 : TaskList platform %d Major %d minor %d '%s'", 2, major, minor,
                u.release);
}

}  // namespace

int GetTaskList(int* processIds, const char* name) { return GetTaskList(processIds, name, FlowmillTrace()); }

int GetTaskList(int* processIds, const char* name, TraceWriter& trace) {
    return GetTaskList(processIds, name, trace, TaskFilter{});
}

int GetTaskList(int* processIds, const char* name, TraceWriter& trace, TaskFilter filter) {
    std::fill_n(processIds, kTaskListMax, 0);
    traceSystem(trace);
    std::vector<TaskEntry> table;
    const bool listed = listProcesses(table, true);
    if (!listed || table.empty() || !name) {
        const int result = listed ? 0 : -1;
        trace.write(TraceLevel::Automation, "FMV2 : TaskList failed errno %d", result);
        return result;
    }
    int found = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        trace.write(TraceLevel::Automation, "FMV2 : %2.2d comparing '%s' / '%s'", static_cast<int>(i),
                    table[i].exeName.c_str(), name);
        if (found < kTaskListMax && nameMatches(table[i].exeName, name) && keep(table[i].processId, filter))
            processIds[found++] = static_cast<int>(table[i].processId);
    }
    trace.write(TraceLevel::Automation, "FMV2 : TaskList found  %d / %d", found, static_cast<int>(table.size()));
    return found;
}

InstanceTasks GetInstanceTasks(const QString& presence, const platform::PresenceHolder& holder, const char* name,
                               TraceWriter& trace) {
    InstanceTasks tasks;
    // The holder may be a root instance elevated for us. One of our own user also listens at its
    // instance address (below); a root one does not, so when another user's flood keeps its
    // presence from answering, it may be there unreached.
    if (presenceTask(holder, name, trace) > 0) {
        tasks.processes.push_back(holder.process);
    } else if (holder.found && !holder.answered && holder.fallback.isEmpty()) {
        const QString address = platform::presenceAddress(presence);
        const std::vector<uid_t> owners = platform::ListenerOwners(address).value_or(std::vector<uid_t>());
        if (std::any_of(owners.begin(), owners.end(),
                        [](uid_t uid) { return uid != ::getuid() && platform::peerUidAllowed(uid); }))
            tasks.unreached.push_back(QFile::encodeName(address));
    }
    // The others are our real user's programs at their instance addresses, under the name's
    // address for us and, where that is another user's (we run for an elevating user), for
    // ourselves. Only the kernel says who listens: the owner of each socket and the peer's
    // credentials; its table holds our network namespace's sockets only, the presence
    // socket's scope.
    std::vector<QString> addresses{platform::presenceAddress(presence)};
    const QString own = platform::presenceAddress(presence, ::getuid());
    if (own != addresses.front()) addresses.push_back(own);
    for (const QString& address : addresses) {
        platform::InstanceSearch search = platform::FindInstances(address, ::getuid());
        for (const platform::InstancePeer& peer : search.peers) {
            if (peer.pid <= 0 || peer.pid == ::getpid() || peer.uid != ::getuid() || !peer.process.valid()) continue;
            if (!listed(tasks, peer.pid)) tasks.processes.push_back(peer.process);
        }
        for (QByteArray& a : search.unreached) tasks.unreached.push_back(std::move(a));
    }
    return tasks;
}

platform::PresenceHolder ProbePresence(const QString& presence, TraceWriter& trace) {
    platform::PresenceHolder holder = platform::FindPresence(presence);
    if (holder.otherUser) traceHeldByAnotherUser(presence, trace);
    return holder;
}

HeldPresence HoldPresence(platform::PresenceServer& server, const QString& presence, TraceWriter& trace) {
    if (server.listen(presence)) {
        // A program of ours at a fallback (whose squatter has left since) is the instance all
        // the same: only the kernel is asked, nobody is connected to.
        const std::optional<platform::PresenceListeners> listed =
            platform::ListPresenceListeners(platform::presenceAddress(presence));
        const bool elsewhere =
            listed && std::any_of(listed->fallbacks.begin(), listed->fallbacks.end(),
                                  [](const platform::PresenceListeners::Fallback& f) { return platform::peerUidAllowed(f.owner); });
        if (!elsewhere) return HeldPresence::Held;
        server.close();
        return HeldPresence::Taken;
    }
    const platform::PresenceHolder holder = platform::FindPresence(presence);
    if (holder.ours) return HeldPresence::Taken;
    // Its holder ended since: the address is free again.
    if (!holder.found) return server.listen(presence) ? HeldPresence::Held : HeldPresence::Failed;
    if (!holder.otherUser) return HeldPresence::Failed;
    traceHeldByAnotherUser(presence, trace);
    switch (server.listenFallback(presence)) {
    case platform::PresenceServer::Claim::Held:
        trace.write(TraceLevel::General, "Presence held at %s", server.fullServerName().toLocal8Bit().constData());
        return HeldPresence::Held;
    case platform::PresenceServer::Claim::Lost: return HeldPresence::Taken;
    case platform::PresenceServer::Claim::Failed: break;
    }
    return HeldPresence::Failed;
}

int SignalTasks(const InstanceTasks& tasks, int signal, TraceWriter& trace, const char* sentTrace) {
    int sent = 0;
    for (const platform::ProcessHandle& process : tasks.processes) {
        switch (process.signal(signal)) {
        case platform::ProcessHandle::Signalled::Sent:
            ++sent;
            if (sentTrace) trace.write(TraceLevel::General, "%s", sentTrace);
            break;
        case platform::ProcessHandle::Signalled::Gone:
            trace.write(TraceLevel::General, "Process %d ended before it was signalled", static_cast<int>(process.pid()));
            break;
        case platform::ProcessHandle::Signalled::Refused: break;
        }
    }
    return sent;
}

bool TraceUnreached(const InstanceTasks& tasks, TraceWriter& trace) {
    for (const QByteArray& address : tasks.unreached)
        trace.write(TraceLevel::General, "Instance at %s not reached", address.constData());
    return tasks.unreached.empty();
}

int KillTask(unsigned processId) {
    std::vector<TaskEntry> table;
    if (!listProcesses(table, false)) return -1;
    // Only a listed id is signalled: 0 or an id above INT_MAX would reach a process group.
    const bool listed = std::any_of(table.begin(), table.end(),
                                    [processId](const TaskEntry& e) { return e.processId == processId; });
    if (!listed) return -1;
    if (::kill(static_cast<pid_t>(processId), SIGKILL) == 0) return 0;
    return errno == ESRCH ? -1 : -2;
}

std::int32_t IsProcessElevated(int* elevated) {
    const bool root = ::geteuid() == 0;
    if (elevated) *elevated = root ? 1 : 0;
    return root ? kStatusOk : kStatusFalse;
}
