// The application object's state: flags and texts that every subsystem reads. The Qt
// application object of the program (src/flowmill) owns no state of its own beyond this.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class CFlowmillApp {
public:
    // Sets the start and action flags from the program's arguments (without the program
    // name). A context path too long to keep is refused, in the system log unless
    // `reportRefusals` is false (a parse that only looks for the stop options). Start-up only,
    // before the settings are read.
    void ParseCommandLineOptions(const std::vector<std::string>& arguments, bool reportRefusals = true);
    // Stores "Settings"/"StartingMode" = 1: the Getting Started assistant is no longer offered.
    // GUI thread.
    void WriteStartingMode();

    // Fills g_Context with the default block and resets what lives outside it through the
    // installed ContextHost (core/Context.cpp). Interface thread, no connection running.
    void SetDefaultContext();
    // Resets one side of g_Context, as an automation-driven New does (core/Context.cpp).
    void ResetContextSide(bool senderSide);
    // Loads a context file into g_Context, whole or one side (core/ContextFile.cpp).
    void LoadContextFile(const std::string& path, bool interactive, bool partial,
                         bool senderSide);

    // ---- File menu (core/FileCommands.cpp) ----
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    // A recent context: loads `path` unless a connection runs; always true (the entry stays).
    bool OpenDocumentFile(const std::string& path);
    // Asks message 160 when the block differs from the saved copy; Yes runs Save As.
    void SaveIfModified();
    // Rewrites the main window's title through the installed ContextHost.
    void UpdateTitle();
    // Stops the file-transfer receiver before the configuration changes; true when the caller
    // may go on. `quiet` shows no message.
    bool StopFileReceiving(bool quiet);

    std::uint8_t m_bSkipGettingStarted = 0;
    std::uint8_t m_GettingStartedRole = 1;
    std::uint8_t m_bOnePc = 0;
    std::uint8_t m_bNoSavePrompt = 0;
    std::uint8_t m_bGettingStartedFromMenu = 0;
    std::int32_t m_TcpWindowSize = 0;
    std::uint8_t m_bSackOpts = 0;
    char m_ReruzozizPath[255] = {};
    std::uint8_t m_bReruzozizPathFound = 0;
    std::int32_t m_bMultipleInstance = 0;
    // The automation tool's process id (its "window" across programs): an RPC call thread writes it,
    // the GUI thread reads it.
    std::atomic<pid_t> m_ReruzozizWnd{0};
    std::int32_t m_bIgnoreUdpReset = 0;
    std::uint8_t m_bOptionsGiven = 0;
    std::uint8_t m_bStartAutomatic = 0;
    std::array<std::uint8_t, 16> m_bStartSenderCnx{};
    std::uint8_t m_bStartReceiver = 0;
    std::atomic<std::uint8_t> m_bStopRequested{0};
    std::uint8_t m_bUnload = 0;
    std::uint8_t m_bContextGiven = 0;
    std::string m_ProductVersion;
    std::int32_t m_RpcPort = 1003;
    std::string m_CommandLineContext;
    char m_StartupContext[260] = {};
    char m_SenderAutomationError[255] = {};    // guarded by AutomationErrorLock() (core/Messages.h)
    char m_ReceiverAutomationError[255] = {};
    std::atomic<std::uint8_t> m_bStarted{0};
    std::uint8_t m_bFromAutomation = 0;
    std::uint8_t m_bAutomationSenderSide = 0;
    std::atomic<std::int32_t> m_bScenarioRunning{0};  // RPC threads write, every thread reads
    char m_HelpPage[512] = {};
    std::atomic<std::uint8_t> m_bHelpRequested{0};
    std::atomic<std::uint8_t> m_bAutoCompleteActive{0};
    std::atomic<std::uint8_t> m_bEndingSession{0};
    // GUI thread: starts of traffic in progress. Such a start takes events while it waits for its
    // threads, so a stop request that arrives meanwhile waits for its end.
    int m_trafficStarting = 0;
};

// The longest context path the start-up takes. Every other way a context path comes in (file
// dialogs, recent list, automation) refuses a longer one, so no path is recorded for a later
// start that the start-up cannot take.
inline constexpr std::size_t kContextPathMax = sizeof(CFlowmillApp::m_StartupContext) - 1;

// The one application object of FlowmillV2 (defined in core/FlowmillApp.cpp).
extern CFlowmillApp theApp;

// A start of traffic on the GUI thread, for the time it runs (see m_trafficStarting).
struct TrafficStartScope {
    TrafficStartScope() { ++theApp.m_trafficStarting; }
    ~TrafficStartScope() { --theApp.m_trafficStarting; }
    TrafficStartScope(const TrafficStartScope&) = delete;
    TrafficStartScope& operator=(const TrafficStartScope&) = delete;
};

// The caption of every message box and the prefix of the main window's title.
extern const char* const g_ProductCaption;
