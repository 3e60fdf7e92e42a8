// The send loops' error paths, against a side whose sends follow a script: a send time-out, a
// full buffer (ENOBUFS), a reset with and without IgnoreUDPReset, a broken TCP line; and the UDP
// batches: every datagram sent once, in sequence order, each booked when it left.
#include "engine/pacing/SendLoops.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "common/Trace.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "engine/base/EngineHost.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/pacing/SendSide.h"
#include "engine/net/RttHeader.h"
#include "engine/pacing/ValueGenerators.h"

namespace {

// One scripted answer, used up by one send call, not by one packet: a packet that is sent again
// takes the next step. The error numbers follow Winsock.
struct Step {
    SendOutcome outcome;
    int error;
    unsigned taken = 0;  // batch sends: datagrams that leave before the outcome
};

// A packets-generator side of 4 packets of 100 bytes whose sends follow `script` (then succeed).
class ScriptedSide final : public SendSide {
public:
    // Sets up row 2 of a default context as a generator with a fixed packet size and no rate
    // limits. A batch above 1 makes the loop under test use sendBatch and turns the RTT header on,
    // since the sequence numbers in it are how the tests follow each datagram.
    ScriptedSide(TrafficProtocol protocol, std::deque<Step> script, std::int32_t packets = 4, unsigned batch = 1,
                 std::int32_t delayMs = 0)
        : m_script(std::move(script)), m_batch(batch), m_delayMs(delayMs) {
        ContextBlock block = MakeDefaultContext();
        ConnectionConfig row = block.sender[2];
        row.protocol = static_cast<std::int32_t>(protocol);
        row.generator.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
        row.generator.packetsNumber = packets;
        // Mode 0 with the value 100 gives packets of 100 bytes, the size that sendBatch and the
        // batch tests check.
        row.generator.size = ValueGenerator{0, 100, 0, 0, 0, 0, 0, 0, 1};
        row.generator.delay = ValueGenerator{0, 0, 0, 0, 0, 0, 0, 0, 1};
        row.generator.rttOption = batch > 1 ? 1 : 0;
        row.generator.limitKbpsOn = row.generator.limitPpsOn = 0;
        block.unitaryMode = 1;
        m_settings = MakeSendLoopSettings(block, row);
    }

    int connection() const override { return 2; }
    bool receiverSide() const override { return false; }
    bool isTcp() const override { return m_settings.row.protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp); }
    bool isUdp() const override { return m_settings.row.protocol == static_cast<std::int32_t>(TrafficProtocol::Udp); }
    SendLoopSettings& settings() override { return m_settings; }
    bool running() override { return m_running; }
    void stopOnBrokenTcp() override { m_running = false; }
    std::uint8_t* sendBuffer() override { return m_buffer.data(); }
    // Hands out 0, 1, 2 and so on, one number a call; the batch tests rely on numbers without gaps
    // or repeats.
    std::uint32_t takeSequence() override { return m_sequence++; }
    std::uint32_t rttMagic() const override { return 0; }
    std::int32_t packetSize() override { return GetPacketSize(m_settings, m_size); }
    std::int32_t interPacketDelay() override { return m_delayMs; }
    std::uint8_t packetContent() override { return 0x41; }
    void setVolumes(double, double) override {}
    void reduceRemaining(double) override {}
    void addTotalSent(std::uint64_t) override {}
    void bookSent(std::int32_t bytes) override { booked.push_back(bytes); }
    void storeRegulator(const CRateRegulator&) override {}
    bool permission(std::uint32_t& events) override {
        events = 0;
        return true;
    }
    // Counts the call before the script is looked at, so failed sends count too. With the script
    // used up, a call succeeds and leaves error as it was.
    SendOutcome sendPacket(const std::uint8_t*, std::size_t, int& error, std::size_t&) override {
        ++sends;
        if (m_script.empty()) return SendOutcome::Done;
        const Step s = m_script.front();
        m_script.pop_front();
        error = s.error;
        return s.outcome;
    }
    unsigned batchLimit() const override { return m_batch; }
    // Acts like a socket that may take only the front part of a batch. Without a script step the
    // whole batch leaves; with one, the first datagrams leave, as many as the step takes, and its
    // outcome is returned along with them. The loop therefore has to look at sent even when the
    // outcome is an error.
    SendOutcome sendBatch(mmsghdr* msgs, unsigned count, unsigned& sent, int& error) override {
        batches.push_back(count);
        sent = count;
        SendOutcome out = SendOutcome::Done;
        if (!m_script.empty()) {
            const Step s = m_script.front();
            m_script.pop_front();
            // A step cannot take more than was offered; without this limit the loop below would
            // read past msgs.
            sent = std::min(s.taken, count);
            error = s.error;
            out = s.outcome;
            if (out == SendOutcome::Stopped) m_running = false;
        }
        for (unsigned i = 0; i < sent; ++i) {
            const iovec& v = msgs[i].msg_hdr.msg_iov[0];
            // Reads the number out of the bytes handed over, so the tests check what would be on
            // the wire, not what takeSequence gave out.
            wire.push_back(ReadRttHeader(static_cast<const std::uint8_t*>(v.iov_base)).sequence);
            EXPECT_EQ(v.iov_len, 100u);
        }
        return out;
    }
    bool pace(std::int64_t, std::uint32_t, bool) override { return true; }
    bool startEchoReceiver() override { return true; }
    int sourceFile() override { return -1; }
    bool reopenSourceFile() override { return false; }
    void idleBetweenLoops(std::int32_t) override {}
    // Stores a copy as a std::string, so the line outlives the caller's text.
    void report(const char* line) override { reports.emplace_back(line); }

