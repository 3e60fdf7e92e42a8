/*
 * Exercises the RPC server end to end over loopback, with calls from a client object and with
 * hand-built frames on raw sockets. The fixture starts a server whose handlers record what reaches
 * them in the fixture's own members; sender commands also pass a gate that a test can close to
 * hold them inside the server. Raw-frame tests judge the answer header, then call through the
 * client to see that the server still works. The crowd test stands apart: it runs its own server
 * and, as root, forks a second process that reports back through a pipe and its exit code.
 */
#include "RpcTestSupport.h"
#include "automation/AutomationClient.h"
#include "automation/AutomationCodes.h"
#include "automation/AutomationProcedures.h"
#include "automation/RpcServer.h"
#include "common/Trace.h"
#include "platform/EventLog.h"

#include <gtest/gtest.h>
#include <iostream>
#include <ostream>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rpcwire;
using namespace std::chrono_literals;

namespace {

// A server on a free loopback port with recording handlers, and a bound client.
class RpcServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AutomationHandlers h;
        // The value 30, the "1" and the message differ from what a server without handlers
        // answers, so a test can tell that they came from here.
        h.executeSenderCommand = [this](const AutomationCommand& c, AutomationResult& r) {
            gate(c);
            std::strcpy(r.status, "1");
            std::strcpy(r.message, "sender saw it");
            return 30;
        };
        // Leaves the result untouched, so the "0" and the empty message that the caller then reads
        // are not this handler's work.
        h.executeReceiverCommand = [this](const AutomationCommand& c, AutomationResult&) {
            m_lastCommand = c;
            return 0;
        };
        h.isFMV2ReadyToExecuteScenario = [] { return 4; };
        h.prepareFMV2ForExecution = [this](std::int32_t start, std::int32_t stopAll) {
            m_prepare = {start, stopAll};
            return 0;
        };
        h.registerReruzozizWindow = [](std::int32_t window, std::int32_t reg) { return reg == 1 ? window + 1 : 0; };
        RpcServerOptions o;
        // Port 0 lets the system pick a free port, so the real number is known only from port()
        // after start().
        o.port = 0;
        // Half-sent and silent frames are answered only once this limit has run out; 300 ms keeps
        // that well inside the 5 s that readAnswer waits.
        o.requestTimeout = 300ms;
        o.showError = [this](const std::string& t) { m_errors.push_back(t); };
        m_server = std::make_unique<RpcServer>(std::move(h), std::move(o));
        // Must succeed before the client is made, because the client takes its port number from
        // the running server.
        ASSERT_TRUE(m_server->start());
        m_client = std::make_unique<AutomationClient>(m_trace, m_server->port());
        ASSERT_TRUE(m_client->BindRPC(1));
    }

    // Handlers still held at the gate are let go first, since a server cannot finish while a call
    // is stuck in one. The server is then destroyed by hand because the handlers use this fixture:
    // left to the implicit order, the gate's mutex and condition variable, declared after
    // m_server, would be destroyed before it.
    void TearDown() override {
        release(1000);
        m_server.reset();
    }

    // Sender commands wait here while the gate is closed.
    void gate(const AutomationCommand& c) {
        // The command and the count are stored before the wait, so a test can see that a call has
        // arrived while it is still held.
        std::unique_lock<std::mutex> l(m_gateLock);
        m_lastCommand = c;
        ++m_inHandler;
        m_gateCv.notify_all();
        // The predicate covers both an open gate and a permit that was given before this thread
        // began to wait, so no wake-up is lost.
        m_gateCv.wait(l, [this] { return !m_gateClosed || m_releases > 0; });
        // Each held call uses up one permit: after release(1) exactly one waiter leaves, although
        // notify_all wakes them all. With the gate open, permits are not spent.
        if (m_gateClosed) --m_releases;
    }
    // Permits add up and stay until used, so a release may come before the call it is meant for.
    void release(int n) {
        std::lock_guard<std::mutex> l(m_gateLock);
        m_releases += n;
        m_gateCv.notify_all();
    }
    // Counts entries into the gate, not calls now inside it; the number never falls, which is why
    // a test can wait for 21 when only 20 fit at once.
    int inHandler() {
        std::lock_guard<std::mutex> l(m_gateLock);
        return m_inHandler;
    }

    // Connects, sends `bytes` and returns the answer's status (nothing when none comes).
    std::optional<std::uint32_t> rawCall(const std::vector<std::uint8_t>& bytes) {
        // The socket stays open without a shutdown while the answer is awaited, so for an
        // incomplete frame the server sees no end of stream and has to give up by its own time
        // limit. The result of the write is not looked at; the answer alone decides.
        int err = 0;
        platform::UniqueFd fd = rpcsocket::connectTcp("127.0.0.1", m_server->port(), 2000, err);
        if (!fd) return std::nullopt;
        rpcsocket::writeFull(fd.get(), bytes.data(), bytes.size(), rpcsocket::deadlineIn(2000));
        const auto answer = rpctest::readAnswer(fd.get());
        if (!answer) return std::nullopt;
        return answer->status;
    }

    TraceWriter m_trace{"Reruzoziz", false};
    std::unique_ptr<RpcServer> m_server;
    std::unique_ptr<AutomationClient> m_client;
    AutomationCommand m_lastCommand{};
    std::pair<std::int32_t, std::int32_t> m_prepare{-1, -1};
    std::vector<std::string> m_errors;
    std::mutex m_gateLock;
    std::condition_variable m_gateCv;
    // Guarded by m_gateLock, like m_releases and m_inHandler, because handlers run on the server's
    // threads while the test changes them.
    bool m_gateClosed = false;
    int m_releases = 0;
    int m_inHandler = 0;
};

