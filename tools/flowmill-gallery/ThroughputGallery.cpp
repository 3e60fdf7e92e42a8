// Gallery pictures of the throughput graph page (dialog 137): the two totals, per-connection
// sender curves, a user-defined scale, and the scenario notice with its bar. The rings are filled
// with fixed shapes so every picture is the same from one run to the next.
#include "Gallery.h"

#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "engine/stats/ConnectionHistory.h"
#include "mainwindow/CThroughput.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QWidget>
#include <cmath>

namespace {

// A slow wave around `mean` bit/s, one sample a second, newest before g_RingIndex.
void fillWave(ThroughputRing& ring, double mean, double amplitude, double period) {
    for (int k = 0; k < kRingSamples; ++k) ring[k] = mean + amplitude * std::sin(k * 6.283185307179586 / period);
}

void resetData() {
    g_Context = MakeDefaultContext();
    ThroughputPlot::clearRings(g_History, g_SentTotalRing, g_ReceivedTotalRing);
    g_RingIndex = 0;
    theApp.m_bScenarioRunning = 0;
}

CThroughput& page(gallery::Shooter& s) {
    const QSize size(controls::DialogUnits(controls::designFont(QStringLiteral("Arial"), 9))
                         .rect(0, 0, CThroughput::kWidthDu, CThroughput::kHeightDu)
                         .size());
    QWidget& stage = s.stage(size.width(), size.height());
    auto* p = new CThroughput(&stage);
    p->move(0, 0);
    p->ApplySettings();
    p->show();
    p->InvalidatePlot(true);
    return *p;
}

void renderThroughput(gallery::Shooter& s) {
    resetData();
    fillWave(g_SentTotalRing, 6e6, 1.5e6, 120);
    fillWave(g_ReceivedTotalRing, 4e6, 1e6, 90);
    page(s);
    s.shot(QStringLiteral("totals"));

    resetData();
    g_Context.graphDisplayMode = static_cast<std::int32_t>(GraphDisplayMode::Sender);
    g_Context.graphShowTotal = 0;
    for (int n : {0, 1, 8, 9}) {
        fillWave(g_History[n].txRing, 2e6 + 1.8e6 * n / 9, 6e5, 60 + 20 * n);
        g_Context.graphConnectionChecks[1][n] = 1;
    }
    page(s);
    s.shot(QStringLiteral("sender-connections"));

    resetData();
    g_Context.graphScale = -1;
    g_Context.graphUserMin = 2000;
    g_Context.graphUserMax = 8000;
    fillWave(g_SentTotalRing, 5e6, 4e6, 150);  // crosses both bounds: clipped in red
    fillWave(g_ReceivedTotalRing, 5e6, 1e6, 100);
    page(s);
    s.shot(QStringLiteral("user-scale"));

    resetData();
    theApp.m_bScenarioRunning = 1;
    fillWave(g_SentTotalRing, 3e6, 1e6, 200);
    page(s);
    s.shot(QStringLiteral("scenario"));
    resetData();
}

const bool kRegistered = gallery::registerControl("throughput", renderThroughput);

}  // namespace
