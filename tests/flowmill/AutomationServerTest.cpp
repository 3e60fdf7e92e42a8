// The automation server of the program driven as the automation tool drives it: scenario mode on
// the real main window, receiver commands on the real pages with datagrams on loopback, and the
// refusal of a caller of another user by the real FlowmillV2 process. Each case is its own test
// process under CTest (the application object is the program's one global).
#include "TestPaths.h"
#include "FlowmillEnv.h"
#include "flowmill/FlowmillProgram.h"

#include "automation/AutomationClient.h"
#include "automation/AutomationCodes.h"
#include "automation/AutomationProcedures.h"
#include "automation/RpcSocket.h"
#include "automation/RpcWire.h"
#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "engine/stats/RuntimeRecords.h"
#include "mainwindow/FlowmillDlg.h"
#include "platform/GuiBridge.h"

#include <QApplication>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

AutomationCommand commandOf(AutomationCommandCode code) {
    AutomationCommand c;
    // Zeroing the whole command leaves every connection flag at 0, so a test selects rows by
    // setting just the flags it wants, and text that is not filled in stays empty.
    std::memset(&c, 0, sizeof c);
    c.code = static_cast<std::int32_t>(code);
    return c;
}

// One command's outcome on two levels: transport is the status of the remote call itself, while
// code, status and message are the program's answer to the command. send() fills the members by
// position, so their order must match its return statement.
struct Answer {
    std::uint32_t transport = 0;
    std::int32_t code = -1;
    std::string status;
    std::string message;
};

// The main window's menus: (title, enabled) in order, and the title bar. GUI thread.
struct WindowState {
    // Titles keep the '&' of their mnemonic, which is why the tests compare with "&Edit" and not
    // "Edit".
    std::vector<std::pair<std::string, bool>> menus;
    std::string title;
};

// Runs the program inside the test process and talks to it through a real client over the RPC
// port. SetUp() prepares settings and client, runWith() starts the program and runs the test's
// driver on a second thread, and the driver uses send() and windowState(). Results are collected
// in locals of the test and mostly checked after runWith() has joined that thread.
class AutomationInProgram : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        // The same port goes into the settings the program reads at start and into the client, so
        // it has to be chosen and written before runWith().
        m_rpcPort = fmtest::freePort();
        fmtest::writeProgramSettings(m_rpcPort);
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("automation").c_str(), 1);
        m_client = std::make_unique<AutomationClient>(FlowmillTrace(), m_rpcPort);
        // The program starts later, in runWith(), so this bind has to succeed with no server
        // running yet.
        ASSERT_TRUE(m_client->BindRPC(1));
    }

    // Runs the program; once its pages exist, `driver` runs on a thread of its own as the tool
    // does, and the window closes after it returned. Bounded: 90 s at most.
    void runWith(const std::function<void()>& driver) {
        // Declared outside the hook so that the thread object outlives the callback that starts it
        // and can be joined once the program has ended.
        std::thread tool;
        ProgramHooks hooks;
        hooks.dialogBuilt = [](CFlowmillDlg&) {
            SetMessageBoxSink([](const std::string& t, MessageIcon) { std::fprintf(stderr, "box: %s\n", t.c_str()); });
        };
        hooks.pagesReady = [&](CFlowmillDlg&) {
            // The hook must return for the program to go on. A driver run directly in it would
            // hold up the GUI thread that windowState() and the closing of the window need.
            tool = std::thread([&] {
                driver();
                platform::PostToGui([] {
                    if (g_pMainDlg) g_pMainDlg->closeForSessionEnd();
                });
            });
        };
        // Fires from the event loop that RunFlowmill() runs on this thread. A run that takes too
        // long is recorded as a failure and its window closed, so the call below can still return.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the run did not end in time";
            if (g_pMainDlg) g_pMainDlg->closeForSessionEnd();
        });
        guard.start(90000);
        // EXPECT and not ASSERT: a fatal check would return before the join, and destroying a
        // joinable std::thread terminates the process. The thread is not joinable if the pages
        // were never built.
        EXPECT_EQ(RunFlowmill(*qApp, {}, hooks), 0);
        if (tool.joinable()) tool.join();
    }

    // The result is zeroed first, so a call that fails without filling it gives empty texts. A
    // command the program turns down still has transport 0: a second receiver stop, for example,
    // gives transport 0, code 34 and status "1".
    Answer send(const AutomationCommand& c, bool sender) {
        AutomationResult r;
        std::memset(&r, 0, sizeof r);
        const RpcCallResult call = sender ? m_client->ExecuteSenderCommand(c, r) : m_client->ExecuteReceiverCommand(c, r);
        return {call.status, call.value, r.status, r.message};
    }

    static WindowState windowState() {
        WindowState s;
        // The lambda writes to s by reference and s is returned right after, so the call has to
        // wait until the lambda has run. Copying into plain strings and flags leaves the driver
        // thread no widget to touch.
        platform::CallOnGui([&] {
            if (g_pMainDlg == nullptr) return;
            s.title = g_pMainDlg->windowTitle().toStdString();
            if (auto* bar = g_pMainDlg->findChild<QMenuBar*>())
                for (QAction* a : bar->actions()) s.menus.emplace_back(a->text().toStdString(), a->isEnabled());
        });
        return s;
    }

    std::uint16_t m_rpcPort = 0;
    std::unique_ptr<AutomationClient> m_client;
};

