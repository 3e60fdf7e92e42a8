#include "platform/InstanceAddress.h"

#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

// A stream socket bound to the abstract `name`, listening or not.
UniqueFd boundTo(const QByteArray& name, bool listening) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), length), 0) << name.constData();
    if (listening) {
        EXPECT_EQ(::listen(fd.get(), 4), 0);
    }
    return fd;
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

    const std::vector<InstancePeer> peers = FindInstances(presence);
    ASSERT_EQ(peers.size(), 2u);
    for (const InstancePeer& peer : peers) {
        EXPECT_EQ(peer.pid, ::getpid());
        EXPECT_EQ(peer.uid, ::geteuid());
    }

    first.close();
    EXPECT_FALSE(first.isListening());
    EXPECT_EQ(FindInstances(presence).size(), 1u);
    second.close();
    EXPECT_TRUE(FindInstances(presence).empty());
}
