/*
 * Turns runtime records into lines of the statistics export and hands them to the open file of one
 * side. The public calls end in writeLines, which takes the file's lock, picks the connections
 * that are due, lets appendLine build the text, and writes it in one go. Periodic lines depend on
 * the live running flags, while START, END and ERROR lines depend on what the live records say was
 * exported last. Those exported-state fields are shared between threads and change only under the
 * side's lock. Requests to the pages are collected during the write and delivered once the lock is
 * released.
 */
#include "engine/export/StatisticsExport.h"

#include "common/Trace.h"
#include "core/ContextAccess.h"
#include "core/ContextBlock.h"
#include "core/Settings.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/export/ExportWrite.h"

#include <algorithm>

namespace {

// Indexed by the value of ExportSide: 0 is the sender's file, 1 the receiver's.
ExportFile g_ExportFiles[2];

// std::copy checks no bounds here, so the settings array must not hold more than kStatisticCount
// flags.
StatisticFlags flagsOf(const ExportSettings& s) {
    StatisticFlags f{};
    std::copy(std::begin(s.statistic), std::end(s.statistic), f.begin());
    return f;
}

const ExportSettings& settingsOf(const ContextBlock& b, ExportSide side) {
    return side == ExportSide::Sender ? b.senderExport : b.receiverExport;
}

// The rates and counters that both record kinds and both views name alike.
template <class View, class Record>
void copyCounters(View& v, const Record& r) {
    v.txBitRate = r.txBitRate;
    v.txPacketRate = r.txPacketRate;
    v.rxBitRate = r.rxBitRate;
    v.rxPacketRate = r.rxPacketRate;
    v.bytesSent = r.bytesSent;
    v.packetsSent = r.packetsSent;
    v.bytesReceived = r.bytesReceived;
    v.packetsReceived = r.packetsReceived;
    v.remainingVolume = r.remainingVolume;
    v.volumeToSend = r.volumeToSend;
    v.jitterMean = r.jitterMean;
    v.sequenceErrors = r.sequenceErrors;
}

SenderExportView senderView(const SenderRuntimeRecord& r, const ConnectionConfig& c) {
    SenderExportView v;
    v.protocol = protocol(c);
    v.generatorType = c.generator.type;
    v.rttOption = c.generator.rttOption != 0;
    // TCP counts as started at any status other than 0, so status 2 gives true whatever the
    // running flag says. The other protocols look at the running flag alone.
    v.started = v.protocol == TrafficProtocol::Tcp ? r.status.load() != 0 : r.running.load() != 0;
    copyCounters(v, r);
    v.rttMean = r.rttMean;
    v.rttValid = r.rttValid.load() != 0;
    v.headerSeen = r.headerSeen.load() != 0;
    return v;
}

ReceiverExportView receiverView(const ReceiverRuntimeRecord& r, const ConnectionConfig& c) {
    ReceiverExportView v;
    v.protocol = protocol(c);
    v.mode = receiverMode(c);
    v.generatorType = c.generator.type;
    v.rttOption = c.generator.rttOption != 0;
    v.accepted = r.callAccepted.load() != 0;
    copyCounters(v, r);
    v.notEchoed = r.notEchoed;
    v.firstHeaderSeen = r.firstHeaderSeen.load() != 0;
    return v;
}

// Appends one line (start, columns, CR LF) of connection `cnx` from the chosen records.
void appendLine(std::string& out, const ContextBlock& b, const ExportUnits& units, ExportRecords records,
                ExportSide side, int cnx, ExportMarker marker, const ExportTime& t, const char* errorText) {
    // The flags are read again for each line, so a changed selection takes effect with the next
    // line.
    const StatisticFlags stats = flagsOf(settingsOf(b, side));
    const bool eventLine = marker != ExportMarker::None;
    bool nullThroughput = false;
    if (side == ExportSide::Sender) {
        // Only the statistics depend on Live or Shown. The protocol and the generator options come
        // from the configuration block in both cases.
        const auto& recs = records == ExportRecords::Live ? g_SenderRecords : g_SenderRecordsShown;
        const SenderExportView v = senderView(recs[cnx], b.sender[cnx]);
        out += exportLineStart(cnx, v.protocol, marker, t);
        if (marker == ExportMarker::Error) {
            out += '\t';
            // A null text still leaves its tab, so the ERROR line ends in an empty column.
            out += errorText ? errorText : "";
        } else {
            nullThroughput = appendSenderColumns(out, v, stats, units, eventLine);
        }
    } else {
        const auto& recs = records == ExportRecords::Live ? g_ReceiverRecords : g_ReceiverRecordsShown;
        const ReceiverExportView v = receiverView(recs[cnx], b.receiver[cnx]);
        out += exportLineStart(cnx, v.protocol, marker, t);
        if (marker == ExportMarker::Error) {
            out += '\t';
            out += errorText ? errorText : "";
        } else {
            nullThroughput = appendReceiverColumns(out, v, stats, units, eventLine);
        }
    }
    out += "\r\n";
    if (nullThroughput) WriteTraceText(TraceLevel::General, "Error : Throughput is null");
}

// The START/END decision of one connection against what was last exported. Updates the
// exported state when a line is due.
// `observed`: the state a worker saw when it asked for the refresh, instead of the live one.
ExportMarker transition(ExportSide side, int cnx, const std::int32_t* observed) {
    // A sender line is due only for 0 -> 1 and 1 -> 0. Other values give None and leave the
    // exported status alone: with 1 exported, a status of 2 writes nothing, and a later 0 still
    // finds the 1 and gives END.
    if (side == ExportSide::Sender) {
        SenderRuntimeRecord& r = g_SenderRecords[cnx];
        const std::int32_t status = observed ? *observed : r.status.load();
        const std::int32_t exported = r.exportedStatus;
        if (status == 1 && exported == 0) {
            r.exportedStatus = status;
            return ExportMarker::Start;
        }
        if (status == 0 && exported == 1) {
            r.exportedStatus = status;
            return ExportMarker::End;
        }
        return ExportMarker::None;
    }
    ReceiverRuntimeRecord& r = g_ReceiverRecords[cnx];
    // An observed value is reduced to 0 or 1 first, because it is compared with the exported byte
    // for equality.
    const std::uint8_t active = observed ? static_cast<std::uint8_t>(*observed != 0) : r.callAccepted.load();
    const std::uint8_t exported = r.exportedAccepted;
    if (active == exported) return ExportMarker::None;
    r.exportedAccepted = active;
    return active ? ExportMarker::Start : ExportMarker::End;
}

// Reads the live flags even when the columns come from the display snapshots, so a connection that
// has stopped gets no further periodic line.
bool liveRunning(ExportSide side, int cnx) {
    return side == ExportSide::Sender ? g_SenderRecords[cnx].running.load() != 0
                                      : g_ReceiverRecords[cnx].callAccepted.load() != 0;
}

void writeLines(const ContextBlock& context, const ExportUnits& units, ExportRecords records, const ExportTime* time,
                ExportSide side, ExportFile& file, bool oneConnection, int cnx, std::int32_t maxSizeMB,
                bool errorMarker, const char* errorText, const std::int32_t* observed);

}  // namespace

