// Waiting on a connection's socket with poll(): the pacing wait, the wait for send permission
// and whole sends that wait while the socket is full. Echoes that arrive meanwhile are taken in
// by an EchoDrain so that a peer that echoes never stalls on a full receive buffer. Used on the
// thread that runs the connection's send routine.
#pragma once
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/base/RelaxedAtomic.h"
#include "engine/pacing/SendSide.h"
#include "engine/pacing/WaitPort.h"

// Reads whatever echoes are queued on the socket, without blocking.
class EchoDrain {
public:
    virtual ~EchoDrain() = default;
    // platform::FD_READ when something was read, platform::FD_CLOSE when the peer is gone; `error`
    // gets the Winsock number of a failed read.
    virtual std::uint32_t drain(int& error) = 0;
};

// Blocks until the monotonic clock reaches `deadlineMs` on the millisecond clock, or `fd`
// (when >= 0) shows one of `pollEvents`; at most `sliceMs` at a time. Returns the poll
// revents, 0 at the deadline or slice end, -1 on a poll failure (errno set).
int PollUntil(int fd, short pollEvents, std::uint32_t deadlineMs, std::uint32_t sliceMs);

// The same to a deadline on the microsecond clock (platform::NowUs).
int PollUntilUs(int fd, short pollEvents, std::uint64_t deadlineUs, std::uint32_t sliceMs);

class SocketWaitPort final : public WaitPort {
public:
    // `sendAllowed` is set once the socket reports that it can send; `drain` may be null (the
    // echoes are read by another thread then).
    SocketWaitPort(int fd, bool tcp, const RelaxedAtomic<std::uint8_t>& running, std::uint8_t& sendAllowed,
                   EchoDrain* drain);
    std::uint64_t nowUs() override;
    std::uint32_t waitEvents(std::uint64_t deadlineUs, int& error) override;
    bool running() override;

private:
    int m_fd;
    bool m_tcp;
    const RelaxedAtomic<std::uint8_t>& m_running;
    std::uint8_t& m_sendAllowed;
    EchoDrain* m_drain;
};

// Waits up to `timeoutMs` for the socket to accept data. 1 when it can send, 0 on a time-out,
// -1 on a failure (`error` set). Events other than Write seen meanwhile go to `events`.
int WaitWritable(int fd, std::int32_t timeoutMs, const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain,
                 std::uint32_t& events, int& error);

// Sends `length` bytes whole (to `dest` when given, else on the connected socket), waiting at
// most `timeoutMs` each time the socket is full and draining echoes meanwhile. On Stopped,
// `stoppedAfter` (when given) gets the bytes the socket had already taken.
SendOutcome SendWholeDraining(int fd, const std::uint8_t* data, std::size_t length, const sockaddr* dest, socklen_t destLen,
                      std::int32_t timeoutMs, const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain, int& error,
                      std::size_t* stoppedAfter = nullptr);

// A UDP socket's segmentation-offload sends (UDP_SEGMENT): a run of datagrams of one size (the last
// may be shorter) leaves in one system call and the kernel, or the network card, cuts it back into
// those datagrams, each with its own headers, for a fraction of the per-datagram cost. Datagrams above
// `maxDatagram` bytes are never sent that way; the route refused that size (0: the socket refuses).
struct UdpSegmentation {
    std::uint32_t maxDatagram = 65507;
};

// Sends the `count` datagrams of `msgs` (one buffer each, all to the same address) in their order
// with as few system calls as the socket allows, through `segmentation` when given, waiting at most
// `timeoutMs` each time it is full and draining echoes meanwhile. `sent` gets how many went out; on
// anything but Done the outcome is msgs[sent]'s (`error` set on Error).
SendOutcome SendBatchDraining(int fd, mmsghdr* msgs, unsigned count, std::int32_t timeoutMs,
                              const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain, unsigned& sent, int& error,
                              UdpSegmentation* segmentation = nullptr);
