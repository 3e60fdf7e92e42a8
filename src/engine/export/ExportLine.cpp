/*
 * Builds the text of the export: a session header, a title line, and data lines made of a line
 * start followed by statistic columns. The same StatisticFlags must be used for the title line and
 * the data lines, since both walk the indexes in order and skip the disabled ones. An enabled
 * statistic that does not apply still writes N/A or a zero, which keeps values under their titles.
 * The functions here only produce strings; writing them, and ending each data line, is left to the
 * caller.
 */
#include "engine/export/ExportLine.h"

#include "core/Formatting.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Titles as the statistics tables name their columns (line breaks included).
constexpr const char* kSenderTitles[kStatisticCount] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume", "Tx\nPackets", "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume", "Rx\nPackets", "Remaining Volume", "Volume To Send",
    "\nRTT", "\nJitter", "Seq. Num. Errors"};
// From index 8 on the order differs from the sender's: 8 is the data not echoed here but the
// remaining volume there, and there is no RTT column. Titles, units and the switch cases of the
// append functions share these indexes and must be changed together.
constexpr const char* kReceiverTitles[kStatisticCount] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume", "Tx\nPackets", "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume", "Rx\nPackets", "Data Not Echoed", "Remaining Volume",
    "Volume To Send", "\nJitter", "Seq. Num. Errors"};

// Rate and Size take their names from the caller's ExportUnits; the other units have fixed texts
// in exportTitleLine.
enum class Unit { Rate, PacketRate, Bytes, Packets, Size, Ms, None };
constexpr Unit kSenderUnits[kStatisticCount] = {Unit::Rate, Unit::PacketRate, Unit::Bytes, Unit::Packets,
                                                Unit::Rate, Unit::PacketRate, Unit::Bytes, Unit::Packets,
                                                Unit::Size, Unit::Size,       Unit::Ms,    Unit::Ms,
                                                Unit::None};
// Indexes 8 to 10 are all sizes here, while the sender has milliseconds at 10.
constexpr Unit kReceiverUnits[kStatisticCount] = {Unit::Rate, Unit::PacketRate, Unit::Bytes, Unit::Packets,
                                                  Unit::Rate, Unit::PacketRate, Unit::Bytes, Unit::Packets,
                                                  Unit::Size, Unit::Size,       Unit::Size,  Unit::Ms,
                                                  Unit::None};

// TCP is also the answer for a value outside the listed ones.
const char* protocolText(TrafficProtocol p) {
    switch (p) {
        case TrafficProtocol::Udp: return "UDP";
        case TrafficProtocol::Icmp: return "ICMP";
        case TrafficProtocol::Sctp: return "SCTP";
        case TrafficProtocol::Tcp: break;
    }
    return "TCP";
}

// The leading space belongs to the marker, so a line without one shows no gap before the tab.
const char* markerText(ExportMarker m) {
    switch (m) {
        case ExportMarker::Start: return " START";
        case ExportMarker::End: return " END";
        case ExportMarker::Error: return " ERROR";
        case ExportMarker::None: break;
    }
    return "";
}

// Column writers; each appends one "\t..." field.
struct Columns {
    // The caller's line itself, extended in place; a Columns object must not outlive it.
    std::string& out;

