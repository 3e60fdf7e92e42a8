/*
 * Turns one row's plain values into the description of a line: an empty stripe, one text across
 * it, or one cell per column, with colour and separators. The row's status and flags first choose
 * the kind of line; only a value line then goes through its column indexes, each picking a
 * statistic and its formatter, or N/A where the protocol or the input has no figure. Nothing is
 * drawn or stored here: the sender side hands the flag changes it wants back to the caller as
 * effects. The destinations list gets its texts and colours in the same way.
 */
#include "controls/StatisticsLines.h"

#include "widgets/SystemColors.h"
#include "core/ContextBlock.h"
#include "core/Formatting.h"
#include "core/Settings.h"

#include <cmath>
#include <cstdio>

using namespace controls;

namespace {
constexpr int kTcp = 0;
constexpr int kIcmp = 2;
constexpr int kSctp = 3;
constexpr const char* kNotAvailable = "N/A";
constexpr const char* kPlusMinus = "\xC2\xB1 ";  // "± " in UTF-8

StatisticsCell value(std::string text) { return {StatisticsCell::Kind::Value, std::move(text)}; }
StatisticsCell notAvailable() { return {StatisticsCell::Kind::NotAvailable, kNotAvailable}; }

// Counts up to 9,999,999 stay plain digits; from 10,000,000 on the grouped or scientific form
// takes over, so 9999999 is followed by "10,000,000".
std::string countText(std::uint64_t count) {
    if (count > 9'999'999) {
        return FormatStatisticCount(static_cast<std::int64_t>(count));
    }
    return std::to_string(count);
}

// Fractions are cut, not rounded: 12.9 gives "12". Testing the limit before the cast keeps large
// values out of the int conversion; 99,999.5 is already above it and gives "1.00e+05".
std::string sequenceErrorText(double errors) {
    char buf[64];
    if (errors > 99'999.0) {
        std::snprintf(buf, sizeof buf, "%.2e", errors);
    } else {
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::trunc(errors)));
    }
    return buf;
}

std::string volumeText(double bytes, bool rttOption) {
    return (rttOption ? kPlusMinus : "") + FormatVolume(bytes);
}

// Rates and mean times use exactly -1.0 for "no figure", while the two volumes take any negative
// number as such. An empty slot (-1) reaches the default and returns a cell of kind None, which
// differs from an N/A cell.
StatisticsCell senderCell(const SenderLineInputs& in, int index) {
    const int p = in.protocol;
    const bool icmp = p == kIcmp;
    const bool sctp = p == kSctp;
    const bool tcp = p == kTcp;
    switch (index) {
    case 0: return (in.txBitRate == -1.0 || icmp) ? notAvailable() : value(FormatThroughput(in.txBitRate));
    case 1: return (in.txPacketRate == -1.0 || tcp || icmp) ? notAvailable() : value(FormatPacketRate(in.txPacketRate));
    case 2: return icmp ? notAvailable() : value(FormatVolume64(static_cast<std::int64_t>(in.bytesSent)));
    case 3: return tcp ? notAvailable() : value(countText(in.packetsSent));
    case 4: return (in.rxBitRate == -1.0 || icmp || sctp) ? notAvailable() : value(FormatThroughput(in.rxBitRate));
    case 5: return (in.rxPacketRate == -1.0 || tcp || icmp || sctp) ? notAvailable() : value(FormatPacketRate(in.rxPacketRate));
    case 6: return (icmp || sctp) ? notAvailable() : value(FormatVolume64(static_cast<std::int64_t>(in.bytesReceived)));
    case 7: return (tcp || sctp) ? notAvailable() : value(countText(in.packetsReceived));
    case 8: return (in.remainingVolume < 0.0 || icmp) ? notAvailable() : value(volumeText(in.remainingVolume, in.rttOption));
    case 9: return (in.volumeToSend < 0.0 || icmp) ? notAvailable() : value(volumeText(in.volumeToSend, in.rttOption));
    // ICMP keeps its round trip time, unlike its jitter and sent volume; a mean counts only while
    // rttValid is set.
    case 10: return (sctp || !in.rttValid || in.rttMean == -1.0) ? notAvailable() : value(FormatDurationMs(in.rttMean));
    case 11: return (sctp || icmp || in.jitterMean == -1.0) ? notAvailable() : value(FormatDurationMs(in.jitterMean));
    case 12:
        // The receive packet rate decides whether errors are shown; the error count itself carries
        // no "no figure" mark.
        return (sctp || !in.rttValid || in.rxPacketRate == -1.0) ? notAvailable() : value(sequenceErrorText(in.sequenceErrors));
    default: return {};
    }
}

