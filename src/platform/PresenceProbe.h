// The other side of PresenceServer: is a program running, and tell it to raise or close.
// Blocking, bounded by `timeoutMs`; any thread.
#pragma once
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

// Who listens under a presence name's address. An abstract socket is open to every user, so
// anybody may bind a name first: only a holder of our own (root, our user or the user who
// elevated us, checked through SO_PEERCRED) is taken for the program.
struct PresenceHolder {
    bool found = false;     // something listens on the address
    bool ours = false;      // ... and it is of our own
    pid_t pid = 0;          // the process that listens, as this process sees it (0: not visible)
    bool answered = false;  // it took our connection (else only the kernel said it listens)
};
// A listener that takes no connection within `timeoutMs` (its backlog kept full by another
// user's flood, or never accepting) is still found, with its owner from the kernel's socket
// diagnostics: another user's socket neither keeps a program from starting nor hides one.
PresenceHolder FindPresence(const QString& name, int timeoutMs = 1000);

// True when a presence server of our own listens under `name`.
bool PresenceExists(const QString& name, int timeoutMs = 1000);

// Sends one line ("RAISE", "CLOSE") to our own server `name`; false when none answers, the
// holder is not ours, or the line could not be written within the time.
bool PresenceSend(const QString& name, const QByteArray& line, int timeoutMs = 1000);

}  // namespace platform
