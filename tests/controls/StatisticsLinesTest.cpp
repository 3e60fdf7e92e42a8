// The statistics tables' line computation: every statistic in both unit systems and with
// scientific display, "N/A" by protocol, the line kinds by status and their record effects, the
// receiver lines and the destination list.
#include "controls/StatisticsLines.h"

#include "widgets/SystemColors.h"
#include "core/Settings.h"

#include <gtest/gtest.h>
#include <functional>
#include <ostream>

using namespace controls;

namespace {
constexpr int kTcp = 0, kUdp = 1, kIcmp = 2, kSctp = 3;

// A startable UDP row that is sending, with a value in every statistic.
SenderLineInputs sending() {
    SenderLineInputs in;
    in.startable = true;
    in.protocol = kUdp;
    in.running = true;
    in.status = 1;
    in.rttValid = true;
    in.txBitRate = 1'500'000.0;
    in.txPacketRate = 125.0;
    in.rxBitRate = 2'000.0;
    in.rxPacketRate = 12.0;
    in.bytesSent = 3'000'000;
    in.bytesReceived = 512;
    in.packetsSent = 12'345'678;
    in.packetsReceived = 42;
    in.remainingVolume = 2048.0;
    in.volumeToSend = 150'000.0;
    in.rttMean = 12.0;
    in.jitterMean = 3.0;
    in.sequenceErrors = 123'456.0;
    return in;
}

SenderColumns only(int statistic) { return {statistic, -1, -1, -1, -1, -1, -1}; }

class UnitsGuard {
public:
    UnitsGuard(int binary, int scientific) {
        applyUsedUnit(binary);
        g_ScientificDisplay = scientific;
    }
    ~UnitsGuard() {
        applyUsedUnit(0);
        g_ScientificDisplay = 0;
    }
};

struct CellCase {
    const char* name;
    int statistic;
    int protocol;
    int binary;
    int scientific;
    std::function<void(SenderLineInputs&)> change;
    const char* want;
};
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }
class SenderStatistic : public ::testing::TestWithParam<CellCase> {};
}  // namespace

TEST_P(SenderStatistic, ShowsItsValueOrNotAvailable) {
    const CellCase& c = GetParam();
    UnitsGuard units(c.binary, c.scientific);
    SenderLineInputs in = sending();
    in.protocol = c.protocol;
    if (c.change) {
        c.change(in);
    }
    const SenderLineResult r = computeSenderLine(in, only(c.statistic));
    ASSERT_EQ(r.line.kind, StatisticsLine::Kind::Values);
    EXPECT_EQ(r.line.cells[0].text, c.want);
    EXPECT_EQ(r.line.cells[0].kind, std::string(c.want) == "N/A" ? StatisticsCell::Kind::NotAvailable
                                                                   : StatisticsCell::Kind::Value);
    EXPECT_EQ(r.line.cells[1].kind, StatisticsCell::Kind::None);
}

