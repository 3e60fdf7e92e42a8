/*
 * Compares the text of the statistics export with exact strings: session header, title line, line
 * start, and the columns of sender and receiver. The column functions append to a string and put a
 * tab before each field, so their output can follow a line start. The sender cases vary one
 * running UDP view and change just the fields that lead to another format. Tabs, decimals, line
 * ends and N/A marks are all part of the comparison, so a small change of format fails here.
 */
#include "engine/export/ExportLine.h"

#include <gtest/gtest.h>

namespace {

StatisticFlags all() {
    StatisticFlags f{};
    f.fill(1);
    return f;
}

// Month 2 and day 3 differ, so swapping them would show; the single digits and the 42 ms check the
// zero padding.
const ExportTime kTime{2027, 2, 3, 14, 5, 9, 42};

}  // namespace

TEST(ExportLine, SessionHeaderReadsMonthFirstInUtc) {
    EXPECT_EQ(exportSessionHeader(ExportSide::Sender, kTime),
              "\r\nStarting session 02/03/2027 at 14:05:09.042 (UTC Time)\r\nFlowmillV2 Sender\r\n");
    EXPECT_EQ(exportSessionHeader(ExportSide::Receiver, kTime),
              "\r\nStarting session 02/03/2027 at 14:05:09.042 (UTC Time)\r\nFlowmillV2 Receiver\r\n");
}

TEST(ExportLine, TitleLinesOfBothSidesAndUnits) {
    const ExportUnits decimal{false, "kb/s", "kB"};
    EXPECT_EQ(exportTitleLine(ExportSide::Sender, all(), decimal),
              "Connection #i (Protocol)\tDate\tTime\tTx Throughput (kb/s)\tTx Pkts Throughput (Pkts/s)"
              "\tTx Volume (Bytes)\tTx Packets (Pkts)\tRx Throughput (kb/s)\tRx Pkts Throughput (Pkts/s)"
              "\tRx Volume (Bytes)\tRx Packets (Pkts)\tRemaining Volume (kB)\tVolume To Send (kB)"
              "\tRTT (ms)\tJitter (ms)\tSeq. Num. Errors\r\n");
    StatisticFlags some{};
    // A flag's position means a different column on each side. In title order, 8 is Remaining
    // Volume for the sender but Data Not Echoed for the receiver, and 10 is RTT for the one but
    // Volume To Send for the other.
    some[0] = some[8] = some[10] = some[12] = 1;
    const ExportUnits binary{true, "Kib/s", "KiB"};
    EXPECT_EQ(exportTitleLine(ExportSide::Receiver, some, binary),
              "Connection #i (Protocol)\tDate\tTime\tTx Throughput (Kib/s)\tData Not Echoed (KiB)"
              "\tVolume To Send (KiB)\tSeq. Num. Errors\r\n");
}

TEST(ExportLine, LineStartWithMarkers) {
    // Rows count from 0 inside the program and from 1 in the text, with two digits: 0 becomes #01
    // and 15 becomes #16.
    EXPECT_EQ(exportLineStart(0, TrafficProtocol::Tcp, ExportMarker::None, kTime),
              "Connection #01 (TCP)\t02/03/2027\t14:05:09.042");
    EXPECT_EQ(exportLineStart(15, TrafficProtocol::Udp, ExportMarker::Start, kTime),
              "Connection #16 (UDP) START\t02/03/2027\t14:05:09.042");
    EXPECT_EQ(exportLineStart(4, TrafficProtocol::Icmp, ExportMarker::Error, kTime),
              "Connection #05 (ICMP) ERROR\t02/03/2027\t14:05:09.042");
}

struct SenderCase {
    const char* name;
    SenderExportView view;
    bool binary;
    bool eventLine;
    const char* want;
};

void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class SenderColumns : public ::testing::TestWithParam<SenderCase> {};

TEST_P(SenderColumns, Formats) {
    const SenderCase& c = GetParam();
    std::string out;
    appendSenderColumns(out, c.view, all(), ExportUnits{c.binary, "", ""}, c.eventLine);
    EXPECT_EQ(out, c.want);
}

// The base view for the cases below. Its figures show the scaling: 2048000 bit/s is 2048.00 in
// decimal units and 2000.00 in binary ones, and a volume of 5000 is 5.00 or 4.88. The byte count
// exceeds 32 bits, and the means of 12.9 and 3.2 are cut to 12 and 3, not rounded.
SenderExportView udpRunning() {
    SenderExportView v;
    v.protocol = TrafficProtocol::Udp;
    v.started = true;
    v.txBitRate = 2048000.0;
    v.txPacketRate = 99.6;
    v.rxBitRate = 1024000.0;
    v.rxPacketRate = 50.25;
    v.bytesSent = 123456789012LL;
    v.packetsSent = 1000;
    v.bytesReceived = 500;
    v.packetsReceived = 5;
    v.remainingVolume = 5000.0;
    v.volumeToSend = 10000.0;
    v.rttValid = true;
    v.headerSeen = true;
    v.rttMean = 12.9;
    v.jitterMean = 3.2;
    v.sequenceErrors = 2.0;
    return v;
}

// For ICMP only the packet counts, the RTT and the sequence errors keep their values; the other
// columns read N/A.
SenderExportView icmp() {
    SenderExportView v = udpRunning();
    v.protocol = TrafficProtocol::Icmp;
    return v;
}

