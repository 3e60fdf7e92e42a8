/*
 * Turns a failed transfer into a raised abort flag plus one message for the user. With a pending
 * list the message waits there for the caller; without one it goes to the GUI thread. The shared
 * flags start cleared and the serving state starts as Stopped.
 */
#include "services/FileTransferState.h"

#include "common/Trace.h"
#include "engine/base/WinsockErrors.h"
#include "platform/GuiBridge.h"

#include "services/FileTransferWire.h"

std::atomic<FileReceiverState> g_FileReceiverState{FileReceiverState::Stopped};
std::atomic<std::uint8_t> g_bFileReceiverStop{0};
const std::int32_t g_FileTransferTimeoutMs = filetransfer::kTimeoutMs;

std::atomic<std::uint8_t> g_bDownloadAbort{0};
std::atomic<std::uint8_t> g_bDownloadDone{0};
std::atomic<std::uint8_t> g_bDownloadStarted{0};

void PostFileTransferMessage(const std::string& text, MessageIcon icon) {
    // The lambda holds its own copies, because a posted call may run after the caller's string is
    // gone.
    auto show = [text, icon] { DeliverMessage(MessageRoute::Box, text, icon, false); };
    if (platform::OnGuiThread()) show();
    else if (!platform::PostToGui(show)) WriteTraceText(TraceLevel::General, text.c_str());  // shutting down
}

void PostFileTransferMessage(int id, MessageIcon icon) { PostFileTransferMessage(MessageText(id), icon); }

namespace {
void show(int id, std::vector<PendingMessage>* pending) {
    if (pending != nullptr) pending->push_back({MessageText(id), MessageIcon::Error});
    else PostFileTransferMessage(id);
}
}  // namespace

void ReportConnectionClosed(std::vector<PendingMessage>* pending) {
    g_bDownloadAbort = 1;
    show(129, pending);
}

void ReportSendError(int wsaError, std::vector<PendingMessage>* pending) {
    g_bDownloadAbort = 1;
    WriteTrace(TraceLevel::General, "Fmill:FT WsaSend failed cause %d", wsaError);
    switch (wsaError) {
    case Wsa::kNetworkDown:
    case Wsa::kConnectionAborted:
    case Wsa::kConnectionReset:
    case Wsa::kNotConnected:
        // Raises the abort flag a second time, which changes nothing, and adds the one message for
        // this error.
        ReportConnectionClosed(pending);
        break;
    default:
        show(130, pending);
        break;
    }
}
