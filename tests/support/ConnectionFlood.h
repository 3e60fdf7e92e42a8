// A flood of connections at an abstract socket from other processes, as another local user
// (nobody, when the test runs as root) would make one: each connects and closes again in a loop,
// never waiting. Test code only.
#pragma once
#include <QByteArray>
#include <optional>
#include <sys/types.h>

namespace fmtest {

class ConnectionFlood {
public:
    // `processes` children connect to the abstract `address` and close, as `uid` when given
    // (needs root), for `seconds` at most. They are ended with the object.
    ConnectionFlood(const QByteArray& address, int processes, std::optional<uid_t> uid, int seconds = 60);
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // True once every child flooded for a while (each connected at least once, or found the
    // backlog full), within 10 s.
    bool flooding();

private:
    pid_t m_group = -1;  // the children's process group
    int m_report = -1;
    int m_processes = 0;
};

}  // namespace fmtest