// From index 8 on the meaning differs from senderCell: 8 is the data not echoed here but the
// remaining volume there. An index is therefore valid only together with its table, and
// statisticName has to keep the same split.
StatisticsCell receiverCell(const ReceiverLineInputs& in, int index) {
    const bool sctp = in.protocol == kSctp;
    const bool tcp = in.protocol == kTcp;
    const bool echoer = in.receiverMode == static_cast<int>(ReceiverWorkingMode::Echoer) ||
                        in.receiverMode == static_cast<int>(ReceiverWorkingMode::EchoerFile);
    switch (index) {
    case 0: return (in.txBitRate == -1.0 || sctp) ? notAvailable() : value(FormatThroughput(in.txBitRate));
    case 1: return (in.txPacketRate == -1.0 || tcp || sctp) ? notAvailable() : value(FormatPacketRate(in.txPacketRate));
    case 2: return sctp ? notAvailable() : value(FormatVolume64(static_cast<std::int64_t>(in.bytesSent)));
    case 3: return (tcp || sctp) ? notAvailable() : value(countText(in.packetsSent));
    case 4: return in.rxBitRate == -1.0 ? notAvailable() : value(FormatThroughput(in.rxBitRate));
    case 5: return (in.rxPacketRate == -1.0 || tcp) ? notAvailable() : value(FormatPacketRate(in.rxPacketRate));
    case 6: return value(FormatVolume64(static_cast<std::int64_t>(in.bytesReceived)));
    case 7: return tcp ? notAvailable() : value(countText(in.packetsReceived));
    // Only the two echoing modes have data to echo, so the other modes show N/A whatever notEchoed
    // holds.
    case 8: return (sctp || !echoer) ? notAvailable() : value(FormatVolume(in.notEchoed));
    case 9: return (sctp || in.remainingVolume < 0.0) ? notAvailable() : value(volumeText(in.remainingVolume, in.rttOption));
    case 10: return (sctp || in.volumeToSend < 0.0) ? notAvailable() : value(volumeText(in.volumeToSend, in.rttOption));
    case 11: return (!in.firstHeaderSeen || in.jitterMean == -1.0) ? notAvailable() : value(FormatDurationMs(in.jitterMean));
    case 12: return in.rxPacketRate == -1.0 ? notAvailable() : value(sequenceErrorText(in.sequenceErrors));
    default: return {};
    }
}

// Separators after every column but the last whose slot is not empty.
template <std::size_t N>
std::array<bool, kSenderTableColumns> separatorsFor(const std::array<int, N>& columns) {
    // The array has the sender's size for both tables; for the receiver's five columns, slots 4 to
    // 6 stay false. Columns {0, -1, 4, 5, 12} give true, false, true, true and then false.
    std::array<bool, kSenderTableColumns> s{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        s[i] = columns[i] >= 0 && columns[i] < kStatisticCount;
    }
    return s;
}

StatisticsLine emptyLine(int columnCount, const std::array<bool, kSenderTableColumns>& separators) {
    StatisticsLine l;
    l.columnCount = columnCount;
    l.separators = separators;
    return l;
}

StatisticsLine textLine(int columnCount, std::string text, ColorRef color) {
    StatisticsLine l;
    l.kind = StatisticsLine::Kind::Text;
    l.columnCount = columnCount;
    l.text = std::move(text);
    l.color = color;
    return l;
}
}  // namespace

// The groups after the first are padded with zeros: 12,005,678 splits into 12, 005 and 678. All
// three groups are printed even for a small count, so 5,000 would give "0,005,000"; countText
// calls this only above 9,999,999.
std::string FormatStatisticCount(std::int64_t count) {
    char buf[64];
    if (g_ScientificDisplay != 0 || count >= 1'000'000'000) {
        std::snprintf(buf, sizeof buf, "%.1e", static_cast<double>(count));
    } else {
        std::snprintf(buf, sizeof buf, "%d,%3.3d,%3.3d", static_cast<int>(count / 1'000'000),
                      static_cast<int>((count % 1'000'000) / 1'000), static_cast<int>(count % 1'000));
    }
    return buf;
}