TEST_F(AutomationInProgram, PrepareGreysEveryMenuButTheToolsAndEndsAgain) {
    WindowState during, after;
    RpcCallResult start, end, registered, version;
    runWith([&] {
        version = m_client->VersionOfFMV2();
        // 4321 merely stands for the tool's window number. The call with 0 at the end of the
        // driver withdraws it, which the last check of this test confirms.
        registered = m_client->RegisterReruzozizWindow(4321, 1);
        start = m_client->PrepareFMV2ForExecution(1, 0);
        during = windowState();
        end = m_client->PrepareFMV2ForExecution(0, 0);
        after = windowState();
        m_client->RegisterReruzozizWindow(4321, 0);
    });
    EXPECT_EQ(version.value, kAutomationVersionWord);
    EXPECT_EQ(registered.value, static_cast<std::int32_t>(::getpid())) << "our main window is our process id";
    EXPECT_TRUE(start.ok());
    EXPECT_EQ(start.value, 0);
    EXPECT_EQ(end.value, 0);
    // Without this, a missing window or menu bar would give an empty list and the loop below would
    // pass without checking anything.
    ASSERT_FALSE(during.menus.empty());
    // The comparison works both ways: the tool's own menu must be enabled and each other one
    // disabled.
    for (const auto& [title, enabled] : during.menus) EXPECT_EQ(enabled, title == "&Automation Tool") << title;
    // The Edit menu then follows the tab shown again (the statistics tab: no edit commands).
    for (const auto& [title, enabled] : after.menus)
        if (title != "&Edit") {
            EXPECT_TRUE(enabled) << title;
        }
    EXPECT_NE(during.title.find("The Automation Tool is executing a scenario"), std::string::npos) << during.title;
    EXPECT_EQ(after.title.find("The Automation Tool is executing a scenario"), std::string::npos) << after.title;
    EXPECT_EQ(theApp.m_ReruzozizWnd, 0);
}

// Sends `count` datagrams to 127.0.0.1:port.
void sendDatagrams(std::uint16_t port, int count) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port and address go out in network byte order: port 5000 is 0x1388 and is stored as the
    // bytes 13 88.
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char payload[100] = {};
    for (int i = 0; i < count; ++i)
        ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
}