INSTANTIATE_TEST_SUITE_P(Cells, SenderStatistic, ::testing::Values(
    CellCase{"tx_rate_decimal", 0, kUdp, 0, 0, {}, "1.50 Mb/s"},
    CellCase{"tx_rate_binary", 0, kUdp, 1, 0, {}, "1.43 Mib/s"},
    CellCase{"tx_rate_icmp", 0, kIcmp, 0, 0, {}, "N/A"},
    CellCase{"tx_rate_none", 0, kUdp, 0, 0, [](SenderLineInputs& in) { in.txBitRate = -1.0; }, "N/A"},
    CellCase{"tx_packet_rate", 1, kUdp, 0, 0, {}, "125 p/s"},
    CellCase{"tx_packet_rate_tcp", 1, kTcp, 0, 0, {}, "N/A"},
    CellCase{"tx_volume_decimal", 2, kUdp, 0, 0, {}, "3.00 MB"},
    CellCase{"tx_volume_binary", 2, kTcp, 1, 0, {}, "2.86 MiB"},
    CellCase{"tx_volume_icmp", 2, kIcmp, 0, 0, {}, "N/A"},
    CellCase{"tx_packets_grouped", 3, kUdp, 0, 0, {}, "12,345,678"},
    CellCase{"tx_packets_scientific", 3, kUdp, 0, 1, {}, "1.2e+07"},
    CellCase{"tx_packets_below_ten_million", 3, kUdp, 0, 1,
             [](SenderLineInputs& in) { in.packetsSent = 9'999'999; }, "9999999"},
    CellCase{"tx_packets_ten_million", 3, kUdp, 0, 0,
             [](SenderLineInputs& in) { in.packetsSent = 10'000'000; }, "10,000,000"},
    CellCase{"tx_packets_billion", 3, kUdp, 0, 0,
             [](SenderLineInputs& in) { in.packetsSent = 1'000'000'000; }, "1.0e+09"},
    CellCase{"tx_packets_tcp", 3, kTcp, 0, 0, {}, "N/A"},
    CellCase{"rx_rate", 4, kTcp, 0, 0, {}, "2.00 kb/s"},
    CellCase{"rx_rate_sctp", 4, kSctp, 0, 0, {}, "N/A"},
    CellCase{"rx_packet_rate", 5, kUdp, 0, 0, {}, "12 p/s"},
    CellCase{"rx_packet_rate_icmp", 5, kIcmp, 0, 0, {}, "N/A"},
    CellCase{"rx_volume", 6, kUdp, 0, 0, {}, "512 B"},
    CellCase{"rx_volume_sctp", 6, kSctp, 0, 0, {}, "N/A"},
    CellCase{"rx_packets", 7, kIcmp, 0, 0, {}, "42"},
    CellCase{"rx_packets_tcp", 7, kTcp, 0, 0, {}, "N/A"},
    CellCase{"remaining_volume", 8, kUdp, 0, 0, {}, "2.05 kB"},
    CellCase{"remaining_volume_binary_rtt", 8, kUdp, 1, 0, [](SenderLineInputs& in) { in.rttOption = true; },
             "\xC2\xB1 2.00 kiB"},
    CellCase{"remaining_volume_negative", 8, kUdp, 0, 0, [](SenderLineInputs& in) { in.remainingVolume = -1.0; }, "N/A"},
    CellCase{"volume_to_send", 9, kTcp, 0, 0, {}, "150 kB"},
    CellCase{"volume_to_send_icmp", 9, kIcmp, 0, 0, {}, "N/A"},
    CellCase{"rtt", 10, kIcmp, 0, 0, {}, "12 ms"},
    CellCase{"rtt_not_valid", 10, kUdp, 0, 0, [](SenderLineInputs& in) { in.rttValid = false; }, "N/A"},
    CellCase{"jitter", 11, kUdp, 0, 0, {}, "3 ms"},
    CellCase{"jitter_icmp", 11, kIcmp, 0, 0, {}, "N/A"},
    CellCase{"sequence_errors_exponent", 12, kUdp, 0, 0, {}, "1.23e+05"},
    CellCase{"sequence_errors_plain", 12, kUdp, 0, 0, [](SenderLineInputs& in) { in.sequenceErrors = 99'999.0; }, "99999"},
    CellCase{"sequence_errors_no_rx_rate", 12, kUdp, 0, 0, [](SenderLineInputs& in) { in.rxPacketRate = -1.0; }, "N/A"},
    CellCase{"sequence_errors_sctp", 12, kSctp, 0, 0, {}, "N/A"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
struct KindCase {
    const char* name;
    std::function<void(SenderLineInputs&)> change;
    StatisticsLine::Kind kind;
    ColorRef color;
    bool separators;
    SenderLineEffects effects;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
class SenderLineKind : public ::testing::TestWithParam<KindCase> {};

void status(SenderLineInputs& in, int s) {
    in.status = s;
    in.running = s != 0;
    in.statusText = "Connection refused";
}
}  // namespace

TEST_P(SenderLineKind, FollowsStatusAndFlags) {
    const KindCase& c = GetParam();
    SenderLineInputs in = sending();
    c.change(in);
    const SenderLineResult r = computeSenderLine(in, {0, 1, -1, 3, 4, 5, 6});
    EXPECT_EQ(r.line.kind, c.kind);
    if (c.kind != StatisticsLine::Kind::Empty) {
        EXPECT_EQ(r.line.color, c.color);
    }
    using Seps = std::array<bool, 7>;
    const Seps want = c.separators ? Seps{true, true, false, true, true, true, false} : Seps{};
    EXPECT_EQ(r.line.separators, want);
    EXPECT_EQ(r.effects.clearErrorFlag, c.effects.clearErrorFlag);
    EXPECT_EQ(r.effects.setErrorFlag, c.effects.setErrorFlag);
    EXPECT_EQ(r.effects.setShownRunning, c.effects.setShownRunning);
    EXPECT_EQ(r.effects.startButtonEnabled, c.effects.startButtonEnabled);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SenderLineKind, ::testing::Values(
    KindCase{"off_in_automatic_mode", [](SenderLineInputs& in) { in.startable = false; in.senderOff = true; in.unitaryMode = false; },
             StatisticsLine::Kind::Text, kErrorText, false, {false, false, false, false}},
    KindCase{"not_startable_with_reason", [](SenderLineInputs& in) { in.startable = false; in.errorFlag = true; in.statusText = "x"; },
             StatisticsLine::Kind::Text, kIdleGrey, false, {false, false, false, false}},
    KindCase{"not_startable_without_reason", [](SenderLineInputs& in) { in.startable = false; },
             StatisticsLine::Kind::Empty, kNavy, true, {false, false, false, false}},
    KindCase{"idle_after_failure_keeps_text", [](SenderLineInputs& in) { status(in, 0); in.errorFlag = true; },
             StatisticsLine::Kind::Text, kIdleGrey, false, {false, false, false, true}},
    KindCase{"idle_clear_on_stop", [](SenderLineInputs& in) { status(in, 0); in.clearOnStop = true; },
             StatisticsLine::Kind::Empty, kNavy, true, {false, false, false, true}},
    KindCase{"idle_values_grey", [](SenderLineInputs& in) { status(in, 0); },
             StatisticsLine::Kind::Values, kIdleGrey, true, {false, false, false, true}},
    KindCase{"sending_values_navy", [](SenderLineInputs& in) { in.errorFlag = true; },
             StatisticsLine::Kind::Values, kNavy, true, {true, false, true, true}},
    KindCase{"connecting_text_navy", [](SenderLineInputs& in) { status(in, 2); },
             StatisticsLine::Kind::Text, kNavy, false, {false, false, false, true}},
    KindCase{"failed_text_error", [](SenderLineInputs& in) { status(in, 3); },
             StatisticsLine::Kind::Text, kErrorText, false, {false, true, false, true}},
    KindCase{"waiting_echo_after_error", [](SenderLineInputs& in) { status(in, 4); in.errorFlag = true; },
             StatisticsLine::Kind::Text, kErrorText, false, {false, false, false, true}},
    KindCase{"waiting_echo_shown_running", [](SenderLineInputs& in) { status(in, 4); in.shownRunning = true; },
             StatisticsLine::Kind::Values, kNavy, true, {false, false, false, true}},
    KindCase{"waiting_echo_never_shown", [](SenderLineInputs& in) { status(in, 4); },
             StatisticsLine::Kind::Empty, kNavy, true, {false, false, false, true}},
    KindCase{"reset_by_remote", [](SenderLineInputs& in) { status(in, 5); },
             StatisticsLine::Kind::Text, kErrorText, false, {false, true, false, true}},
    KindCase{"unknown_status", [](SenderLineInputs& in) { status(in, 9); },
             StatisticsLine::Kind::Empty, kNavy, false, {false, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatisticsLines, EmptySlotShowsNothingAndHasNoHeading) {
    const SenderLineResult r = computeSenderLine(sending(), {0, -1, 2, -1, -1, -1, -1});
    EXPECT_EQ(r.line.cells[1].kind, StatisticsCell::Kind::None);
    EXPECT_FALSE(r.line.separators[1]);
    EXPECT_TRUE(r.line.separators[0]);
    EXPECT_STREQ(statisticName(true, -1), "");
    EXPECT_STREQ(statisticName(true, 13), "");
    EXPECT_STREQ(statisticName(true, 10), "\nRTT");
    EXPECT_STREQ(statisticName(false, 8), "Data Not Echoed");
}

namespace {
ReceiverLineInputs receiving() {
    ReceiverLineInputs in;
    in.receiving = true;
    in.protocol = kUdp;
    in.started = true;
    in.callAccepted = true;
    in.startOk = true;
    in.firstHeaderSeen = true;
    in.txBitRate = 8'000.0;
    in.rxBitRate = 16'000.0;
    in.rxPacketRate = 2.0;
    in.txPacketRate = 1.0;
    in.notEchoed = 300;
    in.jitterMean = 5.0;
    return in;
}

struct ReceiverCase {
    const char* name;
    std::function<void(ReceiverLineInputs&)> change;
    ReceiverColumns columns;
    StatisticsLine::Kind kind;
    std::string textOrFirstCell;
};
void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.name; }
class ReceiverLine : public ::testing::TestWithParam<ReceiverCase> {};
}  // namespace

TEST_P(ReceiverLine, ShowsValuesOrTheReason) {
    const ReceiverCase& c = GetParam();
    ReceiverLineInputs in = receiving();
    c.change(in);
    const StatisticsLine l = computeReceiverLine(in, c.columns);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.columnCount, kReceiverTableColumns);
    if (c.kind == StatisticsLine::Kind::Values) {
        EXPECT_EQ(l.cells[0].text, c.textOrFirstCell);
        EXPECT_EQ(l.rightMargin, 3);
        EXPECT_EQ(l.color, kNavy);
    } else if (c.kind == StatisticsLine::Kind::Text) {
        EXPECT_EQ(l.text, c.textOrFirstCell);
        EXPECT_EQ(l.color, kErrorText);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReceiverLine, ::testing::Values(
    ReceiverCase{"not_receiving", [](ReceiverLineInputs& in) { in.receiving = false; }, {0, 1, 2, 3, 4},
                 StatisticsLine::Kind::Empty, ""},
    ReceiverCase{"tx_rate", [](ReceiverLineInputs&) {}, {0, 1, 2, 3, 4}, StatisticsLine::Kind::Values, "8.00 kb/s"},
    ReceiverCase{"tx_rate_sctp", [](ReceiverLineInputs& in) { in.protocol = kSctp; }, {0, 1, 2, 3, 4},
                 StatisticsLine::Kind::Values, "N/A"},
    ReceiverCase{"rx_packet_rate_tcp", [](ReceiverLineInputs& in) { in.protocol = kTcp; }, {5, 1, 2, 3, 4},
                 StatisticsLine::Kind::Values, "N/A"},
    ReceiverCase{"not_echoed_absorber", [](ReceiverLineInputs&) {}, {8, 1, 2, 3, 4}, StatisticsLine::Kind::Values, "N/A"},
    ReceiverCase{"not_echoed_echoer", [](ReceiverLineInputs& in) { in.receiverMode = 2; }, {8, 1, 2, 3, 4},
                 StatisticsLine::Kind::Values, "300 B"},
    ReceiverCase{"jitter_without_header", [](ReceiverLineInputs& in) { in.firstHeaderSeen = false; }, {11, 1, 2, 3, 4},
                 StatisticsLine::Kind::Values, "N/A"},
    ReceiverCase{"sequence_errors", [](ReceiverLineInputs&) {}, {12, 1, 2, 3, 4}, StatisticsLine::Kind::Values, "0"},
    ReceiverCase{"tcp_inactivity", [](ReceiverLineInputs& in) { in.callAccepted = false; in.protocol = kTcp; in.status = 9; },
                 {0, 1, 2, 3, 4}, StatisticsLine::Kind::Text, "Problem: disconnection due to TCP inactivity (cf registry)."},
    ReceiverCase{"port_used", [](ReceiverLineInputs& in) { in.started = false; in.startOk = false; in.status = 16; },
                 {0, 1, 2, 3, 4}, StatisticsLine::Kind::Text, "Problem: the requested port is already used."},
    ReceiverCase{"inactivity_not_tcp", [](ReceiverLineInputs& in) { in.started = false; in.startOk = false; in.status = 9; },
                 {0, 1, 2, 3, 4}, StatisticsLine::Kind::Text, ""},
    ReceiverCase{"waiting_for_a_call", [](ReceiverLineInputs& in) { in.callAccepted = false; }, {0, 1, 2, 3, 4},
                 StatisticsLine::Kind::Empty, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationLine, CutsLongNamesAndColoursByState) {
    const TextWidth sixPixels = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    DestinationLineInputs in;
    in.address = std::string(60, 'h');
    in.port = 5001;
    in.protocol = kUdp;
    DestinationLine l = computeDestinationLine(in, sixPixels);
    EXPECT_EQ(l.address, std::string(27, 'h') + "...");
    EXPECT_EQ(l.addressColor, kNavy);
    EXPECT_EQ(l.port, "5001");
    in.status = 1;
    in.port = 0;
    in.invalidShown = true;
    in.addressUnusable = true;
    l = computeDestinationLine(in, sixPixels);
    EXPECT_EQ(l.addressColor, kRed);
    EXPECT_EQ(l.portColor, kRed);
    in.invalidShown = false;
    in.port = 80;
    in.protocol = kIcmp;
    l = computeDestinationLine(in, sixPixels);
    EXPECT_EQ(l.addressColor, GetSysColor(kColorGrayText));
    EXPECT_EQ(l.port, "N/A");
    // A font too wide for even "..." ends at no character instead of running on.
    EXPECT_EQ(cutAddress("example.org", 2, sixPixels), "...");
    EXPECT_EQ(cutAddress("short", 180, sixPixels), "short");
}
