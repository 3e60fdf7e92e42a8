// flowmill-loopback's command line and exit status, run as a real process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "LoopbackTool.h"
#include "TempEnv.h"
#include "core/Context.h"
#include "core/ContextFile.h"

using fmtest::LoopbackRun;
using fmtest::runLoopback;
using fmtest::u64;

struct BadArgsCase {
    const char* name;
    QStringList args;
    // A part of the expected error output, not the whole of it, since the test searches for it.
    const char* message;
};
void PrintTo(const BadArgsCase& c, std::ostream* os) { *os << c.name; }

class LoopbackToolBadArgs : public ::testing::TestWithParam<BadArgsCase> {};

// Bad arguments end with status 2 and no JSON, which keeps them apart from status 1, given when a
// run took place but a row failed.
TEST_P(LoopbackToolBadArgs, ExitsWithTwoAndSaysWhy) {
    const LoopbackRun run = runLoopback(GetParam().args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_TRUE(run.json.isEmpty());
}

// Several cases sit at a limit. Rows go from 1 to 16, so 17 is refused, and a port must fit in 16
// bits. The largest UDP payload over IPv4 is 65,535 - 20 - 8 = 65,507 bytes, so 65508 is one too
// many. The size of 10 is refused together with the RTT option because the packet could not hold
// the RTT header.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackToolBadArgs,
    ::testing::Values(BadArgsCase{"unknown_option", {"--fast"}, "unknown option '--fast'"},
                      BadArgsCase{"row_out_of_range", {"--senders", "1,17"}, "bad row list '1,17'"},
                      BadArgsCase{"row_twice", {"--receivers", "2,2"}, "row 2 given twice"},
                      BadArgsCase{"zero_seconds", {"--seconds", "0"}, "bad --seconds '0'"},
                      BadArgsCase{"unknown_key", {"--set", "s1.speed=3"}, "unknown key 'speed'"},
                      BadArgsCase{"mode_on_sender", {"--set", "s1.mode=echoer"}, "unknown key 'mode'"},
                      BadArgsCase{"bad_protocol", {"--set", "r1.protocol=ICMP"}, "bad value 'ICMP' for protocol"},
                      BadArgsCase{"bad_port", {"--set", "s1.port=70000"}, "bad value '70000' for port"},
                      BadArgsCase{"bad_set_form", {"--set", "x1.port=5"}, "bad --set 'x1.port=5'"},
                      BadArgsCase{"missing_context", {"--context", "/nonexistent/a.ctx"},
                                  "cannot load the context '/nonexistent/a.ctx': No such file or directory"},
                      BadArgsCase{"size_below_the_rtt_header", {"--set", "s1.size=10", "--set", "s1.rtt=1"},
                                  "bad value '10' for size of s1"},
                      BadArgsCase{"datagram_above_the_largest", {"--set", "s1.protocol=UDP", "--set", "s1.size=65535"},
                                  "bad value '65535' for size of s1"},
                      BadArgsCase{"receiver_datagram_above_the_largest",
                                  {"--set", "r1.protocol=UDP", "--set", "r1.mode=generator", "--set", "r1.size=65508"},
                                  "bad value '65508' for size of r1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoopbackTool, DefaultRowsRunTcpAndPrintOneObject) {
    // One free port is given to both sides; the sender would otherwise not reach this receiver.
    const QString port = QString::number(fmtest::freePort());
    const LoopbackRun run = runLoopback({"--seconds", "0.5", "--set", "s1.port=" + port, "--set", "r1.port=" + port});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.json["senders"].toArray().size(), 1);
    ASSERT_EQ(run.json["receivers"].toArray().size(), 1);
    const QJsonObject s = run.sender(0);
    EXPECT_EQ(s["row"].toInt(), 1);
    EXPECT_TRUE(s["clean"].toBool());
    EXPECT_GT(u64(s, "bytesSent"), 0u);
    // RTT is not switched on here, and the missing mean is reported as null rather than as a
    // misleading 0.
    EXPECT_TRUE(s["rttMeanMs"].isNull());
    EXPECT_TRUE(s["throughputKbps"].isArray());
    // Holds only if the receiver reads to the end of the stream after the sender has been stopped.
    EXPECT_EQ(u64(run.receiver(0), "bytesReceived"), u64(s, "bytesSent"));
}

// The arguments are valid, so this is a failed run with status 1, and the JSON still describes the
// row that could not connect.
TEST(LoopbackTool, SenderWithoutReceiverFailsTheRun) {
    const QString port = QString::number(fmtest::freePort());
    const LoopbackRun run = runLoopback({"--seconds", "1", "--receivers", "none", "--set", "s1.port=" + port});
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject s = run.sender(0);
    EXPECT_FALSE(s["clean"].toBool());
    EXPECT_EQ(s["status"].toInt(), 3);
    EXPECT_EQ(u64(s, "bytesSent"), 0u);
}

TEST(LoopbackTool, ReceiverOnABusyUdpPortFailsTheRun) {
    // The port held on every address, so the receiver's bind fails.
    platform::UniqueFd holder(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // The address stays zero, which is INADDR_ANY, so the bind below covers the port on every IPv4
    // address.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    const std::uint16_t port = fmtest::freePort();
    any.sin_port = htons(port);
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    // The holder is still in scope during the run, which keeps the port taken until the tool has
    // tried its own bind.
    const LoopbackRun run = runLoopback({"--seconds", "0.3", "--senders", "none", "--set", "r1.protocol=UDP",
                                         "--set", "r1.port=" + QString::number(port)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.receiver(0)["clean"].toBool());
    // This is the wording BindFailureReason gives for 10048, so the tool reports the local bind
    // error in the Winsock terms of the reports.
    EXPECT_NE(run.err.find("Only one usage of each socket address"), std::string::npos) << run.err;
}

// UDP rows cannot share a port the way TCP rows share a listener. The first row binds and ends
// clean, the second is marked as failed, and that one row is enough to make the whole run exit
// with 1.
TEST(LoopbackTool, TwoUdpRowsOnOnePortMarkTheLaterOne) {
    const QString port = QString::number(fmtest::freePort());
    const LoopbackRun run = runLoopback({"--seconds", "0.3", "--senders", "none", "--receivers", "1,2", "--set",
                                         "r1.protocol=UDP", "--set", "r2.protocol=UDP", "--set", "r1.port=" + port,
                                         "--set", "r2.port=" + port});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.receiver(0)["clean"].toBool());
    EXPECT_FALSE(run.receiver(1)["clean"].toBool());
    EXPECT_EQ(run.receiver(1)["status"].toInt(), 2);
}

class LoopbackToolContext : public fmtest::TempEnvTest {};

// Array positions in the context are zero-based while rows on the command line start at 1:
// sender[2] is run as row 3 and receiver[5] as row 6.
TEST_F(LoopbackToolContext, RunsTheRowsOfAContextFile) {
    const std::uint16_t port = fmtest::freePort();
    ContextBlock b = MakeDefaultContext();
    ConnectionConfig& s = b.sender[2];
    std::strcpy(s.address, "127.0.0.1");
    s.port = port;
    s.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    // The packet count ends the run: 200 packets 1 ms apart take a fraction of a second, far less
    // than the 10 seconds allowed.
    s.generator.packetsNumber = 200;
    s.generator.size.fixed = 500;
    s.generator.delay.fixed = 1;
    b.receiver[5].port = port;
    b.receiver[5].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    const std::string path = m_env.file("loopback.ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(path, b, error)) << error;

    const LoopbackRun run = runLoopback({"--context", QString::fromStdString(path), "--senders", "3", "--receivers", "6",
                                         "--seconds", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The index here is the position in the run's results, not the row: the only sender is entry 0
    // and carries row 3.
    EXPECT_EQ(run.sender(0)["row"].toInt(), 3);
    EXPECT_EQ(run.receiver(0)["row"].toInt(), 6);
    EXPECT_EQ(u64(run.sender(0), "packetsSent"), 200u);
    // 200 packets of 500 bytes make 100,000 bytes, which shows that the size and count came from
    // the file and not from the defaults.
    EXPECT_EQ(u64(run.receiver(0), "bytesReceived"), 200u * 500u);
}

struct RefusedContextCase {
    const char* name;
    bool fifo;          // a FIFO instead of a file of a few bytes
};
void PrintTo(const RefusedContextCase& c, std::ostream* os) { *os << c.name; }

class LoopbackToolRefusedContext : public fmtest::TempEnvTest, public ::testing::WithParamInterface<RefusedContextCase> {};

// Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
// loader must therefore turn it down without such a wait, and it gives the same size message as
// for a short file.
TEST_P(LoopbackToolRefusedContext, SaysTheLoadsReasonWithoutWaiting) {
    const std::string path = m_env.file("refused.ctx");
    if (GetParam().fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the tool opens it.
        std::ofstream(path) << "not a context";
    }
    const LoopbackRun run = runLoopback({"--context", QString::fromStdString(path)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot load the context '" + path + "': Invalid context file size."), std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopbackToolRefusedContext,
                         ::testing::Values(RefusedContextCase{"wrong_size", false}, RefusedContextCase{"fifo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EarlyFailureCase {
    const char* name;
    // Changes one thing in a sender row that is otherwise usable, so the failure can be traced to
    // that change.
    std::function<void(ConnectionConfig&)> edit;
    const char* text;  // part of the status text the row ends with
};
void PrintTo(const EarlyFailureCase& c, std::ostream* os) { *os << c.name; }

class LoopbackToolEarlyFailure : public fmtest::TempEnvTest, public ::testing::WithParamInterface<EarlyFailureCase> {};

// The context itself loads, so the status is 1 and not 2: the error shows only when the row
// starts. The row must then keep its own reason in statusText, where the user of the JSON finds
// it.
TEST_P(LoopbackToolEarlyFailure, ReportsTheStatusAndTextTheRowEndedWith) {
    ContextBlock b = MakeDefaultContext();
    std::strcpy(b.sender[0].address, "127.0.0.1");
    b.sender[0].port = fmtest::freePort();
    GetParam().edit(b.sender[0]);
    const std::string path = m_env.file("early.ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(path, b, error)) << error;
    // With no receiver running, the file cases must end on the text about the file and not on one
    // about a failed connection.
    const LoopbackRun run = runLoopback({"--context", QString::fromStdString(path), "--receivers", "none",
                                         "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const QJsonObject s = run.sender(0);
    EXPECT_FALSE(s["clean"].toBool());
    EXPECT_EQ(s["status"].toInt(), static_cast<int>(SenderStatus::Failed));
    EXPECT_NE(s["statusText"].toString().toStdString().find(GetParam().text), std::string::npos)
        << s["statusText"].toString().toStdString();
}

// The edits go through a context file because it can hold what the command line refuses: protocol
// 9 is stored as it is, whereas --set rejects an unknown protocol with status 2 before a run
// begins.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackToolEarlyFailure,
    ::testing::Values(
        EarlyFailureCase{"unwritable_destination_file",
                         [](ConnectionConfig& c) { std::strcpy(c.fileName, "/nonexistent/folder/received.bin"); },
                         "can't create the Received Data file"},
        EarlyFailureCase{"missing_file_to_send",
                         [](ConnectionConfig& c) {
                             c.generator.type = static_cast<std::int32_t>(GeneratorType::FileToSend);
                             std::strcpy(c.generator.fileToSend, "/nonexistent/folder/send.bin");
                         },
                         "can't open the file to send"},
        EarlyFailureCase{"unknown_protocol", [](ConnectionConfig& c) { c.protocol = 9; }, "Connection"}),
    [](const auto& info) { return std::string(info.param.name); });

// The closing echo wait of a stopped sender whose peer echoed runs whole: the run is not stuck
// while it does.
TEST_F(LoopbackToolContext, LongestEchoWaitIsNotTakenForAStuckRow) {
    const QString port = QString::number(fmtest::freePort());
    ContextBlock b = MakeDefaultContext();
    std::strcpy(b.sender[0].address, "127.0.0.1");
    // Both waits are raised, though only the UDP one matters here. The sender is stopped after 0.5
    // s and may then wait almost 10 s more, so a check for stuck rows has to allow for about 10.5
    // s in total.
    b.tcpEchoWaitMs = 9999;
    b.udpEchoWaitMs = 9999;
    const std::string path = m_env.file("long.ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(path, b, error)) << error;
    // The --set options are applied on top of the loaded context: the waits come from the file,
    // while ports, protocol and receiver mode come from the command line.
    const LoopbackRun run = runLoopback({"--context", QString::fromStdString(path), "--seconds", "0.5", "--set",
                                         "s1.port=" + port, "--set", "r1.port=" + port, "--set", "r1.mode=echoer",
                                         "--set", "s1.protocol=UDP", "--set", "r1.protocol=UDP", "--set", "s1.delay=10"},
                                        60'000);
    ASSERT_EQ(run.exitCode, 0) << run.err << QJsonDocument(run.json).toJson().toStdString();
    EXPECT_TRUE(run.sender(0)["clean"].toBool());
    // Equality needs the last echoes too. If the run were cut off during the wait, echoes still on
    // their way would be missing on the sender's side.
    EXPECT_EQ(u64(run.sender(0), "bytesReceived"), u64(run.receiver(0), "bytesSent"));
}
