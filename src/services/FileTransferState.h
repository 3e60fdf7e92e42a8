// State the file-transfer threads share with the windows and the start-up: the serving
// thread's state and stop request, the download's flags, and the error reports both threads
// use. Flags are atomics: each is written by one side and polled by the others.
#pragma once
#include "core/Messages.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum class FileReceiverState : std::int32_t { Stopped = 0, Starting = 1, Listening = 2, Serving = 3 };

extern std::atomic<FileReceiverState> g_FileReceiverState;
extern std::atomic<std::uint8_t> g_bFileReceiverStop;     // stays set until the next start
extern const std::int32_t g_FileTransferTimeoutMs;         // T, 5,000 ms

extern std::atomic<std::uint8_t> g_bDownloadAbort;        // Stop, the error reports, every failure
extern std::atomic<std::uint8_t> g_bDownloadDone;         // the acknowledgement was sent
extern std::atomic<std::uint8_t> g_bDownloadStarted;      // GUI thread: a download runs

// Shows a message box with `text` or the text of message `id` on the GUI thread; boxes posted by one thread show in the order posted. Any thread.
void PostFileTransferMessage(const std::string& text, MessageIcon icon = MessageIcon::Error);
void PostFileTransferMessage(int id, MessageIcon icon = MessageIcon::Error);

// A message a thread keeps to show later, in order, with what follows it.
struct PendingMessage {
    std::string text;
    MessageIcon icon = MessageIcon::Error;
};

// Marks the download aborted and shows message 129 (appended to `pending` when given, else
// posted). Any thread.
void ReportConnectionClosed(std::vector<PendingMessage>* pending = nullptr);
// Marks the download aborted and traces `wsaError`; a lost connection (10050, 10053, 10054,
// 10057) shows 129, any other error 130. Any thread.
void ReportSendError(int wsaError, std::vector<PendingMessage>* pending = nullptr);
