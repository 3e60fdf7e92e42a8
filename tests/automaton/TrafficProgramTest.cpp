/*
 * Tests how the automation tool finds, starts and registers with the traffic program, and how it
 * keeps to one instance. Settings values point the app at a stub script, PresenceServer objects
 * play running programs, and a RecordingHost catches what the user would see. Tests of a whole
 * start go through InitInstance and end with ExitInstance, which gives up the presence and ends
 * the registration. Two kinds of RPC server stand at the other end: one refuses every call, the
 * other accepts and records them.
 */
#include "EventLoopWait.h"
#include "IsolatedNetwork.h"
#include "OtherUserSockets.h"
#include "TempEnv.h"
#include "TestPorts.h"
#include "ToolTestSupport.h"
#include "automaton/ReruzozizApp.h"
#include "automation/RpcServer.h"
#include "automation/RpcSocket.h"
#include "automation/RpcWire.h"
#include "platform/EventLog.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"

#include <QFile>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace reruzoziz;

namespace {

class TrafficProgram : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test here touches the network
        // outside a private namespace.
        if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
    }
    // An executable stand-in that writes its arguments, one a line, to `out`.
    std::string stubProgram(const std::string& out) {
        const std::string path = m_env.file("FlowmillV2");
        // The script writes the argument count and then the arguments to a temporary name and
        // renames it, so once `out` exists it is complete and waiting for its existence is enough.
        // The unnamed stream is closed at the end of this statement, before anyone can run the
        // script.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out << ".tmp' && mv '" << out
                            << ".tmp' '" << out << "'\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
};

// One row of the launch table. `located` is the expected result of the first LaunchFMV2 call in
// the test, `runningFound` that of the second.
struct LaunchCase {
    const char* name;
    const char* userPath;     // nullptr: no value; "FILE": the stub; else taken as it is
    const char* systemPath;
    bool running;
    bool located;
    bool runningFound;
    Fmv2MenuState menu;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a GoogleTest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class LaunchDecision : public TrafficProgram, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchDecision, FindsAndProbes) {
    const LaunchCase& c = GetParam();
    const std::string stub = stubProgram(m_env.file("args.txt"));
    // Call it only for values that are not null, as the two lines below do: a std::string cannot
    // be built from a null pointer.
    auto pathOf = [&](const char* p) { return std::string(p) == "FILE" ? stub : std::string(p); };
    if (c.userPath) tooltest::writeSetting("FMV2Path", QString::fromStdString(pathOf(c.userPath)));
    if (c.systemPath) tooltest::writeSetting("FMV2Path", QString::fromStdString(pathOf(c.systemPath)), true);
    platform::PresenceServer traffic;
    if (c.running) {
        // A listening presence is all that makes the traffic program count as running here; no
        // process is started for it.
        ASSERT_TRUE(traffic.listen(platform::flowmillPresenceName()));
    }

    CReruzozizApp app;
    // With true as second argument the result tells whether the program file was found; with false
    // it must also be running. For an installed but idle program the two calls give true and then
    // false.
    EXPECT_EQ(app.LaunchFMV2(false, true), c.located);
    EXPECT_EQ(app.LaunchFMV2(false, false), c.runningFound);
    EXPECT_EQ(app.fmv2MenuState(), c.menu);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_env.file("args.txt"))));  // nothing started
}

// In the three states the first flag is on only for a program that is installed and idle, the
// other two only for one that is running.
constexpr Fmv2MenuState kNone{false, false, false};
constexpr Fmv2MenuState kOpenOnly{true, false, false};
constexpr Fmv2MenuState kRunning{false, true, true};