// The view still holds the running figures, so the zeros expected for rates and volumes show that
// the started flag overrides them.
SenderExportView tcpIdle() {
    SenderExportView v = udpRunning();
    v.protocol = TrafficProtocol::Tcp;
    v.started = false;
    v.rttValid = false;
    v.headerSeen = false;
    return v;
}

// The RTT option puts the single byte 0xB1 and a space before both volume columns, and a negative
// mean reads N/A. That byte alone is not valid UTF-8, so the expected text must stay a byte
// string.
SenderExportView udpRtt() {
    SenderExportView v = udpRunning();
    v.rttOption = true;
    v.rttMean = -1.0;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderColumns,
    ::testing::Values(
        SenderCase{"udp_periodic", udpRunning(), false, false,
                   "\t2048.00\t99.60\t123456789012\t1000\t1024.00\t50.25\t500\t5\t5.00\t10.00\t12\t3\t2"},
        SenderCase{"udp_event_integer_rates", udpRunning(), false, true,
                   "\t2048.00\t99\t123456789012\t1000\t1024.00\t50\t500\t5\t5.00\t10.00\t12\t3\t2"},
        SenderCase{"binary_units", udpRunning(), true, false,
                   "\t2000.00\t99.60\t123456789012\t1000\t1000.00\t50.25\t500\t5\t4.88\t9.77\t12\t3\t2"},
        SenderCase{"icmp_na", icmp(), false, false,
                   "\tN/A\tN/A\tN/A\t1000\tN/A\tN/A\tN/A\t5\tN/A\tN/A\t12\tN/A\t2"},
        SenderCase{"tcp_not_started_zeros", tcpIdle(), false, false,
                   "\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\t0.00\tN/A\tN/A\tN/A"},
        SenderCase{"rtt_option_and_no_value", udpRtt(), false, false,
                   "\t2048.00\t99.60\t123456789012\t1000\t1024.00\t50.25\t500\t5\t\xB1 5.00\t\xB1 10.00\tN/A\t3\t2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportLine, UdpNotStartedWritesZerosWhereNotNa) {
    SenderExportView v = udpRunning();
    v.started = false;
    std::string out;
    appendSenderColumns(out, v, all(), ExportUnits{}, false);
    // Stopping zeroes the rates, counts and volumes, but RTT, jitter and sequence errors are still
    // written from the view.
    EXPECT_EQ(out, "\t0.00\t0\t0.00\t0\t0.00\t0\t0.00\t0\t0.00\t0.00\t12\t3\t2");
}

TEST(ExportLine, NullThroughputWithBytesIsReported) {
    SenderExportView v = udpRunning();
    v.txBitRate = 0.0;
    std::string out;
    // The result is true when bytes have been sent yet the bit rate is zero. Both calls append to
    // the same string, which is not looked at here.
    EXPECT_TRUE(appendSenderColumns(out, v, all(), ExportUnits{}, false));
    v.txBitRate = 1.0;
    EXPECT_FALSE(appendSenderColumns(out, v, all(), ExportUnits{}, false));
}

TEST(ExportLine, ReceiverColumnsByModeAndProtocol) {
    // One view serves all three steps, so fields set here carry over unless a later step changes
    // them.
    ReceiverExportView v;
    v.protocol = TrafficProtocol::Tcp;
    v.mode = ReceiverWorkingMode::Echoer;
    v.accepted = true;
    v.txBitRate = 8000.0;
    v.rxBitRate = 16000.0;
    v.bytesSent = 10;
    v.bytesReceived = 20;
    v.notEchoed = 7;
    std::string out;
    appendReceiverColumns(out, v, all(), ExportUnits{}, false);
    EXPECT_EQ(out, "\t8.00\tN/A\t10\tN/A\t16.00\tN/A\t20\tN/A\t7\tN/A\tN/A\tN/A\tN/A");

    // The old figures remain in the view, but without a call they are written as zeros, the
    // unechoed count included.
    v.accepted = false;  // a TCP row that serves no call yet
    out.clear();
    appendReceiverColumns(out, v, all(), ExportUnits{}, false);
    EXPECT_EQ(out, "\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0\tN/A\tN/A\tN/A\tN/A");

    // The bit rates and byte counts come from the first step, so 8.00, 10, 16.00 and 20 appear
    // again. In Generator mode the unechoed column turns to N/A, and the volumes of 1000 and 2000
    // appear as 1.00 and 2.00.
    v.protocol = TrafficProtocol::Udp;
    v.mode = ReceiverWorkingMode::Generator;
    v.accepted = true;
    v.txPacketRate = 2.5;
    v.rxPacketRate = 1.0;
    v.packetsSent = 3;
    v.packetsReceived = 4;
    v.remainingVolume = 1000.0;
    v.volumeToSend = 2000.0;
    v.firstHeaderSeen = true;
    v.jitterMean = 1.7;
    v.sequenceErrors = 0.0;
    out.clear();
    appendReceiverColumns(out, v, all(), ExportUnits{}, false);
    EXPECT_EQ(out, "\t8.00\t2.50\t10\t3\t16.00\t1.00\t20\t4\tN/A\t1.00\t2.00\t1\t0");
}
