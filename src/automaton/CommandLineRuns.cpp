/*
 * Turns one scenario line into coloured text runs for drawing. CommandLineRuns is the entry: a
 * comment line becomes a single run, while another line gets its keyword, the runs of
 * DrawCommandParameters and then its comment, if it has one. The parameter switch reads the arm of
 * the params that the command code selects and appends to a local Runs, so the order of the calls
 * is the order on screen. The wording runs parallel to FormatCommandParameters, so a change to a
 * command's text has to be considered in both.
 */
#include "automaton/CommandLineText.h"

#include "automaton/FormatDuration.h"
#include "automaton/LineTextParts.h"

namespace reruzoziz {

using namespace linetext;

namespace {

// Collects runs: K for keyword-coloured texts, V for values.
struct Runs {
    std::vector<TextRun> list;
    void K(std::string t) { list.push_back({std::move(t), RunColour::Keyword}); }
    void V(std::string t) { list.push_back({std::move(t), RunColour::Value}); }
};

// A flag counts as set when it is exactly 1. The loop runs to kStatisticCount over 13 flags, so
// that count must not go above 13. A space follows each title, the last one included.
std::string quotedTitles(const std::int32_t (&flags)[13], const char* const (&names)[kStatisticCount]) {
    std::string out;
    for (int i = 0; i < kStatisticCount; ++i)
        if (flags[i] == 1) out += format("\"%s\" ", GetSingleLineTitle(names[i]).c_str());
    return out;
}

// Throughput, packet size and delay of a generator, shown as the regulator will use them.
void generatorRuns(Runs& r, std::int32_t meanThroughput, std::int32_t packetSize, std::int32_t delay,
                   std::uint8_t adjust, const LineTextOptions& o, const char* delayKeyword) {
    // Beside a throughput at most one of the other two values appears: the packet size when adjust
    // is set, the delay when it is not. Throughput 500, size 1000, delay 20 and adjust 0 show the
    // throughput and "20 ms"; with adjust 1 they show the throughput and "1000 bytes". Without a
    // throughput, size and delay can both appear.
    if (meanThroughput > 0) {
        r.K("MEAN THROUGHPUT");
        r.V(throughput(meanThroughput, o));
    }
    if (packetSize > 0 && (meanThroughput <= 0 || adjust)) {
        r.K("PACKET SIZE");
        r.V(format("%d bytes", packetSize));
    }
    // 0 ms is a real delay and is shown; a negative value means that none is set.
    if (delay >= 0 && (meanThroughput <= 0 || !adjust)) {
        r.K(delayKeyword);
        r.V(format("%d ms", delay));
    }
}

void hostPortProtocol(Runs& r, const char* hostKeyword, const std::string& host, std::int32_t port,
                      const std::string& protocol) {
    // Keyword and value are left out together, so an absent value leaves no bare keyword behind.
    // Port 0 counts as absent.
    if (!host.empty()) {
        r.K(hostKeyword);
        r.V(host);
    }
    if (port > 0) {
        r.K("PORT");
        r.V(format("%d", port));
    }
    if (!protocol.empty()) {
        r.K("PROTOCOL");
        r.V(protocol);
    }
}

}  // namespace

std::vector<TextRun> DrawCommandParameters(const ScenarioLine& line, const LineTextOptions& o, bool highlighted,
                                           const WaitProgress& wait) {
    const AutomationCommandParams& p = line.command.params;
    const std::int32_t code = line.command.code;
    Runs r;
    switch (code) {
    case S_LOAD_CONTEXT:
    case R_LOAD_CONTEXT:
        // A mode other than 0 and 1 adds no run, which leaves just the keyword of the line.
        if (p.loadContext.mode == 1) r.K("NEW");
        else if (p.loadContext.mode == 0) r.V(text(p.loadContext.path));
        break;
    case S_REGISTER_STATISTICS:
    case R_REGISTER_STATISTICS: {
        const RegisterStatisticsParams& s = p.registerStatistics;
        r.K("FOR CONNECTION(S) ");
        r.V(connections(s.connection));
        r.K("DATA");
        // The same flag position names a different table entry on each side, so the table must
        // follow the code.
        r.V(quotedTitles(s.statistic, code == S_REGISTER_STATISTICS ? SenderStatisticNames : ReceiverStatisticNames));
        r.K("FILENAME");
        r.V(text(s.file));
        r.K("MAXSIZE(in MB) ");
        r.V(format("%d", s.maxSizeMB));
        break;
    }
    case S_REPEAT:
    case R_REPEAT:
        r.V(format("%d", p.repeat.count));
        r.K("TIME(S)");
        break;
    case S_SELECT_COLUMNS: r.V(columns(p.selectColumns, true)); break;
    case R_SELECT_COLUMNS: r.V(columns(p.selectColumns, false)); break;
    case S_SELECT_INTERFACE:
    case R_SELECT_INTERFACE:
        r.V(connections(p.selectInterface.connection));
        r.K("IPVERSION");
        r.V(text(p.selectInterface.ipVersion));
        if (p.selectInterface.localAddress[0]) {
            r.K("LOCAL IPADDRESS");
            r.V(text(p.selectInterface.localAddress));
        }
        break;
    case S_SET_SPECIFIC_PARAMETERS:
    case R_SET_SPECIFIC_PARAMETERS:
        // A refresh time below 1 makes the line show the sampling period instead: refresh 0 and
        // period 5 give "5 second(s)" after THROUGHPUT SAMPLING PERIOD.
        if (p.specific.refreshTime < 1) {
            r.K("THROUGHPUT SAMPLING PERIOD");
            r.V(format("%d second(s)", p.specific.samplingPeriod));
        } else {
            r.K("REFRESH TIME");
            r.V(format("%d second(s)", p.specific.refreshTime));
        }
        break;
    case S_SET_AND_START_CONNECTIONS: {
        const StartConnectionsParams& s = p.startConnections;
        r.V(connections(s.connection));
        hostPortProtocol(r, "GOING TO", text(s.host), s.port, text(s.protocol));
        generatorRuns(r, s.meanThroughput, s.packetSize, s.interPacketDelay, s.adjustDataSize, o, "INTERPACKETDELAY");
        if (s.dscp >= 0) {
            r.K("DSCP");
            // The mask keeps the text to two hex digits: 46 shows as 2E.
            r.V(format("%2.2X", s.dscp & 0xFF));
        }
        if (s.volume > 0) {
            r.K("VOLUME");
            r.V(format("%d ", s.volume) + text(s.volumeUnit));
        }
        if (s.duration > 0) {
            r.K("DURATION");
            r.V(durationClock(s.duration));
        }
        break;
    }
    case S_STOP_CONNECTIONS: r.V(connections(p.stopConnections.connection)); break;
    case S_WAIT:
    case R_WAIT: {
        const WaitParams& w = p.wait;
        // Kinds 28 and 30 end in the text of waitTime, 28 with a date before it. Other kinds show
        // the hour, minute and second fields, 29 with a day count before them: 2 days and 3 hours
        // give "2 Day(s)" and then "03:00:00 ".
        if (w.kind == 28) r.V(format("%2.2d/%2.2d/%2.2d ", w.month, w.day, w.year));
        if (w.kind == 29) r.V(format("%d Day(s)", w.day));
        if (w.kind == 28 || w.kind == 30) {
            r.V(waitTime(w, o));
        } else {
            std::string t = format("%2.2d:%2.2d:%2.2d ", w.hour, w.minute, w.second);
            // The progress belongs to one line, and the highlight is what picks it out here.
            // Without that test, other WAIT lines with a clock would show the same times.
            if (wait.shown && highlighted)
                t += "(Elapsed: " + FormatDuration(wait.elapsedMs) + " / Remaining: " + FormatDuration(wait.remainingMs) +
                     ")";
            r.V(t);
        }
        break;
    }
    case S_LAUNCH_EXTERNAL_APPLICATION:
    case R_LAUNCH_EXTERNAL_APPLICATION:
        r.K(" USING COMMANDLINE");
        r.V(text(p.externalApplication.commandLine));
        break;
    case R_SET_CONNECTIONS: {
        const SetConnectionsParams& s = p.setConnections;
        r.V(connections(s.connection));
        hostPortProtocol(r, "COMING FROM", text(s.host), s.port, text(s.protocol));
        if (s.workingMode >= 0) {
            r.K("MODE");
            // The bound keeps the index inside the mode names; a mode above 5 leaves an empty
            // value after MODE.
            r.V(s.workingMode <= 5 ? kModeNames[s.workingMode] : "");
        }
        if ((s.workingMode == 1 || s.workingMode == 3) && s.file[0]) {
            r.K("FILENAME");
            r.V(text(s.file));
        }
        // In other modes these fields are ignored whatever they hold. A zeroed delay would
        // otherwise show up as 0 ms.
        if (s.workingMode == 4)
            generatorRuns(r, s.meanThroughput, s.packetSize, s.interPacketDelay, s.adjustDataSize, o,
                          " INTERPACKETDELAY");
        break;
    }
    default: break;
    }
    // A member of a local object is not moved implicitly on return, so std::move spares a copy of
    // the whole list.
    return std::move(r.list);
}

std::vector<TextRun> CommandLineRuns(const ScenarioLine& line, const LineTextOptions& options, bool highlighted,
                                     const WaitProgress& wait) {
    // An empty comment still gives a run here, the bare "-- ".
    if (isCommentLine(line.command.code)) return {{"-- " + text(line.comment), RunColour::Comment}};
    std::vector<TextRun> runs{{keywordOf(line), RunColour::Keyword}};
    // The returned vector is a temporary that lives until the loop ends, so its strings can be
    // moved out.
    for (TextRun& run : DrawCommandParameters(line, options, highlighted, wait)) runs.push_back(std::move(run));
    if (line.comment[0]) runs.push_back({"-- " + text(line.comment), RunColour::Comment});
    return runs;
}

}  // namespace reruzoziz