ExportFile& exportFileOf(ExportSide side) { return g_ExportFiles[static_cast<int>(side)]; }

ExportUnits currentExportUnits() { return ExportUnits{g_BinaryUnits != 0, g_RateUnits[0], g_SizeUnits[0]}; }

// The title is built once, from the flags and units in force at opening, whereas the lines read
// theirs at each write.
int OpenExportFile(ExportFile& file, const char* path, ExportSide side, std::int32_t maxSizeMB) {
    ExportSettings& settings = side == ExportSide::Sender ? g_Context.senderExport : g_Context.receiverExport;
    const ExportUnits units = currentExportUnits();
    return OpenExportFile(file, path, side, maxSizeMB, settings, units.binary,
                          exportTitleLine(side, flagsOf(settings), units));
}

void WriteExportLines(ExportRecords records, const ExportTime* time, ExportSide side, ExportFile& file,
                      bool oneConnection, int cnx, std::int32_t maxSizeMB, bool errorMarker,
                      const char* errorText) {
    WriteExportLines(g_Context, currentExportUnits(), records, time, side, file, oneConnection, cnx, maxSizeMB,
                     errorMarker, errorText);
}

void WriteExportLines(const ContextBlock& context, const ExportUnits& units, ExportRecords records,
                      const ExportTime* time, ExportSide side, ExportFile& file, bool oneConnection, int cnx,
                      std::int32_t maxSizeMB, bool errorMarker, const char* errorText) {
    writeLines(context, units, records, time, side, file, oneConnection, cnx, maxSizeMB, errorMarker, errorText,
               nullptr);
}

