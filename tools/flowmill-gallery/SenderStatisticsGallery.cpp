// Gallery pictures of the sender statistics page (dialog 134): idle, running and exporting.
// The rows are started through the page's own Start/Stop operation; a stand-in thread maker
// acknowledges at once, so no traffic leaves the machine.
#include "Gallery.h"

#include "core/Context.h"
#include "engine/export/StatisticsExport.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CSenderStatistics.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

void configureRows() {
    g_Context = MakeDefaultContext();
    for (int n = 0; n < 4; ++n) {
        ConnectionConfig& c = g_Context.sender[n];
        std::snprintf(c.address, sizeof c.address, "192.168.1.%d", 20 + n);
        c.port = 5001 + n;
        c.protocol = static_cast<std::int32_t>(n == 2 ? TrafficProtocol::Tcp : TrafficProtocol::Udp);
    }
    for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
}

// Replaces the real thread maker. BeginSenderRun comes first and the flags are written after it,
// so they have the last word on the record. Returning true reports the start as successful.
SenderStarter instantStarter() {
    SenderStarter s;
    s.startThread = [](int n) {
        BeginSenderRun(n);
        SenderRuntimeRecord& r = g_SenderRecords[n];
        r.running = 1;
        r.threadActive = 1;
        r.status = static_cast<std::int32_t>(SenderStatus::Sending);
        return true;
    };
    return s;
}

// Counters as after a few seconds of traffic.
void fillCounters(int n) {
    // Scaling by n + 1 gives each row its own figures: row 3 gets a txBitRate of 4 * 1.25e6 = 5e6.
    // The receive rates, jitter, sequence errors and round trip are set to -1 instead of a
    // measured value.
    SenderRuntimeRecord& r = g_SenderRecords[n];
    r.bytesSent = 1'234'567ULL * static_cast<unsigned>(n + 1);
    r.packetsSent = 845ULL * static_cast<unsigned>(n + 1);
    r.txBitRate = 1.25e6 * (n + 1);
    r.txPacketRate = 104.0 * (n + 1);
    r.rxBitRate = -1.0;
    r.rxPacketRate = -1.0;
    r.jitterMean = r.sequenceErrors = r.rttMean = -1.0;
}

// The context and records must be set up before this call, because UpdateFromConfig and
// RefreshStatistics run here. The stage is the page's parent and therefore deletes it.
CSenderStatistics& page(gallery::Shooter& s) {
    const QSize size(controls::DialogUnits(controls::designFont(QStringLiteral("Arial"), 9))
                         .rect(0, 0, CSenderStatistics::kWidthDu, CSenderStatistics::kHeightDu)
                         .size());
    QWidget& stage = s.stage(size.width(), size.height());
    auto* p = new CSenderStatistics(&stage, instantStarter());
    p->move(0, 0);
    p->UpdateFromConfig();
    p->RefreshStatistics(true);
    p->show();
    return *p;
}

void stopAll(CSenderStatistics& p) {
    p.OnStopAll();
    for (int n = 0; n < kConnectionCount; ++n) p.ResetStartButton(n);
    p.OnExportStop();
}

void renderSenderStatistics(gallery::Shooter& s) {
    configureRows();
    CSenderStatistics& idle = page(s);
    s.shot(QStringLiteral("idle"));
    (void)idle;

    configureRows();
    CSenderStatistics& running = page(s);
    // Row 2 is skipped, so the picture also has a configured row that was not started. The
    // counters are filled after the start, since starting goes through BeginSenderRun on the same
    // record.
    for (int n : {0, 1, 3}) {
        running.StartStopConnection(n);
        fillCounters(n);
    }
    running.RefreshStatistics(true);
    s.shot(QStringLiteral("running"));
    stopAll(running);

    configureRows();
    // The directory is removed when this object is destroyed at the end of the function, after
    // stopAll has called OnExportStop.
    QTemporaryDir dir;
    ExportSettings& ex = g_Context.senderExport;
    std::snprintf(ex.fileName, sizeof ex.fileName, "%s", QDir(dir.path()).filePath(QStringLiteral("export.txt")).toLocal8Bit().constData());
    ex.defined = 1;
    ex.enabled = 1;
    ex.connection[0] = 1;
    ex.maxSizeMB = 1;
    CSenderStatistics& exporting = page(s);
    exporting.StartStopConnection(0);
    fillCounters(0);
    exporting.RefreshStatistics(true);
    s.shot(QStringLiteral("exporting"));
    stopAll(exporting);
    // The export settings still name a file in the temporary directory, so the defaults are put
    // back before that directory goes.
    g_Context = MakeDefaultContext();
}

const bool kRegistered = gallery::registerControl("senderstatistics", renderSenderStatistics);

}  // namespace