SenderLineResult computeSenderLine(const SenderLineInputs& in, const SenderColumns& columns) {
    SenderLineResult r;
    const auto seps = separatorsFor(columns);
    // A row that cannot start ignores its status. The disabled notice comes before a stored error
    // text, and it appears only outside unitary mode; without either, the line keeps just its
    // separators.
    if (!in.startable) {
        r.effects.startButtonEnabled = false;
        if (in.senderOff && !in.unitaryMode) {
            r.line = textLine(kSenderTableColumns, "This connection has been disabled.", kErrorText);
        } else if (in.errorFlag && !in.statusText.empty()) {
            r.line = textLine(kSenderTableColumns, in.statusText, kIdleGrey);
        } else {
            r.line = emptyLine(kSenderTableColumns, seps);
        }
        return r;
    }
    r.effects.startButtonEnabled = true;
    // A local copy, because some statuses change the flag and the colour chosen further down must
    // follow the new value, while the caller's own flag changes only through the effects.
    bool errorFlag = in.errorFlag;
    enum class Show { Text, Values, EmptySeparated, Empty } show = Show::Empty;
    switch (in.status) {
    // An error text wins even over clearOnStop. Without an error, the last values stay visible in
    // grey unless they are to be cleared.
    case 0:
        show = errorFlag ? Show::Text : in.clearOnStop ? Show::EmptySeparated : Show::Values;
        break;
    // A running row drops any earlier error, so the old text cannot return once the row stops.
    case 1:
        r.effects.clearErrorFlag = true;
        r.effects.setShownRunning = true;
        errorFlag = false;
        show = Show::Values;
        break;
    case 2:
        show = Show::Text;
        break;
    case 3:
    case 5:
        r.effects.setErrorFlag = true;
        errorFlag = true;
        show = Show::Text;
        break;
    // Unlike status 0, clearOnStop here also suppresses the error text: with both flags set,
    // status 0 shows the text and status 4 a blank line with separators. Values also need
    // shownRunning.
    case 4:
        show = (errorFlag && !in.clearOnStop)           ? Show::Text
               : (in.shownRunning && !in.clearOnStop) ? Show::Values
                                                      : Show::EmptySeparated;
        break;
    // An unknown status loses the separators too.
    default:
        show = Show::Empty;
        break;
    }
    const bool idle = in.status == 0;
    switch (show) {
    case Show::Text:
        // Idle is tested first, so a stopped row shows its error in grey. Statuses 3 and 5 always
        // get the error colour, since they have just set the flag; status 2 gets it only if the
        // flag was already set.
        r.line = textLine(kSenderTableColumns, in.statusText,
                          idle ? kIdleGrey : (errorFlag ? kErrorText : kNavy));
        break;
    case Show::EmptySeparated:
        r.line = emptyLine(kSenderTableColumns, seps);
        break;
    case Show::Empty:
        r.line = emptyLine(kSenderTableColumns, {});
        break;
    case Show::Values:
        r.line.kind = StatisticsLine::Kind::Values;
        r.line.columnCount = kSenderTableColumns;
        r.line.color = idle ? kIdleGrey : kNavy;
        r.line.separators = seps;
        for (int i = 0; i < kSenderTableColumns; ++i) {
            r.line.cells[static_cast<std::size_t>(i)] = senderCell(in, columns[static_cast<std::size_t>(i)]);
        }
        break;
    }
    return r;
}

// Status 9 has a text for TCP only. Zero and unknown codes give an empty string.
std::string receiverStatusText(int status, int protocol) {
    switch (status) {
    case 1: return "Connection has been disabled.";
    case 2:
    case 16: return "Problem: the requested port is already used.";
    case 3: return "Problem: this port is already used by File Downloading.";
    case 4: return "Problem: the port number is invalid.";
    case 5: return "Problem: Source IP Address or Host Name is missing.";
    case 6: return "Problem: invalid Source IP Address or Host Name.";
    case 7: return "Problem: the filename is missing.";
    case 8: return "Problem: creation failed.";
    case 9: return protocol == kTcp ? "Problem: disconnection due to TCP inactivity (cf registry)." : "";
    case 10: return "Problem: the use of a Broadcast Address is forbidden.";
    case 11: return "Problem: Error with the SCTP Library";
    case 12: return "Problem: Error with SCTP Parameters";
    case 13: return "Problem: Error with SCTP Setting";
    case 14: return "Problem: Error with SCTP Register Instance";
    case 15: return "Problem: This receiving mode is not allowed with SCTP";
    case 17: return "Problem: SCTP is not available with IPv6";
    case 18: return "Problem: SCTP is already used by the Sender Part";
    default: return "";
    }
}