// An empty user value falls through to the machine-wide one, but a user path to a missing file
// does not, even when the machine-wide path is good. A listening socket without a program file
// does not count as running.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchDecision,
    ::testing::Values(LaunchCase{"not_installed", nullptr, nullptr, false, false, false, kNone},
                      LaunchCase{"not_installed_but_a_socket", nullptr, nullptr, true, false, false, kNone},
                      LaunchCase{"missing_file", "/nonexistent/FlowmillV2", nullptr, true, false, false, kNone},
                      LaunchCase{"installed_not_running", "FILE", nullptr, false, true, false, kOpenOnly},
                      LaunchCase{"installed_running", "FILE", nullptr, true, true, true, kRunning},
                      LaunchCase{"machine_value", nullptr, "FILE", false, true, false, kOpenOnly},
                      LaunchCase{"empty_user_value_skipped", "", "FILE", true, true, true, kRunning},
                      LaunchCase{"user_value_wins", "/nonexistent/FlowmillV2", "FILE", true, false, false, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficProgram, OpenStartsTheProgramWithFromAutomationOnly) {
    const std::string out = m_env.file("args.txt");
    tooltest::writeSetting("FMV2Path", QString::fromStdString(stubProgram(out)));
    tooltest::RecordingHost host;
    CReruzozizApp app;
    app.attachHost(&host);
    app.OnOpenFMV2();
    ASSERT_TRUE(fmtest::spinUntil([&] { return QFile::exists(QString::fromStdString(out)); }, 20000));
    std::ifstream in(out);
    std::string count, arg, extra;
    std::getline(in, count);
    std::getline(in, arg);
    // The first line is the script's argument count and the second the argument itself. That no
    // third line follows shows again that nothing else was passed.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, "-FROMAUTOMATION");
    EXPECT_FALSE(std::getline(in, extra));
    EXPECT_TRUE(host.errorsSeen().empty());
}

TEST_F(TrafficProgram, OpenWithoutTheProgramShowsTheMessageUnlessSilent) {
    tooltest::RecordingHost host;
    CReruzozizApp app;
    app.attachHost(&host);
    // The same call is made twice on one app, first silent and then not, so the single error at
    // the end belongs to the second call.
    app.m_silent = true;
    app.OnOpenFMV2();
    EXPECT_TRUE(host.errorsSeen().empty());
    app.m_silent = false;
    app.OnOpenFMV2();
    ASSERT_EQ(host.errorsSeen().size(), 1u);
    EXPECT_EQ(host.errorsSeen()[0], kMsgNotCompatible);
}

TEST_F(TrafficProgram, SecondInstanceEndsWithTheEventLogEntry) {
    platform::PresenceServer first;
    ASSERT_TRUE(first.listen(platform::reruzozizPresenceName()));
    std::vector<std::string> entries;
    platform::SetEventLogSink([&](const std::string&, const std::string& text) { entries.push_back(text); });
    // Both rounds must end and write the log entry. Only the message to the user depends on
    // silence, which the first round gets from its -START option.
    for (const bool silent : {true, false}) {
        entries.clear();
        tooltest::RecordingHost host;
        CReruzozizApp app;
        const std::string commandLine = silent ? "-START:/tmp/x.scn" : "";
        EXPECT_EQ(app.InitInstance(host, commandLine), StartOutcome::End);
        // Called although the start ended early. It must not disturb the first instance, whose
        // presence is checked after the loop.
        app.ExitInstance();
        EXPECT_EQ(entries, std::vector<std::string>{kMsgOneInstance});
        EXPECT_EQ(host.errorsSeen().size(), silent ? 0u : 1u);
        EXPECT_EQ(host.framesCreated.load(), 0);
    }
    // Removed while `entries`, which the sink refers to, is still alive.
    platform::SetEventLogSink({});
    EXPECT_TRUE(first.isListening());
}

TEST_F(TrafficProgram, StartWithoutOptionsHoldsThePresenceAndAsksForTheLaunchOnlyWithAScenario) {
    for (const std::string commandLine : {"", "/tmp/Scn.scn"}) {
        tooltest::RecordingHost host;
        CReruzozizApp app;
        ASSERT_EQ(app.InitInstance(host, commandLine), StartOutcome::Run);
        EXPECT_EQ(host.framesCreated.load(), 1);
        // The empty command line must not ask for a launch, while the bare scenario path asks for
        // exactly one.
        EXPECT_EQ(host.launchRequests.load(), commandLine.empty() ? 0 : 1);
        EXPECT_TRUE(platform::PresenceExists(platform::reruzozizPresenceName()));
        app.ExitInstance();
        // Exit has to release the presence. If it stayed, the second round would find an instance
        // and end instead of running.
        EXPECT_FALSE(platform::PresenceExists(platform::reruzozizPresenceName()));
    }
}

// Another user's sockets under our user's addresses are no instances: the tool starts and holds
// no presence, does not take the traffic program for running, and writes nothing to them.
TEST_F(TrafficProgram, AnotherUsersSocketsAreNoInstances) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    tooltest::writeSetting("FMV2Path", QString::fromStdString(stubProgram(m_env.file("args.txt"))));
    // Listens as a second user at the very addresses where the app looks for the traffic program
    // and for another instance of itself.
    fmtest::OtherUserSockets other({platform::presenceAddress(platform::flowmillPresenceName()).toLocal8Bit(),
                                    platform::presenceAddress(platform::reruzozizPresenceName()).toLocal8Bit()});
    ASSERT_TRUE(other.listening());
    tooltest::RecordingHost host;
    CReruzozizApp app;
    ASSERT_EQ(app.InitInstance(host, ""), StartOutcome::Run);
    EXPECT_EQ(host.framesCreated.load(), 1);
    EXPECT_TRUE(host.errorsSeen().empty());
    EXPECT_FALSE(app.LaunchFMV2(false, false));
    // A nonzero value stands for a registered traffic program. Without it the close below might
    // send nothing simply for lack of a target, and the check would prove little.
    app.m_fmv2MainWindow = 1;  // even when registered, the close goes nowhere
    app.OnCloseFMV2();
    app.ExitInstance();
    EXPECT_TRUE(other.alive());
    EXPECT_EQ(other.heard(), QByteArray());
}

