/*
 * Polls the registered tool process from a timer and cleans up after one that vanished. Each tick
 * reads the process number held in theApp and remembers it once it was found alive. When that same
 * number is later found dead, the tick clears the registration and, if a scenario is running,
 * calls the leave callback.
 */
#include "flowmill/ToolWatch.h"

#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "platform/ProcessRuns.h"

#include <QTimer>

bool ToolProcessAlive(pid_t pid) { return platform::processRuns(pid); }

ToolWatch::ToolWatch(std::function<bool(pid_t)> alive, std::function<void()> leaveScenario, QObject* parent)
    : QObject(parent), m_alive(std::move(alive)), m_leaveScenario(std::move(leaveScenario)), m_timer(new QTimer(this)) {
    m_timer->setInterval(kPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &ToolWatch::check);
}

void ToolWatch::start() { m_timer->start(); }

void ToolWatch::check() {
    const pid_t tool = theApp.m_ReruzozizWnd.load();
    if (tool <= 0) {
        m_seen = 0;
        return;
    }
    if (m_alive(tool)) {
        if (m_seen != tool) WriteTrace(TraceLevel::General, "Automation Tool registered (process %d)", static_cast<int>(tool));
        m_seen = tool;
        return;
    }
    // A number no earlier tick saw alive stays registered: with 4000 registered and already dead,
    // m_seen is still 0 and nothing is cleared.
    if (m_seen != tool) return;
    m_seen = 0;
    // A registration that arrived meanwhile (a new tool) stays.
    pid_t expected = tool;
    // If the exchange fails, the scenario goes on too, and the next tick looks at the new number.
    if (!theApp.m_ReruzozizWnd.compare_exchange_strong(expected, 0)) return;
    WriteTrace(TraceLevel::General, "Automation Tool (process %d) ended without unregistering", static_cast<int>(tool));
    if (theApp.m_bScenarioRunning.load() == 0) return;
    // Nobody is left to end the scenario: end it as the tool's Stop does, connections included.
    WriteTrace(TraceLevel::General, "Scenario mode left: the Automation Tool is gone");
    if (m_leaveScenario) m_leaveScenario();
}
