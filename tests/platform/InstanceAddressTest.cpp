#include "platform/InstanceAddress.h"

#include "ConnectionFlood.h"
#include "OtherUserSockets.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// A stream socket bound to the abstract `name`, listening or not.
UniqueFd boundTo(const QByteArray& name, bool listening) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a;
    socklen_t length = 0;
    EXPECT_TRUE(abstractSocketAddress(name, a, length));
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), length), 0) << name.constData();
    if (listening) {
        EXPECT_EQ(::listen(fd.get(), 4), 0);
    }
    return fd;
}

// CPU time of the whole process (every thread), seconds.
double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Turns the event loop for `ms`, idle but for what the loop serves.
void turnEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// Each instance is found at an address of its presence address, and only there; the listener's
// pid and uid are the kernel's. A second listener of the same pid takes other digits.
TEST(InstanceAddress, ListenersOfThePresenceAddressAreFoundWithTheirCredentials) {
    const QString presence = QStringLiteral("fmv2-instance-%1.4242").arg(::getpid());
    const QByteArray prefix = instanceAddressPrefix(presence);
    InstanceServer first;
    InstanceServer second;
    ASSERT_TRUE(first.listen(presence));
    ASSERT_TRUE(second.listen(presence));
    EXPECT_EQ(first.address(), prefix + QByteArray::number(::getpid()));
    EXPECT_TRUE(second.address().startsWith(prefix));
    EXPECT_NE(second.address(), first.address());

    // Neighbours that are no instance of this presence address.
    InstanceServer shorterUid;
    ASSERT_TRUE(shorterUid.listen(QStringLiteral("fmv2-instance-%1.424").arg(::getpid())));
    const UniqueFd otherName = boundTo(prefix + "7.4242", true);  // presence socket of a name ending "/instance/7"
    const UniqueFd notDigits = boundTo(prefix + "12ab", true);
    const UniqueFd notListening = boundTo(prefix + "99", false);

    const std::vector<InstancePeer> peers = FindInstances(presence, ::geteuid()).peers;
    ASSERT_EQ(peers.size(), 2u);
    for (const InstancePeer& peer : peers) {
        EXPECT_EQ(peer.pid, ::getpid());
        EXPECT_EQ(peer.uid, ::geteuid());
    }

    first.close();
    EXPECT_FALSE(first.isListening());
    EXPECT_EQ(FindInstances(presence, ::geteuid()).peers.size(), 1u);
    second.close();
    EXPECT_TRUE(FindInstances(presence, ::geteuid()).peers.empty());
}

// A presence address too long to hold an instance address after it gives a prefix of a fixed
// length that fits one, distinct for each address; its listeners are found under it.
TEST(InstanceAddress, ALongPresenceAddressTakesAFixedLengthPrefix) {
    const QString name = QStringLiteral("fmv2-long-%1-").arg(::getpid()).leftJustified(95, QLatin1Char('n'));
    const QString presence = name + QStringLiteral(".4242");
    const QString neighbour = name + QStringLiteral(".4243");
    InstanceServer server;
    ASSERT_TRUE(server.listen(presence));
    EXPECT_TRUE(server.address().startsWith(instanceAddressPrefix(presence)));
    EXPECT_FALSE(server.address().startsWith(instanceAddressPrefix(neighbour)));
    const std::vector<InstancePeer> peers = FindInstances(presence, ::geteuid()).peers;
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].pid, ::getpid());
    EXPECT_TRUE(FindInstances(neighbour, ::geteuid()).peers.empty());
}

