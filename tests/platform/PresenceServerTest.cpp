#include "platform/PresenceServer.h"

#include "EventLoopWait.h"
#include "OtherUserSockets.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceProbe.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <future>
#include <memory>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Names of this test process only, so tests running side by side never meet.
QString uniqueName(const char* base) { return QString::fromLatin1(base) + QString::number(::getpid()); }

class PresenceTest : public ::testing::Test {
protected:
    PresenceTest() {
        QObject::connect(&m_server, &PresenceServer::raiseRequested, [this] { ++m_raises; });
        QObject::connect(&m_server, &PresenceServer::closeRequested, [this] { ++m_closes; });
    }
    // Sends from a worker thread while the GUI thread turns its loop, as a second program would.
    bool sendFromWorker(const QByteArray& line) {
        auto sent = std::async(std::launch::async, [&] { return PresenceSend(m_name, line); });
        fmtest::spinUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return sent.get();
    }

    const QString m_name = uniqueName("FMV2namedpipe");
    PresenceServer m_server;
    int m_raises = 0;
    int m_closes = 0;
};

}  // namespace

TEST_F(PresenceTest, ProbeFindsAListeningServerOnly) {
    EXPECT_FALSE(PresenceExists(m_name, 200));
    ASSERT_TRUE(m_server.listen(m_name));
    EXPECT_TRUE(PresenceExists(m_name));
    EXPECT_FALSE(PresenceExists(uniqueName("AutFMV2namedpipe"), 200));
    m_server.close();
    EXPECT_FALSE(PresenceExists(m_name, 200));
}

TEST_F(PresenceTest, SecondServerUnderTheNameIsRefused) {
    ASSERT_TRUE(m_server.listen(m_name));
    PresenceServer second;
    EXPECT_FALSE(second.listen(m_name));
    PresenceServer other;
    EXPECT_TRUE(other.listen(uniqueName("AutFMV2namedpipe")));
}

TEST_F(PresenceTest, ProbesAreAcceptedAndDropped) {
    ASSERT_TRUE(m_server.listen(m_name));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(PresenceExists(m_name));
    // Each connection is closed and freed as soon as its probe hangs up.
    EXPECT_TRUE(fmtest::spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_server.findChildren<QLocalSocket*>().isEmpty();
    }));
    EXPECT_EQ(m_raises + m_closes, 0);
}

TEST_F(PresenceTest, RaiseAndCloseLinesBecomeSignals) {
    ASSERT_TRUE(m_server.listen(m_name));
    EXPECT_TRUE(sendFromWorker("RAISE"));
    ASSERT_TRUE(fmtest::spinUntil([&] { return m_raises == 1; }));
    EXPECT_TRUE(sendFromWorker("CLOSE"));
    ASSERT_TRUE(fmtest::spinUntil([&] { return m_closes == 1; }));
    EXPECT_EQ(m_raises, 1);
}

TEST_F(PresenceTest, OtherLinesAreIgnored) {
    ASSERT_TRUE(m_server.listen(m_name));
    EXPECT_TRUE(sendFromWorker("raise"));
    EXPECT_TRUE(sendFromWorker("EXIT"));
    EXPECT_TRUE(sendFromWorker(QByteArray(500, 'R')));
    EXPECT_TRUE(sendFromWorker("RAISE"));
    ASSERT_TRUE(fmtest::spinUntil([&] { return m_raises == 1; }));
    EXPECT_EQ(m_closes, 0);
}

TEST_F(PresenceTest, SendWithoutServerFails) { EXPECT_FALSE(PresenceSend(m_name, "RAISE", 200)); }

// Abstract sockets have no file permissions: another user's "CLOSE" must not close us.
TEST_F(PresenceTest, OtherUsersAreNotHeard) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    ASSERT_TRUE(m_server.listen(m_name));
    const QString ourAddress = presenceAddress(m_name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(ourAddress);
        if (!socket.waitForConnected(2000)) ::_exit(101);
        socket.write("CLOSE\n");
        socket.waitForBytesWritten(2000);
        socket.waitForDisconnected(2000);
        ::_exit(0);
    }
    int status = -1;
    ASSERT_TRUE(fmtest::spinUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_closes, 0);
    // The same user is still heard afterwards.
    EXPECT_TRUE(sendFromWorker("CLOSE"));
    ASSERT_TRUE(fmtest::spinUntil([&] { return m_closes == 1; }));
}

