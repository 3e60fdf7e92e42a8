/*
 * Starts and ends the automation tool and owns the objects its parts share. InitInstance first
 * handles settings and the command line without any window, then takes the single-instance
 * presence, creates the main frame, registers with the traffic program if it runs, and starts the
 * watcher. The RPC client and the run controller are each created once and reach the windows
 * through callbacks on the host. ExitInstance undoes the start: it ends the threads first, then
 * the registration, then the presence and instance addresses.
 */
#include "automaton/ReruzozizApp.h"

#include "automaton/RunController.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ToolSettings.h"
#include "automation/AutomationClient.h"
#include "common/TaskList.h"
#include "common/Trace.h"
#include "platform/Caps.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/PublicFolders.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QObject>
#include <climits>
#include <csignal>
#include <cstdio>
#include <sys/utsname.h>
#include <unistd.h>

namespace reruzoziz {

const char* const kMsgNotCompatible =
    "Error: impossible to run the scenario. Your version of Flowmill V2 is not compatible with the Automation Tool.\n"
    "Please contact Orvane technical support to upgrade it.";
const char* const kMsgAccessRights =
    "The Automation Tool for Flowmill V2 can't dialog with FlowmillV2 due to access rights restrictions.\n"
    "Please contact your administrator:\n"
    "- to get the level of rights required to make run the RPC dialog\n"
    "- to check the registry content related to RPC\n"
    "For further help, contact Orvane technical support.";

std::string ownProgramPath() {
    char buf[PATH_MAX];
    // readlink does not terminate the text, so the string is built from the returned length. A
    // failure returns -1 and gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

namespace {

TraceWriter& trace() { return ReruzozizTrace(); }

void traceOperatingSystem() {
    utsname u{};
    int major = 0, minor = 0, build = 0;
    // A release such as 6.8.0-45-generic gives 6, 8 and 0. If uname fails or the text has another
    // form, the numbers not read stay 0.
    if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
    trace().write(TraceLevel::General, "OS Major %d Minor %d Build %d-platform %d", major, minor, build, platform::kOsClass);
}

// Kills every instance of `program` under `presence` but this process, each traced `killed`;
// `notFound` when none was, `absent` when the presence is not there. False when an instance
// address of our user could not be reached.
bool stopInstances(const QString& presence, const char* program, const char* killed, const char* notFound,
                   const char* absent) {
    const platform::PresenceHolder holder = ProbePresence(presence, trace());
    // An absent presence counts as success, since there is nothing to stop.
    if (!holder.found) {
        trace().write(TraceLevel::General, "%s", absent);
        return true;
    }
    const InstanceTasks tasks = GetInstanceTasks(presence, holder, program, trace());
    const bool any = SignalTasks(tasks, SIGKILL, trace(), killed) > 0;
    // The "not found" text is held back when an address could not be reached, because an instance
    // may still be running there. TraceUnreached then reports it and decides the return value.
    if (!any && tasks.unreached.empty()) trace().write(TraceLevel::General, "%s", notFound);
    return TraceUnreached(tasks, trace());
}

}  // namespace

CReruzozizApp::CReruzozizApp() = default;

// Repeats the first steps of ExitInstance for an object destroyed without it. After a normal exit
// shutdown is called a second time, so it must tolerate that; the watcher is then no longer
// joinable.
CReruzozizApp::~CReruzozizApp() {
    if (m_runController) m_runController->shutdown();
    m_watcher.request_stop();
    if (m_watcher.joinable()) m_watcher.join();
}

CReruzozizApp& theApp() {
    static CReruzozizApp app;
    return app;
}

std::string joinArguments(int argc, char** argv) {
    std::string text;
    // Starts at 1 to leave out the program name. Without arguments the text is empty, which
    // InitCommandLine takes as a plain start.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

AutomationClient& CReruzozizApp::client() {
    // InitCommandLine normally creates the client with the port from the settings. This covers
    // callers that did not go through it.
    if (!m_client) m_client = std::make_unique<AutomationClient>(trace(), m_rpcPort);
    return *m_client;
}

// Call this only after InitCommandLine: the controller keeps the client's address and a copy of
// the port, and InitCommandLine replaces the client.
RunController& CReruzozizApp::runController() {
    if (m_runController) return *m_runController;
    RunControllerDeps d;
    d.client = &client();
    d.trace = &trace();
    d.bindingLock = &m_bindingLock;
    d.services = realRunnerServices();
    d.launchFmv2 = [this] { return LaunchFMV2(true, false); };
    d.registerWithFmv2 = [this] { RegisterWithFMV2(); };
    d.showError = [this](const std::string& text) { showError(text.c_str()); };
    d.postToGui = [](std::function<void()> f) {
        // The queued connection runs the function later in the application's thread, whichever
        // thread posts it. Without an application object it is dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
    };
    d.partMessage = [this](bool sender, PartMessage m) {
        trace().write(TraceLevel::Automation, "%s part %s", sender ? "Sender" : "Receiver",
                      m == PartMessage::Finished ? "finished" : m == PartMessage::StoppedOnError ? "stopped on error" : "waits for a step");
        if (m_host) m_host->partMessage(sender, m);
    };
    d.dialogSave = [this](ScenarioRun& scenario, bool senderPart, bool oneFile) {
        // Without a host there is no dialog to ask, and the save counts as done.
        return m_host == nullptr || m_host->saveResultsByDialog(scenario, senderPart, oneFile);
    };
    // The time reference and the edit mode are passed as functions, so a change after the
    // controller was made is still seen.
    d.useLocalTime = [] { return g_UseLocalTime; };
    d.editMode = [this] { return m_editMode; };
    d.rpcPort = m_rpcPort;
    m_runController = std::make_unique<RunController>(RunFlags{m_executionState, m_running, m_runRequested, m_closing}, std::move(d));
    return *m_runController;
}

void CReruzozizApp::OnRunIdle() {
    // Does not create the controller, so idle calls before the first run cost nothing.
    if (m_runController) m_runController->onIdle();
}

std::string CReruzozizApp::fmv2Path() const {
    // Returns a copy made under the lock, as another thread may replace the path at any moment.
    std::lock_guard<std::mutex> g(m_pathLock);
    return m_fmv2Path;
}

std::int32_t CReruzozizApp::mainWindowHandle() const {
    return m_mainFrameCreated.load() ? static_cast<std::int32_t>(::getpid()) : 0;
}

void CReruzozizApp::showError(const char* text) {
    // In silent mode or without a host the text is lost; a caller that needs a record must trace
    // it itself.
    if (!m_silent.load() && m_host) m_host->showError(text);
}

StartOutcome CReruzozizApp::InitInstance(ToolHost& host, std::string_view commandLine) {
    if (!InitCommandLine(commandLine)) return StartOutcome::End;
    return InitWindows(host);
}

bool CReruzozizApp::InitCommandLine(std::string_view commandLine) {
    // Operating-system gate: every Linux is of the newest class.
    traceOperatingSystem();
    m_osClass = platform::kOsClass;

    g_PublicFolders = platform::publicFoldersUnder();
    {
        // The settings are read before the client is built, because the port comes from them. The
        // block closes the store as soon as it has been read.
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        m_rpcPort = ReadReruzozizSettings(user, trace());
    }
    m_client = std::make_unique<AutomationClient>(trace(), m_rpcPort);

    if (!commandLine.empty()) {
        ParseReruzozizCommandLine(commandLine);
        // A command line that asks for neither a launch, a scenario nor a stop ends the tool here,
        // before any window exists.
        if (!m_startOnLaunch && !m_scenarioOnCommandLine && !m_stopOption) return false;
    }
    // Comes before this process opens its own instance address, and with no presence held, so a
    // stop call never looks like a running tool.
    if (m_stopOption) {
        stopMode();
        return false;
    }
    // From here until it ends the tool answers at its instance address, so "-STOP" ends it while
    // it loads, at its box 61218 or any other, and with its main frame up.
    const QString instanceUnder = platform::presenceAddress(platform::reruzozizPresenceName());
    m_instance = std::make_unique<platform::InstanceServer>();
    // A failure is only traced and the start goes on.
    if (!m_instance->listen(instanceUnder))
        trace().write(TraceLevel::General, "No instance address under %s", instanceUnder.toLocal8Bit().constData());
    return true;
}

StartOutcome CReruzozizApp::InitWindows(ToolHost& host) {
    // Attached first, because holdPresence may have to show an error through the host.
    attachHost(&host);
    if (platform::Caps().publicFolders) platform::makePublicFolders(g_PublicFolders);

    // Taken before the main frame is created, so a second start ends without showing a window.
    if (!holdPresence()) return StartOutcome::End;

    if (!host.createMainFrame()) return StartOutcome::End;
    // Must precede the registration: until it is set, mainWindowHandle returns 0. ExitInstance
    // also uses it to decide whether to withdraw the registration.
    m_mainFrameCreated = true;

    {
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        // Written only once the presence is held, so a refused second start does not change the
        // stored path.
        writeReruzozizPath(user, ownProgramPath());
    }

    m_executionState = 0;
    m_clipboardOperation = 2;
    m_fmv2MainWindow = 0;
    // The first argument is false, so the traffic program is not started here; only one already
    // running is registered with.
    if (LaunchFMV2(false, false)) RegisterWithFMV2();
    startWatcher();
    if (m_startOnLaunch || m_scenarioOnCommandLine) host.postLaunchRequested();
    return StartOutcome::Run;
}

void CReruzozizApp::stopMode() {
    // Only our user's instances under our presence names: never another user's, nor a run
    // under another name, nor another caller (callers do not listen).
    const bool flowmillReached =
        stopInstances(platform::flowmillPresenceName(), "FlowmillV2", "ProcessFlowmill V2 killed",
                      "Process Flowmill V2 not found", "Stop without running instance of Flowmill V2");
    const bool toolReached = stopInstances(platform::reruzozizPresenceName(), "Reruzoziz",
                                           "Process Automation for Flowmill V2 killed",
                                           "Process  Automation for Flowmill V2 not found",
                                           "Stop without running instance of Automation for Flowmill V2");
    // Both results are collected before they are combined, so a failure with the traffic program
    // does not keep the tool's own instances from being stopped.
    m_exitCode = flowmillReached && toolReached ? 0 : 1;
}

bool CReruzozizApp::holdPresence() {
    m_pipe = std::make_unique<platform::PresenceServer>();
    switch (HoldPresence(*m_pipe, platform::reruzozizPresenceName(), trace())) {
    case HeldPresence::Held: break;
    case HeldPresence::Taken:
        m_pipe.reset();
        // The log first: a start left at its box (nobody there to answer it) may be ended there.
        trace().reportEvent(kMsgOneInstance);
        showError(kMsgOneInstance);
        return false;
    case HeldPresence::Failed:
        m_pipe.reset();
        showError(kMsgProtectionFailure);
        return false;
    }
    // The traffic program's close and raise requests for our main frame.
    QObject::connect(m_pipe.get(), &platform::PresenceServer::closeRequested, m_pipe.get(), [this] {
        trace().write(TraceLevel::Detail, "Close requested by Flowmill V2");
        if (m_host) m_host->closeRequested();
    });
    QObject::connect(m_pipe.get(), &platform::PresenceServer::raiseRequested, m_pipe.get(), [this] {
        trace().write(TraceLevel::Detail, "Bring to the top requested by Flowmill V2");
        if (m_host) m_host->raiseRequested();
    });
    return true;
}

// The order matters: the run and the watcher both use the client, so they end before the
// registration is withdrawn through it. The host is cleared last, since earlier steps may still
// report through it.
void CReruzozizApp::ExitInstance() {
    if (m_runController) m_runController->shutdown();
    m_watcher.request_stop();
    if (m_watcher.joinable()) m_watcher.join();
    // A start that ended before its main frame registered nothing, and must not withdraw the
    // registration of the tool that runs.
    if (m_mainFrameCreated.load()) UnregisterFromFMV2();
    m_mainFrameCreated = false;
    if (m_pipe) {
        m_pipe->close();
        m_pipe.reset();
    }
    m_instance.reset();
    m_host = nullptr;
}

}  // namespace reruzoziz
