#include "services/FileTransfer.h"

#include "services/CFileTransfer.h"
#include "services/DownLoadRemote.h"
#include "services/FileReceiver.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/GuiBridge.h"

QStringList g_FileTransferHostHistory;

namespace {
constexpr int kStopPollMs = 100;
constexpr std::uint64_t kStopLimitNs = 3'000'000'000ull;

std::function<void(const std::string&)>& helpHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Lets 100 ms pass; on the GUI thread the event loop keeps turning meanwhile.
void pause100ms() {
    if (platform::OnGuiThread()) {
        QEventLoop loop;
        QTimer::singleShot(kStopPollMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
}
}  // namespace

void StartFileReceiving() {
    const ServeSettings settings = ReadServeSettings();
    // A load that did not stop the listener (a recent context) may have changed the port: the
    // listener moves to the block's port. A transfer in progress keeps it where it is.
    if (GetFileReceiverState() == FileReceiverState::Listening && TheFileReceiver().port() != settings.port &&
        !StopFileReceivingAndWait())
        return;
    if (GetFileReceiverState() != FileReceiverState::Stopped) return;
    TheFileReceiver().Start(settings);
}

bool StopFileReceivingAndWait() {
    g_bFileReceiverStop = 1;
    const std::uint64_t start = platform::NowNs();
    while (GetFileReceiverState() != FileReceiverState::Stopped) {
        if (platform::NowNs() - start >= kStopLimitNs) return false;
        pause100ms();
    }
    return true;
}

FileReceiverState GetFileReceiverState() { return g_FileReceiverState.load(); }

int OpenFileTransferDialog() {
    int result = QDialog::Rejected;
    {
        CFileTransfer dialog;
        if (dialog.OnInitDialog()) result = dialog.exec();
    }
    g_pFileTransferDlg = nullptr;
    return result;
}

void CreateFileTransferWindow() { CreateDownLoadRemote(); }
void DestroyFileTransferWindow() { DestroyDownLoadRemote(); }

void ShutdownFileTransfer() { TheFileReceiver().StopAndJoin(); }

void SetFileTransferHelpHook(std::function<void(const std::string& page)> hook) { helpHook() = std::move(hook); }

void CFileTransfer::OnHelpButton() {
    if (helpHook()) helpHook()("HELP-FILEDOWNLOADING");
}
