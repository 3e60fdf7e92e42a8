// The File menu of the traffic program (New, Open, Save, Save As, the recent contexts), the save
// prompt, the window title and the stop of the file-transfer receiver around a change of the
// whole configuration. The operations are CFlowmillApp members; what they ask of windows goes
// through FilePrompts and ContextHost, so tests script both. Interface thread, or an automation
// thread through CallOnGui.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// State of the file-transfer receiver thread and its stop request (written by that thread and
// by the starts and stops around context changes).
enum class FileReceiverState : std::int32_t { Stopped = 0, Starting = 1, Listening = 2, Serving = 3 };
extern std::atomic<FileReceiverState> g_FileReceiverState;
extern std::atomic<std::uint8_t> g_bFileReceiverStop;

// The file choosers of the File menu. The main window installs dialogs; tests install a script.
class FilePrompts {
public:
    virtual ~FilePrompts() = default;
    // The open-file dialog ("Flowmill V2 context (*.Ctx)", starting in `folder` when not empty);
    // nothing on Cancel.
    virtual std::optional<std::string> chooseOpenFile(const std::string& folder) = 0;
    // The save-file dialog, initial name `initialPath`, asking before overwriting; nothing on
    // Cancel.
    virtual std::optional<std::string> chooseSaveFile(const std::string& initialPath,
                                                      const std::string& folder) = 0;
};

// Installs the prompts (not owned; nullptr: every chooser cancels).
void SetFilePrompts(FilePrompts* prompts);

// The first folder of the context dialogs ("Flowmill V2 Files" of the public folder; empty:
// the dialog's own choice). Set at start-up.
extern std::string g_ContextFilesDir;

// The main window's title: "Flowmill V2 - The Automation Tool is executing a scenario" during
// a scenario, else "Flowmill V2 - <path>" for a titled context, else "Flowmill V2". Pure.
std::string MainWindowTitle(bool scenarioRunning, const std::string& contextPath);

// `path` with ".Ctx" added when its file name has no suffix (the dialogs' default extension).
// Pure.
std::string WithContextSuffix(const std::string& path);

// The automation command "LOAD CONTEXT:" of one side: New of that side (`newContext`) or a
// partial load of `path`, run on the GUI thread (the caller is an RPC thread, or the GUI thread
// itself); returns the side's error text and empties it: "" when it worked. Any thread.
std::string RunAutomationContextCommand(const std::string& path, bool newContext, bool senderSide);
