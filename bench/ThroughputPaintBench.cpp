// The throughput page's worst paint: a 60-second refresh (every point averages 60 samples) and
// 16 connection curves plus the sum, drawn into an image the size of the plot.
#include "core/Context.h"
#include "engine/stats/ConnectionHistory.h"
#include "mainwindow/CThroughput.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Fills the engine's global history rings with waves, sets up the global context for the heaviest
// view and times CThroughput::PaintPlot on an off-screen image. The rings must be filled before
// painting, as the plot reads them directly.
void fillRings() {
    for (int j = 0; j < kHistoryEntries; ++j)
        for (int k = 0; k < kRingSamples; ++k) {
            // Level, swing and phase depend on the connection, so the curves do not coincide:
            // connections 0 and 8 both swing around 1e6, but at different phases.
            g_History[j].txRing[k] = 1e6 * (1 + j % 8) + 5e5 * std::sin(k * 0.01 + j);
            g_History[j].rxRing[k] = 9e5 * (1 + j % 8) + 4e5 * std::cos(k * 0.013 + j);
        }
    g_SentTotalRing.fill(8e6);
    g_ReceivedTotalRing.fill(7e6);
    g_RingIndex = 12345;
}

void BM_WorstCasePaint(benchmark::State& state) {
    g_Context = MakeDefaultContext();
    g_Context.graphRefreshSeconds = 60;
    g_Context.graphDisplayMode = static_cast<std::int32_t>(GraphDisplayMode::Sender);
    g_Context.graphShowTotal = 1;
    for (int n = 0; n < kConnectionCount; ++n) g_Context.graphConnectionChecks[1][n] = 1;
    fillRings();
    QImage image(660, 330, QImage::Format_RGB32);
    const auto rings = ThroughputPlot::Rings::engine();
    for (auto _ : state) {
        // The painter is made and ended on every pass, so its setup is part of the time; it must
        // end before the image's bytes are read.
        QPainter p(&image);
        CThroughput::PaintPlot(p, image.rect(), g_Context, rings, g_RingIndex, false);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WorstCasePaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QGuiApplication, which picks its platform when constructed. A platform
    // already set by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
