#include "platform/EventLog.h"

#include <mutex>
#include <syslog.h>

namespace platform {

namespace {
std::mutex g_sinkLock;
EventLogSink g_sink;
// openlog keeps the identity pointer: serialise the open/write/close of each entry.
std::mutex g_syslogLock;
}  // namespace

bool WriteEventLog(const char* source, const char* text) {
    {
        std::lock_guard<std::mutex> g(g_sinkLock);
        if (g_sink) {
            g_sink(source ? source : "", text ? text : "");
            return true;
        }
    }
    std::lock_guard<std::mutex> g(g_syslogLock);
    ::openlog(source, LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", text ? text : "");
    ::closelog();
    return true;
}

void SetEventLogSink(EventLogSink sink) {
    std::lock_guard<std::mutex> g(g_sinkLock);
    g_sink = std::move(sink);
}

}  // namespace platform
