/*
 * Builds the plain text of a scenario line and holds the colour and keyword lookups. GetLineText
 * joins the keyword, the result of FormatCommandParameters and the comment without adding
 * separators, so any space between them has to come from the pieces. FormatCommandParameters reads
 * the arm of the params that the command code selects and leaves out optional values that are
 * absent, which a zero, an empty text or a negative number marks, depending on the field.
 */
#include "automaton/CommandLineText.h"

#include "automaton/LineTextParts.h"

namespace reruzoziz {

using namespace linetext;

Rgb runRgb(RunColour colour, bool highlighted) {
    // Tested first because a highlight overrides the colour of each kind of run.
    if (highlighted) return {255, 255, 255};
    switch (colour) {
    case RunColour::Keyword: return {0, 0, 128};
    case RunColour::Comment: return {0, 192, 0};
    case RunColour::Value: break;
    }
    // Value ends here, and so would a number outside the enum.
    return {0, 0, 0};
}

const char* GetSenderKeyword(std::int32_t code) {
    // commandInfo can return null and its result is dereferenced below, so the range test has to
    // come first. It relies on the sender codes lying together between these two bounds.
    if (code < S_END_REPEAT || code > S_LAUNCH_EXTERNAL_APPLICATION) return "Error";
    return commandInfo(code)->keyword;
}

const char* GetReceiverKeyword(std::int32_t code) {
    // The same guard for the receiver's range, but an unknown code gives an empty text here, not
    // "Error".
    if (code < R_END_REPEAT || code > R_LAUNCH_EXTERNAL_APPLICATION) return "";
    return commandInfo(code)->keyword;
}

std::string FormatCommandParameters(const ScenarioLine& line, const LineTextOptions& o) {
    const AutomationCommandParams& p = line.command.params;
    const std::int32_t code = line.command.code;
    std::string t;
    // A code with no case of its own, such as that of a command without parameters, gives an empty
    // text.
    switch (code) {
    case S_LOAD_CONTEXT:
    case R_LOAD_CONTEXT:
        if (p.loadContext.mode == 1) t = " NEW";
        else if (p.loadContext.mode == 0) t = text(p.loadContext.path);
        break;
    case S_REGISTER_STATISTICS:
    case R_REGISTER_STATISTICS: {
        const RegisterStatisticsParams& r = p.registerStatistics;
        const bool sender = code == S_REGISTER_STATISTICS;
        t = "FOR CONNECTION(S) " + connections(r.connection) + "DATA ";
        for (int i = 0; i < kStatisticCount; ++i) {
            if (r.statistic[i] != 1) continue;
            const std::string name =
                GetSingleLineTitle(sender ? SenderStatisticNames[i] : ReceiverStatisticNames[i]);
            // Sender titles are quoted and receiver titles are bare, while the drawn runs quote
            // both. The trailing space separates a title from the next one and the last from
            // FILENAME.
            t += format(sender ? "\"%s\" " : "%s ", name.c_str());
        }
        t += "FILENAME " + text(r.file);
        // The space in front sets the parameters off from the keyword, which is joined on
        // directly.
        t = " " + t + format(" MAXSIZE(in MB) %d", r.maxSizeMB);
        break;
    }
    case S_REPEAT:
    case R_REPEAT: t = format(" %d TIME(S)", p.repeat.count); break;
    case S_SELECT_COLUMNS: t = columns(p.selectColumns, true); break;
    case R_SELECT_COLUMNS: t = columns(p.selectColumns, false); break;
    case S_SELECT_INTERFACE:
    case R_SELECT_INTERFACE: {
        const SelectInterfaceParams& s = p.selectInterface;
        t = connections(s.connection) + " IPVERSION " + text(s.ipVersion);
        if (s.localAddress[0]) t += " LOCAL IPADDRESS " + text(s.localAddress);
        break;
    }
    case S_SET_SPECIFIC_PARAMETERS:
    case R_SET_SPECIFIC_PARAMETERS:
        // A refresh time below 1 selects the sampling period, the same choice as in the drawn
        // runs.
        t = p.specific.refreshTime < 1 ? format("THROUGHPUT SAMPLING PERIOD %d second(s)", p.specific.samplingPeriod)
                                       : format("REFRESH TIME %d second(s)", p.specific.refreshTime);
        break;
    case S_SET_AND_START_CONNECTIONS: {
        const StartConnectionsParams& s = p.startConnections;
        t = connections(s.connection);
        if (s.host[0]) t += "GOING TO " + text(s.host);
        if (s.port > 0) t += format(" PORT %d", s.port);
        if (s.protocol[0]) t += " PROTOCOL " + text(s.protocol);
        if (s.meanThroughput > 0) t += " MEAN THROUGHPUT " + throughput(s.meanThroughput, o);
        // Here the size is written whenever it is above 0, while the drawn runs hide it beside a
        // throughput with adjustDataSize off. Throughput 500 and size 1000 therefore give both
        // texts.
        if (s.packetSize > 0) t += format(" PACKET SIZE %d bytes", s.packetSize);
        // The delay follows the same rule as when drawn: a throughput with adjustDataSize set
        // hides it, and 0 ms is still written.
        if (s.interPacketDelay >= 0 && (s.meanThroughput <= 0 || !s.adjustDataSize))
            t += format(" INTERPACKETDELAY %d ms", s.interPacketDelay);
        // 0 is a value to be written, so a negative number is what marks the DSCP as absent.
        if (s.dscp >= 0) t += format(" DSCP %2.2X", s.dscp & 0xFF);
        if (s.volume > 0) t += format(" VOLUME %d ", s.volume) + text(s.volumeUnit);
        if (s.duration > 0) t += " DURATION " + durationClock(s.duration);
        break;
    }
    case S_STOP_CONNECTIONS: t = connections(p.stopConnections.connection); break;
    case S_WAIT:
    case R_WAIT: {
        const WaitParams& w = p.wait;
        // The precision is a minimum width: day 5 becomes 05, while a four-digit year keeps all
        // its digits.
        if (w.kind == 28) t += format(" %2.2d/%2.2d/%2.2d ", w.month, w.day, w.year);
        if (w.kind == 29) t += format(" %d Day(s)", w.day);
        // The time of kinds 28 and 30 depends on the options. The elapsed and remaining times of a
        // running wait are left to the drawn runs.
        if (w.kind == 28 || w.kind == 30)
            t += " " + waitTime(w, o);
        else
            t += format(" %2.2d:%2.2d:%2.2d ", w.hour, w.minute, w.second);
        break;
    }
    case S_LAUNCH_EXTERNAL_APPLICATION:
    case R_LAUNCH_EXTERNAL_APPLICATION: t = " USING COMMANDLINE" + text(p.externalApplication.commandLine); break;
    case R_SET_CONNECTIONS: {
        const SetConnectionsParams& s = p.setConnections;
        t = connections(s.connection);
        if (s.host[0]) t += "COMING FROM " + text(s.host);
        if (s.port > 0) t += format(" PORT %d", s.port);
        if (s.protocol[0]) t += " PROTOCOL " + text(s.protocol);
        // The std::string is needed to start the sum, since two character pointers cannot be
        // added. A mode above 5 gives an empty name without reading past the mode names.
        if (s.workingMode >= 0) t += std::string(" MODE ") + (s.workingMode <= 5 ? kModeNames[s.workingMode] : "");
        if ((s.workingMode == 1 || s.workingMode == 3) && s.file[0]) t += " FILENAME " + text(s.file);
        // The generator values are written for mode 4 alone; a zeroed delay in another mode would
        // otherwise read as 0 ms.
        if (s.workingMode == 4) {
            if (s.meanThroughput > 0) t += " MEAN THROUGHPUT " + throughput(s.meanThroughput, o);
            if (s.packetSize > 0) t += format(" PACKET SIZE %d bytes", s.packetSize);
            if (s.interPacketDelay >= 0 && (s.meanThroughput <= 0 || !s.adjustDataSize))
                t += format(" INTERPACKETDELAY %d ms", s.interPacketDelay);
        }
        break;
    }
    default: break;
    }
    return t;
}

std::string GetLineText(const ScenarioLine& line, const LineTextOptions& options) {
    if (isCommentLine(line.command.code)) return "-- " + text(line.comment);
    // A repeat with count 3 and comment "x" gives its keyword followed by " 3 TIME(S)-- x".
    std::string t = std::string(keywordOf(line)) + FormatCommandParameters(line, options);
    if (line.comment[0]) t += "-- " + text(line.comment);
    return t;
}

}  // namespace reruzoziz
