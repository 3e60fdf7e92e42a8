// The engine's socket calls: non-blocking sockets made the design's way, whole-buffer sends with
// a time-out and MSG_NOSIGNAL, and connects that a Stop can interrupt. Errors come back as
// Winsock numbers (WinsockErrors.h). Any thread, on sockets it owns.
#pragma once
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/socket.h>

class SocketEvents;

enum class IoResult { Done, TimedOut, Failed };
enum class ConnectResult { Connected, Failed, TimedOut, Stopped };

// A non-blocking, close-on-exec socket; an IPv6 socket gets IPV6_V6ONLY = 1 (the Windows
// default). An invalid holder and *wsaError on failure.
platform::UniqueFd CreateEngineSocket(int family, int type, int protocol, int* wsaError);

// Sets SO_REUSEADDR = 1 (before bind, where the design reuses addresses). False and *wsaError.
bool SetReuseAddress(int fd, int* wsaError);

// setsockopt of an int value; true when the kernel took it.
bool SetIntOption(int fd, int level, int name, int value);

// IPv6 link-local (fe80::/10) and site-local (fec0::/10) addresses, which need a scope (interface).
bool IsLinkLocalIPv6(const std::uint8_t (&address)[16]);
bool IsSiteLocalIPv6(const std::uint8_t (&address)[16]);

// Sends all `len` bytes: a stream socket in as many sends as it takes, a datagram socket as one
// datagram (to `to` when given). Waits for send space at most `timeoutMs` in all. Done; TimedOut
// (*sent bytes went out, 10060 in *wsaError); Failed with the Winsock number (10055 for a full
// buffer, 10054 reset, ...). A send that met EAGAIN re-arms WRITE on `events` when given.
IoResult SendWhole(int fd, const void* data, std::size_t len, const sockaddr* to, socklen_t toLen,
                   std::int32_t timeoutMs, std::size_t* sent, int* wsaError, SocketEvents* events = nullptr);

// Connects `fd` without blocking the caller for more than 100 ms at a time: `stop` is asked
// between waits and ends the attempt (Stopped) when it returns true. Connected; Failed with the
// Winsock number (10061 refused, 10065 unreachable, ...); TimedOut (10060) after `timeoutMs`.
ConnectResult ConnectSocket(int fd, const sockaddr* address, socklen_t length, std::int32_t timeoutMs,
                            const std::function<bool()>& stop, int* wsaError);