TEST_F(RpcServerTest, EveryProcedureRoundTrips) {
    AutomationCommand cmd{};
    cmd.code = S_STOP_CONNECTIONS;
    // One flag at index 2 shows that the parameters arrive at the right offset, not just the code
    // in front of them.
    cmd.params.stopConnections.connection[2] = 1;
    AutomationResult result{};
    RpcCallResult r = m_client->ExecuteSenderCommand(cmd, result);
    ASSERT_TRUE(r.ok()) << r.status;
    EXPECT_EQ(r.value, 30);
    EXPECT_STREQ(result.status, "1");
    EXPECT_STREQ(result.message, "sender saw it");
    EXPECT_EQ(m_lastCommand.code, S_STOP_CONNECTIONS);
    EXPECT_EQ(m_lastCommand.params.stopConnections.connection[2], 1);

    // The result still holds "1" and "sender saw it" from the call before, so the "0" and ""
    // expected below prove that the second answer overwrote both texts.
    cmd.code = R_START_RECEIVER;
    r = m_client->ExecuteReceiverCommand(cmd, result);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, 0);
    EXPECT_STREQ(result.status, "0");
    EXPECT_STREQ(result.message, "");
    EXPECT_EQ(m_lastCommand.code, R_START_RECEIVER);

    // The fixture sets no handler for the version or for PoolServer, so these two values are the
    // server's defaults.
    EXPECT_EQ(m_client->VersionOfFMV2().value, 0x20600000);
    EXPECT_EQ(m_client->IsFMV2ReadyToExecuteScenario().value, 4);
    EXPECT_EQ(m_client->PrepareFMV2ForExecution(0, 1).value, 0);
    EXPECT_EQ(m_prepare, std::make_pair(0, 1));
    EXPECT_EQ(m_client->PoolServer().value, 1);
    // The handler returns window + 1 only for a second argument of 1, so 4243 and 0 together show
    // that both arguments arrive in order.
    EXPECT_EQ(m_client->RegisterReruzozizWindow(4242, 1).value, 4243);
    EXPECT_EQ(m_client->RegisterReruzozizWindow(4242, 2).value, 0);
}

TEST_F(RpcServerTest, MissingHandlersGiveTheirDefaults) {
    RpcServerOptions o;
    o.port = 0;
    RpcServer bare({}, o);
    ASSERT_TRUE(bare.start());
    AutomationClient client(m_trace, bare.port());
    ASSERT_TRUE(client.BindRPC(1));
    AutomationCommand cmd{};
    cmd.code = S_LOAD_CONTEXT;
    AutomationResult result;
    // Filled with 'x' and without a terminator, so the "0" read below can only have been written
    // by the call.
    std::memset(&result, 'x', sizeof result);
    const RpcCallResult r = client.ExecuteSenderCommand(cmd, result);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, 0);
    EXPECT_STREQ(result.status, "0");
    // The default is 3, whereas the fixture's handler gives 4.
    EXPECT_EQ(client.IsFMV2ReadyToExecuteScenario().value, 3);
    EXPECT_EQ(client.PoolServer().value, 1);
}

