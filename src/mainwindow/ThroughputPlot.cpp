/*
 * Computes the throughput graph from ring buffers without drawing anything. windowStart() picks
 * the first sample, pointValues() averages the samples into curves, and yFor() and pointX() turn
 * values and point numbers into pixels. The grid and label methods use the same range and refresh
 * rules, so a caller must pass them the same ring index, refresh and scale for lines, curves and
 * texts to agree. Ring indexes wrap at kRingSamples, and refresh times go through
 * clampedRefresh().
 */
#include "mainwindow/ThroughputPlot.h"

#include "core/Formatting.h"

#include <algorithm>
#include <cstdio>

// Only pointers to the global rings are stored, so a later read sees the samples as they are then.
ThroughputPlot::Rings ThroughputPlot::Rings::engine() {
    Rings r;
    for (int j = 0; j < kHistoryEntries; ++j) {
        r.tx[j] = &g_History[j].txRing;
        r.rx[j] = &g_History[j].rxRing;
    }
    r.sentTotal = &g_SentTotalRing;
    r.receivedTotal = &g_ReceivedTotalRing;
    return r;
}

// 0 gives 1 and 90 gives 60. The lower limit also keeps R from being a zero divisor in the methods
// below.
int ThroughputPlot::clampedRefresh(std::int32_t refreshSeconds) {
    return std::clamp<std::int32_t>(refreshSeconds, 1, kMaxRefresh);
}

// Limits are in kb/s, and unit turns them into bit/s: a user range of 2000 to 5000 with unit 1000
// spans 3,000,000 bit/s. Stored scale 10 has no branch of its own and takes the final one.
ThroughputPlot::Range ThroughputPlot::range(std::int32_t graphScale, std::int32_t userMin,
                                            std::int32_t userMax, bool binary) {
    Range r;
    r.unit = binary ? 1024 : 1000;
    if (graphScale == 100) {
        r.max = binary ? 102400 : 100000;
    } else if (graphScale == 1000) {
        r.max = binary ? 1024000 : 1000000;
    } else if (graphScale == -1 && userMin < userMax) {
        r.min = userMin;
        r.max = userMax;
    } else {
        r.max = binary ? 10240 : 10000;
    }
    return r;
}

// Goes back to the start of the point being filled, then 329 whole points further. With R = 2 and
// index 1001 that is 1001 - 1 - 658 = 342, so the window covers samples 342 to 999. The sum before
// the last modulo stays non-negative only while the ring holds at least 329 * R samples; for R =
// 60 that is 19740, which matters if kMaxRefresh or kRingSamples changes.
int ThroughputPlot::windowStart(int ringIndex, int refresh) {
    const int R = clampedRefresh(refresh);
    // The double modulo brings a negative index into the ring too, since % keeps the sign in C++.
    const int I = ((ringIndex % kRingSamples) + kRingSamples) % kRingSamples;
    return (I + kRingSamples - kPositions * R + R - (I % R)) % kRingSamples;
}

namespace {

// Mean of point after point of `sample(position)`, R samples each, from the window start.
template <class Sample>
void fillPoints(std::array<double, ThroughputPlot::kPoints>& out, int start, int R,
                const Sample& sample) {
    // s runs on from one point to the next, so neighbouring points share no sample and leave none
    // out.
    int s = start;
    for (double& point : out) {
        double total = 0;
        for (int k = 0; k < R; ++k) {
            total += sample(s);
            s = (s + 1) % kRingSamples;
        }
        point = R != 1 ? total / R : total;
    }
}

}  // namespace

std::vector<ThroughputPlot::Curve> ThroughputPlot::pointValues(
    const Rings& rings, int ringIndex, int refresh, GraphDisplayMode mode, bool sum,
    const std::uint8_t (&checks)[kConnectionCount], bool tx) {
    const int R = clampedRefresh(refresh);
    const int start = windowStart(ringIndex, R);
    std::vector<Curve> curves;
    // In this mode sum, checks and tx have no effect.
    if (mode != GraphDisplayMode::Sender && mode != GraphDisplayMode::Receiver) {
        // Received first so that the sent curve lies on top.
        Curve rx{-1, Pen::TotalRx, {}};
        fillPoints(rx.values, start, R, [&](int s) { return (*rings.receivedTotal)[s]; });
        Curve txc{-1, Pen::TotalTx, {}};
        fillPoints(txc.values, start, R, [&](int s) { return (*rings.sentTotal)[s]; });
        curves.push_back(rx);
        curves.push_back(txc);
        return curves;
    }
    const int base = mode == GraphDisplayMode::Sender ? 0 : kReceiverHistoryBase;
    const auto& side = tx ? rings.tx : rings.rx;
    // The sum takes in all connections, whatever their check marks say, and adds them sample by
    // sample before the mean is taken.
    if (sum) {
        Curve c{-1, tx ? Pen::TotalTx : Pen::TotalRx, {}};
        fillPoints(c.values, start, R, [&](int s) {
            double total = 0;
            for (int n = 0; n < kConnectionCount; ++n) total += (*side[base + n])[s];
            return total;
        });
        curves.push_back(c);
        return curves;
    }
    // Only checked connections give a curve, so the result may be empty; the connection number
    // stored in the curve tells which one it is. The first eight are solid and the rest dotted.
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!checks[n]) continue;
        Curve c{n, n < 8 ? Pen::Solid2 : Pen::Dotted, {}};
        const ThroughputRing& ring = *side[base + n];
        fillPoints(c.values, start, R, [&](int s) { return ring[s]; });
        curves.push_back(c);
    }
    return curves;
}

