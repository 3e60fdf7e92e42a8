// Polls a running FlowmillV2's readiness query (IsFMV2ReadyToExecuteScenario). Test code only.
#pragma once
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdint>
#include <functional>

#include "automation/AutomationClient.h"
#include "common/Trace.h"

namespace fmtest {

// Asks the program on RPC `port` every 100 ms until an answer satisfies `accept`, for at most
// `limitMs`, and only while `program` (when given) runs. True when one did.
inline bool readinessAnswers(std::uint16_t port, int limitMs, const std::function<bool(std::int32_t)>& accept,
                             const QProcess* program = nullptr) {
    AutomationClient client(FlowmillTrace(), port);
    client.BindRPC(1);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs && (program == nullptr || program->state() == QProcess::Running)) {
        const RpcCallResult r = client.IsFMV2ReadyToExecuteScenario();
        if (r.ok() && accept(r.value)) return true;
        QThread::msleep(100);
    }
    return false;
}

}  // namespace fmtest