    void na() { out += "\tN/A"; }
    void zero() { out += "\t0"; }
    void zero2() { out += "\t0.00"; }
    // Exactly -1.0 means that there is no value. The comparison works because the mark is passed
    // along unchanged and never calculated.
    void f2(double v) {
        if (v == -1.0) return na();
        char b[64];
        std::snprintf(b, sizeof b, "\t%.2f", v);
        out += b;
    }
    // The fraction is cut, not rounded: 12.9 is written as 12.
    void integer(double v) {
        if (v == -1.0) return na();
        char b[32];
        std::snprintf(b, sizeof b, "\t%d", static_cast<int>(v));
        out += b;
    }
    // A counter has no "no value" mark, so this never writes N/A; callers decide that beforehand.
    void count(std::uint64_t v) {
        char b[32];
        std::snprintf(b, sizeof b, "\t%" PRId64, static_cast<std::int64_t>(v));
        out += b;
    }
    // Packet rates: integer part in event lines, two decimals in periodic lines.
    void rate(double v, bool eventLine) { eventLine ? integer(v) : f2(v); }
    // Volumes in size units; "± " before the value when the RTT header is on (the volume
    // then counts the headers too).
    void volume(double bytes, double u, bool rttOption) {
        // Tested before the division, after which the mark could no longer be recognised.
        if (bytes == -1.0) return na();
        // 0xB1 is the plus-minus sign as a single Latin-1 byte, so a line holding it is not valid
        // UTF-8. With a divisor of 1,000,000, 1,500,000 bytes are written as 1.50 after it.
        char b[64];
        if (rttOption)
            std::snprintf(b, sizeof b, "\t%c %.2f", static_cast<char>(0xB1), bytes / u);
        else
            std::snprintf(b, sizeof b, "\t%.2f", bytes / u);
        out += b;
    }
};

// Keeps the -1.0 mark out of the division, so that f2() still writes N/A for it.
double scaled(double bitRate, double u) { return bitRate == -1.0 ? -1.0 : bitRate / u; }

}  // namespace

std::string exportStatisticTitle(ExportSide side, int index) {
    if (index < 0 || index >= kStatisticCount) return {};
    // The table titles contain line breaks, which would split the title row of the file.
    return GetSingleLineTitle(side == ExportSide::Sender ? kSenderTitles[index] : kReceiverTitles[index]);
}

// Begins with a line break to set the session apart from earlier text, and ends with one so that
// the title line can follow directly. The month comes before the day.
std::string exportSessionHeader(ExportSide side, const ExportTime& t) {
    char b[160];
    std::snprintf(b, sizeof b,
                  "\r\nStarting session %2.2d/%2.2d/%4.4d at %2.2d:%2.2d:%2.2d.%3.3d (UTC Time)\r\nFlowmillV2 %s\r\n",
                  t.month, t.day, t.year, t.hour, t.minute, t.second, t.millisecond,
                  side == ExportSide::Sender ? "Sender" : "Receiver");
    return b;
}

// Depends on the side and the flags but not on a protocol, because one file holds lines of several
// protocols. With statistics 0 and 3 enabled on the sender, a TCP line still fills both columns
// and writes N/A under "Tx Packets".
std::string exportTitleLine(ExportSide side, const StatisticFlags& statistics, const ExportUnits& units) {
    std::string out = "Connection #i (Protocol)\tDate\tTime";
    const Unit* unitTable = side == ExportSide::Sender ? kSenderUnits : kReceiverUnits;
    for (int i = 0; i < kStatisticCount; ++i) {
        if (!statistics[i]) continue;
        out += '\t';
        out += exportStatisticTitle(side, i);
        switch (unitTable[i]) {
            case Unit::Rate: out += " (" + units.rateUnit + ")"; break;
            case Unit::Size: out += " (" + units.sizeUnit + ")"; break;
            case Unit::PacketRate: out += " (Pkts/s)"; break;
            case Unit::Packets: out += " (Pkts)"; break;
            case Unit::Bytes: out += " (Bytes)"; break;
            case Unit::Ms: out += " (ms)"; break;
            case Unit::None: break;
        }
    }
    // The title line brings its own line end; exportLineStart and the column functions add none.
    out += "\r\n";
    return out;
}

// `cnx` counts from 0 and is printed from 1, so 0 becomes "#01". The two tabs make three fields,
// matching the three fixed titles before the statistics.
std::string exportLineStart(int cnx, TrafficProtocol protocol, ExportMarker marker, const ExportTime& t) {
    char b[128];
    std::snprintf(b, sizeof b, "Connection #%.2d (%s)%s\t%2.2d/%2.2d/%4.4d\t%2.2d:%2.2d:%2.2d.%3.3d", cnx + 1,
                  protocolText(protocol), markerText(marker), t.month, t.day, t.year, t.hour, t.minute, t.second,
                  t.millisecond);
    return b;
}

