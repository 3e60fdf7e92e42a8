/*
 * Checks the rules that decide whether a sender or receiver row may start, and the tests that ask
 * whether flows are active, transmitting or holding SCTP. The code under test reads global state,
 * so the fixture first builds a known good setup and each table case then spoils or changes a few
 * values of it. Sender refusals are judged by status text and error flag, receiver refusals by a
 * reason number. The last tests change the globals step by step, so their statements depend on the
 * order they stand in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>

#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/Messages.h"
#include "core/ReceiverPageState.h"
#include "core/SenderPageState.h"
#include "core/SenderStatusTexts.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/StartabilityChecks.h"

namespace {

// A row other than 0, so code that looks at the first row instead of the one asked for gives a
// wrong answer here.
constexpr int kRow = 2;

// Clears the whole field first, so no tail of a longer earlier text remains. At most size - 1
// characters are copied, which keeps the last byte zero even when the text is too long.
void setText(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}
// The field must be a real array: sizeof on a pointer would give the pointer's size and cut the
// text short.
#define SET(field, text) setText(field, sizeof field, text)

// Both pages up, a startable UDP sender row and UDP Absorber receiver row, every record idle.
class StartabilityTest : public ::testing::Test {
protected:
    // The globals outlive a test, so everything a case may change has to be set again here. A new
    // global touched by a case needs its reset in this method, or the result will depend on test
    // order.
    void SetUp() override {
        g_Context = MakeDefaultContext();
        g_Context.unitaryMode = 1;
        for (auto& r : g_SenderRecords) r.clear();
        for (auto& r : g_SenderAddressRows) r.reset();
        for (auto& r : g_ReceiverAddressRows) r.reset();
        g_SenderPageState.m_bExists = true;
        g_ReceiverPageState.m_bExists = true;
        g_ReceiverPageState.m_bReceiving = false;
        // The page state is kept apart from the context: the receiver page holds its own protocol
        // and mode for the 16 rows, and both sides must agree for the base case to start.
        for (int n = 0; n < 16; ++n) {
            g_SenderPageState.m_OnOffSelection[n] = 0;
            g_ReceiverPageState.m_AddressHasText[n] = true;
            g_ReceiverPageState.m_ProtocolSelection[n] = static_cast<std::int32_t>(ReceiverProtocolSelection::Udp);
            g_ReceiverPageState.m_ModeSelection[n] = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
            g_SenderStatusTexts.setText(n, "");
        }
        ConnectionConfig& s = g_Context.sender[kRow];
        SET(s.address, "192.0.2.7");
        s.port = 2009;
        s.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        ConnectionConfig& r = g_Context.receiver[kRow];
        SET(r.address, "192.0.2.8");
        r.port = 5000;
        r.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        g_Context.fileTransferPort = 2500;
    }
    // Takes the pages down again, so later tests in the same program don't find them up.
    void TearDown() override {
        g_SenderPageState.m_bExists = false;
        g_ReceiverPageState.m_bExists = false;
        g_ReceiverPageState.m_bReceiving = false;
    }
};

using Setup = std::function<void(ConnectionConfig& sender, ConnectionConfig& receiver)>;

// Changes the protocol in the configuration only. The receiver page's selection is a separate
// value, changed by selectProtocol.
void sctp(ConnectionConfig& c) { c.protocol = static_cast<std::int32_t>(TrafficProtocol::Sctp); }
void tcp(ConnectionConfig& c) { c.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp); }
// Unitary mode is the fixture's default; clearing the flag gives the Automatic mode, in which
// several sender rules are stricter.
void automatic() { g_Context.unitaryMode = 0; }

// The name becomes the suffix of the test's name, so it must be unique in its table and made of
// letters, digits and underscores.
struct SenderCase {
    const char* name;
    Setup setup;
    bool startable;
    int textId;  // 0: the status text and error flag stay as they were
};
// GoogleTest finds this by argument lookup and prints the case name on failure; without it the
// struct would be dumped as raw bytes.
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class SenderStartable : public StartabilityTest, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderStartable, DecidesAndExplains) {
    const SenderCase& c = GetParam();
    c.setup(g_Context.sender[kRow], g_Context.receiver[kRow]);
    SenderRuntimeRecord& rec = g_SenderRecords[kRow];
    // Leftovers from an imagined earlier run: they make it visible whether the check wrote a text,
    // cleared the flag or left both alone.
    rec.statusText.set("earlier");
    rec.errorFlag = 1;
    EXPECT_EQ(IsSenderCnxStartable(kRow), c.startable);
    // There are three outcomes. A refusal with a message puts the same text in the record and on
    // the page and keeps the flag at 1. A silent refusal leaves text and flag alone. A startable
    // row keeps the text but has its flag cleared to 0.
    if (c.textId != 0) {
        EXPECT_EQ(rec.statusText.str(), MessageText(c.textId));
        EXPECT_EQ(g_SenderStatusTexts.text(kRow), MessageText(c.textId));
        EXPECT_EQ(rec.errorFlag.load(), 1);
    } else {
        EXPECT_EQ(rec.statusText.str(), "earlier");
        EXPECT_EQ(g_SenderStatusTexts.text(kRow), "");
        EXPECT_EQ(rec.errorFlag.load(), c.startable ? 0 : 1);
    }
}

// The table pairs a refusal with its nearest allowed neighbour where there is one: senderOff
// refuses in Automatic but not in Unitary mode, and multicast refuses TCP but not UDP. The ports 0
// and 65536 lie just outside the valid range 1 to 65535.
INSTANTIATE_TEST_SUITE_P(Cases, SenderStartable, ::testing::Values(
    SenderCase{"startable", [](auto&, auto&) {}, true, 0},
    SenderCase{"port_zero", [](auto& s, auto&) { s.port = 0; }, false, 0},
    SenderCase{"port_65536", [](auto& s, auto&) { s.port = 65536; }, false, 0},
    SenderCase{"off_in_automatic", [](auto& s, auto&) { s.senderOff = 1; automatic(); }, false, 0},
    SenderCase{"off_in_unitary", [](auto& s, auto&) { s.senderOff = 1; }, true, 0},
    SenderCase{"unusable_address", [](auto&, auto&) { g_SenderAddressRows[kRow].m_bAddressUnusable = 1; }, false, 0},
    SenderCase{"unusable_without_page", [](auto&, auto&) {
        // The unusable mark belongs to the page's row, so it stops counting once the page is gone
        // and the row starts.
        g_SenderAddressRows[kRow].m_bAddressUnusable = 1;
        g_SenderPageState.m_bExists = false;
    }, true, 0},
    SenderCase{"port_invalid", [](auto& s, auto&) { s.portInvalid = 1; }, false, 0},
    SenderCase{"sctp_automatic", [](auto& s, auto&) { sctp(s); automatic(); }, false, 61283},
    SenderCase{"icmp_automatic", [](auto& s, auto&) {
        s.protocol = static_cast<std::int32_t>(TrafficProtocol::Icmp);
        automatic();
    }, false, 61284},
    SenderCase{"sctp_unitary", [](auto& s, auto&) { sctp(s); }, true, 0},
    SenderCase{"sctp_while_receiver_sctp", [](auto& s, auto& r) {
        // Both sides set to SCTP is not enough for this refusal; the receiver page must also be
        // receiving, which is what makes its SCTP row hold the protocol.
        sctp(s);
        sctp(r);
        g_ReceiverPageState.m_bReceiving = true;
    }, false, 61282},
    SenderCase{"no_address", [](auto& s, auto&) { SET(s.address, "NO_ADDRESS"); }, false, 0},
    SenderCase{"empty_address", [](auto& s, auto&) { SET(s.address, ""); }, false, 0},
    SenderCase{"multicast_tcp", [](auto& s, auto&) { s.isMulticast = 1; tcp(s); }, false, 61273},
    SenderCase{"multicast_udp", [](auto& s, auto&) { s.isMulticast = 1; }, true, 0},
    SenderCase{"broadcast_tcp", [](auto& s, auto&) { s.isBroadcast = 1; tcp(s); }, false, 61274},
    SenderCase{"ipv6_unicast_undefined", [](auto& s, auto&) { s.isIPv6 = 1; }, false, 61271},
    SenderCase{"ipv6_multicast_undefined", [](auto& s, auto&) { s.isIPv6 = 1; s.isMulticast = 1; }, true, 0},
    SenderCase{"ipv6_unicast_interface", [](auto& s, auto&) {
        // Same row as ipv6_unicast_undefined, which is refused with 61271; naming an interface is
        // the one difference and lets it start.
        s.isIPv6 = 1;
        SET(s.interfaceName, "eth0 (IPv6 Address: 2001:db8::1)");
    }, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A reason of 0 does not mean startable: no_address is refused with 0 as well, so a caller has to
// look at the returned bool.
struct ReceiverCase {
    const char* name;
    Setup setup;
    bool startable;
    int reason;
};
void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.name; }

class ReceiverStartable : public StartabilityTest, public ::testing::WithParamInterface<ReceiverCase> {};

TEST_P(ReceiverStartable, DecidesWithReason) {
    const ReceiverCase& c = GetParam();
    c.setup(g_Context.sender[kRow], g_Context.receiver[kRow]);
    // 99 is no reason used in the table, so a check that forgot to write the reason would fail
    // even for the cases that expect 0.
    int reason = 99;
    EXPECT_EQ(IsReceiverCnxStartable(kRow, &reason), c.startable);
    EXPECT_EQ(reason, c.reason);
}

// These two write what the page shows as selected, not the configuration. A case that needs the
// check to see TCP by page selection calls this one, while multicast_tcp changes the configuration
// through tcp().
void selectProtocol(ReceiverProtocolSelection p) { g_ReceiverPageState.m_ProtocolSelection[kRow] = static_cast<std::int32_t>(p); }
void selectMode(ReceiverWorkingMode m) { g_ReceiverPageState.m_ModeSelection[kRow] = static_cast<std::int32_t>(m); }

INSTANTIATE_TEST_SUITE_P(Cases, ReceiverStartable, ::testing::Values(
    ReceiverCase{"startable", [](auto&, auto&) {}, true, 0},
    ReceiverCase{"empty_field", [](auto&, auto&) { g_ReceiverPageState.m_AddressHasText[kRow] = false; }, false, 5},
    ReceiverCase{"any_address", [](auto&, auto& r) { SET(r.address, "ANY_ADDRESS"); }, true, 0},
    ReceiverCase{"no_address", [](auto&, auto& r) { SET(r.address, "NO_ADDRESS"); }, false, 0},
    ReceiverCase{"sctp_while_sender_sctp", [](auto& s, auto& r) {
        // The mirror of the sender's SCTP conflict: here the sender row's sctpResume is what marks
        // its side as holding SCTP, giving reason 18.
        sctp(r);
        sctp(s);
        g_SenderRecords[kRow].sctpResume = 1;
    }, false, 18},
    ReceiverCase{"unusable_address", [](auto&, auto&) { g_ReceiverAddressRows[kRow].m_bAddressUnusable = 1; }, false, 6},
    ReceiverCase{"port_zero", [](auto&, auto& r) { r.port = 0; }, false, 4},
    ReceiverCase{"tcp_on_transfer_port", [](auto&, auto& r) {
        // 2500 is the fileTransferPort set by the fixture. TCP on that port clashes with reason 3,
        // while the next case shows that UDP may use the same number.
        r.port = 2500;
        selectProtocol(ReceiverProtocolSelection::Tcp);
    }, false, 3},
    ReceiverCase{"udp_on_transfer_port", [](auto&, auto& r) { r.port = 2500; }, true, 0},
    ReceiverCase{"disabled", [](auto&, auto&) { selectMode(ReceiverWorkingMode::Disable); }, false, 1},
    ReceiverCase{"sctp_echoer", [](auto&, auto&) {
        // Two single choices that are refused together: SCTP with the Echoer mode gives 15.
        selectProtocol(ReceiverProtocolSelection::Sctp);
        selectMode(ReceiverWorkingMode::Echoer);
    }, false, 15},
    ReceiverCase{"sctp_ipv6", [](auto&, auto& r) {
        selectProtocol(ReceiverProtocolSelection::Sctp);
        r.isIPv6 = 1;
    }, false, 17},
    ReceiverCase{"echoer_file_blank_name", [](auto&, auto& r) {
        // A file mode needs a file name, and a name of one blank counts as none.
        selectMode(ReceiverWorkingMode::EchoerFile);
        SET(r.fileName, " ");
    }, false, 7},
    ReceiverCase{"absorber_file_named", [](auto&, auto& r) {
        selectMode(ReceiverWorkingMode::AbsorberFile);
        SET(r.fileName, "/tmp/in.bin");
    }, true, 0},
    ReceiverCase{"multicast_tcp", [](auto&, auto& r) { r.isMulticast = 1; tcp(r); }, false, 6},
    ReceiverCase{"multicast_udp", [](auto&, auto& r) { r.isMulticast = 1; }, true, 0},
    ReceiverCase{"broadcast", [](auto&, auto& r) { r.isBroadcast = 1; }, false, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// The null pointer is tried while the page is still up, so that refusal comes from the pointer
// alone. Without the page the reason must stay 99, so callers can't rely on it being written after
// every refusal.
TEST_F(StartabilityTest, ReceiverWithoutPageOrReasonIsRefusedUntouched) {
    int reason = 99;
    EXPECT_FALSE(IsReceiverCnxStartable(kRow, nullptr));
    g_ReceiverPageState.m_bExists = false;
    EXPECT_FALSE(IsReceiverCnxStartable(kRow, &reason));
    EXPECT_EQ(reason, 99);
    EXPECT_FALSE(CanStartAnyReceiverCnx());
}

// The setup takes no rows because these cases work on several global records at once.
struct FlowCase {
    const char* name;
    std::function<void()> setup;
    bool transmitting;
};
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class SenderTransmitting : public StartabilityTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(SenderTransmitting, FollowsRunningAndStatus) {
    GetParam().setup();
    EXPECT_EQ(IsAnySenderCnxTransmitting(), GetParam().transmitting);
}

// Sets both values because the transmitting test weighs them together: a running record still
// doesn't count while it is waiting for an echo, failed or reset.
void running(int n, SenderStatus s) {
    g_SenderRecords[n].running = 1;
    g_SenderRecords[n].status = static_cast<std::int32_t>(s);
}

// Connecting is the case to watch: with row 3 left at its default protocol it does not count as
// transmitting, but once the row is SCTP it does.
INSTANTIATE_TEST_SUITE_P(Cases, SenderTransmitting, ::testing::Values(
    FlowCase{"idle", [] {}, false},
    FlowCase{"sending", [] { running(1, SenderStatus::Sending); }, true},
    FlowCase{"all_waiting_echo", [] { running(1, SenderStatus::WaitingEcho); running(5, SenderStatus::WaitingEcho); }, false},
    FlowCase{"failed_and_reset", [] { running(1, SenderStatus::Failed); running(2, SenderStatus::ResetByRemote); }, false},
    FlowCase{"connecting_tcp", [] { running(3, SenderStatus::Connecting); }, false},
    FlowCase{"connecting_sctp", [] { sctp(g_Context.sender[3]); running(3, SenderStatus::Connecting); }, true},
    FlowCase{"automatic_thread_alive", [] {
        // WaitingEcho alone gave false in the Unitary case above; in Automatic mode a live thread
        // makes the same status count.
        automatic();
        running(1, SenderStatus::WaitingEcho);
        g_SenderRecords[1].threadActive = 1;
    }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartabilityTest, CountsAndAnyTests) {
    // Row kRow is the only startable one (the others keep "NO_ADDRESS").
    EXPECT_EQ(CountStartableIdleSenderCnx(), 1);
    EXPECT_TRUE(CanStartAnySenderCnx());
    EXPECT_FALSE(IsAnySenderCnxActive());
    EXPECT_TRUE(CanStartAnyReceiverCnx());

    // Only the status changes, running stays 0. That is enough to take the row out of the idle
    // count and into the active one.
    g_SenderRecords[kRow].status = static_cast<std::int32_t>(SenderStatus::WaitingEcho);
    EXPECT_FALSE(CanStartAnySenderCnx());
    EXPECT_EQ(CountStartableIdleSenderCnx(), 0);
    EXPECT_EQ(CountActiveSenderCnx(), 1);
    EXPECT_TRUE(IsAnySenderCnxActive());

    g_SenderRecords[kRow].status = 0;
    // Row 9 has no active status, so the count stays 0, yet the any-test says true because it also
    // looks at sctpBusy. The two functions are not interchangeable.
    g_SenderRecords[9].sctpBusy = 1;
    EXPECT_TRUE(IsAnySenderCnxActive());
    EXPECT_EQ(CountActiveSenderCnx(), 0);
}

TEST_F(StartabilityTest, SctpFreedomOfEachSide) {
    sctp(g_Context.sender[4]);
    EXPECT_TRUE(IsSctpFreeOnSenderSide());
    automatic();
    // An SCTP row alone leaves the sender side free; a running Automatic mode takes it. Each
    // blocker is then cleared before the next is tried, so that one cause is tested at a time.
    g_Context.automaticRunning = 1;
    EXPECT_FALSE(IsSctpFreeOnSenderSide());
    g_Context.automaticRunning = 0;
    g_SenderRecords[4].sctpBusy = 1;
    EXPECT_FALSE(IsSctpFreeOnSenderSide());
    g_Context.unitaryMode = 1;
    EXPECT_TRUE(IsSctpFreeOnSenderSide());  // the busy flag counts in the Automatic mode only

    sctp(g_Context.receiver[7]);
    EXPECT_TRUE(IsSctpFreeOnReceiverSide());
    g_ReceiverPageState.m_bReceiving = true;
    EXPECT_FALSE(IsSctpFreeOnReceiverSide());
    // m_bReceiving is still true here, so this shows that a page that is gone frees the protocol
    // whatever its flag says.
    g_ReceiverPageState.m_bExists = false;
    EXPECT_TRUE(IsSctpFreeOnReceiverSide());
}

}  // namespace
