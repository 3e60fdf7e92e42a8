// Blocking-style I/O with deadlines over non-blocking TCP sockets, for the RPC transport.
// Any thread; each call works on the descriptors it is given.
#pragma once
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rpcsocket {

enum class IoResult { Done, TimedOut, Closed, Failed, Stopped };

// A point on the NowMs clock, or none for no time limit.
using Deadline = std::optional<std::uint32_t>;
Deadline deadlineIn(std::uint32_t ms);

// Reads exactly `size` bytes. Closed: the peer ended the stream first. Stopped: `stopFd`
// (an eventfd, or -1) became readable.
IoResult readFull(int fd, std::uint8_t* data, std::size_t size, Deadline deadline, int stopFd = -1);

// Writes all of `size` bytes (never raises SIGPIPE).
IoResult writeFull(int fd, const std::uint8_t* data, std::size_t size, Deadline deadline, int stopFd = -1);

// Ends our side of the stream, then reads and drops what the peer still sends until it closes,
// at most `maxBytes` or until `deadline`, so closing does not reset an answer still in flight.
void shutdownAndDrain(int fd, Deadline deadline, std::size_t maxBytes);

// Connects a non-blocking TCP socket to an IPv4 `address`:`port` within `timeoutMs`.
// An invalid descriptor when it fails (`error` holds errno).
platform::UniqueFd connectTcp(const std::string& address, std::uint16_t port, std::uint32_t timeoutMs, int& error);

}  // namespace rpcsocket