// K is pixels per bit/s, and rows grow downwards from the top edge. With top 0, bottom 202 and a
// range of 0 to 10000 kb/s, 5,000,000 bit/s lies 100 rows above row 200, at row 100; 20,000,000
// would land at -200 and is drawn at row 2, clipped.
ThroughputPlot::Position ThroughputPlot::yFor(double v, const Range& range, int top, int bottom) {
    const double K = (bottom - top - 2) / range.span();
    const double B = range.bottomValue();
    const double offset = (v - B) * K;
    // A value far off the scale would not fit an int: it is clipped anyway.
    const int y = offset > 1e9 ? top : offset < -1e9 ? bottom : (bottom - 2) - static_cast<int>(offset);
    if (y <= top) return {top + 2, true};
    // Only a range starting above zero can have values hidden below it. With a minimum of 0, a
    // zero value lies truly on the bottom line and is not marked as clipped.
    if (y >= bottom - 2 && range.min > 0 && v <= B) return {bottom - 2, true};
    return {y, false};
}

// The span cancels out, so the spacing depends only on the height: top 0 and bottom 202 give rows
// 0, 20 and so on to 200.
std::array<int, 11> ThroughputPlot::gridYs(const Range& range, int top, int bottom) {
    const double K = (bottom - top - 2) / range.span();
    const double S = range.span() / 10;
    std::array<int, 11> ys{};
    for (int i = 0; i <= 10; ++i) ys[i] = top + static_cast<int>(i * S * K);
    return ys;
}

std::vector<int> ThroughputPlot::gridXs(int ringIndex, int refresh, int left, int right) {
    const int R = clampedRefresh(refresh);
    const int I = ((ringIndex % kRingSamples) + kRingSamples) % kRingSamples;
    const double W = right - left;
    // I / R counts the completed points. Each new one lowers the remainder by 1 and moves the grid
    // left; after 0 it starts again at 29.
    double x = left + (W / kPositions) * ((kRingSamples - I / R) % kGridSpacing);
    std::vector<int> xs;
    // Lines are 30 positions apart, an eleventh of the width. Twelve fit only when the first is on
    // the left edge: a width of 660 gives 0, 60 and so on to 660.
    for (int n = 0; n < 12 && static_cast<int>(x) <= right; ++n) {
        xs.push_back(static_cast<int>(x));
        x += W / 11.0;
    }
    return xs;
}

// Position 330 would be the right edge, so the last drawn point, 328, stops short of it: at 656
// for a width of 660.
int ThroughputPlot::pointX(int i, int left, int right) {
    return static_cast<int>(left + i * (right - left) / double(kPositions));
}

namespace {

// format must take a double and then a string; a text beyond the buffer is cut off, not overrun.
std::string formatted(const char* format, double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

}  // namespace

std::array<std::string, 6> ThroughputPlot::scaleLabels(std::int32_t graphScale,
                                                       std::int32_t userMin,
                                                       std::int32_t userMax, bool binary) {
    const char* m = binary ? "Mib/s" : "Mb/s";
    const std::string mb = std::string(" ") + m;
    if (graphScale == 10 || graphScale == 100) {
        const int top = graphScale;
        return {std::to_string(top) + mb, std::to_string(top * 8 / 10) + mb,
                std::to_string(top * 6 / 10) + mb, std::to_string(top * 4 / 10) + mb,
                std::to_string(top * 2 / 10) + mb, "0" + mb};
    }
    if (graphScale == 1000)
        return {binary ? "1 Gib/s" : "1 Gb/s", "800" + mb, "600" + mb, "400" + mb, "200" + mb,
                "0" + mb};
    static const char* const kUnits[2][3] = {{"kb/s", "Mb/s", "Gb/s"},
                                             {"Kib/s", "Mib/s", "Gib/s"}};
    const double u = binary ? 1024 : 1000;
    auto scaled = [&](double x) {
        if (x >= 1000000) return formatted("%2.2f %s", x / u / u, kUnits[binary][2]);
        if (x >= 1000) return formatted("%2.2f %s", x / u, kUnits[binary][1]);
        return formatted("%2.2f %s", x, kUnits[binary][0]);
    };
    // Labels are two tenths of the user range apart, in kb/s: 2000 to 5000 gives a step of 300 and
    // the texts 5.00, 4.40, 3.80, 3.20, 2.60 and 2.00 Mb/s.
    const double min = userMin;
    const double step = (double(userMax) - userMin) / 10;
    return {scaled(userMax), scaled(min + 8 * step), scaled(min + 6 * step),
            scaled(min + 4 * step), scaled(min + 2 * step), scaled(min)};
}

// The factors are kGridSpacing and kPositions in milliseconds at one sample per second, and must
// change with them. A refresh of 2 gives 60000 ms per unit and 660000 ms in total.
std::string ThroughputPlot::timeLabel(int refresh) {
    const double R = clampedRefresh(refresh);
    return "One unit is " + FormatDurationMs(30000 * R) +
           " (Total time represented on the graphic: " + FormatDurationMs(330000 * R) + ")";
}

// Clears only the rings; unlike QtContextHost::resetRuntimeStorage, it leaves the sent and
// received series of each history alone.
void ThroughputPlot::clearRings(std::array<ConnectionHistory, kHistoryEntries>& history,
                                ThroughputRing& sentTotal, ThroughputRing& receivedTotal) {
    for (ConnectionHistory& h : history) {
        h.txRing.fill(0);
        h.rxRing.fill(0);
    }
    sentTotal.fill(0);
    receivedTotal.fill(0);
}
