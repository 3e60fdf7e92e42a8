// The process list of both windowed programs: find the running instances of a program by its
// executable name and stop one. Over /proc; main thread at start-up (any thread is safe).
#pragma once
#include "platform/PresenceProbe.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

class QString;
class TraceWriter;

namespace platform {
class PresenceServer;
}

// Size of the caller's id array of GetTaskList.
constexpr int kTaskListMax = 500;

// Status codes of IsProcessElevated (the COM values).
constexpr std::int32_t kStatusOk = 0;
constexpr std::int32_t kStatusFalse = 1;
constexpr std::int32_t kStatusFail = static_cast<std::int32_t>(0x80004005u);

// Clears the caller's kTaskListMax ids and fills them with the ids of the processes whose
// executable name is `name` (compared without regard to case; "name.exe" also matches).
// Returns the number of ids, or -1 when the process list cannot be read. Traces at level 2 on
// `trace` (FlowmillV2's trace unless given).
int GetTaskList(int* processIds, const char* name);
int GetTaskList(int* processIds, const char* name, TraceWriter& trace);

// What GetTaskList keeps besides the name.
struct TaskFilter {
    bool sameRealUser = false;  // the process's real uid is the caller's
    bool excludeSelf = false;   // the calling process is left out
};
int GetTaskList(int* processIds, const char* name, TraceWriter& trace, TaskFilter filter);

// How a stop command finds the presence of `presence`: platform::FindPresence, which finds a
// listener that answers no probe too (another user's flood or full backlog hides nothing). Found
// means there, as the design's probe of the pipe; another user's socket counts (it is traced):
// our instances then run without presence and are found at their instance addresses.
platform::PresenceHolder ProbePresence(const QString& presence, TraceWriter& trace);

// How a start took the presence of its program.
enum class HeldPresence {
    Held,    // this program holds it now (at its address, or at a fallback beside another user's socket)
    Taken,   // a program of ours holds it already (the single-instance refusal)
    Failed,  // it could not be taken otherwise
};
// Takes the presence `presence` with `server` for this start, with one probe: at its address;
// where another user's socket sits there (traced), at a fallback address under it, unless a
// program of ours holds one. A program of ours at a fallback (its squatter gone since) also
// counts when the address itself was free. Both programs start through this.
HeldPresence HoldPresence(platform::PresenceServer& server, const QString& presence, TraceWriter& trace);

// The instances of the program `name` ("FlowmillV2", "Reruzoziz") that its stop commands act on
// for the presence name `presence`, whose probe found `holder`: the holder when it is ours and
// named `name`, and every process of our real user that listens at an instance address of
// that name in our network namespace (platform::FindInstances), in whatever state: the
// multiple-instance starts, a second start at its box and a program still loading among them.
// Never this process, another user's process or another name's. `unreached` holds the
// addresses of our user's listeners that stayed busy for the whole search (another user's
// flood), and the presence address when a holder of ours that is not our user (root, elevated
// for us) listens there and did not answer: an instance may be there, so a caller must not
// report success. Blocking (at most a few seconds).
struct InstanceTasks {
    std::vector<platform::ProcessHandle> processes;  // each held since it was found
    std::vector<QByteArray> unreached;
};
InstanceTasks GetInstanceTasks(const QString& presence, const platform::PresenceHolder& holder, const char* name,
                               TraceWriter& trace);

// Traces "Instance at <address> not reached" for each unreached address of `tasks`; true when
// there was none.
bool TraceUnreached(const InstanceTasks& tasks, TraceWriter& trace);

// Sends `signal` to each process of `tasks`, skipping any that ended since it was found (its
// number may be another process's by now); the number of processes signalled.
int SignalTasks(const InstanceTasks& tasks, int signal, TraceWriter& trace, const char* sentTrace = nullptr);

// Stops the listed process `processId` with SIGKILL. 0 when it was signalled, -1 when no
// listed process has this id (or it ended meanwhile), -2 when it may not be signalled.
int KillTask(unsigned processId);

// kStatusOk when the program runs as root, else kStatusFalse; `elevated` (may be null)
// receives 1 or 0 accordingly.
std::int32_t IsProcessElevated(int* elevated);
