// The other side of PresenceServer: is a program running, and tell it to raise or close.
// Blocking, bounded by `timeoutMs`; any thread.
#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// True when a presence server listens under `name`.
bool PresenceExists(const QString& name, int timeoutMs = 1000);

// Sends one line ("RAISE", "CLOSE") to the server `name`; false when none answers or the
// line could not be written within the time.
bool PresenceSend(const QString& name, const QByteArray& line, int timeoutMs = 1000);

}  // namespace platform
