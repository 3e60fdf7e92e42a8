// The automation tool's application object without its windows: start-up in the designed order,
// settings, command line, the traffic program's start, watch and registration, and the exit.
// The windows are reached through ToolHost. Created, started and ended on the GUI thread.
#pragma once
#include "automaton/ToolHost.h"
#include "automaton/TrafficProgramMenu.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class AutomationClient;
namespace platform {
class InstanceServer;
class PresenceServer;
}

namespace reruzoziz {

class RunController;
struct ScenarioRun;

// Caption of every message box of the tool.
inline constexpr const char* kToolCaption = "Automation Tool for Flowmill V2";

// Texts of the string table used at start-up and by the traffic-program commands.
inline constexpr const char* kMsgOneInstance = "Only one instance of the Automation Tool for Flowmill V2 can be active.";  // 61218
inline constexpr const char* kMsgProtectionFailure =
    "Application error: failure of the protection mechanism avoiding multiple instances.";  // 61219
extern const char* const kMsgNotCompatible;  // 61223
extern const char* const kMsgAccessRights;   // the access-rights message of the registration

// How InitInstance ended: run the main frame's event loop, or end the process at once.
enum class StartOutcome { Run, End };

class CReruzozizApp {
public:
    CReruzozizApp();
    ~CReruzozizApp();
    CReruzozizApp(const CReruzozizApp&) = delete;
    CReruzozizApp& operator=(const CReruzozizApp&) = delete;

    // The start-up steps in their designed order; `commandLine` is the arguments joined by
    // blanks. GUI thread, with a Qt application object.
    StartOutcome InitInstance(ToolHost& host, std::string_view commandLine);
    // Its two halves. The first (operating-system gate, settings, command line, stop mode) needs
    // no window system, so a command line that ends the tool works without a display; it
    // returns false when the tool ends there. The second makes the presence socket and the
    // main frame and starts the watcher.
    bool InitCommandLine(std::string_view commandLine);
    StartOutcome InitWindows(ToolHost& host);
    // Stops the watcher, withdraws the registration and gives the presence socket up. GUI thread.
    void ExitInstance();

    void ParseReruzozizCommandLine(std::string_view text);

    // Whether the traffic program is installed (`locateOnly`), running, or started now; see the
    // Flowmill V2 menu. An FMV2Path that names no file gives way to the FlowmillV2 beside this
    // program (traced once per path). Any thread; may block up to a second on the presence probe.
    bool LaunchFMV2(bool start, bool locateOnly);
    // Registers our main frame with the traffic program (failures traced). Any thread.
    void RegisterWithFMV2();
    void UnregisterFromFMV2();

    // The Flowmill V2 menu. GUI thread.
    void OnOpenFMV2();
    void OnCloseFMV2();
    void OnBringFMV2ToTop();
    // The enabling of those three commands. GUI thread (probes the presence socket).
    Fmv2MenuState fmv2MenuState();

    // The run control of the scenarios (made on first use). GUI thread.
    RunController& runController();
    // The interface's idle work of a run (its end, automatic saves). GUI thread, often.
    void OnRunIdle();

    // The one binding to the traffic program; the watcher and the run commands bind, call and
    // free it under m_bindingLock.
    AutomationClient& client();
    std::mutex m_bindingLock;

    // Members of the design (see the tool's data model).
    std::int32_t m_osClass = 0;
    std::atomic<std::int32_t> m_fmv2MainWindow{0};  // the traffic program's pid, 0 = none
    std::atomic<std::int32_t> m_executionState{0};
    std::int32_t m_clipboardOperation = 2;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_runRequested{false};
    bool m_editMode = true;
    std::atomic<bool> m_closing{false};
    bool m_sessionEnding = false;  // SIGTERM: close without questions
    std::int32_t m_rpcPort = 1003;
    bool m_allClosed = false;
    std::atomic<bool> m_silent{false};
    bool m_startOnLaunch = false;
    bool m_scenarioOnCommandLine = false;
    bool m_stopOption = false;
    std::string m_commandLineScenario;
    // The exit code of a start that ends at once: 1 when a "-STOP" could not reach an instance
    // address of our user (each is traced), else 0.
    int m_exitCode = 0;

    // The path of the traffic program as last read from the settings (any thread).
    std::string fmv2Path() const;
    // True once the main frame exists; its "handle" for the traffic program is our pid.
    bool hasMainFrame() const { return m_mainFrameCreated.load(); }
    ToolHost* host() const { return m_host; }
    // The windows' side; InitWindows attaches it, a test may attach its own. GUI thread, before
    // the watcher runs.
    void attachHost(ToolHost* host) { m_host = host; }

private:
    void stopMode();
    bool holdPresence();
    void startWatcher();
    std::int32_t mainWindowHandle() const;
    void showError(const char* text);

    ToolHost* m_host = nullptr;
    std::unique_ptr<platform::PresenceServer> m_pipe;
    std::unique_ptr<platform::InstanceServer> m_instance;  // where "-STOP" finds us in every state
    std::unique_ptr<AutomationClient> m_client;
    std::unique_ptr<RunController> m_runController;  // after the client: ended before it
    std::atomic<bool> m_mainFrameCreated{false};
    std::atomic<bool> m_accessRightsShown{false};
    mutable std::mutex m_pathLock;
    std::string m_fmv2Path;
    std::string m_goneFmv2Path;  // the last FMV2Path traced as gone
    std::jthread m_watcher;  // last: stopped and joined first
};

// Reruzoziz's own program path (from /proc/self/exe); empty when unreadable.
std::string ownProgramPath();

// The process-wide application object of Reruzoziz.
CReruzozizApp& theApp();

// The arguments after the program name joined by blanks (the design's command-line text).
std::string joinArguments(int argc, char** argv);

}  // namespace reruzoziz
