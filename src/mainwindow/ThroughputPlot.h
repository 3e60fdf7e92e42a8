// The throughput graph's plot model: which samples make each point, where a value lies on the
// plot, where the moving grid lines are, and the axis texts. Pure apart from reading the rings
// it is given; the page only draws what these return. Interface thread (the rings' thread).
#pragma once
#include "core/ContextBlock.h"
#include "engine/stats/ConnectionHistory.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ThroughputPlot {
public:
    static constexpr int kPositions = 330;      // point positions across the plot
    static constexpr int kPoints = 329;         // complete points drawn (the last one still fills)
    static constexpr int kGridSpacing = 30;     // points between two vertical grid lines
    static constexpr int kMaxRefresh = 60;

    // The rings a paint reads: Tx and Rx of the 32 histories, and the two totals.
    struct Rings {
        std::array<const ThroughputRing*, kHistoryEntries> tx{};
        std::array<const ThroughputRing*, kHistoryEntries> rx{};
        const ThroughputRing* sentTotal = nullptr;
        const ThroughputRing* receivedTotal = nullptr;
        static Rings engine();  // g_History and the engine's total rings
    };

    // The vertical range in kb/s (Kib/s) and the unit factor to bit/s.
    struct Range {
        double min = 0;
        double max = 10000;
        double unit = 1000;
        double bottomValue() const { return min * unit; }  // bit/s on the bottom line
        double span() const { return (max - min) * unit; }  // bit/s from bottom to top
    };

    enum class Pen { TotalTx, TotalRx, Solid2, Dotted };
    struct Curve {
        int connection = -1;  // 0..15 for a per-connection curve, -1 for a total or the sum
        Pen pen = Pen::TotalTx;
        std::array<double, kPoints> values{};
    };

    struct Position {
        int y = 0;
        bool clipped = false;
    };

    // A refresh time from a damaged block is used clamped to 1..60 (the stored value stays).
    static int clampedRefresh(std::int32_t refreshSeconds);
    // The range of a stored scale; a user span whose minimum is not below its maximum draws the
    // 10 Mb/s range instead (it would divide by zero or turn the plot over).
    static Range range(std::int32_t graphScale, std::int32_t userMin, std::int32_t userMax,
                       bool binary);

    // First sample of point 0: the window ends where the point still being filled starts.
    static int windowStart(int ringIndex, int refresh);
    // The curves of a display mode, in drawing order, each with its 329 point means.
    static std::vector<Curve> pointValues(const Rings& rings, int ringIndex, int refresh,
                                          GraphDisplayMode mode, bool sum,
                                          const std::uint8_t (&checks)[kConnectionCount], bool tx);
    // Row of value `v` (bit/s) between the plot's top and bottom edges; clipped when it is drawn
    // on an edge instead of where it lies.
    static Position yFor(double v, const Range& range, int top, int bottom);
    // The 11 horizontal grid rows.
    static std::array<int, 11> gridYs(const Range& range, int top, int bottom);
    // The vertical grid columns, moving left one point width per completed point.
    static std::vector<int> gridXs(int ringIndex, int refresh, int left, int right);
    // Column of point i.
    static int pointX(int i, int left, int right);

    // The six Y-axis texts from top to bottom.
    static std::array<std::string, 6> scaleLabels(std::int32_t graphScale, std::int32_t userMin,
                                                  std::int32_t userMax, bool binary);
    // "One unit is ... (Total time represented on the graphic: ...)".
    static std::string timeLabel(int refresh);

    // Every sample of the 64 connection rings and the two totals set to 0; the index stays.
    static void clearRings(std::array<ConnectionHistory, kHistoryEntries>& history,
                           ThroughputRing& sentTotal, ThroughputRing& receivedTotal);
};
