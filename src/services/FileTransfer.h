// What the main window and the program's start-up use of the file transfer: the serving
// thread's starter and stopper, the File Downloading dialog, the progress window's life, and
// the host history. GUI thread unless said otherwise.
#pragma once
#include "services/FileTransferState.h"

#include <QStringList>
#include <functional>
#include <string>

// Host texts of the dialog kept between openings; the auto-complete settings empty it.
extern QStringList g_FileTransferHostHistory;

// The starter of the serving thread: when it is Stopped, clears the stop request, sets Starting
// and starts it with the block's port and buffers and the served folder. Nothing otherwise.
void StartFileReceiving();
// Asks the serving thread to stop and polls its state every 100 ms, for less than 3,000 ms,
// keeping the event loop turning. True when it is Stopped. The request stays set until the next
// start. (The callers decide whether to ask while it is Serving.)
bool StopFileReceivingAndWait();
// The serving thread's state. Any thread.
FileReceiverState GetFileReceiverState();

// The menu command "File Downloading": runs the modal dialog, then clears g_pFileTransferDlg.
// Returns QDialog::Accepted or Rejected.
int OpenFileTransferDialog();

// The serving side's progress window: created hidden in the main dialog's start-up, destroyed
// with the main dialog.
void CreateFileTransferWindow();
void DestroyFileTransferWindow();

// Shut-down: stops and joins the serving thread (a transfer in progress stops at its next block).
void ShutdownFileTransfer();

// The user guide at a page (the help service installs it; nothing until then).
void SetFileTransferHelpHook(std::function<void(const std::string& page)> hook);