// Each answer is appended to a, and the checks after the run find it by position, so the numbers
// beside the calls must stay in step when a command is added or removed.
TEST_F(AutomationInProgram, ReceiverCommandsOnThePages) {
    const std::uint16_t udpPort = fmtest::freePort();
    const std::string fifo = m_env.file("export.fifo");
    // Opening a FIFO for writing normally blocks until somebody reads it, and nobody does here.
    // Answer 6 therefore shows that the program turns such a file down instead of hanging on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<Answer> a;
    std::int32_t readiness = -1;
    std::uint64_t received = 0;
    runWith([&] {
        m_client->PrepareFMV2ForExecution(1, 0);
        // Row 1 listens for UDP on the port; rows 2 to 16 are disabled.
        AutomationCommand set = commandOf(R_SET_CONNECTIONS);
        // A reference into set: changes through p alter the command that is sent next.
        SetConnectionsParams& p = set.params.setConnections;
        p.connection[0] = 1;
        std::strcpy(p.host, "127.0.0.1");
        p.port = udpPort;
        std::memcpy(p.protocol, "UDP", 3);
        p.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
        p.interPacketDelay = -1;
        a.push_back(send(set, false));  // 0
        // Clears the parameters but not set.code, so the same command goes out again with row 1 no
        // longer selected. The delay has to be put back to -1 afterwards because this makes it 0.
        std::memset(&p, 0, sizeof p);
        for (int n = 1; n < 16; ++n) p.connection[n] = 1;
        p.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
        p.interPacketDelay = -1;
        a.push_back(send(set, false));                              // 1
        a.push_back(send(commandOf(R_START_RECEIVER), false));       // 2
        readiness = m_client->IsFMV2ReadyToExecuteScenario().value;
        // Datagrams sent before the socket listens are lost, so five more go out every 100 ms
        // until the counter moves, for at most 100 rounds or about 10 seconds.
        for (int i = 0; i < 100 && g_ReceiverRecords[0].packetsReceived.load() == 0; ++i) {
            sendDatagrams(udpPort, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        received = g_ReceiverRecords[0].packetsReceived.load();
        AutomationCommand load = commandOf(R_LOAD_CONTEXT);
        std::strcpy(load.params.loadContext.path, "/nonexistent/x.Ctx");
        // The path does not exist, yet the expected answer is 21 and not a load error: the running
        // receiver is checked first. The same path gives the load error, code 4, in answer 7.
        a.push_back(send(load, false));                              // 3: receiver running
        a.push_back(send(commandOf(R_STOP_RECEIVER), false));        // 4
        a.push_back(send(commandOf(R_STOP_RECEIVER), false));        // 5
        AutomationCommand reg = commandOf(R_REGISTER_STATISTICS);
        reg.params.registerStatistics.connection[0] = 1;
        std::strcpy(reg.params.registerStatistics.file, fifo.c_str());
        a.push_back(send(reg, false));                               // 6: a FIFO, at once
        // Keeps the path and changes just the code, and the true passed to send() makes it a
        // sender command.
        load.code = S_LOAD_CONTEXT;
        a.push_back(send(load, true));                               // 7: the load's own text
        a.push_back(send(commandOf(S_STOP_ALL_CONNECTIONS), true));  // 8: the text is gone
        m_client->PrepareFMV2ForExecution(0, 0);
    });
    // Fatal, because the checks below index the vector directly.
    ASSERT_EQ(a.size(), 9u);
    for (const Answer& x : a) EXPECT_EQ(x.transport, 0u);
    EXPECT_EQ(a[0].code, 0);
    EXPECT_EQ(a[0].status, "0");
    EXPECT_EQ(a[0].message, "");
    EXPECT_EQ(a[1].code, 0);
    EXPECT_EQ(a[2].code, 0) << a[2].message;
    EXPECT_EQ(readiness, 4);
    EXPECT_GT(received, 0u);
    EXPECT_EQ(a[3].code, 21);
    EXPECT_EQ(a[3].message, "Error: Can't execute this command. The Receiver part is still running");
    EXPECT_EQ(a[4].code, 0);
    EXPECT_EQ(a[5].code, 34);
    EXPECT_EQ(a[5].status, "1");
    EXPECT_EQ(a[5].message, "Warning: The receiver is already stopped.");
    EXPECT_EQ(a[6].code, 17);
    EXPECT_EQ(a[7].code, 4);
    EXPECT_EQ(a[7].status, "2");
    EXPECT_FALSE(a[7].message.empty());
    EXPECT_EQ(a[8].code, 26);
    EXPECT_EQ(a[8].message, "Warning: Connections are already stopped");
}

// A receiver row listening on TCP, and sender connection 2 set and started towards it through
// the sender pages: it runs, stops, and a second stop lists it.
TEST_F(AutomationInProgram, SenderSetStartAndStopOnThePages) {
    const std::uint16_t tcpPort = fmtest::freePort();
    std::vector<Answer> a;
    // The start value -1 matches none of the expected values, so a driver that never gets to the
    // assignments fails the checks.
    std::int32_t protocol = -1, port = -1, packets = -1;
    std::string address;
    bool ran = false;
    runWith([&] {
        m_client->PrepareFMV2ForExecution(1, 0);
        AutomationCommand set = commandOf(R_SET_CONNECTIONS);
        SetConnectionsParams& r = set.params.setConnections;
        r.connection[0] = 1;
        std::strcpy(r.host, "127.0.0.1");
        r.port = tcpPort;
        std::memcpy(r.protocol, "TCP", 3);
        r.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
        r.interPacketDelay = -1;
        a.push_back(send(set, false));                         // 0
        // The other rows listen on the default ports, which parallel tests may hold: off.
        AutomationCommand others = commandOf(R_SET_CONNECTIONS);
        for (int n = 1; n < kConnectionCount; ++n) others.params.setConnections.connection[n] = 1;
        others.params.setConnections.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
        others.params.setConnections.interPacketDelay = -1;
        // Checked on the spot and kept out of a, so the numbering of the answers is not shifted.
        const Answer disabled = send(others, false);
        EXPECT_EQ(disabled.code, 0) << disabled.message;
        a.push_back(send(commandOf(R_START_RECEIVER), false));  // 1

        AutomationCommand start = commandOf(S_SET_AND_START_CONNECTIONS);
        StartConnectionsParams& p = start.params.startConnections;
        // Index 1 is connection 2, shown as #02 in the messages; its record and its configuration
        // use the same index.
        p.connection[1] = 1;
        std::strcpy(p.host, "127.0.0.1");
        p.port = tcpPort;
        std::memcpy(p.protocol, "TCP", 3);
        // The volume and the delay between packets have to keep the connection busy until the stop
        // below. If it ended earlier, answers 3 and 4 would change.
        p.volume = 100;
        std::memcpy(p.volumeUnit, "MB", 2);
        p.interPacketDelay = 50;
        p.dscp = -1;
        a.push_back(send(start, true));  // 2
        // Read without waiting, so the start command must not answer before the connection is
        // marked as running.
        ran = g_SenderRecords[1].running.load() != 0;
        const ConnectionConfig& c = g_Context.sender[1];
        protocol = c.protocol;
        port = c.port;
        packets = c.generator.packetsNumber;
        address = c.address;
        a.push_back(send(start, true));  // 3: already active
        AutomationCommand stop = commandOf(S_STOP_CONNECTIONS);
        stop.params.stopConnections.connection[1] = 1;
        a.push_back(send(stop, true));                           // 4
        a.push_back(send(stop, true));                           // 5
        a.push_back(send(commandOf(R_STOP_RECEIVER), false));    // 6
        m_client->PrepareFMV2ForExecution(0, 0);
    });
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0].code, 0) << a[0].message;
    EXPECT_EQ(a[1].code, 0) << a[1].message;
    EXPECT_EQ(a[2].code, 0) << a[2].message;
    EXPECT_TRUE(ran);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, tcpPort);
    EXPECT_EQ(protocol, 0);
    EXPECT_GT(packets, 0);
    EXPECT_EQ(a[3].code, 30);
    EXPECT_EQ(a[3].message, "Warning on the connection(s) #02: (connection(s) already active).");
    EXPECT_EQ(a[4].code, 0);
    EXPECT_EQ(a[5].code, 32);
    EXPECT_EQ(a[5].message, "Warning: Connection(s) #02 is already stopped");
    EXPECT_EQ(a[6].code, 0);
}