// When accept fails for want of a descriptor, the listener stays readable: the server must wait
// rather than try again at once (the loop and the process stay idle), and once descriptors are
// back it takes the connection that waited.
TEST(InstanceAddress, NoDescriptorLeftKeepsNothingBusyAndPassesOver) {
    const QString presence = QStringLiteral("fmv2-emfile-%1.4242").arg(::getpid());
    InstanceServer server;
    ASSERT_TRUE(server.listen(presence));
    sockaddr_un a;
    socklen_t length = 0;
    ASSERT_TRUE(abstractSocketAddress(server.address(), a, length));
    const UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(client.valid());

    // Once before: a sanitizer's first check of a type's calls needs a descriptor of its own.
    turnEventLoop(1);
    // No descriptor left: the limit just above the highest open one, the holes below it filled.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, entry.toInt());
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<UniqueFd> fillers;
    for (int fd; (fd = ::dup(client.get())) >= 0;) fillers.emplace_back(fd);
    const int filled = errno;
    const int connected = ::connect(client.get(), reinterpret_cast<const sockaddr*>(&a), length);
    const double cpuBefore = processCpuSeconds();
    turnEventLoop(500);
    const double cpu = processCpuSeconds() - cpuBefore;
    fillers.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_EQ(filled, EMFILE);
    ASSERT_EQ(connected, 0);
    EXPECT_LT(cpu, 0.1) << "seconds of CPU in 0.5 s while accept failed";

    // The connection is taken (and dropped) once a descriptor is free again.
    pollfd p{client.get(), POLLIN, 0};
    bool dropped = false;
    for (int waits = 0; waits < 100 && !dropped; ++waits) {
        turnEventLoop(100);
        dropped = ::poll(&p, 1, 0) == 1;
    }
    EXPECT_TRUE(dropped);
    char byte = 0;
    EXPECT_EQ(::recv(client.get(), &byte, 1, MSG_DONTWAIT), 0);
}

// A listener of the user looked for whose backlog stays full is no instance found and no
// instance absent: the search reports its address once its budget is spent. Another user's
// listeners under the prefix, full or not, are neither connected to nor reported; asked for
// that user, the kernel's word on the owner finds them.
TEST(InstanceAddress, TheUsersBusyListenersAreReportedAndOtherUsersPassedOver) {
    const QString presence = QStringLiteral("fmv2-busy-%1.4242").arg(::getpid());
    const QByteArray prefix = instanceAddressPrefix(presence);
    InstanceServer instance;
    ASSERT_TRUE(instance.listen(presence));
    // A backlog of 0 holds one connection, never accepted.
    const UniqueFd full = boundTo(prefix + "5", false);
    ASSERT_EQ(::listen(full.get(), 0), 0);
    sockaddr_un a;
    socklen_t length = 0;
    ASSERT_TRUE(abstractSocketAddress(prefix + "5", a, length));
    const UniqueFd filler(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(filler.get(), reinterpret_cast<const sockaddr*>(&a), length), 0);

    const InstanceSearch ours = FindInstances(presence, ::geteuid(), 100);
    ASSERT_EQ(ours.peers.size(), 1u);
    EXPECT_EQ(ours.peers[0].pid, ::getpid());
    EXPECT_EQ(ours.unreached, std::vector<QByteArray>{prefix + "5"});

    if (::geteuid() != 0) GTEST_SKIP() << "another user's listeners need root";
    constexpr uid_t kNobody = 65534;
    fmtest::OtherUserSockets squatters({prefix + "6", prefix + "7"}, true);
    fmtest::OtherUserSockets answering({prefix + "8"});
    ASSERT_TRUE(squatters.listening());
    ASSERT_TRUE(answering.listening());
    const InstanceSearch again = FindInstances(presence, ::geteuid(), 100);
    EXPECT_EQ(again.peers.size(), 1u);
    EXPECT_EQ(again.unreached, std::vector<QByteArray>{prefix + "5"});
    const InstanceSearch nobodys = FindInstances(presence, kNobody, 100);
    ASSERT_EQ(nobodys.peers.size(), 1u);
    EXPECT_EQ(nobodys.peers[0].uid, kNobody);
    std::vector<QByteArray> unreached = nobodys.unreached;
    std::sort(unreached.begin(), unreached.end());
    EXPECT_EQ(unreached, (std::vector<QByteArray>{prefix + "6", prefix + "7"}));
    EXPECT_TRUE(squatters.alive());
}

// A flood of connections at an instance address (other processes connecting and closing as
// fast as they can, more of them than the machine has cores) keeps its backlog full: the
// search still reaches the instance within its budget.
TEST(InstanceAddress, AFloodedInstanceIsStillReached) {
    const QString presence = QStringLiteral("fmv2-flooded-%1.4242").arg(::getpid());
    InstanceServer instance;
    ASSERT_TRUE(instance.listen(presence));
    const std::optional<uid_t> nobody = ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    fmtest::ConnectionFlood flood(instance.address(), 16, nobody);
    ASSERT_TRUE(flood.flooding());
    const InstanceSearch found = FindInstances(presence, ::geteuid());
    EXPECT_TRUE(found.unreached.empty());
    ASSERT_EQ(found.peers.size(), 1u);
    EXPECT_EQ(found.peers[0].pid, ::getpid());
}
