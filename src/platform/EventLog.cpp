#include "platform/EventLog.h"

#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>

namespace platform {

namespace {
std::mutex g_sinkLock;
EventLogSink g_sink;
// openlog keeps the identity pointer: serialise the open/write/close of each entry.
std::mutex g_syslogLock;

// Process tests read the entries of the programs they start: FLOWMILL_TEST_EVENT_LOG names an
// abstract datagram socket of the test that takes each entry as "source: text". Only the text
// leaves; nothing is read. False when it is not set.
bool sendToTestLog(const char* source, const char* text) {
    const char* name = std::getenv("FLOWMILL_TEST_EVENT_LOG");
    if (name == nullptr || *name == '\0') return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof a.sun_path) return true;
    std::memcpy(a.sun_path + 1, name, length);
    const std::string entry = std::string(source ? source : "") + ": " + (text ? text : "");
    const UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd) {
        ::sendto(fd.get(), entry.data(), entry.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length));
    }
    return true;
}
}  // namespace

bool WriteEventLog(const char* source, const char* text) {
    {
        std::lock_guard<std::mutex> g(g_sinkLock);
        if (g_sink) {
            g_sink(source ? source : "", text ? text : "");
            return true;
        }
    }
    if (sendToTestLog(source, text)) return true;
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