// A server that answers every call with the transport status `status` (5: access denied).
class RefusingServer {
public:
    // Port 0 in the zeroed address lets the kernel choose a free one, and getsockname reads it
    // back for port(). The thread starts last, when the socket is already listening and the other
    // members are set.
    explicit RefusingServer(std::uint32_t status) : m_status(status) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 8);
        m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    // The order matters: the stop request ends the loop, shutdown wakes a thread blocked in
    // accept4, and assigning an empty jthread joins it. Only then is the descriptor closed, so the
    // thread can never use a number that has been given out again.
    ~RefusingServer() {
        m_thread.request_stop();
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread = {};
        ::close(m_fd);
    }
    std::uint16_t port() const { return m_port; }
    int calls() const { return m_calls.load(); }

private:
    // Serves one call per connection, one after the other. A failed accept, as after the shutdown
    // in the destructor, ends the thread.
    void serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            std::uint8_t head[rpcwire::kRequestHeaderSize];
            // Waits for the whole header. A connection that closes before that gets no answer and
            // is not counted.
            if (::recv(c, head, sizeof head, MSG_WAITALL) == static_cast<ssize_t>(sizeof head)) {
                rpcwire::RequestHeader h;
                rpcwire::checkRequestHeader(std::span<const std::uint8_t, rpcwire::kRequestHeaderSize>(head, sizeof head), h);
                // Bodies of up to 64 bytes are read in full. A longer one is left unread, which
                // also bounds the allocation by a length the peer sends.
                std::vector<std::uint8_t> body(h.bodyLength <= 64 ? h.bodyLength : 0);
                if (!body.empty()) ::recv(c, body.data(), body.size(), MSG_WAITALL);
                // Repeats the procedure and call id of the request, so the caller can match the
                // answer, and adds the refusing status with an empty body.
                const auto answer = rpcwire::encodeAnswer({h.procedure, h.callId, m_status, 0}, {});
                ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
                // Counted after the send, so a test waiting on calls() sees finished rounds only.
                ++m_calls;
            }
            ::close(c);
        }
    }
    std::uint32_t m_status;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_calls{0};
    // Declared last, so the members that serve() uses are built before the thread object and
    // destroyed after it.
    std::jthread m_thread;
};