// Appends one field for each enabled statistic. The result is true when a throughput written as
// zero contradicts a byte counter above zero; the text is appended either way, and the caller
// decides what to do with it.
bool appendSenderColumns(std::string& out, const SenderExportView& v, const StatisticFlags& statistics,
                         const ExportUnits& units, bool eventLine) {
    const double u = units.divisor();
    const bool tcp = v.protocol == TrafficProtocol::Tcp;
    const bool icmp = v.protocol == TrafficProtocol::Icmp;
    const bool sctp = v.protocol == TrafficProtocol::Sctp;
    const bool udpOrIcmp = v.protocol == TrafficProtocol::Udp || icmp;
    // Periodic lines of a connection whose displayed record has not started show zeros.
    const bool zeros = !eventLine && !v.started;
    // Both volume columns share this condition, which holds for event lines as well as periodic
    // ones.
    const bool volumeNa = icmp || v.generatorType == 1;
    // Can only become true in an enabled throughput column that writes a real value; the N/A and
    // zero branches leave it alone.
    bool nullThroughput = false;
    Columns c{out};
    for (int i = 0; i < kStatisticCount; ++i) {
        if (!statistics[i]) continue;
        // Within the cases N/A is tested before the zeros, so a column that does not apply to the
        // protocol never shows a zero, even before the connection has started.
        switch (i) {
            case 0:
                if (icmp) c.na();
                else if (zeros) c.zero2();
                else {
                    // A rate of 0.0 with 1,460 bytes sent sets the result, and the column still
                    // reads 0.00. A rate of -1.0 does not set it and reads N/A.
                    nullThroughput |= v.txBitRate == 0.0 && v.bytesSent > 0;
                    c.f2(scaled(v.txBitRate, u));
                }
                break;
            case 1:
                // A rate of 812.7 is written as 812 in an event line and as 812.70 in a periodic
                // one.
                if (tcp || icmp) c.na();
                else if (zeros) c.zero();
                else c.rate(v.txPacketRate, eventLine);
                break;
            case 2:
                if (icmp) c.na();
                else if (zeros) c.zero2();
                else c.count(v.bytesSent);
                break;
            case 3:
                if (tcp) c.na();
                else if (zeros) c.zero();
                else c.count(v.packetsSent);
                break;
            case 4:
                if (icmp || sctp) c.na();
                else if (zeros) c.zero2();
                else {
                    nullThroughput |= v.rxBitRate == 0.0 && v.bytesReceived > 0;
                    c.f2(scaled(v.rxBitRate, u));
                }
                break;
            case 5:
                if (tcp || icmp || sctp) c.na();
                else if (zeros) c.zero();
                else c.rate(v.rxPacketRate, eventLine);
                break;
            case 6:
                if (icmp || sctp) c.na();
                else if (zeros) c.zero2();
                else c.count(v.bytesReceived);
                break;
            case 7:
                // TCP and SCTP have already taken the N/A branch, so the extra protocol test holds
                // for both UDP and ICMP.
                if (tcp || sctp) c.na();
                else if (zeros && udpOrIcmp) c.zero();
                else c.count(v.packetsReceived);
                break;
            case 8:
                if (volumeNa) c.na();
                else if (zeros) c.zero2();
                else c.volume(v.remainingVolume, u, v.rttOption);
                break;
            case 9:
                if (volumeNa) c.na();
                else if (zeros) c.zero2();
                else c.volume(v.volumeToSend, u, v.rttOption);
                break;
            case 10:
                // No zeros here: a connection that has not started shows N/A or its stored mean,
                // depending on rttValid alone.
                if (!v.rttValid) c.na();
                else c.integer(v.rttMean);
                break;
            case 11:
                // Jitter depends on headerSeen, while RTT and sequence errors depend on rttValid,
                // so one can show a value while the others show N/A.
                if (icmp || sctp || !v.headerSeen) c.na();
                else c.integer(v.jitterMean);
                break;
            case 12:
                if (!v.rttValid) c.na();
                else c.integer(v.sequenceErrors);
                break;
        }
    }
    return nullThroughput;
}

