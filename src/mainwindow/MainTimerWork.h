// The main window's one-second timer step: statistics refresh every refresh period, display
// snapshots, one throughput sample per tick into the rings, graph repaint every graph period,
// and the receivers' echo-timing means. No widget: everything it touches is injected, so a test
// drives it with its own clock, records and callbacks. Interface thread only.
#pragma once
#include "engine/stats/ReceiverRuntimeRecord.h"

#include <cstdint>
#include <functional>
#include <span>

// Time of the last statistics refresh and of the last graph repaint (tick count in ms).
extern std::uint32_t g_StatsRefreshStamp;
extern std::uint32_t g_GraphRepaintStamp;

class MainTimerWork {
public:
    struct Hooks {
        std::function<std::int32_t()> statsRefreshSeconds;  // refresh period in s
        std::function<std::int32_t()> graphRefreshSeconds;  // graph period in s
        std::function<void()> refreshStatistics;  // the pages' tables and the status line
        std::function<void()> takeSnapshots;      // TakeRuntimeSnapshots
        std::function<void()> sampleRings;        // SampleThroughputRings
        std::function<void()> repaintGraph;       // the graph page, when it has a window
    };

    // The program's timer: the configuration block, the live records and the engine's rings;
    // `refreshStatistics` and `repaintGraph` reach the pages.
    static Hooks programHooks(std::function<void()> refreshStatistics,
                              std::function<void()> repaintGraph);

    // `receivers` are the 16 records whose echo means are formed; the stamps default to the
    // program's globals.
    MainTimerWork(Hooks hooks, std::span<ReceiverRuntimeRecord> receivers,
                  std::uint32_t* statsStamp = &g_StatsRefreshStamp,
                  std::uint32_t* graphStamp = &g_GraphRepaintStamp);

    // One tick at `nowMs` (unsigned, modular). The first tick only stamps: no refresh, no sample.
    void tick(std::uint32_t nowMs);

private:
    void refreshStep(std::uint32_t nowMs);
    void sampleStep(std::uint32_t nowMs);
    void echoMeans();

    Hooks m_hooks;
    std::span<ReceiverRuntimeRecord> m_receivers;
    std::uint32_t* m_statsStamp;
    std::uint32_t* m_graphStamp;
    // A tick count of 0 is a valid time after the clock wraps: "stamped" is kept apart from it.
    bool m_statsStamped = false;
    bool m_graphStamped = false;
};