    std::vector<std::int32_t> booked;
    std::vector<std::string> reports;
    int sends = 0;
    std::vector<unsigned> batches;      // datagrams offered per batch send
    std::vector<std::uint32_t> wire;    // sequence numbers of the datagrams that left

private:
    std::deque<Step> m_script;
    SendLoopSettings m_settings;
    ValueGeneratorState m_size;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(kSendBufferBytes);
    std::uint32_t m_sequence = 0;
    // Turned off by a broken TCP line or a Stopped step; nothing turns it on again, so a side that
    // has stopped stays stopped.
    bool m_running = true;
    unsigned m_batch = 1;
    std::int32_t m_delayMs = 0;
};

// No report when `expected` is null, else exactly that one.
void expectOneReport(const std::vector<std::string>& reports, const char* expected) {
    if (expected == nullptr) {
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(reports.empty()) << reports.front();
    } else {
        // ASSERT leaves the function on a wrong count, which keeps reports[0] from being read when
        // the list is empty.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], expected);
    }
}

struct LoopCase {
    const char* name;
    TrafficProtocol protocol;
    std::int32_t ignoreUdpReset;
    std::deque<Step> script;
    RoutineEnd end;
    std::size_t packetsBooked;
    const char* report;  // the one report line, nullptr for none
};
// GoogleTest finds this by the argument's type and prints the case name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class SavesIgnoreReset : public ::testing::Test {
protected:
    void SetUp() override { m_saved = theApp.m_bIgnoreUdpReset; }
    // theApp is shared by the whole test program. TearDown also runs after a failed assertion, so
    // a case's setting does not leak into later tests.
    void TearDown() override { theApp.m_bIgnoreUdpReset = m_saved; }
    std::int32_t m_saved = 0;
};

// The fixture already comes from testing::Test, so the parameter is added with WithParamInterface;
// TestWithParam would bring in a second Test base.
class SendLoopErrors : public SavesIgnoreReset, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(SendLoopErrors, EndOrGoOnAsDesigned) {
    const LoopCase& c = GetParam();
    theApp.m_bIgnoreUdpReset = c.ignoreUdpReset;
    ScriptedSide side(c.protocol, c.script);
    EXPECT_EQ(RunSendRoutine(SendRoutine::Generator, side, false), c.end);
    EXPECT_EQ(side.booked.size(), c.packetsBooked);
    expectOneReport(side.reports, c.report);
}

