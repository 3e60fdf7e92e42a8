// The watch on the automation tool that registered itself: a tool that ends without taking its
// registration back (killed, crashed) leaves neither its registration nor scenario mode behind.
// GUI thread.
#pragma once
#include <QObject>
#include <functional>
#include <sys/types.h>

class QTimer;

// True while process `pid` lives; an ended process not yet reaped by its parent counts as ended.
bool ToolProcessAlive(pid_t pid);

class ToolWatch : public QObject {
public:
    static constexpr int kPeriodMs = 250;

    // `alive` tells whether a process lives; `leaveScenario` ends scenario mode and stops
    // everything, as the tool's own Stop does.
    ToolWatch(std::function<bool(pid_t)> alive, std::function<void()> leaveScenario, QObject* parent = nullptr);

    void start();
    // One look at the registered tool (the timer's tick).
    void check();

private:
    std::function<bool(pid_t)> m_alive;
    std::function<void()> m_leaveScenario;
    // The registered process once it was seen alive: a number that never was a live process is
    // not a tool this program can lose.
    pid_t m_seen = 0;
    QTimer* m_timer;
};