// The columns come from the snapshot, but the exported state that is compared and updated is the
// live record's. The null time stamps the line when it is written, not when the worker saw the
// state.
void WriteExportTransition(ExportSide side, ExportFile& file, int cnx, std::int32_t observed, std::int32_t maxSizeMB) {
    writeLines(g_Context, currentExportUnits(), ExportRecords::Shown, nullptr, side, file, true, cnx, maxSizeMB, false,
               nullptr, &observed);
}

namespace {

void writeLines(const ContextBlock& context, const ExportUnits& units, ExportRecords records, const ExportTime* time,
                ExportSide side, ExportFile& file, bool oneConnection, int cnx, std::int32_t maxSizeMB,
                bool errorMarker, const char* errorText, const std::int32_t* observed) {
    // `cnx` indexes the settings and record arrays below, so it is checked first. For periodic
    // lines it is ignored.
    if (oneConnection && (cnx < 0 || cnx >= kConnectionCount)) return;
    // Taken once and before the lock, so all lines of one refresh carry the same stamp and waiting
    // for the lock does not shift it.
    const ExportTime t = time ? *time : exportTimeNow();
    const ExportSettings& settings = settingsOf(context, side);
    std::string text;
    ExportOutcome outcome;
    {
        // The side's lock also orders the exported-state bytes, so each START, END and ERROR
        // line appears once per transition whichever thread sees it first.
        auto g = file.lock();
        // Returns before any exported state changes. A sender at status 1 with 0 exported
        // therefore still gets its START line from the first single-connection call after the file
        // opens.
        if (!file.isOpenLocked()) return;
        if (!oneConnection) {
            for (int n = 0; n < kConnectionCount; ++n) {
                if (settings.connection[n] && liveRunning(side, n))
                    appendLine(text, context, units, records, side, n, ExportMarker::None, t, nullptr);
            }
        } else if (!settings.connection[cnx]) {
            // An unselected receiver connection keeps its exported byte in step with the live one.
            // If it is selected in the middle of a call, 1 equals 1 and no late START appears, but
            // the end of that call still writes END.
            if (side == ExportSide::Receiver)
                g_ReceiverRecords[cnx].exportedAccepted = g_ReceiverRecords[cnx].callAccepted.load();
        } else {
            auto& errorExported = side == ExportSide::Sender ? g_SenderRecords[cnx].errorExported
                                                             : g_ReceiverRecords[cnx].errorExported;
            ExportMarker marker = ExportMarker::None;
            // The flag limits the ERROR line to one until it is cleared elsewhere. A repeated
            // error report falls through to the transition check and can still produce a due START
            // or END.
            if (errorMarker && !errorExported) {
                errorExported = 1;
                marker = ExportMarker::Error;
            } else {
                marker = transition(side, cnx, observed);
            }
            if (marker != ExportMarker::None) appendLine(text, context, units, records, side, cnx, marker, t, errorText);
        }
        // All lines collected above go out in a single write, and nothing is written when no line
        // was due.
        if (!text.empty()) fExportWriteLocked(text, file, maxSizeMB, units.binary, outcome);
    }
    // Runs after the inner block has released the lock. When nothing was written, the outcome
    // still has its defaults: no stop and an empty message.
    deliverExportOutcome(outcome, side);
}

}  // namespace