// A frame to send as it stands and the status that the server must answer with.
struct BadFrameCase {
    const char* name;
    std::vector<std::uint8_t> frame;
    std::uint32_t status;
};

// GoogleTest finds this function by the parameter's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const BadFrameCase& c, std::ostream* os) { *os << c.name; }

// TEST_P needs both bases: the running server from the fixture and GetParam() from the interface.
class RpcBadFrame : public RpcServerTest, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(RpcBadFrame, AnsweredWithStatusAndServerGoesOn) {
    // rawCall returns an optional; an empty one equals no status, so a missing answer fails here
    // too.
    EXPECT_EQ(rawCall(GetParam().frame), GetParam().status);
    EXPECT_TRUE(m_client->PoolServer().ok());
}

// Appends filler without touching the length field, so the announced and the sent size can differ:
// "half_sent_body" announces 604 bytes and sends 300.
std::vector<std::uint8_t> withBody(std::vector<std::uint8_t> header, std::size_t bodyBytes) {
    header.resize(header.size() + bodyBytes, 0x5A);
    return header;
}

// Each case breaks one thing. "short_length" sends the full 100 bytes it announces, so only the
// mismatch with the 604 bytes of procedure 0 can refuse it; "wrong_version" would be a valid
// bodiless call with version 1. The last three cases stop early and are answered when the
// fixture's 300 ms are over.
INSTANTIATE_TEST_SUITE_P(
    Frames, RpcBadFrame,
    ::testing::Values(
        BadFrameCase{"wrong_magic", withBody(rpctest::rawHeader("XXXX", 1, 0, 604), 604), status::kBadFrame},
        BadFrameCase{"wrong_version", rpctest::rawHeader("FMRQ", 9, 2, 0), status::kBadFrame},
        BadFrameCase{"short_length", withBody(rpctest::rawHeader("FMRQ", 1, 0, 100), 100), status::kBadFrame},
        BadFrameCase{"long_length", withBody(rpctest::rawHeader("FMRQ", 1, 1, 4096), 4096), status::kBadFrame},
        BadFrameCase{"length_ffffffff", rpctest::rawHeader("FMRQ", 1, 0, 0xFFFFFFFFu), status::kBadFrame},
        BadFrameCase{"unknown_procedure", rpctest::rawHeader("FMRQ", 1, 7, 0), status::kUnknownProcedure},
        BadFrameCase{"half_sent_body", withBody(rpctest::rawHeader("FMRQ", 1, 0, 604), 300), status::kBadFrame},
        BadFrameCase{"half_sent_header", {'F', 'M', 'R', 'Q', 1}, status::kBadFrame},
        BadFrameCase{"nothing_sent", {}, status::kBadFrame}),
    [](const auto& info) { return std::string(info.param.name); });

// The silent connection is opened first, so the client's call succeeds only if the server does not
// serve connections strictly one after another. The silent one still gets an answer once its time
// limit passes.
TEST_F(RpcServerTest, SilentCallerDoesNotBlockOthers) {
    int err = 0;
    platform::UniqueFd silent = rpcsocket::connectTcp("127.0.0.1", m_server->port(), 2000, err);
    ASSERT_TRUE(silent);
    EXPECT_EQ(m_client->VersionOfFMV2().value, 0x20600000);
    const auto answer = rpctest::readAnswer(silent.get());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, status::kBadFrame);
}