// The real program refuses a caller of another user (status 5) and serves its own.
TEST(AutomationProcess, CallerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching a child to another uid needs root";
    fmtest::TempEnv env;
    const std::uint16_t rpcPort = fmtest::freePort();
    fmtest::writeProgramSettings(rpcPort);
    ::unsetenv("PKEXEC_UID");
    ::unsetenv("SUDO_UID");
    QProcess program;
    // Taken after the two unsetenv calls, so the program does not inherit a user id from pkexec or
    // sudo.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QString::fromStdString(fmtest::ownPresenceName("uid")));
    program.setProcessEnvironment(e);
    program.start(QString::fromStdString(fmtest::flowmillProgram()), {QStringLiteral("-R")});
    ASSERT_TRUE(program.waitForStarted(10000));

    AutomationClient client(FlowmillTrace(), rpcPort);
    client.BindRPC(1);
    RpcCallResult own;
    // The program needs time to start listening, so the call is repeated up to 200 times with 100
    // ms between tries, about 20 seconds plus the time of the calls.
    for (int i = 0; i < 200 && !(own = client.VersionOfFMV2()).ok(); ++i) QThread::msleep(100);
    EXPECT_TRUE(own.ok());
    EXPECT_EQ(own.value, kAutomationVersionWord);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so it never runs the parent's exit handlers or
    // goes on with the tests. Codes 100 to 103 tell which step failed; otherwise the exit code is
    // the status in the answer header.
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group has to change first: after setuid the process is no longer root and may not
        // change its group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        int err = 0;
        platform::UniqueFd fd = rpcsocket::connectTcp("127.0.0.1", rpcPort, 3000, err);
        if (!fd) ::_exit(101);
        const std::vector<std::uint8_t> request = rpcwire::encodeRequest(rpcwire::Procedure::VersionOfFMV2, 1, {});
        // The result is not looked at, since the read below decides the outcome: without a full
        // answer header the child exits with 102.
        rpcsocket::writeFull(fd.get(), request.data(), request.size(), rpcsocket::deadlineIn(3000));
        std::uint8_t bytes[rpcwire::kAnswerHeaderSize];
        if (rpcsocket::readFull(fd.get(), bytes, sizeof bytes, rpcsocket::deadlineIn(5000)) != rpcsocket::IoResult::Done)
            ::_exit(102);
        rpcwire::AnswerHeader h;
        if (!rpcwire::decodeAnswerHeader(std::span<const std::uint8_t, rpcwire::kAnswerHeaderSize>(bytes, sizeof bytes), h))
            ::_exit(103);
        ::_exit(static_cast<int>(h.status));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // An exit code carries just the low 8 bits of the status, which is enough for 5 and keeps it
    // apart from the child's own codes from 100 up.
    EXPECT_EQ(WEXITSTATUS(status), 5);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(15000));
}

}  // namespace
