// The other side of PresenceServer: is a program running, and tell it to raise or close.
// Blocking, bounded by `timeoutMs`; any thread.
#pragma once
#include "platform/ProcessHandle.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

// How long a presence probe waits for a holder's connection where the kernel's socket
// diagnostics are missing, and for a holder of our own. Milliseconds.
constexpr int kPresenceProbeMs = 1000;

// Who holds a presence name. An abstract socket is open to every user, so anybody may bind a
// name's address first: only a holder of our own (root, our user or the user who elevated us) is
// taken for the program. A program kept from its address by another user's socket holds its
// presence at a fallback address under it instead, and is found there.
struct PresenceHolder {
    bool found = false;      // something listens at the address, or a program of ours at a fallback
    bool ours = false;       // ... and it is a program of our own (the holder or at a fallback)
    bool otherUser = false;  // another user's socket sits at the presence address
    pid_t pid = 0;           // our program's process, as this process sees it (0: not visible)
    bool answered = false;   // our program took our connection (else only the kernel said it listens)
    QByteArray fallback;     // the fallback address our program listens at (empty: the address itself)
    ProcessHandle process;   // our program's process, held since it was found
};
// The owners come first from the kernel's socket diagnostics, so another user's socket is never
// connected to, whatever it does; only our own program is (for its process). Without the
// diagnostics the address is connected to for `timeoutMs` at most, its owner then from the
// peer's credentials, and no fallback is looked for.
PresenceHolder FindPresence(const QString& name, int timeoutMs = kPresenceProbeMs);

// True when a program of our own holds the presence `name` (at its address or a fallback).
bool PresenceExists(const QString& name, int timeoutMs = kPresenceProbeMs);

// Sends one line ("RAISE", "CLOSE") to our own program `name`, where it holds its presence;
// false when none answers, or the line could not be written within the time.
bool PresenceSend(const QString& name, const QByteArray& line, int timeoutMs = kPresenceProbeMs);

}  // namespace platform
