// SndRecvTh: the echo receive thread beside the packets generator.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

#include "common/Trace.h"
#include "core/ContextBlock.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/EngineHost.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/sender/SenderContext.h"
#include "engine/sender/SenderReport.h"
#include "engine/sender/SenderSide.h"
#include "engine/sender/SenderTexts.h"
#include "engine/base/WinsockErrors.h"

namespace {

// A failed receive; false when the connection is broken and the thread ends.
bool receiveFailed(int n, int error) {
    SenderRuntimeRecord& rec = g_SenderRecords[n];
    WriteTrace(TraceLevel::General, "Fmill:SndRecvTh Rcv() failed cause %d on cnx %d ", error, n);
    if (!IsBrokenConnection(error)) {
        char line[TraceWriter::kLineBytes];
        std::snprintf(line, sizeof line, "Fmill:SndRecvTh Recv WaitForSingleOject err is %d for Cnx %d", error, n + 1);
        ReportSenderError(n, line);
        return true;
    }
    char line[TraceWriter::kLineBytes];
    FormatConnectionLine(line, sizeof line, "Fmill:SndRecvTh ", error, n + 1);
    ReportSenderError(n, line);
    if (error == Wsa::kConnectionReset) {
        rec.statusText.set(SenderText(112));  // before the status that shows it
        rec.errorFlag = 1;
        rec.status = static_cast<std::int32_t>(SenderStatus::ResetByRemote);
        Host().refreshSenderConnection(n, SenderRunGeneration(n));
        PauseMs(2000);
    }
    // The send thread gives the context back at its clean-up, after this thread has ended.
    rec.running = 0;
    return false;
}

}  // namespace

void SndRecvTh(std::stop_token stop, int n) {
    if (n < 0 || n > 15) {
        WriteTrace(TraceLevel::General, "Fmill:SndRecvTh with invalid cnx %d", n);
        return;
    }
    SetWorkerTimerSlack();
    SenderContext& ctx = g_SenderContext[n];
    SenderRuntimeRecord& rec = g_SenderRecords[n];
    const bool tcp = ctx.protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp);
    while (rec.running != 0 && !stop.stop_requested()) {
        pollfd p{ctx.socket.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);  // a stop is seen within 100 ms
        if (ready <= 0) continue;
        if (FlowmillTrace().enabled(TraceLevel::Detail))
            WriteTrace(TraceLevel::Detail, "Fmill:SndRecvTh (in Recv) WSARecv called on socket %d for cnx %d",
                       ctx.socket.get(), n);
        const ssize_t got = ::recv(ctx.socket.get(), ctx.receiveBuffer, sizeof ctx.receiveBuffer, MSG_DONTWAIT);
        if (got > 0) {
            ctx.receivedBytes = static_cast<std::uint32_t>(got);
            if (FlowmillTrace().enabled(TraceLevel::Automation))
                WriteTrace(TraceLevel::Automation, "Fmill:SndRecvTh (in Recv) Cnx %d Err %d received %d bytes", n, 0,
                           static_cast<int>(got));
            SenderEchoDrain::takeEcho(n, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            if (tcp) break;  // the peer closed its side: no more echoes will come
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) continue;
        if (!receiveFailed(n, WinsockError(errno))) break;
    }
}