// Each run wants 4 packets. In send_timeout the first step lets one packet out and the second
// fails, hence 1 booked and the 1 in the report. In no_buffers_then_sent the first packet needs
// three calls and is booked once. A packet whose reset is ignored still counts as booked, and the
// flag works for UDP only: tcp_reset_not_ignored sets it and still fails. Reports number
// connections from 1, so row 2 appears as Cnx 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendLoopErrors,
    ::testing::Values(
        LoopCase{"all_sent", TrafficProtocol::Udp, 0, {}, RoutineEnd::Completed, 4, nullptr},
        LoopCase{"send_timeout", TrafficProtocol::Udp, 0,
                 {{SendOutcome::Done, 0}, {SendOutcome::Timeout, 0}}, RoutineEnd::Failed, 1,
                 "Fmill:SendWithGenerator timeout for Cnx 3 (LS 1 RTT 0)"},
        LoopCase{"wait_failed", TrafficProtocol::Tcp, 0, {{SendOutcome::WaitFailed, 10022}}, RoutineEnd::Failed, 0,
                 "Fmill:SendWithGenerator WaitForSingleObject WSAGetLastError 10022 for Cnx 3"},
        // A full buffer is waited out and the same packet sent again.
        LoopCase{"no_buffers_then_sent", TrafficProtocol::Udp, 0,
                 {{SendOutcome::Error, 10055}, {SendOutcome::Error, 10055}}, RoutineEnd::Completed, 4, nullptr},
        LoopCase{"udp_reset_ignored", TrafficProtocol::Udp, 1, {{SendOutcome::Error, 10054}}, RoutineEnd::Completed,
                 4, nullptr},
        LoopCase{"udp_reset_ends", TrafficProtocol::Udp, 0, {{SendOutcome::Error, 10054}}, RoutineEnd::Failed, 0,
                 "Fmill: An existing connection was forcibly closed by the remote host.(Cnx #03)"},
        LoopCase{"tcp_reset_not_ignored", TrafficProtocol::Tcp, 1, {{SendOutcome::Error, 10054}}, RoutineEnd::Failed,
                 0, "Fmill: An existing connection was forcibly closed by the remote host.(Cnx #03)"},
        LoopCase{"tcp_aborted", TrafficProtocol::Tcp, 0, {{SendOutcome::Error, 10053}}, RoutineEnd::Failed, 0,
                 "Fmill: An established connection was aborted by the software in your host machine (Cnx #03)"},
        LoopCase{"other_error", TrafficProtocol::Udp, 0, {{SendOutcome::Error, 10040}}, RoutineEnd::Failed, 0,
                 "Fmill:WaitForSingleObject (in SendWithGenerator) err is 10040 for Cnx 3"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BatchCase {
    const char* name;
    std::int32_t packets;
    std::int32_t delayMs;
    std::int32_t ignoreUdpReset;
    std::deque<Step> script;
    RoutineEnd end;
    std::vector<unsigned> batches;    // datagrams offered per batch send
    std::size_t booked;
    std::uint32_t lost;               // datagrams booked that never left (an ignored reset)
    const char* report;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class SendLoopBatches : public SavesIgnoreReset, public ::testing::WithParamInterface<BatchCase> {};

// Packets of 100 bytes (RTT header included) in batches of 32.
TEST_P(SendLoopBatches, EveryDatagramLeavesOnceInOrderAndIsBookedWhenItLeft) {
    const BatchCase& c = GetParam();
    theApp.m_bIgnoreUdpReset = c.ignoreUdpReset;
    ScriptedSide side(TrafficProtocol::Udp, c.script, c.packets, 32, c.delayMs);
    EXPECT_EQ(RunSendRoutine(SendRoutine::Generator, side, false), c.end);
    EXPECT_EQ(side.sends, 0);
    EXPECT_EQ(side.batches, c.batches);
    EXPECT_EQ(side.booked.size(), c.booked);
    EXPECT_TRUE(std::all_of(side.booked.begin(), side.booked.end(), [](std::int32_t b) { return b == 100; }));
    ASSERT_EQ(side.wire.size() + c.lost, c.booked);
    // Strictly rising numbers rule out a datagram sent twice or out of order; the span check after
    // this rules out gaps beyond the lost ones. With one lost, the wire holds 39 numbers, yet 39 +
    // 1 - 0 is still the 40 booked, because the missing one lies in the middle.
    for (std::size_t i = 1; i < side.wire.size(); ++i) EXPECT_LT(side.wire[i - 1], side.wire[i]) << i;
    if (!side.wire.empty()) {
        EXPECT_EQ(side.wire.back() + 1 - side.wire.front(), c.booked);
    }
    expectOneReport(side.reports, c.report);
}

// A batch holds at most 32, so 70 packets go as 32, 32 and 6. What the socket did not take is
// offered again before new packets: in partial_then_no_buffers 5 leave, then the other 27, then 8.
// In reset_ignored_mid_batch 3 leave, the fourth is given up to the reset, and 28 remain of the
// first batch. After a time-out, another error or a stop the rest is dropped, so only what left is
// booked; a stop ends as Completed, without a report.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendLoopBatches,
    ::testing::Values(
        BatchCase{"limit_not_a_multiple", 70, 0, 0, {}, RoutineEnd::Completed, {32, 32, 6}, 70, 0, nullptr},
        BatchCase{"fewer_than_one_batch", 5, 0, 0, {}, RoutineEnd::Completed, {5}, 5, 0, nullptr},
        // A pause between packets sends each one before it.
        BatchCase{"paced", 3, 1000, 0, {}, RoutineEnd::Completed, {1, 1, 1}, 3, 0, nullptr},
        // The socket takes part of a batch, then is full: the rest goes after the wait, once.
        BatchCase{"partial_then_no_buffers", 40, 0, 0, {{SendOutcome::Error, 10055, 5}}, RoutineEnd::Completed,
                  {32, 27, 8}, 40, 0, nullptr},
        BatchCase{"partial_then_timeout", 40, 0, 0, {{SendOutcome::Timeout, 0, 7}}, RoutineEnd::Failed, {32}, 7, 0,
                  "Fmill:SendWithGenerator timeout for Cnx 3 (LS 7 RTT 0)"},
        BatchCase{"partial_then_error", 40, 0, 0, {{SendOutcome::Error, 10040, 3}}, RoutineEnd::Failed, {32}, 3, 0,
                  "Fmill:WaitForSingleObject (in SendWithGenerator) err is 10040 for Cnx 3"},
        // The datagram the reset was reported for counts as sent, as a single send's would.
        BatchCase{"reset_ignored_mid_batch", 40, 0, 1, {{SendOutcome::Error, 10054, 3}}, RoutineEnd::Completed,
                  {32, 28, 8}, 40, 1, nullptr},
        BatchCase{"stopped_mid_batch", 40, 0, 0, {{SendOutcome::Stopped, 0, 10}}, RoutineEnd::Completed, {32}, 10, 0,
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// What a run raises goes to the host for the row's record; the run itself uses the raised value.
struct RaisedStore : EngineHost {
    std::vector<std::string> stored;
    // Writes a stored value as text: side letter and row, then the kind as a number and the value.
    // S2 0=8 is sender row 2, kind 0, value 8. The last argument is not recorded.
    void storeGeneratorValue(Side side, int n, GeneratorValue which, std::int32_t value, std::uint32_t) override {
        stored.push_back(std::string(side == Side::Sender ? "S" : "R") + std::to_string(n) + " " +
                         std::to_string(static_cast<int>(which)) + "=" + std::to_string(value));
    }
};

struct RaiseCase {
    const char* name;
    TrafficProtocol protocol;
    bool unitary;
    // A plain function pointer, which the capture-free lambdas in the table convert to. It edits
    // the side's settings before the first run.
    void (*change)(GeneratorParameters&);
    std::vector<std::string> stored;  // "S2 <GeneratorValue>=<value>"
};
void PrintTo(const RaiseCase& c, std::ostream* os) { *os << c.name; }

class RunRaises : public ::testing::TestWithParam<RaiseCase> {
protected:
    void SetUp() override { InstallEngineHost(&m_host); }
    // The installed pointer refers to a member of this fixture, so it has to be taken out before
    // the fixture is destroyed.
    void TearDown() override { InstallEngineHost(nullptr); }
    RaisedStore m_host;
};

TEST_P(RunRaises, StoreWhatRuns) {
    const RaiseCase& c = GetParam();
    ScriptedSide side(c.protocol, {});
    side.settings().unitary = c.unitary;
    c.change(side.settings().row.generator);
    EXPECT_EQ(RunSendRoutine(SendRoutine::Generator, side, !c.unitary), RoutineEnd::Completed);
    EXPECT_EQ(m_host.stored, c.stored);
    // The run's copy holds the raised values: a second routine on it raises nothing more.
    m_host.stored.clear();
    EXPECT_EQ(RunSendRoutine(SendRoutine::Generator, side, !c.unitary), RoutineEnd::Completed);
    EXPECT_TRUE(m_host.stored.empty());
}

// Kinds 0 to 4 are the kbit/s limit, the packet limit and the ramp steps of size, delay and
// content. A limit is raised only when its switch is on: 5 becomes 8, and -3 packets becomes 1 for
// UDP, while on TCP the packet limit is left alone. A kbit/s limit of 0 stays, as it means no
// limit. In the non-unitary cases nothing is raised for this sender. A step of 0 becomes 1 for a
// ramp that runs, since adding 0 would never move the value.
INSTANTIATE_TEST_SUITE_P(
    Table, RunRaises,
    ::testing::Values(
        RaiseCase{"kbps_5", TrafficProtocol::Udp, true, [](GeneratorParameters& g) { g.limitKbpsOn = 1; g.limitKbps = 5; },
                  {"S2 0=8"}},
        RaiseCase{"kbps_0_is_no_limit", TrafficProtocol::Udp, true,
                  [](GeneratorParameters& g) { g.limitKbpsOn = 1; g.limitKbps = 0; }, {}},
        RaiseCase{"kbps_off", TrafficProtocol::Udp, true, [](GeneratorParameters& g) { g.limitKbps = 5; }, {}},
        RaiseCase{"kbps_automatic_sender", TrafficProtocol::Udp, false,
                  [](GeneratorParameters& g) { g.limitKbpsOn = 1; g.limitKbps = 5; }, {}},
        RaiseCase{"pps_negative_udp", TrafficProtocol::Udp, true,
                  [](GeneratorParameters& g) { g.limitPpsOn = 1; g.limitPps = -3; }, {"S2 1=1"}},
        RaiseCase{"pps_on_tcp_ignored", TrafficProtocol::Tcp, true,
                  [](GeneratorParameters& g) { g.limitPpsOn = 1; g.limitPps = -3; }, {}},
        RaiseCase{"size_ramp_step_0", TrafficProtocol::Udp, true,
                  [](GeneratorParameters& g) { g.size = ValueGenerator{3, 0, 0, 0, 0, 0, 100, 300, 0}; }, {"S2 2=1"}},
        RaiseCase{"delay_and_content_ramp_step_0", TrafficProtocol::Udp, true,
                  [](GeneratorParameters& g) {
                      g.delay = ValueGenerator{3, 0, 0, 0, 0, 0, 1, 3, 0};
                      // The last three values are least, most and step. The ramp starts at 0x30,
                      // not 0, because a ramp from 0 does not run and would keep its step 0. The
                      // expected list also fixes the order: delay is stored before content.
                      g.content = ValueGenerator{3, 0, 0, 0, 0, 0, 0x30, 0x39, 0};
                  },
                  {"S2 3=1", "S2 4=1"}},
        // A ramp that does not run (least value 0, or least not below most) keeps its step 0.
        RaiseCase{"content_ramp_from_0_step_0", TrafficProtocol::Udp, true,
                  [](GeneratorParameters& g) { g.content = ValueGenerator{3, 0, 0, 0, 0, 0, 0x00, 0xFF, 0}; }, {}},
        RaiseCase{"delay_ramp_min_not_below_max_step_0", TrafficProtocol::Udp, true,
                  [](GeneratorParameters& g) { g.delay = ValueGenerator{3, 0, 0, 0, 0, 0, 5, 5, 0}; }, {}},
        RaiseCase{"ramp_in_automatic_mode", TrafficProtocol::Udp, false,
                  [](GeneratorParameters& g) { g.size.mode = 3; g.size.rampStep = 0; }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