// Each user has addresses of their own: the name, a dot and the uid the program runs for, which
// for root run on behalf of a user (pkexec, sudo) is that user's.
TEST(PresenceAddress, CarriesTheUidOfTheUserTheProgramRunsFor) {
    struct Case {
        const char* variable;
        const char* value;
        uid_t root;  // the uid in the address when we run as root
    };
    // Run under sudo or pkexec, the test's own variables are put aside for the cases.
    struct Aside {
        std::vector<std::pair<const char*, std::string>> kept;
        Aside() {
            for (const char* name : {"PKEXEC_UID", "SUDO_UID"})
                if (const char* value = std::getenv(name)) {
                    kept.emplace_back(name, value);
                    ::unsetenv(name);
                }
        }
        ~Aside() {
            for (const auto& [name, value] : kept) ::setenv(name, value.c_str(), 1);
        }
    } aside;
    const QString own = QStringLiteral("FMV2namedpipe.") + QString::number(::getuid());
    for (const Case& c : {Case{nullptr, nullptr, 0}, Case{"PKEXEC_UID", "4242", 4242}, Case{"SUDO_UID", "4343", 4343},
                          Case{"PKEXEC_UID", "not-a-uid", 0}}) {
        if (c.variable != nullptr) ::setenv(c.variable, c.value, 1);
        const QString expected =
            ::geteuid() == 0 ? QStringLiteral("FMV2namedpipe.") + QString::number(c.root) : own;
        EXPECT_EQ(presenceAddress(QStringLiteral("FMV2namedpipe")), expected) << (c.value ? c.value : "none");
        if (c.variable != nullptr) ::unsetenv(c.variable);
    }
}

// Anybody may bind an abstract name first. Another user's socket under our address is not taken
// for our program: no probe finds it, no line is sent to it, and our server cannot have it.
TEST_F(PresenceTest, AnotherUsersSocketUnderOurAddressIsNotOurs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    fmtest::OtherUserSockets other({presenceAddress(m_name).toLocal8Bit()});
    ASSERT_TRUE(other.listening());
    const PresenceHolder holder = FindPresence(m_name);
    EXPECT_TRUE(holder.found);
    EXPECT_FALSE(holder.ours);
    EXPECT_FALSE(PresenceExists(m_name));
    EXPECT_FALSE(PresenceSend(m_name, "CLOSE"));
    EXPECT_FALSE(m_server.listen(m_name));
    EXPECT_TRUE(other.alive());
    EXPECT_EQ(other.heard(), QByteArray());
}

// A program kept from its address holds its presence at a fallback under it: the probe finds it
// there, lines reach it, a later claim gives way to it, and one claim holds again once it went.
// Of claims made at once, never two hold.
TEST_F(PresenceTest, FallbackPresenceIsFoundHeardAndHeldOnce) {
    ASSERT_EQ(m_server.listenFallback(m_name), PresenceServer::Claim::Held);
    const PresenceHolder holder = FindPresence(m_name);
    EXPECT_TRUE(holder.ours);
    EXPECT_EQ(holder.pid, ::getpid());
    EXPECT_TRUE(holder.fallback.startsWith(fallbackPresencePrefix(presenceAddress(m_name))));
    EXPECT_TRUE(sendFromWorker("RAISE"));
    EXPECT_TRUE(fmtest::spinUntil([&] { return m_raises == 1; }));
    PresenceServer later;
    EXPECT_EQ(later.listenFallback(m_name), PresenceServer::Claim::Lost);
    EXPECT_FALSE(later.isListening());
    m_server.close();
    EXPECT_FALSE(PresenceExists(m_name, 200));

    for (int round = 0; round < 3; ++round) {
        const QString name = m_name + QStringLiteral("-r%1").arg(round);
        std::atomic<int> claimed{0};
        std::atomic<int> held{0};
        std::atomic<int> failed{0};
        // On threads of Qt's own: the servers' socket notifiers want one.
        const auto claim = [&] {
            PresenceServer server;
            const PresenceServer::Claim c = server.listenFallback(name);
            held += c == PresenceServer::Claim::Held ? 1 : 0;
            failed += c == PresenceServer::Claim::Failed ? 1 : 0;
            ++claimed;
            // Kept until both claims are settled.
            while (claimed.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        std::unique_ptr<QThread> a(QThread::create(claim));
        std::unique_ptr<QThread> b(QThread::create(claim));
        a->start();
        b->start();
        a->wait();
        b->wait();
        EXPECT_EQ(failed.load(), 0);
        EXPECT_LE(held.load(), 1) << "round " << round;
    }
}

// Root run on behalf of a user (pkexec) holds that user's address: the user's own programs find
// it and are heard.
TEST_F(PresenceTest, ElevatedRunIsFoundAndHeardByItsUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: an elevated run and a process of its user";
    struct Elevated {
        Elevated() { ::setenv("PKEXEC_UID", "65534", 1); }
        ~Elevated() { ::unsetenv("PKEXEC_UID"); }
    } elevated;
    ASSERT_TRUE(m_server.listen(m_name));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("PKEXEC_UID");
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(PresenceExists(m_name) && PresenceSend(m_name, "RAISE") ? 0 : 1);
    }
    int status = -1;
    ASSERT_TRUE(fmtest::spinUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fmtest::spinUntil([&] { return m_raises == 1; }));
}
