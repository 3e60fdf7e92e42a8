// The automation command handlers on recording page operations and a block of their own: what
// each command writes into the records, which operations it asks for, and its answer.
#include "HandlerData.h"
#include "TempEnv.h"
#include "automation/AutomationCodes.h"
#include "core/FlowmillApp.h"
#include "engine/interfaces/InterfaceSource.h"
#include "services/AutomationCommands.h"
#include "services/AutomationServer.h"
#include "engine/receiver/ReceiverContext.h"

#include <QMenuBar>
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Data = fmtest::HandlerData;

// Side operations both fakes share: a log of what was asked, and the export's state.
template <class Base>
class FakeSide : public Base {
public:
    explicit FakeSide(Data& d) : m_d(d) {}
    bool waitPagesReady() override { return true; }
    // Answers true 99 times and then false, so a loop that waits for a state the fake never
    // reaches comes to an end instead of hanging the test.
    bool pause() override { return ++pauses < 100; }
    // An empty loadError means success. The log entry keeps the two uses apart: "load " for an
    // ordinary load, "new" for a new context.
    std::string loadContext(const std::string& path, bool newContext) override {
        log.push_back(std::string(newContext ? "new" : "load ") + path);
        return loadError;
    }
    void setupColumns() override { log.push_back("columns"); }
    void refreshInterface(int cnx) override { log.push_back("interface " + std::to_string(cnx)); }
    void fillView() override { log.push_back("view"); }
    bool exportRunning() override { return exporting; }
    std::int32_t lastExportResult() override { return exportResult; }
    // The export starts running only when the prepared result is 0; with another code it stays
    // stopped and lastExportResult() hands that code to the caller.
    void exportStart() override { exporting = exportResult == 0; }
    void exportStop() override {
        exporting = false;
        log.push_back("export stop");
    }
    void setExportState(int state) override { log.push_back("export state " + std::to_string(state)); }
    void selectProtocol(int cnx, int entry) override {
        log.push_back("protocol " + std::to_string(cnx) + " " + std::to_string(entry));
    }

    Data& m_d;
    // Operations are appended in call order, so a test that compares the whole vector checks the
    // order and also that nothing extra was asked for. Operations with an empty body leave no
    // trace here.
    std::vector<std::string> log;
    std::string loadError;
    bool exporting = false;
    std::int32_t exportResult = 0;
    int pauses = 0;
};

class FakeSender final : public FakeSide<SenderPageOps> {
public:
    using FakeSide::FakeSide;
    void unitaryMode() override { log.push_back("unitary"); }
    // The row check: "bad" is an address that does not resolve.
    void showAddress(int cnx, const std::string& host) override {
        // The outcome goes into the row's flag, not into a return value. Another host clears the
        // flag again, so a row can recover from an earlier bad address.
        m_d.senderRows[static_cast<std::size_t>(cnx)].m_bAddressUnusable = host == "bad" ? 1 : 0;
    }
    void showPort(int, std::int32_t) override {}
    void setPingMode(int cnx, bool ping) override { log.push_back("ping " + std::to_string(cnx) + (ping ? " on" : " off")); }
    void setRunDuration(int cnx, std::int32_t s) override { log.push_back("duration " + std::to_string(cnx) + " " + std::to_string(s)); }
    bool isStartable(int cnx) override { return startable[static_cast<std::size_t>(cnx)]; }
    // A toggle, like a start/stop button: a running connection is stopped and answers 0 whatever
    // startResult holds, while a stopped one answers its prepared result and counts as running
    // only when that is 0.
    int startStopConnection(int cnx) override {
        SenderRuntimeRecord& r = m_d.senderRecords[static_cast<std::size_t>(cnx)];
        log.push_back("startstop " + std::to_string(cnx));
        if (r.running != 0) {
            r.running = 0;
            r.status = 0;
            return 0;
        }
        const int result = startResult[static_cast<std::size_t>(cnx)];
        if (result == 0) r.running = 1;
        return result;
    }
    void refreshConnection(int) override {}
    // Clears running but leaves status alone, unlike the toggle above, which clears both when it
    // stops a connection.
    void stopAll() override {
        log.push_back("stop all");
        for (SenderRuntimeRecord& r : m_d.senderRecords) r.running = 0;
    }

    // Value initialisation would make every entry false, so the array is filled with true; a test
    // then names only the connections that must not start.
    std::array<bool, kConnectionCount> startable = [] {
        std::array<bool, kConnectionCount> a{};
        a.fill(true);
        return a;
    }();
    std::array<int, kConnectionCount> startResult{};
};

class FakeReceiver final : public FakeSide<ReceiverPageOps> {
public:
    using FakeSide::FakeSide;
    bool receiving() override { return on; }
    void updateFromConfig() override { log.push_back("update"); }
    void checkConnection(int) override {}
    void selectMode(int cnx, int mode) override { log.push_back("mode " + std::to_string(cnx) + " " + std::to_string(mode)); }
    // Rows listed in `failing` neither start nor listen.
    void startReceiver() override {
        // The receiver counts as on even when every row fails. The failures show only in startOk
        // of each row, so a caller has to look at the rows to learn what really started.
        on = true;
        for (int n = 0; n < kConnectionCount; ++n) {
            ReceiverRuntimeRecord& r = m_d.receiverRecords[static_cast<std::size_t>(n)];
            r.startOk = failing[static_cast<std::size_t>(n)] ? 0 : 1;
        }
    }
    void stopReceiver() override {
        on = false;
        log.push_back("stop receiver");
    }
    void updateViewRowStates() override { log.push_back("row states"); }