TEST_F(TrafficProgram, AccessDeniedShowsItsMessageOnceEvenWhenSilent) {
    RefusingServer server(5);
    tooltest::writeSetting("RPCPORT", server.port());
    tooltest::writeSetting("FMV2Path", QString::fromStdString(stubProgram(m_env.file("args.txt"))));
    platform::PresenceServer traffic;
    ASSERT_TRUE(traffic.listen(platform::flowmillPresenceName()));
    tooltest::RecordingHost host;
    CReruzozizApp app;
    ASSERT_EQ(app.InitInstance(host, "-START:/tmp/x.scn"), StartOutcome::Run);
    ASSERT_TRUE(app.m_silent.load());
    // The watcher keeps registering every half second; the message stays at one.
    ASSERT_TRUE(fmtest::spinUntil([&] { return server.calls() >= 4; }, 20000));
    app.ExitInstance();
    // At least four refusals have been answered by now, yet one message was shown. Silence holds
    // back ordinary errors but not this one.
    EXPECT_EQ(host.accessRightsCount(), 1u);
    // Zero means not registered: a refused call must not leave a window value behind.
    EXPECT_EQ(app.m_fmv2MainWindow.load(), 0);
}

TEST_F(TrafficProgram, LateServerIsRegisteredByTheWatcher) {
    // Nothing listens on this port yet, so registration cannot succeed during the start. The
    // server further down takes the same port.
    const std::uint16_t port = fmtest::freePort();
    ASSERT_NE(port, 0);
    tooltest::writeSetting("RPCPORT", port);
    tooltest::writeSetting("FMV2Path", QString::fromStdString(stubProgram(m_env.file("args.txt"))));
    tooltest::RecordingHost host;
    CReruzozizApp app;
    ASSERT_EQ(app.InitInstance(host, ""), StartOutcome::Run);
    EXPECT_EQ(app.m_fmv2MainWindow.load(), 0);

    // The traffic program starts after the tool.
    std::mutex lock;
    std::vector<std::pair<std::int32_t, std::int32_t>> registrations;
    AutomationHandlers handlers;
    // The handler may run on a thread of the server, hence the lock. The 4242 it returns is what
    // the app must store as the traffic program's window.
    handlers.registerReruzozizWindow = [&](std::int32_t window, std::int32_t flag) {
        std::lock_guard<std::mutex> g(lock);
        registrations.emplace_back(window, flag);
        return 4242;
    };
    RpcServerOptions options;
    options.port = port;
    RpcServer server(handlers, options);
    ASSERT_TRUE(server.start());
    platform::PresenceServer traffic;
    ASSERT_TRUE(traffic.listen(platform::flowmillPresenceName()));

    ASSERT_TRUE(fmtest::spinUntil([&] { return app.m_fmv2MainWindow.load() == 4242; }, 20000));
    // The app leaves while the server still runs. With the server stopped first, the final call
    // with flag 0 could not arrive.
    app.ExitInstance();
    server.stop();
    std::lock_guard<std::mutex> g(lock);
    // At least one call to register and one to end it. The watcher may repeat the first kind, so
    // only the first and last entries are compared.
    ASSERT_GE(registrations.size(), 2u);
    // The tool passes its process id as the window value, with flag 1 to register and 0 to leave.
    EXPECT_EQ(registrations.front(), std::make_pair(static_cast<std::int32_t>(::getpid()), 1));
    EXPECT_EQ(registrations.back(), std::make_pair(static_cast<std::int32_t>(::getpid()), 0));  // at exit
    // A server that is merely absent at the start must not be reported as denied access.
    EXPECT_EQ(host.accessRightsCount(), 0u);
}

}  // namespace
