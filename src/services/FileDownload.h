// The downloading side of the file transfer: FileDownloadThread connects to the remote instance,
// asks for the remote file, writes it through a temporary file beside the local one, renames it
// on success and acknowledges. A failure or a Stop leaves any existing local file as it was.
#pragma once
#include "services/FileTransferState.h"

#include <cstdint>
#include <string>
#include <vector>

// What one download uses, taken from the dialog and g_Context when Start is pressed.
struct DownloadJob {
    std::string remotePath;        // g_DownloadRemotePath
    std::string localPath;         // g_DownloadLocalPath
    std::string host;              // [548]
    bool ipv6 = false;             // [640]
    std::uint16_t port = 2500;     // [24], low 16 bits
    std::int32_t receiveBuffer = 65535;
    std::int32_t sendBuffer = 65535;
    std::int32_t connectTimeoutMs = 21000;
};

// Where the thread reports. Called on the download thread; an implementation queues to its
// widgets.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    // The Stop button (disabled while the connect runs).
    virtual void SetStopEnabled(bool enabled) = 0;
    // Whole percent received (0 once the answer came, at most 10 calls a second plus the last).
    virtual void SetProgress(int percent) = 0;
    // The last call: the messages to show in order, then (done) message 143, the controls reset
    // and the dialog closed as OK does.
    virtual void Finish(bool done, std::vector<PendingMessage> messages) = 0;
};

// The thread procedure. Clears g_bDownloadDone at its start; g_bDownloadAbort (cleared by the
// starter) stops it. Always ends with one Finish call.
void FileDownloadThread(const DownloadJob& job, DownloadView& view);
