// Event selection on one socket, emulated over poll(): the engine's waits ask for the Winsock
// event kinds (READ, WRITE, CLOSE, ...) and read-and-reset what happened, as the design's event
// selection does. READ and ACCEPT are level-like (pending while data or a call waits); WRITE is
// edge-like: reported once when the socket can send, then again only after a send met EAGAIN
// (SendBlocked), so pacing never spins on an always-writable socket. CONNECT and CLOSE are
// reported once each (CLOSE: error 0 for an orderly close, 10054 for a reset; CONNECT: 0 or why
// it failed). One object per waiting thread; the socket stays owned by its caller.
#pragma once
#include "platform/NetworkEvents.h"

#include <cstdint>

enum class WaitResult { Signalled, TimedOut, Failed };

class SocketEvents {
public:
    SocketEvents() = default;
    SocketEvents(const SocketEvents&) = delete;
    SocketEvents& operator=(const SocketEvents&) = delete;

    // Selects the event kinds of `mask` (platform::FD_* bits) on `fd` and starts afresh: WRITE armed, nothing pending.
    void Select(int fd, long mask);
    // Stops watching (nothing is reported any more).
    void Deselect();
    // A non-blocking connect on the socket is in progress: CONNECT reports its outcome; WRITE
    // follows a successful connect.
    void ConnectStarted();
    // A send met EAGAIN: WRITE is reported again once the socket can take data.
    void SendBlocked();

    // Waits until an event is pending, at most `timeoutMs` (0: test without waiting; the event
    // stays pending until Enumerate). Failed sets *wsaError when given.
    WaitResult Wait(std::int32_t timeoutMs, int* wsaError = nullptr);
    // The same against an absolute platform::NowNs() deadline.
    WaitResult WaitUntil(std::uint64_t deadlineNs, int* wsaError = nullptr);

    // Reads and resets the pending events (also those that arose without a wait).
    platform::NetworkEvents Enumerate();

    int fd() const { return m_fd; }
    long mask() const { return m_mask; }
    // Error of a datagram socket taken off its error queue (ICMP unreachable after a send on a
    // connected UDP socket); 0 when none. Reading clears it.
    int TakeDatagramError();

private:
    // Polls once with `ts` (null: no wait) and records what it finds; true when events are pending.
    bool pollOnce(const struct timespec* ts, int* wsaError, bool* failed);
    void record(long kind, int bit, int error);
    int socketError() const;

    int m_fd = -1;
    long m_mask = 0;
    bool m_stream = true;
    bool m_listening = false;
    bool m_justPolled = false;  // the last Wait's poll found the pending events
    bool m_writeArmed = true;
    bool m_connectPending = false;
    bool m_closeReported = false;
    bool m_hungUp = false;           // only POLLHUP/POLLERR left, already reported or not asked for
    platform::NetworkEvents m_pending;
    int m_datagramError = 0;
};
