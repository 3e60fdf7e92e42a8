/*
 * Runs the engine's socket waits on real loopback TCP connections and checks what ends them: the
 * clock, a peer that closes, a cleared running flag or a send timeout. The connection tests share
 * one path: bind a listener, connect a client to its port, accept the server end, then close that
 * end or leave it unread. Elapsed times are judged with the same millisecond clock that the
 * deadlines are built from.
 */
#include "engine/pacing/SocketWait.h"

#include <gtest/gtest.h>

#include <thread>

#include "LoopbackPeer.h"
#include "engine/pacing/CarriedWait.h"
#include "engine/base/DeadlineWait.h"
#include "platform/Clock.h"

using fmtest::boundSocket;

TEST(SocketWait, ShortDeadlineEndsWhenTheClockReachesIt) {
    SetWorkerTimerSlack();
    // With -1 as descriptor there is no socket to wake the poll, so the deadline has to. Delays of
    // 1 to 5 ms are short enough to expose a wait that rounds down and returns early.
    for (std::uint32_t delay = 1; delay <= 5; ++delay) {
        const std::uint32_t deadline = platform::NowMs() + delay;
        EXPECT_EQ(PollUntil(-1, 0, deadline, 100), 0);
        EXPECT_TRUE(platform::msReached(platform::NowMs(), deadline)) << delay;
    }
}

TEST(SocketWait, PeerCloseEndsAPacingWaitAtOnce) {
    auto listener = boundSocket(SOCK_STREAM);
    platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in to = fmtest::loopbackV4(fmtest::localPort(listener.get()));
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    auto server = fmtest::acceptWithin(listener.get(), 2000);
    ASSERT_TRUE(server.valid());
    // Closing before the wait starts means the close is already on its way when CarriedWait is
    // entered.
    server.reset();

    RelaxedAtomic<std::uint8_t> running{1};
    std::uint8_t sendAllowed = 1;
    SocketWaitPort port(client.get(), true, running, sendAllowed, nullptr);
    std::int64_t carry = 0;
    const std::uint32_t start = platform::NowMs();
    const CarriedWaitResult r = CarriedWait(carry, 60'000'000, 0, port);
    EXPECT_TRUE(r.events & platform::FD_CLOSE);
    EXPECT_LT(platform::msElapsed(start, platform::NowMs()), 10'000u);
}

TEST(SocketWait, StopEndsABlockedSend) {
    auto listener = boundSocket(SOCK_STREAM);
    platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int small = 4096;
    ::setsockopt(client.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // The client is non-blocking, so connect may return before the handshake is done; the accept
    // below is what proves the connection.
    const sockaddr_in to = fmtest::loopbackV4(fmtest::localPort(listener.get()));
    ::connect(client.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    auto server = fmtest::acceptWithin(listener.get(), 2000);  // never reads
    ASSERT_TRUE(server.valid());

    RelaxedAtomic<std::uint8_t> running{1};
    // Declared after running, so the jthread is joined before the flag it writes is destroyed.
    std::jthread stopper([&running] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        running = 0;
    });
    // 4 MiB is far more than the 4096 requested for the send buffer, so the send blocks with data
    // left over and is still waiting at 200 ms.
    std::vector<std::uint8_t> big(1 << 22);
    int error = 0;
    std::size_t stoppedAfter = 0;
    const SendOutcome out =
        SendWholeDraining(client.get(), big.data(), big.size(), nullptr, 0, 60'000, running, nullptr, error, &stoppedAfter);
    EXPECT_EQ(out, SendOutcome::Stopped);
    // What the socket took before the stop is reported, so the sender can count it.
    EXPECT_GT(stoppedAfter, 0u);
    EXPECT_LT(stoppedAfter, big.size());
}

TEST(SocketWait, FullSocketTimesOut) {
    auto listener = boundSocket(SOCK_STREAM);
    platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_in to = fmtest::loopbackV4(fmtest::localPort(listener.get()));
    ::connect(client.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    auto server = fmtest::acceptWithin(listener.get(), 2000);
    ASSERT_TRUE(server.valid());
    RelaxedAtomic<std::uint8_t> running{1};
    std::vector<std::uint8_t> big(1 << 24);
    int error = 0;
    EXPECT_EQ(SendWholeDraining(client.get(), big.data(), big.size(), nullptr, 0, 150, running, nullptr, error),
              SendOutcome::Timeout);
}