TEST_F(RpcServerTest, TwentyCallsAtOnceAndTheTwentyFirstWaits) {
    {
        // The gate is closed under its lock before any caller starts, so none of the 21 can slip
        // through.
        std::lock_guard<std::mutex> l(m_gateLock);
        m_gateClosed = true;
    }
    std::atomic<int> done{0};
    std::vector<std::jthread> callers;
    for (int i = 0; i < 21; ++i) {
        callers.emplace_back([this, &done] {
            AutomationCommand cmd{};
            cmd.code = S_STOP_ALL_CONNECTIONS;
            AutomationResult result{};
            if (m_client->ExecuteSenderCommand(cmd, result).ok()) ++done;
        });
    }
    // Waiting for exactly 20 makes sure the server is full before the next check; otherwise a slow
    // start could look like a queued call.
    ASSERT_TRUE(rpctest::waitUntil([this] { return inHandler() == 20; }));
    // The 21st stays queued while all 20 call threads are busy.
    EXPECT_FALSE(rpctest::waitUntil([this] { return inHandler() > 20; }, 200ms));
    // One call leaves, its thread becomes free and the queued call enters, which takes the count
    // from 20 to 21. The 20 permits that follow let the rest go: 1 + 20 = 21.
    release(1);
    EXPECT_TRUE(rpctest::waitUntil([this] { return inHandler() == 21; }));
    release(20);
    // Destroying the jthreads joins them, so `done` is final when it is read.
    callers.clear();
    EXPECT_EQ(done.load(), 21);
}

TEST_F(RpcServerTest, PortInUseShowsMessage125AndStaysDown) {
    RpcServerOptions o;
    // The fixture's server already listens on this port, which makes the second start fail without
    // relying on any fixed port number.
    o.port = m_server->port();
    std::vector<std::string> shown;
    o.showError = [&](const std::string& t) { shown.push_back(t); };
    RpcServer second({}, o);
    EXPECT_FALSE(second.start());
    ASSERT_EQ(shown.size(), 1u);
    const std::string expected = "The dialog with Automation Tool is impossible. Automation Tool for Flowmill V2 will "
                                 "not work properly.\nPlease check if the TCP/IP port " +
                                 std::to_string(m_server->port()) + " is available (used by RPC Stack).";
    EXPECT_EQ(shown[0], expected);
    // A failed start leaves no port behind, and the first server goes on answering.
    EXPECT_EQ(second.port(), 0);
    EXPECT_TRUE(m_client->PoolServer().ok());
}