    bool on = false;
    std::array<bool, kConnectionCount> failing{};
};

// The whole record is zeroed, so no connection is selected and every text field is empty and
// terminated until a test fills it.
AutomationCommand commandOf(AutomationCommandCode code) {
    AutomationCommand c;
    std::memset(&c, 0, sizeof c);
    c.code = static_cast<std::int32_t>(code);
    return c;
}

AutomationCommand startCommand(std::initializer_list<int> connections) {
    AutomationCommand c = commandOf(AutomationCommandCode::S_SET_AND_START_CONNECTIONS);
    StartConnectionsParams& p = c.params.startConnections;
    for (int n : connections) p.connection[n] = 1;
    // The delay and the DSCP value start at -1 instead of the zero of the cleared record. For the
    // delay this means keeping the configured one, as the keep_delay case below shows with its 7.
    p.interPacketDelay = -1;
    p.dscp = -1;
    return c;
}

// What one command gave back: the code is the function's return value, while status and message
// are copied out of the result record, which ends with the call.
struct Answer {
    std::int32_t code;
    std::string status;
    std::string message;
};

class SenderCommands : public ::testing::Test {
protected:
    Answer run(const AutomationCommand& c) {
        AutomationResult r;
        const std::int32_t code = ExecuteSenderCommand(m_ops, m_d.data, c, r);
        return {code, r.status, r.message};
    }
    // Declared before the fake, which keeps a reference to it: the data is built first and
    // destroyed last. The handler gets the same data, so what the fake changes is what the command
    // sees.
    Data m_d;
    FakeSender m_ops{m_d};
};