// Works like the sender's version with the receiver's column order and the same meaning of the
// result. `eventLine` matters less here: it only switches off the idle TCP zeros and affects the
// SCTP case of the not-echoed column.
bool appendReceiverColumns(std::string& out, const ReceiverExportView& v, const StatisticFlags& statistics,
                           const ExportUnits& units, bool eventLine) {
    const double u = units.divisor();
    const bool tcp = v.protocol == TrafficProtocol::Tcp;
    const bool sctp = v.protocol == TrafficProtocol::Sctp;
    // Periodic lines of a TCP row whose displayed record serves no call yet.
    const bool idleTcp = !eventLine && tcp && !v.accepted;
    const bool echoer = v.mode == ReceiverWorkingMode::Echoer || v.mode == ReceiverWorkingMode::EchoerFile;
    // Volumes need Generator mode, so an echoer shows N/A in both columns whatever its stored
    // values are.
    const bool volumeNa = v.mode != ReceiverWorkingMode::Generator || v.generatorType == 1 || sctp;
    bool nullThroughput = false;
    Columns c{out};
    for (int i = 0; i < kStatisticCount; ++i) {
        if (!statistics[i]) continue;
        switch (i) {
            case 0:
                if (sctp) c.na();
                else if (idleTcp) c.zero2();
                else {
                    nullThroughput |= v.txBitRate == 0.0 && v.bytesSent > 0;
                    c.f2(scaled(v.txBitRate, u));
                }
                break;
            case 1:
                // Packet rates keep two decimals in event lines too, unlike the sender's.
                if (tcp || sctp) c.na();
                else c.f2(v.txPacketRate);
                break;
            case 2:
                if (sctp) c.na();
                else if (idleTcp) c.zero2();
                else c.count(v.bytesSent);
                break;
            case 3:
                if (tcp || sctp) c.na();
                else c.count(v.packetsSent);
                break;
            case 4:
                // SCTP has no N/A branch in the receive columns, whereas its send columns are all
                // N/A.
                if (idleTcp) c.zero2();
                else {
                    nullThroughput |= v.rxBitRate == 0.0 && v.bytesReceived > 0;
                    c.f2(scaled(v.rxBitRate, u));
                }
                break;
            case 5:
                if (tcp) c.na();
                else c.f2(v.rxPacketRate);
                break;
            case 6:
                if (idleTcp) c.zero2();
                else c.count(v.bytesReceived);
                break;
            case 7:
                if (tcp) c.na();
                else c.count(v.packetsReceived);
                break;
            case 8:
                // The idle test comes first, so a TCP row without a call shows 0 in periodic lines
                // even in a mode that does not echo. Once a call is accepted, such a row shows
                // N/A.
                if (idleTcp) c.zero();
                else if (!echoer || (eventLine && sctp)) c.na();
                else c.integer(v.notEchoed);
                break;
            case 9:
                // There is no idle branch: a TCP generator row without a call writes its stored
                // volumes, not zeros.
                if (volumeNa) c.na();
                else c.volume(v.remainingVolume, u, v.rttOption);
                break;
            case 10:
                if (volumeNa) c.na();
                else c.volume(v.volumeToSend, u, v.rttOption);
                break;
            case 11:
                // This and the next column share one condition: until firstHeaderSeen is set, N/A
                // is written instead of a misleading zero.
                if (!v.firstHeaderSeen) c.na();
                else c.integer(v.jitterMean);
                break;
            case 12:
                if (!v.firstHeaderSeen) c.na();
                else c.integer(v.sequenceErrors);
                break;
        }
    }
    return nullThroughput;
}