TEST_F(RpcServerTest, WithoutABoxTheFailureGoesToTheEventLog) {
    std::vector<std::pair<std::string, std::string>> entries;
    // The sink is global and refers to the local `entries`, so it is removed right after the start
    // and before the first ASSERT, which could leave the function early.
    platform::SetEventLogSink([&](const std::string& source, const std::string& text) { entries.emplace_back(source, text); });
    RpcServerOptions o;
    o.port = m_server->port();
    RpcServer second({}, o);
    EXPECT_FALSE(second.start());
    platform::SetEventLogSink({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "FlowmillV2");
    EXPECT_NE(entries[0].second.find("port " + std::to_string(m_server->port()) + " is available"), std::string::npos);
}

TEST_F(RpcServerTest, StoppedServerGivesCannotConnect) {
    m_server->stop();
    // No server is left to send a status, so this one is made by the client itself.
    EXPECT_EQ(m_client->PoolServer().status, status::kCannotConnect);
}

// Opens `count` connections to `port` that never send anything.
std::vector<platform::UniqueFd> silentCallers(std::uint16_t port, int count) {
    // A failed connection is skipped, so the result can be shorter than `count`; a caller that
    // needs the full number has to check the size. The connections stay open as long as the
    // returned vector is kept.
    std::vector<platform::UniqueFd> conns;
    for (int i = 0; i < count; ++i) {
        int err = 0;
        platform::UniqueFd fd = rpcsocket::connectTcp("127.0.0.1", port, 2000, err);
        if (fd) conns.push_back(std::move(fd));
    }
    return conns;
}

// A child switched to uid nobody (when we are root) floods the server with refused calls and
// leaves silent connections, and 100 silent connections of our own uid wait too: our own calls
// are still answered within the client's own time limit, and the other user's calls are each
// answered as refused, echoing the request, which the client reports as access denied.
TEST(RpcServerCrowd, RefusedAndSilentCallersLeaveTheCallSlotsFree) {
    AutomationHandlers handlers;
    // 42 differs from the default version, so the value proves that the handler ran.
    handlers.versionOfFMV2 = [] { return 42; };
    RpcServerOptions o;
    o.port = 0;  // the program's 10 s request time limit
    RpcServer server(std::move(handlers), std::move(o));
    ASSERT_TRUE(server.start());
    const std::uint16_t port = server.port();

    const std::vector<platform::UniqueFd> ownSilent = silentCallers(port, 100);
    EXPECT_EQ(ownSilent.size(), 100u);

    int ready[2] = {-1, -1};   // child -> parent: refused calls under way
    int finish[2] = {-1, -1};  // parent -> child: closed when our calls are done
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    pid_t child = -1;
    // Only root may change its user id, so without root the refused-caller half is left out and
    // `child` stays -1.
    if (::geteuid() == 0) {
        child = ::fork();
        ASSERT_GE(child, 0);
        // The child has a copy of the test's memory but none of the server's threads, so its
        // connections go to the parent's server. It leaves through _exit on each path, which keeps
        // it from running destructors or the remaining tests. It closes its copy of finish[1]
        // because the pipe reports its end only when no writer is left.
        if (child == 0) {
            ::close(ready[0]);
            ::close(finish[1]);
            constexpr uid_t kNobody = 65534;
            // The group goes first: once the user id is given up, the process may no longer change
            // its group.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
            const std::vector<platform::UniqueFd> silent = silentCallers(port, 100);
            TraceWriter trace("Reruzoziz", false);
            AutomationClient client(trace, port);
            // Binding has to work even for a refused user; the refusal shows only in the calls.
            if (!client.BindRPC(1)) ::_exit(101);
            client.setAnswerTimeout(5s);
            for (int i = 0; i < 3000; ++i) {
                // The raw frame shows the echo; the client its reading of it.
                int err = 0;
                platform::UniqueFd fd = rpcsocket::connectTcp("127.0.0.1", port, 2000, err);
                // The id differs in each round, for example 7020 for i = 20, so an answer that
                // belongs to another call is noticed.
                const std::vector<std::uint8_t> request = encodeRequest(Procedure::PoolServer, 7000u + i, {});
                if (!fd || rpcsocket::writeFull(fd.get(), request.data(), request.size(), rpcsocket::deadlineIn(2000)) !=
                               rpcsocket::IoResult::Done)
                    ::_exit(102);
                const auto answer = rpctest::readAnswer(fd.get());
                if (!answer || answer->status != status::kAccessDenied || answer->callId != 7000u + i ||
                    answer->procedure != static_cast<std::uint16_t>(Procedure::PoolServer))
                    ::_exit(103);
                if (client.VersionOfFMV2().status != status::kAccessDenied) ::_exit(104);
                // Reports after 21 rounds, that is 42 refused calls, so the parent starts
                // measuring under load.
                if (i == 20 && ::write(ready[1], "r", 1) != 1) ::_exit(105);
                // The parent never writes to this pipe. When it closes its end, poll reports the
                // hang-up although only POLLIN was asked for, and the zero timeout keeps the flood
                // going until then.
                pollfd done{finish[0], POLLIN, 0};
                if (i > 20 && ::poll(&done, 1, 0) == 1) ::_exit(0);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(finish[0]);
        // A child that exits early also ends this wait, because its write end closes; its exit
        // code, checked at the end, then tells the reason.
        pollfd p{ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 30000), 1) << "the other user's refused calls did not get under way";
    } else {
        std::cout << "not root: only silent callers of our own uid\n";
    }

    TraceWriter trace("Reruzoziz", false);
    AutomationClient client(trace, port);
    ASSERT_TRUE(client.BindRPC(1));
    // Shorter than the server's 10 s limit, so a call that had to wait for a silent caller to time
    // out would fail instead of merely being slow.
    client.setAnswerTimeout(5s);
    for (int i = 0; i < 30; ++i) {
        const RpcCallResult r = client.VersionOfFMV2();
        ASSERT_EQ(r.status, status::kOk) << "call " << i;
        EXPECT_EQ(r.value, 42);
    }

    // The pipe end is closed before waitpid, since that is what stops the child's loop ahead of
    // its 3000 rounds. WIFEXITED comes before the exit code, which has no meaning for a child
    // killed by a signal.
    if (child > 0) {
        ::close(finish[1]);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "100: no setuid, 102: no connection, 103: the raw answer did not echo "
                                              "the refused request, 104: the client did not report access denied";
        ::close(ready[0]);
    } else {
        // Without a child neither pipe was touched, so the four ends are still open here.
        for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
    }
}

}  // namespace