// currentSize is the packet size configured before the command; packets and size are the values
// expected in the generator afterwards.
struct VolumeCase {
    const char* name;
    std::int32_t volume;
    const char* unit;
    bool binary;
    std::int32_t currentSize;
    std::int32_t packets;
    std::int32_t size;
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Volumes : public SenderCommands, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(Volumes, BecomePackets) {
    const VolumeCase& v = GetParam();
    m_d.data.binaryUnits = v.binary;
    m_d.context->sender[0].generator.size.fixed = v.currentSize;
    AutomationCommand c = startCommand({0});
    c.params.startConnections.volume = v.volume;
    // Only the letters are copied, without a terminator; the bytes behind them are zero from the
    // clearing in commandOf().
    std::memcpy(c.params.startConnections.volumeUnit, v.unit, std::strlen(v.unit));
    EXPECT_EQ(run(c).code, 0);
    const GeneratorParameters& g = m_d.context->sender[0].generator;
    // The volume is divided by the packet size and rounded down: 1,000,000 / 1460 gives 684, and
    // with binary units 1,048,576 / 1460 gives 718. A volume smaller than one packet becomes a
    // single packet of just that size, so 100 B gives one packet of 100 bytes and a binary KB one
    // of 1024.
    EXPECT_EQ(g.packetsNumber, v.packets);
    EXPECT_EQ(g.size.fixed, v.size);
    EXPECT_EQ(g.type, static_cast<std::int32_t>(GeneratorType::PacketsGenerator));
    EXPECT_EQ(g.size.mode, static_cast<std::int32_t>(ValueMode::Fixed));
    EXPECT_EQ(g.adjustDelay, 1);
}

// The last cases are the edges. A configured size of 0 stays 0, yet the count is 684, the same as
// for 1460 bytes, so there is no division by zero. Three GB are 3,000,000,000 bytes, more than 32
// signed bits hold, and must still give 2,054,794 packets of 1460 bytes. With packets of one byte
// the count itself would not fit and stops at INT32_MAX. "Pkts" is a plain count and leaves the
// size as it was.
INSTANTIATE_TEST_SUITE_P(
    Units, Volumes,
    ::testing::Values(VolumeCase{"one_MB", 1, "MB", false, 1460, 684, 1460},
                      VolumeCase{"hundred_B", 100, "B", false, 1460, 1, 100},
                      VolumeCase{"one_KB_binary", 1, "KB", true, 1460, 1, 1024},
                      VolumeCase{"two_KB", 2, "KB", false, 1000, 2, 1000},
                      VolumeCase{"one_MB_binary", 1, "MB", true, 1460, 718, 1460},
                      VolumeCase{"one_GB_binary", 1, "GB", true, 1000, 1073741, 1000},
                      VolumeCase{"packets", 5, "Pkts", false, 1460, 5, 1460},
                      VolumeCase{"size_zero", 1, "MB", false, 0, 684, 0},
                      VolumeCase{"three_GB", 3, "GB", false, 1460, 2054794, 1460},
                      VolumeCase{"three_GB_of_one_byte", 3, "GB", false, 1, INT32_MAX, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// adjustSize is what the command carries in adjustDataSize. With a throughput set, true takes the
// packet size from the command and leaves the delay to be adjusted; false takes the delay and
// leaves the size. The want fields hold the record's expected values.
struct ThroughputCase {
    const char* name;
    std::int32_t mean;
    bool adjustSize;
    std::int32_t packetSize, delay;
    std::int32_t wantSize, wantDelay;
    std::uint8_t limitOn, adjustDelay;
};

void PrintTo(const ThroughputCase& c, std::ostream* os) { *os << c.name; }

class Throughput : public SenderCommands, public ::testing::WithParamInterface<ThroughputCase> {};

// Old values: size 1460, delay 7, packets-per-second limit on.
TEST_P(Throughput, ChoosesTheAdjustedQuantity) {
    const ThroughputCase& t = GetParam();
    GeneratorParameters& g = m_d.context->sender[0].generator;
    g.delay.fixed = 7;
    g.limitPpsOn = 1;
    AutomationCommand c = startCommand({0});
    StartConnectionsParams& p = c.params.startConnections;
    p.meanThroughput = t.mean;
    p.adjustDataSize = t.adjustSize ? 1 : 0;
    p.packetSize = t.packetSize;
    p.interPacketDelay = t.delay;
    p.dscp = 46;
    run(c);
    EXPECT_EQ(g.size.fixed, t.wantSize);
    EXPECT_EQ(g.delay.fixed, t.wantDelay);
    EXPECT_EQ(g.limitKbpsOn, t.limitOn);
    // Without a throughput the limit is off, and the rate and the choice of adjusted quantity are
    // not checked.
    if (t.limitOn) {
        EXPECT_EQ(g.limitKbps, t.mean);
        EXPECT_EQ(g.adjustDelay, t.adjustDelay);
    }
    // Writing a new delay switches the packets-per-second limit off; keeping the old 7 leaves it
    // on. So adjust_delay and keep_delay expect 1, and the two cases that store a delay of 20
    // expect 0.
    EXPECT_EQ(g.limitPpsOn, t.wantDelay == 7 ? 1 : 0);
    EXPECT_EQ(g.dscp, 46);
}

// The first two cases send the same size 1000 and delay 20 and differ only in adjustDataSize: one
// stores 1000 and keeps 7, the other keeps 1460 and stores 20. With a throughput of 0 both values
// are stored. In keep_delay a size of 0 and a delay of -1 each leave the old value in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, Throughput,
    ::testing::Values(ThroughputCase{"adjust_delay", 500, true, 1000, 20, 1000, 7, 1, 1},
                      ThroughputCase{"adjust_size", 500, false, 1000, 20, 1460, 20, 1, 0},
                      ThroughputCase{"no_limit", 0, false, 1000, 20, 1000, 20, 0, 0},
                      ThroughputCase{"keep_delay", 0, true, 0, -1, 1460, 7, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderCommands, SetAndStartTakesProtocolHostAndDuration) {
    AutomationCommand c = startCommand({2});
    StartConnectionsParams& p = c.params.startConnections;
    // Four letters fill the field, leaving no terminator. The volume of 100 is the byte 0x64, the
    // letter d, so on a little-endian machine a read that ran past the field would find "ICMPd"
    // and not know the protocol.
    std::memcpy(p.protocol, "ICMP", 4);
    p.volume = 100;  // follows the 4 protocol bytes: not part of the text
    std::strcpy(p.host, "192.0.2.1");
    p.port = 5001;
    p.duration = 30;
    EXPECT_EQ(run(c).code, 0);
    const ConnectionConfig& r = m_d.context->sender[2];
    EXPECT_EQ(r.protocol, 2);
    EXPECT_STREQ(r.address, "192.0.2.1");
    EXPECT_EQ(r.port, 5001);
    // The command carries a volume of 100 as well as a duration of 30, and the duration wins.
    EXPECT_EQ(r.generator.packetsNumber, 0) << "a duration sends without a packet limit";
    EXPECT_EQ(m_d.senderRecords[2].running, 1);
    // The connection is fully set up before it is started, since a start uses whatever is
    // configured by then, and the view is filled once at the end. Connection numbers in the log
    // count from 0.
    const std::vector<std::string> want = {"unitary", "protocol 2 2", "ping 2 on", "duration 2 30", "startstop 2", "view"};
    EXPECT_EQ(m_ops.log, want);
}

// The lists hold indexes from 0, while messages number connections from 1 with two digits: index 9
// appears as #10.
struct ListCase {
    const char* name;
    std::vector<int> running;    // connections running before
    std::vector<int> selected;
    std::vector<int> failing;    // start answers 27
    std::vector<int> unstartable;
    const char* host;
    std::int32_t code;
    const char* status;
    const char* message;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SetAndStartLists : public SenderCommands, public ::testing::WithParamInterface<ListCase> {};

TEST_P(SetAndStartLists, Answer) {
    const ListCase& l = GetParam();
    for (int n : l.running) m_d.senderRecords[static_cast<std::size_t>(n)].running = 1;
    // 27 is the fake's start result here and also the code the command is expected to answer.
    for (int n : l.failing) m_ops.startResult[static_cast<std::size_t>(n)] = 27;
    for (int n : l.unstartable) m_ops.startable[static_cast<std::size_t>(n)] = false;
    AutomationCommand c = startCommand({});
    for (int n : l.selected) c.params.startConnections.connection[n] = 1;
    std::strcpy(c.params.startConnections.host, l.host);
    const Answer a = run(c);
    EXPECT_EQ(a.code, l.code);
    EXPECT_EQ(a.status, l.status);
    EXPECT_EQ(a.message, l.message);
}

// One failure is enough for a warning: in first_fails_last_starts connection 1 does start, yet the
// answer is 27 and names only #01. The order matters too, because a success on the last connection
// must not overwrite the earlier failure. In invalid_address the one host serves both selected
// connections, so both are listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetAndStartLists,
    ::testing::Values(
        ListCase{"all_start", {}, {0, 1}, {}, {}, "192.0.2.1", 0, "0", ""},
        ListCase{"already_active", {1}, {1}, {}, {}, "", 30, "1",
                 "Warning on the connection(s) #02: (connection(s) already active)."},
        ListCase{"first_fails_last_starts", {}, {0, 1}, {0}, {}, "", 27, "1", "Warning: Connection #01: can't be started."},
        ListCase{"not_startable", {}, {3, 4}, {}, {3, 4}, "", 27, "1", "Warning: Connection #04 #05: can't be started."},
        ListCase{"invalid_address", {}, {0, 9}, {}, {}, "bad", 20, "1", "Warning: Connection(s) #01 #10: invalid IP Address"},
        ListCase{"host_too_long", {}, {0}, {}, {}, "h23456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
                 20, "1", "Warning: Connection(s) #01: invalid IP Address"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit from both sides: 89 characters are stored whole, and one more is refused as an invalid
// address without being cut to fit.
TEST_F(SenderCommands, HostOfEightyNineCharactersFits) {
    AutomationCommand c = startCommand({0});
    const std::string host(89, 'h');
    std::strcpy(c.params.startConnections.host, host.c_str());
    EXPECT_EQ(run(c).code, 0);
    EXPECT_EQ(std::string(m_d.context->sender[0].address), host);
    std::strcpy(c.params.startConnections.host, (host + "x").c_str());
    // The first run started this connection. Left running, it would be answered as already active
    // (30) before the address could matter.
    m_d.senderRecords[0].running = 0;
    EXPECT_EQ(run(c).code, 20);
    EXPECT_EQ(std::string(m_d.context->sender[0].address), host) << "the record keeps the last address that fitted";
}

TEST_F(SenderCommands, StopCommands) {
    AutomationCommand stop = commandOf(AutomationCommandCode::S_STOP_CONNECTIONS);
    stop.params.stopConnections.connection[3] = 1;
    Answer a = run(stop);
    EXPECT_EQ(a.code, 32);
    EXPECT_EQ(a.message, "Warning: Connection(s) #04 is already stopped");
    // The command is reused, so index 3 stays selected and 4 and 5 are added. Index 4 is running
    // and gets stopped; the message names only the two that were idle and changes from "is" to
    // "are".
    stop.params.stopConnections.connection[4] = 1;
    m_d.senderRecords[4].running = 1;
    stop.params.stopConnections.connection[5] = 1;
    a = run(stop);
    EXPECT_EQ(a.message, "Warning: Connection(s) #04 #06 are already stopped");
    EXPECT_EQ(m_d.senderRecords[4].running, 0);

    // Nothing runs any more, since the previous command stopped index 4, so this is a warning and
    // not an error. With one connection running the same command answers 0.
    a = run(commandOf(AutomationCommandCode::S_STOP_ALL_CONNECTIONS));
    EXPECT_EQ(a.code, 26);
    EXPECT_EQ(a.status, "1");
    EXPECT_EQ(a.message, "Warning: Connections are already stopped");
    m_d.senderRecords[7].running = 1;
    EXPECT_EQ(run(commandOf(AutomationCommandCode::S_STOP_ALL_CONNECTIONS)).code, 0);
    EXPECT_EQ(m_d.senderRecords[7].running, 0);
}

// Follows the export through its states: disabling one that is off gives 10, enabling gives 0, and
// enabling again gives 8.
TEST_F(SenderCommands, ExportCommands) {
    const AutomationCommand disable = commandOf(AutomationCommandCode::S_DISABLE_STATISTICS_EXPORT);
    EXPECT_EQ(run(disable).code, 10);
    EXPECT_EQ(run(commandOf(AutomationCommandCode::S_ENABLE_STATISTICS_EXPORT)).code, 0);
    EXPECT_EQ(run(commandOf(AutomationCommandCode::S_ENABLE_STATISTICS_EXPORT)).code, 8);
    // The automatic run alone blocks the disabling, even though every connection record is idle,
    // because it may start a connection at a later moment.
    m_d.context->automaticRunning = 1;  // no connection active at this moment
    const Answer a = run(disable);
    EXPECT_EQ(a.code, 38);
    EXPECT_EQ(a.message, "Error: All connections must be stopped to disable the statistics export.");
    m_d.context->automaticRunning = 0;
    EXPECT_EQ(run(disable).code, 0);
    EXPECT_EQ(m_d.context->senderExport.enabled, 0);
}

TEST_F(SenderCommands, LoadContextReturnsTheErrorTextOnce) {
    AutomationCommand c = commandOf(AutomationCommandCode::S_LOAD_CONTEXT);
    std::strcpy(c.params.loadContext.path, "/x/y.Ctx");
    m_ops.loadError = "Flowmill V2 can't read the file";
    const Answer a = run(c);
    EXPECT_EQ(a.code, 4);
    EXPECT_EQ(a.status, "2");
    EXPECT_EQ(a.message, "Flowmill V2 can't read the file");
    // The same command succeeds once the load does, and its answer carries nothing over from the
    // earlier error.
    m_ops.loadError.clear();
    const Answer b = run(c);
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(b.status, "0");
    EXPECT_EQ(b.message, "");
    m_d.senderRecords[0].running = 1;
    EXPECT_EQ(run(c).code, 29);
    // Only two loads for three commands: with a connection active the command is refused with 29
    // before the file is touched. The view is refreshed in all three cases.
    EXPECT_EQ(m_ops.log, (std::vector<std::string>{"load /x/y.Ctx", "view", "load /x/y.Ctx", "view", "view"}));
}

TEST_F(SenderCommands, SpecificParametersAreAtMostSixtySeconds) {
    AutomationCommand c = commandOf(AutomationCommandCode::S_SET_SPECIFIC_PARAMETERS);
    m_d.context->statsRefreshSeconds = 1;
    m_d.context->averagingWindowSeconds = 10;
    // The refresh period of 100 is cut to 60, and a zero leaves the averaging window at 10. The
    // second command shows the reverse: 5 is taken as it is and 61 becomes 60.
    c.params.specific = {100, 0};
    run(c);
    EXPECT_EQ(m_d.context->statsRefreshSeconds, 60);
    EXPECT_EQ(m_d.context->averagingWindowSeconds, 10);
    c.params.specific = {5, 61};
    run(c);
    EXPECT_EQ(m_d.context->statsRefreshSeconds, 5);
    EXPECT_EQ(m_d.context->averagingWindowSeconds, 60);
}

TEST_F(SenderCommands, SelectInterfaceStopsAtTheFirstFailure) {
    AutomationCommand c = commandOf(AutomationCommandCode::S_SELECT_INTERFACE);
    SelectInterfaceParams& p = c.params.selectInterface;
    // Three connections are selected and the last one is checked, which shows that the loop runs
    // through to the end when nothing fails.
    p.connection[0] = p.connection[1] = p.connection[2] = 1;
    std::strcpy(p.localAddress, "192.0.2.7");
    EXPECT_EQ(run(c).code, 0);
    EXPECT_NE(std::string(m_d.context->sender[2].interfaceName).find("eth9"), std::string::npos);
    EXPECT_EQ(m_d.senderRows[2].parts().m_InterfaceIPv4, htonl(0xC0000207));
    m_d.senderRecords[0].running = 1;
    std::strcpy(p.localAddress, "192.0.2.8");
    const Answer a = run(c);
    EXPECT_EQ(a.code, 30) << "an active connection's warning replaces the interface error";
    EXPECT_EQ(a.message, "Warning on the connection(s) #01: (connection(s) already active).");
    m_d.senderRecords[0].running = 0;
    // With the connection idle again, the unknown address shows through as code 1. The IPv6 branch
    // below answers its own code, 2, for text that is no address.
    EXPECT_EQ(run(c).code, 1);
    std::strcpy(p.ipVersion, "IPv6");
    std::strcpy(p.localAddress, "not an address");
    EXPECT_EQ(run(c).code, 2);
    std::strcpy(p.localAddress, "2001:db8::7");
    EXPECT_EQ(run(c).code, 0);
    EXPECT_EQ(m_d.context->sender[0].ipVersionMode, 1);
}

class ExportRegistration : public fmtest::TempEnvTest {
protected:
    // Both sides work on one block, as the sender's and the receiver's export settings live in the
    // same context. The temporary folder is needed because registering creates real files.
    Data m_d;
    FakeSender m_sender{m_d};
    FakeReceiver m_receiver{m_d};
};

TEST_F(ExportRegistration, TestCreatesTheFileOrRefuses) {
    AutomationCommand c = commandOf(AutomationCommandCode::S_REGISTER_STATISTICS);
    RegisterStatisticsParams& p = c.params.registerStatistics;
    p.connection[0] = 1;
    p.connection[1] = 2;  // not 1: left out
    p.statistic[12] = 1;
    p.maxSizeMB = 5;
    const std::string file = m_env.file("s.csv");
    std::strcpy(p.file, file.c_str());
    // Set beforehand to show both outcomes: a registration that succeeds leaves the export
    // enabled, and the one that fails further down switches it off.
    m_d.context->senderExport.enabled = 1;
    AutomationResult r;
    EXPECT_EQ(ExecuteSenderCommand(m_sender, m_d.data, c, r), 0);
    const ExportSettings& e = m_d.context->senderExport;
    EXPECT_EQ(e.defined, 1);
    EXPECT_EQ(e.receiverSide, 0);
    EXPECT_EQ(e.connection[0], 1);
    EXPECT_EQ(e.connection[1], 0);
    EXPECT_EQ(e.statistic[12], 1);
    EXPECT_EQ(e.maxSizeMB, 5);
    EXPECT_EQ(e.enabled, 1);
    struct stat st {};
    // The command itself creates the file, before any export runs, so a bad path is found at
    // registration.
    EXPECT_EQ(::stat(file.c_str(), &st), 0);

    // A FIFO (no reader: an open would block) and a missing folder are refused at once.
    const std::string fifo = m_env.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Only the code changes; the selection, the statistics and the size limit of 5 are still those
    // of the sender's command.
    c.code = static_cast<std::int32_t>(AutomationCommandCode::R_REGISTER_STATISTICS);
    std::strcpy(p.file, fifo.c_str());
    EXPECT_EQ(ExecuteReceiverCommand(m_receiver, m_d.data, c, r), 17);
    EXPECT_STREQ(r.message, "Error: can't create/open the Receiver statistics file.");
    // The command asked for 5, so the 0 shows that a refused registration does not store its
    // limit, although the record is already marked as the receiver's.
    EXPECT_EQ(m_d.context->receiverExport.maxSizeMB, 0);
    EXPECT_EQ(m_d.context->receiverExport.receiverSide, 1);
    c.code = static_cast<std::int32_t>(AutomationCommandCode::S_REGISTER_STATISTICS);
    std::strcpy(p.file, m_env.file("none/s.csv").c_str());
    EXPECT_EQ(ExecuteSenderCommand(m_sender, m_d.data, c, r), 16);
    EXPECT_EQ(m_d.context->senderExport.enabled, 0);

    // A nonzero status is enough to refuse, with running still 0. The path is still the one in the
    // missing folder, so answering 6 and not 16 shows that activity is checked before the file.
    // The receiver's 7 comes first in the same way.
    m_d.senderRecords[3].status = 1;
    EXPECT_EQ(ExecuteSenderCommand(m_sender, m_d.data, c, r), 6);
    m_receiver.on = true;
    c.code = static_cast<std::int32_t>(AutomationCommandCode::R_REGISTER_STATISTICS);
    EXPECT_EQ(ExecuteReceiverCommand(m_receiver, m_d.data, c, r), 7);
}

class ReceiverCommands : public ::testing::Test {
protected:
    Answer run(const AutomationCommand& c) {
        AutomationResult r;
        const std::int32_t code = ExecuteReceiverCommand(m_ops, m_d.data, c, r);
        return {code, r.status, r.message};
    }
    AutomationCommand setCommand(std::initializer_list<int> connections) {
        AutomationCommand c = commandOf(AutomationCommandCode::R_SET_CONNECTIONS);
        for (int n : connections) c.params.setConnections.connection[n] = 1;
        // -1 again stands for no change, here for the working mode too; a cleared 0 would be read
        // as a mode.
        c.params.setConnections.interPacketDelay = -1;
        c.params.setConnections.workingMode = -1;
        return c;
    }
    Data m_d;
    FakeReceiver m_ops{m_d};
};

TEST_F(ReceiverCommands, SetConnectionsProtocolsAndModes) {
    AutomationCommand c = setCommand({0});
    SetConnectionsParams& p = c.params.setConnections;
    std::memcpy(p.protocol, "ICMP", 4);
    p.port = 6000;
    EXPECT_EQ(run(c).code, 0);
    // The receiver stores ICMP as 3 where the sender stores 2, although the page entry chosen in
    // the log is 2 on both sides. The two numberings must not be mixed.
    EXPECT_EQ(m_d.context->receiver[0].protocol, 3);
    EXPECT_EQ(m_d.context->receiver[0].port, 6000);
    EXPECT_EQ(m_ops.log, (std::vector<std::string>{"protocol 0 2", "update", "view"}));

    // Only the Generator mode takes the generator values; -1 keeps the mode.
    std::memset(p.protocol, 0, 4);
    p.packetSize = 900;
    p.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Echoer);
    run(c);
    EXPECT_EQ(m_d.context->receiver[0].receiverMode, 2);
    EXPECT_EQ(m_d.context->receiver[0].generator.size.fixed, 0);
    p.workingMode = -1;
    run(c);
    EXPECT_EQ(m_d.context->receiver[0].receiverMode, 2);
    EXPECT_EQ(m_d.context->receiver[0].generator.size.fixed, 0);
    p.workingMode = 9;
    run(c);
    EXPECT_EQ(m_d.context->receiver[0].receiverMode, 2) << "a mode outside the list is kept out";
    p.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Generator);
    // With a throughput, adjustDataSize has to be 1 for the packet size of 900 to be stored, by
    // the same rule as on the sender side.
    p.meanThroughput = 300;
    p.adjustDataSize = 1;
    run(c);
    EXPECT_EQ(m_d.context->receiver[0].generator.size.fixed, 900);
    EXPECT_EQ(m_d.context->receiver[0].generator.limitKbps, 300);
    p.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::EchoerFile);
    std::strcpy(p.file, "/tmp/echo.bin");
    run(c);
    EXPECT_STREQ(m_d.context->receiver[0].fileName, "/tmp/echo.bin");

    // A row counts as invalid only with both flags set, so of the two selected rows the answer
    // names just index 4, as #05.
    m_d.receiverRows[4].m_bAddressUnusable = 1;
    m_d.receiverRows[4].m_bInvalidShown = 1;
    m_d.receiverRows[5].m_bAddressUnusable = 1;  // a warning alone is not an invalid address
    const Answer a = run(setCommand({4, 5}));
    EXPECT_EQ(a.code, 23);
    EXPECT_EQ(a.message, "Warning: Connection(s) #05: invalid IP Address");
    // Row 4 is still invalid, so the answer 21 shows that a running receiver is noticed before the
    // addresses are judged.
    m_ops.on = true;
    EXPECT_EQ(run(setCommand({4})).code, 21);
}

// The TCP listener copies receiver rows under g_RxSlotLock: Set Connections, on an automation
// thread, never rewrites a row while a copy is being taken.
TEST_F(ReceiverCommands, SetConnectionsWaitsForTheRowLock) {
    std::strcpy(m_d.context->receiver[3].address, "ANY_ADDRESS");
    m_d.context->receiver[3].port = 5003;
    AutomationCommand c = setCommand({3});
    std::strcpy(c.params.setConnections.host, "127.0.0.9");
    c.params.setConnections.port = 6003;
    std::string addressSeen;
    std::int32_t portSeen = -1;
    std::promise<void> locked;
    std::thread copier([&] {
        std::lock_guard lock(g_RxSlotLock);
        // Signalled with the lock already held, so the command cannot start before the copy has
        // begun and win the lock by chance.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the command runs meanwhile
        addressSeen = m_d.context->receiver[3].address;
        portSeen = m_d.context->receiver[3].port;
    });
    locked.get_future().wait();
    std::thread automation([&] { run(c); });
    copier.join();
    automation.join();
    // The copier must have seen the old address with the old port, and after both joins the row
    // holds the new pair. Joining also makes the plain local variables readable here without a
    // lock.
    EXPECT_EQ(addressSeen, "ANY_ADDRESS");
    EXPECT_EQ(portSeen, 5003);
    EXPECT_STREQ(m_d.context->receiver[3].address, "127.0.0.9");
    EXPECT_EQ(m_d.context->receiver[3].port, 6003);
}

TEST_F(ReceiverCommands, StartReceiverAnswers) {
    const AutomationCommand start = commandOf(AutomationCommandCode::R_START_RECEIVER);
    for (ConnectionConfig& r : m_d.context->receiver) r.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
    // Every row fails to start, yet the first answer is 0, because disabled rows are not expected
    // to run. The fake is on from then, so the second start answers 22.
    m_ops.failing.fill(true);
    EXPECT_EQ(run(start).code, 0) << "every row disabled: nothing flagged";
    EXPECT_EQ(run(start).code, 22);
    // Switched off directly and not by a stop command, so that nothing is logged and the next
    // start is not refused as already running.
    m_ops.on = false;
    for (ConnectionConfig& r : m_d.context->receiver) r.receiverMode = 0;
    Answer a = run(start);
    EXPECT_EQ(a.code, 25);
    EXPECT_EQ(a.message, "Error: no connection can be launched.");
    m_ops.on = false;
    m_ops.failing.fill(false);
    // Two failing rows out of many give the warning 24 with their numbers counted from 1; only
    // when no row at all starts does the answer become the error 25.
    m_ops.failing[1] = m_ops.failing[15] = true;
    a = run(start);
    EXPECT_EQ(a.code, 24);
    EXPECT_EQ(a.message, "Warning: Connection(s) #02 #16: not started. For more information, please see the Receiver "
                         "Tab of the FlowmillV2 software.");

    const AutomationCommand stop = commandOf(AutomationCommandCode::R_STOP_RECEIVER);
    EXPECT_EQ(run(stop).code, 0);
    // Emptied so that the log holds only what the second, redundant stop asks for.
    m_ops.log.clear();
    a = run(stop);
    EXPECT_EQ(a.code, 34);
    EXPECT_EQ(a.status, "1");
    EXPECT_EQ(a.message, "Warning: The receiver is already stopped.");
    EXPECT_EQ(m_ops.log, (std::vector<std::string>{"stop receiver", "row states"})) << "the stop is done all the same";
}

TEST_F(ReceiverCommands, ExportAndSelectInterface) {
    EXPECT_EQ(run(commandOf(AutomationCommandCode::R_DISABLE_STATISTICS_EXPORT)).code, 15);
    // The fake's export does not start with a nonzero result, and the command passes that code on
    // as its answer.
    m_ops.exportResult = 17;
    EXPECT_EQ(run(commandOf(AutomationCommandCode::R_ENABLE_STATISTICS_EXPORT)).code, 17);
    // The failed start left exportRunning() false, so the 8 can't come from there: the side counts
    // as enabled even though its export did not start.
    EXPECT_EQ(run(commandOf(AutomationCommandCode::R_ENABLE_STATISTICS_EXPORT)).code, 8);
    m_ops.exporting = true;
    // With the receiver on and an export running, disabling is refused with 35, the receiver's
    // counterpart of the sender's 38.
    m_ops.on = true;
    EXPECT_EQ(run(commandOf(AutomationCommandCode::R_DISABLE_STATISTICS_EXPORT)).code, 35);
    m_ops.on = false;

    // Connection 1's address is not found, connection 2's is: the first failure is the answer.
    AutomationCommand c = commandOf(AutomationCommandCode::R_SELECT_INTERFACE);
    c.params.selectInterface.connection[0] = 1;
    c.params.selectInterface.connection[1] = 1;
    std::strcpy(c.params.selectInterface.localAddress, "192.0.2.7");
    std::strcpy(m_d.context->receiver[0].interfaceName, "Undefined");
    EXPECT_EQ(run(c).code, 0);
    EXPECT_NE(std::string(m_d.context->receiver[1].interfaceName).find("eth9"), std::string::npos);
    // The command has a single local address for all selected connections, so changing it here
    // applies to both of them.
    std::strcpy(c.params.selectInterface.localAddress, "10.1.1.1");
    const Answer a = run(c);
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.message, "Error: The Local IPv4 address you specified was not found");
}

// ---- The other procedures ----

class FakeServer final : public ServerOps {
public:
    bool started() override { return isStarted; }
    // Answers at once with the same flag as started(), so a server that is not up is reported
    // without any waiting.
    bool waitStarted() override { return isStarted; }
    bool anyConnectionRuns() override { return runs; }
    std::int32_t stopFileReceiving() override { return fileReceiving; }
    void enterOrLeaveScenario(bool start, bool stopAll) override {
        // Records the global scenario flag as it stands during the call, which lets a test check
        // whether it was set before or after the operation was asked for.
        calls.push_back({start, stopAll, theApp.m_bScenarioRunning.load()});
    }
    std::int32_t mainWindow() override { return isStarted ? 4242 : 0; }

    struct Call {
        bool start, stopAll;
        std::int32_t flagSeen;
        // Needed so that vectors of calls can be compared as a whole.
        bool operator==(const Call&) const = default;
    };
    bool isStarted = false, runs = false;
    std::int32_t fileReceiving = 0;
    std::vector<Call> calls;
};

TEST(ServerProcedures, ReadinessPrepareAndRegister) {
    FakeServer s;
    // The states are raised one at a time: 3 for not started, 4 for a running connection, then the
    // file receiving code passed through unchanged, and 0 when nothing stands in the way.
    EXPECT_EQ(IsFMV2ReadyToExecuteScenario(s), 3);
    s.isStarted = true;
    s.runs = true;
    EXPECT_EQ(IsFMV2ReadyToExecuteScenario(s), 4);
    s.runs = false;
    s.fileReceiving = 5;
    EXPECT_EQ(IsFMV2ReadyToExecuteScenario(s), 5);
    s.fileReceiving = 0;
    EXPECT_EQ(IsFMV2ReadyToExecuteScenario(s), 0);

    EXPECT_EQ(PrepareFMV2ForExecution(s, 1, 0), 0);
    EXPECT_EQ(PrepareFMV2ForExecution(s, 0, 1), 0);
    EXPECT_EQ(PrepareFMV2ForExecution(s, 0, 0), 0);
    // The third value shows that the flag changes first: it is already 1 when entering is asked
    // for and already 0 when leaving is. Stopping all connections is passed on only where the
    // second argument asked for it.
    EXPECT_EQ(s.calls, (std::vector<FakeServer::Call>{{true, false, 1}, {false, true, 0}, {false, false, 0}}));

    EXPECT_EQ(RegisterReruzozizWindow(s, 777, 1), 4242);
    EXPECT_EQ(theApp.m_ReruzozizWnd, 777);
    // An action of 1 stores the window and 2 clears it again. theApp is global, so ending on 0
    // also leaves no window behind for later tests.
    RegisterReruzozizWindow(s, 777, 2);
    EXPECT_EQ(theApp.m_ReruzozizWnd, 0);
}

TEST(ServerProcedures, EnableMainMenusLeavesTheToolMenu) {
    QMenuBar bar;
    for (const char* title : {"&File", "&Edit", "&Configuration", "File &Downloading", "&Automation Tool", "&Help"})
        bar.addMenu(QString::fromLatin1(title));
    EnableMainMenus(&bar, nullptr, false);
    EXPECT_EQ(theApp.m_bScenarioRunning.load(), 1);
    const QList<QAction*> menus = bar.actions();
    // Index 4 is the tool's own menu, which has to stay usable during a scenario while the other
    // five are greyed.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(menus[i]->isEnabled(), i == 4) << i;
    // Disabled by hand first: if enabling the menus touched this one too, it would come back on
    // and the last check would fail. The menu is thus left alone in both directions, not merely
    // kept enabled.
    menus[4]->setEnabled(false);
    EnableMainMenus(&bar, nullptr, true);
    EXPECT_EQ(theApp.m_bScenarioRunning.load(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(menus[i]->isEnabled(), i != 4) << i;
}

}  // namespace
