// Another local user (nobody) holding abstract sockets, for tests of what a program does with a
// socket that is not its user's. Needs root. Test code only.
#pragma once
#include <QByteArray>
#include <sys/types.h>
#include <vector>

namespace fmtest {

// A child of the test, run as nobody, that binds the abstract sockets `addresses`, accepts every
// connection and passes each byte it reads back to the test (with `answersGarbage`, after it
// wrote bytes of no protocol to the connection); or, with `fullBacklogs`, never accepts and keeps
// each backlog full itself, so that every other connect is refused with EAGAIN.
class OtherUserSockets {
public:
    explicit OtherUserSockets(const std::vector<QByteArray>& addresses, bool fullBacklogs = false,
                              bool answersGarbage = false);
    ~OtherUserSockets();
    OtherUserSockets(const OtherUserSockets&) = delete;
    OtherUserSockets& operator=(const OtherUserSockets&) = delete;

    // True once every socket listens (within 10 s).
    bool listening();
    // What connections wrote to it so far.
    QByteArray heard();
    // Neither ended nor signalled (SIGUSR1, like any uncaught signal, ends it).
    bool alive();

private:
    pid_t m_pid = -1;
    int m_report = -1;
};

}  // namespace fmtest