// The tests run in order of precedence: a row that is not receiving is blank whatever its status,
// and one with an accepted call shows values even if a status is set. A started row still without
// a call falls through to the status tests and is blank when none applies.
StatisticsLine computeReceiverLine(const ReceiverLineInputs& in, const ReceiverColumns& columns) {
    const auto seps = separatorsFor(columns);
    if (!in.receiving) {
        return emptyLine(kReceiverTableColumns, seps);
    }
    if (in.started && in.callAccepted) {
        StatisticsLine l;
        l.kind = StatisticsLine::Kind::Values;
        l.columnCount = kReceiverTableColumns;
        l.rightMargin = 3;
        l.color = kNavy;
        l.separators = seps;
        for (int i = 0; i < kReceiverTableColumns; ++i) {
            l.cells[static_cast<std::size_t>(i)] = receiverCell(in, columns[static_cast<std::size_t>(i)]);
        }
        return l;
    }
    // Tested apart from the rule below because the inactivity message must appear even when
    // startOk is true; other statuses need a failed start.
    if (in.status == 9 && in.protocol == kTcp) {
        return textLine(kReceiverTableColumns, receiverStatusText(9, kTcp), kErrorText);
    }
    if (!in.startOk && in.status != 0) {
        return textLine(kReceiverTableColumns, receiverStatusText(in.status, in.protocol), kErrorText);
    }
    return emptyLine(kReceiverTableColumns, seps);
}

const char* statisticName(bool senderTable, int index) {
    static constexpr const char* kCommon[8] = {
        "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume", "Tx\nPackets",
        "Rx Throughput", "Rx Pkts\nThroughput", "Rx\nVolume", "Rx\nPackets"};
    static constexpr const char* kSender[5] = {"Remaining Volume", "Volume To Send", "\nRTT", "\nJitter",
                                               "Seq. Num. Errors"};
    static constexpr const char* kReceiver[5] = {"Data Not Echoed", "Remaining Volume", "Volume To Send",
                                                 "\nJitter", "Seq. Num. Errors"};
    // This check also keeps index - 8 inside the five-entry tables: the last index, 12, reads
    // entry 4.
    if (index < 0 || index >= kStatisticCount) {
        return "";
    }
    if (index < 8) {
        return kCommon[index];
    }
    return senderTable ? kSender[index - 8] : kReceiver[index - 8];
}

std::string cutAddress(const std::string& address, int maxWidth, const TextWidth& textWidth) {
    if (textWidth(address) <= maxWidth) {
        return address;
    }
    // Stops at no character at all: the designed loop had no lower bound.
    std::string cut;
    // An address shorter than k is taken whole, so a 20-character one repeats the same try from 35
    // down to 20 before it loses a character. If not even "..." fits, "..." is returned, wider
    // than maxWidth.
    for (int k = 35; k >= 0; --k) {
        cut = address.substr(0, static_cast<std::size_t>(k)) + "...";
        if (textWidth(cut) <= maxWidth) {
            break;
        }
    }
    return cut;
}

DestinationLine computeDestinationLine(const DestinationLineInputs& in, const TextWidth& textWidth) {
    DestinationLine l;
    // A nonzero status greys the line, but red overrides the grey. The address and the port are
    // judged separately, so one can be red alone.
    const ColorRef plain = in.status != 0 ? GetSysColor(kColorGrayText) : kNavy;
    l.address = cutAddress(in.address, 180, textWidth);
    l.addressColor = (in.invalidShown && in.addressUnusable) ? kRed : plain;
    l.port = in.protocol == kIcmp ? std::string(kNotAvailable) : std::to_string(in.port);
    // Ports 1 to 65,535 keep the plain colour; 0 and 65,536 turn red.
    l.portColor = (in.port <= 0 || in.port >= 65'536) ? kRed : plain;
    return l;
}
