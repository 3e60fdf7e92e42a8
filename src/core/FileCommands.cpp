// The File menu's operations of CFlowmillApp.
#include "core/FileCommands.h"

#include "common/Trace.h"
#include "core/Context.h"
#include "core/ContextFile.h"
#include "core/ContextHost.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "platform/AbsolutePath.h"
#include "platform/Clock.h"
#include "platform/GuiBridge.h"

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

std::atomic<FileReceiverState> g_FileReceiverState{FileReceiverState::Stopped};
std::atomic<std::uint8_t> g_bFileReceiverStop{0};
std::string g_ContextFilesDir;

namespace {

// OnFileOpen and OnFileSaveAs load this once per call and take null as a cancelled chooser, so the
// menu works before any prompts are installed.
std::atomic<FilePrompts*> g_prompts{nullptr};

// The longest time StopFileReceiving holds up its caller. With a poll every 100 ms, that is about
// 30 looks at the state.
constexpr std::uint32_t kReceiverStopWaitMs = 3000;
constexpr auto kReceiverStopPoll = std::chrono::milliseconds(100);

bool scenarioRunning() { return theApp.m_bScenarioRunning.load() != 0; }

void box(int id, MessageIcon icon) { DeliverMessage(MessageRoute::Box, MessageText(id), icon, true); }

// The side comes from m_bAutomationSenderSide, which RunAutomationContextCommand stores before it
// calls OnFileNew. The command then fetches the text with TakeAutomationError for the same side.
void sideError(const char* text) {
    DeliverMessage(MessageRoute::SideError, text, MessageIcon::Error, theApp.m_bAutomationSenderSide != 0);
}

// A directory or a device at the path counts as absent; a symbolic link is followed to its target.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void SetFilePrompts(FilePrompts* prompts) { g_prompts.store(prompts); }

// The scenario text wins over the path, so a titled context does not show its file while a
// scenario runs.
std::string MainWindowTitle(bool scenario, const std::string& contextPath) {
    const std::string caption = g_ProductCaption;
    if (scenario) return caption + " - The Automation Tool is executing a scenario";
    if (!contextPath.empty()) return caption + " - " + contextPath;
    return caption;
}

// Only the part after the last slash is searched for a dot: "/a.b/run" becomes "/a.b/run.Ctx",
// while "run.txt" stays as it is. A path that ends in a slash has no name to extend and is
// returned unchanged.
std::string WithContextSuffix(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + ".Ctx";
}

void CFlowmillApp::UpdateTitle() { GetContextHost().updateTitle(); }

// A transfer in progress (Serving) is refused at once, before the stop flag is raised, so it is
// not interrupted. That refusal shows no message even when `quiet` is false; OnFileNew and
// OnFileOpen report it themselves.
bool CFlowmillApp::StopFileReceiving(bool quiet) {
    if (m_bStarted.load() == 0) return true;
    if (g_FileReceiverState.load() == FileReceiverState::Serving) return false;
    g_bFileReceiverStop = 1;
    const std::uint32_t start = platform::TickCount();
    // Blocks the calling thread until the receiver thread reports Stopped or the time is up.
    while (g_FileReceiverState.load() != FileReceiverState::Stopped &&
           platform::msElapsed(start, platform::TickCount()) < kReceiverStopWaitMs)
        std::this_thread::sleep_for(kReceiverStopPoll);
    // The state is read once more because the loop may have ended by time. Listening is accepted
    // as well, since no file is being transferred then; Starting or Serving at this point is a
    // failure.
    const FileReceiverState state = g_FileReceiverState.load();
    if (state == FileReceiverState::Stopped || state == FileReceiverState::Listening)
        return true;
    if (!quiet) box(152, MessageIcon::Error);
    return false;
}

// The prompt is skipped while the session ends, so no question holds up the shutdown.
void CFlowmillApp::SaveIfModified() {
    if (!IsContextModified() || m_bEndingSession.load() != 0) return;
    if (AskQuestion(MessageText(160), MessageButtons::YesNo) == MessageAnswer::Yes) OnFileSaveAs();
}

// The refusals come before the reset, so a refused New leaves g_Context and its path alone. During
// a scenario each refusal goes to the automation side's error text instead of a message box.
void CFlowmillApp::OnFileNew() {
    ContextHost& host = GetContextHost();
    const bool scenario = scenarioRunning();
    if (host.anyConnectionRuns()) {
        if (scenario)
            sideError("Load a new context failed! You should stop all incoming and outgoing connections "
                      "before resetting the current context.");
        else
            box(153, MessageIcon::Warning);
        return;
    }
    // Nobody is expected to answer a question during a scenario, so the prompt is left out there.
    if (!scenario && m_bNoSavePrompt == 0) SaveIfModified();
    host.closeExportFiles();
    if (!StopFileReceiving(false)) {
        if (scenario) sideError("Load a new context failed! File downloading is in progress.");
        else box(154, MessageIcon::Error);
        return;
    }
    // A scenario resets just the side it commands; the other side keeps its records.
    if (scenario) ResetContextSide(m_bAutomationSenderSide != 0);
    else SetDefaultContext();
    g_ContextPath.clear();
    host.refreshPages();
    host.refreshScenarioSenderView();
    // The saved copy must follow the reset. Otherwise the fresh context would differ from it and
    // SaveIfModified would ask about changes nobody made.
    CopyContext(g_SavedContext, g_Context);
    g_ContextPath.clear();
    // Runs after the path is cleared, so the title cannot show the previous file.
    UpdateTitle();
    host.restartFileReceiver();
    host.enableMainButtons();
}

void CFlowmillApp::OnFileOpen() {
    ContextHost& host = GetContextHost();
    if (host.anyConnectionRuns()) {
        box(158, MessageIcon::Warning);
        return;
    }
    SaveIfModified();
    if (!StopFileReceiving(false)) {
        box(154, MessageIcon::Error);
        return;
    }
    FilePrompts* prompts = g_prompts.load();
    const std::optional<std::string> chosen =
        prompts != nullptr ? prompts->chooseOpenFile(g_ContextFilesDir) : std::nullopt;
    // The receiver was already stopped for the load, so Cancel has to start it again.
    if (!chosen) {
        host.restartFileReceiver();
        return;
    }
    LoadContextFile(WithContextSuffix(*chosen), true, false, false);
}

// The path is used as recorded, without adding a suffix as OnFileOpen does.
bool CFlowmillApp::OpenDocumentFile(const std::string& path) {
    if (GetContextHost().anyConnectionRuns()) box(158, MessageIcon::Warning);
    else LoadContextFile(path, true, false, false);
    return true;
}

// Calls OnFileSaveAs for an untitled context, which calls back here once it has set a path.
void CFlowmillApp::OnFileSave() {
    if (SaveCurrentContext() == SaveOutcome::NeedsPath) OnFileSaveAs();
}

void CFlowmillApp::OnFileSaveAs() {
    FilePrompts* prompts = g_prompts.load();
    const std::optional<std::string> chosen =
        prompts != nullptr ? prompts->chooseSaveFile(g_ContextPath, g_ContextFilesDir) : std::nullopt;
    // An empty choice must stop here: an empty g_ContextPath means untitled and would send
    // OnFileSave straight back to this method.
    if (!chosen || chosen->empty()) return;
    // Made absolute so that later saves do not depend on the working directory. The suffix goes on
    // first, so the length check below counts it: with a limit of 259, a path without a suffix may
    // have 255 characters.
    const std::string path = platform::absolutePath(WithContextSuffix(*chosen));
    if (path.size() > kContextPathMax) {
        // The save's own failure, before anything changes: the next start could not take it.
        WriteTrace(TraceLevel::General, "Save As refused: %s", ContextPathTooLongText(path.size()).c_str());
        box(159, MessageIcon::Error);
        return;
    }
    g_ContextPath = path;
    OnFileSave();
    // OnFileSave returns no result, so the disk is checked; a path with no regular file does not
    // enter the recent list.
    if (fileExists(path)) GetContextHost().addRecentFile(path);
}

std::string RunAutomationContextCommand(const std::string& path, bool newContext, bool senderSide) {
    constexpr auto kGuiWait = std::chrono::seconds(30);
    const bool ran = platform::CallOnGui(
        [&] {
            if (newContext) {
                // OnFileNew takes no arguments, so the side must be stored before the call. It
                // limits the reset to that side only while m_bScenarioRunning is set.
                theApp.m_bAutomationSenderSide = senderSide ? 1 : 0;
                theApp.OnFileNew();
            } else {
                theApp.LoadContextFile(path, true, true, senderSide);
            }
        },
        kGuiWait);
    // False from CallOnGui is reported as the program closing, and the side's error text is not
    // fetched.
    if (!ran) return "Load context failed! Flowmill V2 is closing.";
    return TakeAutomationError(senderSide);
}
