/*
 * Checks whom the RPC server answers, by the caller's address and by its user id. The address
 * check runs on hand-built socket addresses; then live servers are called from another local
 * address, another network namespace and a child process under another uid. The live tests share
 * RefusalProbe, which starts a server, makes a call and counts how often the handler ran, so a
 * refusal must show both in the status and in a count of zero. Tests that need root or a second
 * address skip themselves without it.
 */
#include "RpcTestSupport.h"
#include "automation/LoopbackPeer.h"
#include "automation/RpcServer.h"

#include <gtest/gtest.h>
#include <ostream>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace rpcwire;

namespace {

struct PeerCase {
    const char* name;
    const char* address;
    bool loopback;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class LoopbackPeerCheck : public ::testing::TestWithParam<PeerCase> {};

TEST_P(LoopbackPeerCheck, Classifies) {
    const PeerCase& c = GetParam();
    sockaddr_storage ss{};
    socklen_t len = 0;
    auto* in4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
    // What does not parse as IPv4 is tried as IPv6, so the table can mix both; the length passed
    // on is that of the matching structure.
    if (::inet_pton(AF_INET, c.address, &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        len = sizeof(sockaddr_in);
    } else {
        ASSERT_EQ(::inet_pton(AF_INET6, c.address, &in6->sin6_addr), 1);
        in6->sin6_family = AF_INET6;
        len = sizeof(sockaddr_in6);
    }
    EXPECT_EQ(isLoopbackPeer(reinterpret_cast<sockaddr*>(&ss), len), c.loopback);
    EXPECT_FALSE(isLoopbackPeer(reinterpret_cast<sockaddr*>(&ss), 2)) << "short address";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LoopbackPeerCheck,
    ::testing::Values(PeerCase{"v4_loopback", "127.0.0.1", true}, PeerCase{"v4_loopback_net", "127.0.0.2", true},
                      PeerCase{"v6_loopback", "::1", true}, PeerCase{"v4_mapped_loopback", "::ffff:127.0.0.1", true},
                      PeerCase{"private", "10.0.0.1", false}, PeerCase{"any", "0.0.0.0", false},
                      PeerCase{"near_loopback", "128.0.0.1", false}, PeerCase{"v4_mapped_private", "::ffff:10.0.0.1", false},
                      PeerCase{"v6_any", "::", false}, PeerCase{"v6_link_local", "fe80::1", false},
                      PeerCase{"v4_compatible_one", "::2", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoopbackPeerCheckFamily, OtherFamiliesAreRefused) {
    sockaddr sa{};
    sa.sa_family = AF_UNIX;
    EXPECT_FALSE(isLoopbackPeer(&sa, sizeof sa));
    EXPECT_FALSE(isLoopbackPeer(nullptr, 0));
}

// A server listening on `address` whose PoolServer handler counts calls; `call` connects from
// wherever it runs and returns the answer's status.
struct RefusalProbe {
    // Atomic because the handler runs on another thread while call() waits for the answer.
    // Declared before the server, so it still exists while the server is destroyed.
    std::atomic<int> handled{0};
    std::unique_ptr<RpcServer> server;

    bool start(const std::string& address) {
        AutomationHandlers h;
        h.poolServer = [this] { return ++handled; };
        RpcServerOptions o;
        o.port = 0;
        o.bindAddress = address;
        o.showError = [](const std::string&) {};
        server = std::make_unique<RpcServer>(std::move(h), std::move(o));
        return server->start();
    }

    // Empty when the connection fails or no answer comes, which a test can thus tell from a
    // refusal: that is an answer with a status.
    std::optional<std::uint32_t> call(const std::string& address) {
        int err = 0;
        platform::UniqueFd fd = rpcsocket::connectTcp(address, server->port(), 3000, err);
        if (!fd) return std::nullopt;
        const std::vector<std::uint8_t> request = encodeRequest(Procedure::PoolServer, 1, {});
        rpcsocket::writeFull(fd.get(), request.data(), request.size(), rpcsocket::deadlineIn(3000));
        const auto answer = rpctest::readAnswer(fd.get());
        return answer ? std::optional<std::uint32_t>(answer->status) : std::nullopt;
    }
};

// A local IPv4 address that is up and not loopback, or empty.
std::string localNonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        // An interface may have no address at all, so the null test has to come before the family
        // is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        if (isLoopbackPeer(i->ifa_addr, sizeof(sockaddr_in))) continue;
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
    }
    ::freeifaddrs(list);
    return found;
}

TEST(LoopbackPeerRefusal, CallerOnAnotherLocalAddressIsRefused) {
    const std::string address = localNonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "no non-loopback IPv4 address on this machine";
    RefusalProbe probe;
    ASSERT_TRUE(probe.start(address));
    // The caller's address is the machine's own non-loopback address, not 127.0.0.0/8.
    EXPECT_EQ(probe.call(address), status::kAccessDenied);
    // The refusal has to come before the handler runs, not after it.
    EXPECT_EQ(probe.handled.load(), 0);
}

// A network namespace joined to ours by a veth pair, removed again whatever happens.
class VethNamespace {
public:
    VethNamespace() {
        const int id = static_cast<int>(::getpid() % 100000);
        m_ns = "fmrpc" + std::to_string(id);
        m_hostIf = "fmrh" + std::to_string(id);
        m_nsIf = "fmrn" + std::to_string(id);
        const std::string net = "10.213." + std::to_string(id % 250) + ".";
        m_hostAddress = net + "1";
        m_nsAddress = net + "2";
        const std::string in = "ip netns exec " + m_ns + " ";
        // The chain stops at the first failure, as later steps build on earlier ones. A /30 net
        // has room for just these two hosts.
        m_ok = run("ip netns add " + m_ns) && run("ip link add " + m_hostIf + " type veth peer name " + m_nsIf) &&
               run("ip link set " + m_nsIf + " netns " + m_ns) &&
               run("ip addr add " + m_hostAddress + "/30 dev " + m_hostIf) && run("ip link set " + m_hostIf + " up") &&
               run(in + "ip addr add " + m_nsAddress + "/30 dev " + m_nsIf) && run(in + "ip link set " + m_nsIf + " up") &&
               run(in + "ip link set lo up");
    }
    // Also runs after a partial set-up, so failures are ignored. Deleting one end of a veth pair
    // removes the other.
    ~VethNamespace() {
        run("ip link del " + m_hostIf);
        run("ip netns del " + m_ns);
    }
    bool ok() const { return m_ok; }
    const std::string& hostAddress() const { return m_hostAddress; }
    std::string path() const { return "/run/netns/" + m_ns; }

private:
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    std::string m_ns, m_hostIf, m_nsIf, m_hostAddress, m_nsAddress;
    bool m_ok = false;
};

TEST(LoopbackPeerRefusal, CallerFromAnotherNetworkNamespaceIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "creating a network namespace needs root";
    VethNamespace ns;
    if (!ns.ok()) GTEST_SKIP() << "ip netns / veth not available here";
    RefusalProbe probe;
    ASSERT_TRUE(probe.start(ns.hostAddress()));
    std::optional<std::uint32_t> status;
    bool joined = false;
    // setns changes the network namespace of the calling thread only.
    std::thread caller([&] {
        platform::UniqueFd nsFd(::open(ns.path().c_str(), O_RDONLY | O_CLOEXEC));
        // The caller's socket is created after the switch and so belongs to the new namespace,
        // while the server keeps listening in the old one.
        joined = nsFd && ::setns(nsFd.get(), CLONE_NEWNET) == 0;
        if (joined) status = probe.call(ns.hostAddress());
    });
    // Both results are plain variables, so they may be read only after the join.
    caller.join();
    ASSERT_TRUE(joined);
    EXPECT_EQ(status, status::kAccessDenied);
    EXPECT_EQ(probe.handled.load(), 0);
}

// The caller's socket entry names our own uid, for an IPv4 and an IPv6 loopback connection, and
// a call from it is served.
TEST(LoopbackPeerUid, OwnConnectionHasOurUid) {
    for (const char* address : {"127.0.0.1", "::1"}) {
        RefusalProbe probe;
        if (!probe.start(address)) continue;  // a machine without IPv6 loopback
        EXPECT_EQ(probe.call(address), status::kOk) << address;
        EXPECT_EQ(probe.handled.load(), 1) << address;
    }
    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    int err = 0;
    // The kernel completes the handshake for the listen queue, so connecting before accept on the
    // same thread does not block.
    platform::UniqueFd caller = rpcsocket::connectTcp("127.0.0.1", ntohs(addr.sin_port), 3000, err);
    ASSERT_TRUE(caller);
    platform::UniqueFd served(::accept(listener.get(), nullptr, nullptr));
    ASSERT_TRUE(served);
    EXPECT_EQ(tcpPeerUid(served.get()), ::geteuid());
    caller.reset();
    EXPECT_EQ(tcpPeerUid(listener.get()), std::nullopt) << "a socket without a peer";
}

struct UidCase {
    const char* name;
    const char* pkexecUid;  // nullptr: not set
    std::uint32_t status;
};

void PrintTo(const UidCase& c, std::ostream* os) { *os << c.name; }

class CallerUid : public ::testing::TestWithParam<UidCase> {};

// A child switched to uid nobody calls over 127.0.0.1: refused unless nobody elevated us.
TEST_P(CallerUid, ChildOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching a child to another uid needs root";
    const UidCase& c = GetParam();
    constexpr uid_t kNobody = 65534;
    // Set before the server starts. SUDO_UID is cleared below so that a run under sudo does not
    // name an elevating user of its own.
    if (c.pkexecUid) ::setenv("PKEXEC_UID", c.pkexecUid, 1);
    else ::unsetenv("PKEXEC_UID");
    ::unsetenv("SUDO_UID");
    RefusalProbe probe;
    ASSERT_TRUE(probe.start("127.0.0.1"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has only the forking thread, so the parent's server answers it. It leaves by
    // _exit, which keeps destructors and the test report from running twice.
    if (child == 0) {
        // Group first: after setuid the process no longer has the right to change its group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        const std::optional<std::uint32_t> status = probe.call("127.0.0.1");
        ::_exit(status ? static_cast<int>(*status) : 101);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ::unsetenv("PKEXEC_UID");
    ASSERT_TRUE(WIFEXITED(wstatus));
    // An exit code keeps only its low 8 bits, so the comparison needs status values below 256.
    // Exit code 100 means the switch of user failed, 101 that no answer came.
    EXPECT_EQ(static_cast<std::uint32_t>(WEXITSTATUS(wstatus)), c.status);
    EXPECT_EQ(probe.handled.load(), c.status == status::kOk ? 1 : 0);
}

// The child runs as 65534: it is served when PKEXEC_UID names that uid, and refused when the
// variable names 65533 or is not set.
INSTANTIATE_TEST_SUITE_P(Users, CallerUid,
                         ::testing::Values(UidCase{"other_user", nullptr, status::kAccessDenied},
                                           UidCase{"elevating_user", "65534", status::kOk},
                                           UidCase{"another_elevating_user", "65533", status::kAccessDenied}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
