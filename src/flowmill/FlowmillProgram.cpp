// InitInstance's steps, the dialog's run and the shut-down.
#include "flowmill/FlowmillProgram.h"

#include "flowmill/RunningInstance.h"
#include "flowmill/ToolWatch.h"

#include "automation/RpcServer.h"
#include "common/TaskList.h"
#include "common/Trace.h"
#include "controls/CxSkinButton.h"
#include "controls/ForeWarnings.h"
#include "core/CommandLine.h"
#include "core/Context.h"
#include "core/ContextFile.h"
#include "core/FileCommands.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "engine/CnxThread.h"
#include "engine/MainButtonsInputs.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/EngineHost.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/sender/SendThread.h"
#include "engine/stats/RuntimeRecords.h"
#include "mainwindow/CAboutDlg.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/QtContextHost.h"
#include "mainwindow/QtFilePrompts.h"
#include "pages/QtEngineHost.h"
#include "platform/AbsolutePath.h"
#include "platform/Caps.h"
#include "platform/GuiBridge.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/PublicFolders.h"
#include "platform/Rights.h"
#include "platform/SettingsStore.h"
#include "platform/SignalBridge.h"
#include "services/QtAutomationOps.h"
#include "widgets/Look.h"
#include "widgets/SessionEnd.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

const QString kProgram = QStringLiteral("FlowmillV2");
// Help "About Flowmill V2".
constexpr int kAboutHelpCommand = 65535;
const QString kContextSection = QStringLiteral("Context");

QString presenceName() { return FlowmillPresenceName(); }

// A start-up failure: a box unless the command line held options.
void startupFailure(int id) {
    if (theApp.m_bOptionsGiven == 0) ShowProgramMessageBox(MessageText(id), MessageIcon::Error);
}

// Each right the process lacks is reported once; the designed boxes and error texts follow where
// the right is used.
void reportMissingRights() {
    // Only a single instance serves automation.
    const bool serves = theApp.m_bMultipleInstance == 0 && theApp.m_RpcPort > 0 && theApp.m_RpcPort < 65536;
    ReportMissingRights(platform::HeldNetworkRights(), static_cast<std::uint16_t>(serves ? theApp.m_RpcPort : 0),
                        QCoreApplication::applicationFilePath().toStdString());
}

// The last session's context for the start-up, when the command line named none. A relative
// path an older version recorded is taken from the folder of this start, as it always was. One
// longer than the start-up takes is passed over and returned, to be kept at exit.
std::string readLastSession(const platform::SettingsStore& store) {
    if (theApp.m_StartupContext[0] != '\0') return {};
    const std::optional<QString> last = store.string(kContextSection, QStringLiteral("LastSession"));
    if (!last || last->isEmpty()) return {};
    const std::string path = platform::absolutePath(last->toStdString());
    if (path.size() > kContextPathMax) {
        WriteTrace(TraceLevel::General, "LastSession longer than %zu characters ignored", kContextPathMax);
        return last->toStdString();
    }
    std::snprintf(theApp.m_StartupContext, sizeof theApp.m_StartupContext, "%s", path.c_str());
    return {};
}

// Stores the current context's path as the last session: empty when untitled, and empty too
// (traced) for a name the settings file would hold as another one. A LastSession the start-up
// passed over for its length stays while the session ends untitled.
void writeLastSession(platform::SettingsStore& store, const std::string& passedOver) {
    if (g_ContextPath.empty() && !passedOver.empty()) return;
    std::optional<QString> path = platform::storableName(g_ContextPath);
    if (!path) {
        WriteTrace(TraceLevel::General, "LastSession not recorded: the name is not UTF-8 (%s)", g_ContextPath.c_str());
        path = QString();
    }
    store.setValue(kContextSection, QStringLiteral("LastSession"), *path);
}

// Every worker ended: the receive threads see the cleared flag within 500 ms, the send threads
// their cleared running bytes, the scheduler its event.
void stopAndJoinWorkers() {
    g_bReceiverRunning = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        g_SenderRecords[n].running = 0;
        g_ReceiverRecords[n].started = 0;
    }
    g_CnxThreadEvent.set();
    JoinCnxThread();
    JoinSendThreads();
    JoinReceiveThreads();
}

}  // namespace

void ReportMissingRights(const platform::NetworkRights& rights, std::uint16_t rpcPort, const std::string& program) {
    for (const std::string& note : platform::MissingRightNotes(rights, rpcPort, program)) {
        WriteTraceText(TraceLevel::General, (note + "\n").c_str());
        MyReportEvent(note.c_str());
    }
}

ScenarioHooks& AutomationScenarioHooks() {
    static ScenarioHooks hooks;
    return hooks;
}

std::optional<int> RunStopOrUnload(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    CFlowmillApp options;
    // Only the stop options are asked here: what the start's own parse reports is left to it.
    options.ParseCommandLineOptions(arguments, false);
    if (options.m_bStopRequested == 0 && options.m_bUnload == 0) return std::nullopt;
    // The presence probe's socket wants an application object; no window is needed.
    std::unique_ptr<QCoreApplication> core;
    int argc = 1;
    char name[] = "FlowmillV2";
    char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) core = std::make_unique<QCoreApplication>(argc, argv);
    // What the caller does, and any instance address it cannot reach, goes to the user's trace.
    ReadTraceSettings();
    return StopOrUnloadRunningInstance(options.m_bUnload != 0);
}

int RunFlowmill(QApplication& app, const std::vector<std::string>& arguments, const ProgramHooks& hooks) {
    // A "-STOP" that arrives before the window can take it waits for it (main does this first).
    platform::holdStopRequests();
    WriteTrace(TraceLevel::General, "OsVersion Linux -> ID %d", platform::kOsClass);
    // Command line: without a start, action or context, start-up ends here.
    if (!arguments.empty()) {
        theApp.ParseCommandLineOptions(arguments);
        if (!commandLineLetsStartGoOn(theApp)) return kExitRefused;
    }
    if (theApp.m_bStopRequested != 0 || theApp.m_bUnload != 0) {
        ReadTraceSettings();
        return StopOrUnloadRunningInstance(theApp.m_bUnload != 0);
    }
    // From here until it ends the program answers at its instance address, so "-UNLOAD" ends it
    // at every start-up box and while it loads; a stop request waits for the window (held above).
    const QString instanceUnder = platform::presenceAddress(presenceName());
    platform::InstanceServer instance;
    const bool instanceListens = instance.listen(instanceUnder);
    // Every thread made from here on inherits the fine timer slack.
    SetWorkerTimerSlack();
    platform::adoptInvokingUserFolders();
    ReadSettings();
    if (!instanceListens)
        WriteTrace(TraceLevel::General, "No instance address under %s", instanceUnder.toLocal8Bit().constData());
    theApp.m_ProductVersion = FLOWMILL_VERSION;
    WriteTrace(TraceLevel::General, "ProductVersion %s", theApp.m_ProductVersion.c_str());
    reportMissingRights();

    controls::applyLook(app);
    SetMessageBoxSink(ShowProgramMessageBox);
    SetMessageQuestionSink(AskProgramQuestion);

    platform::PresenceServer presence;
    if (theApp.m_bMultipleInstance == 0) {
        const HeldPresence held = HoldPresence(presence, presenceName(), FlowmillTrace());
        if (held != HeldPresence::Held) {
            const bool taken = held == HeldPresence::Taken;
            startupFailure(taken ? 146 : 147);
            if (taken) MyReportEvent(MessageText(146));
            SetMessageBoxSink(nullptr);
            SetMessageQuestionSink(nullptr);
            return kExitRefused;
        }
    }

    if (g_bCheckNewVersion != 0 && hooks.checkForNewVersion) {
        WriteTrace(TraceLevel::General, "Checking New version");
        hooks.checkForNewVersion(theApp.m_ProductVersion);
    }

    platform::SettingsStore store(kProgram);
    theApp.m_bSkipGettingStarted = store.integer(QStringLiteral("Settings"), QStringLiteral("StartingMode")).value_or(0) != 0;
    const std::string passedOverLastSession = readLastSession(store);

    if (platform::Caps().publicFolders) {
        const platform::PublicFolders folders = platform::publicFoldersUnder();
        platform::makePublicFolders(folders);
        g_ContextFilesDir = folders.contextFilesDir;
    }

    // The handlers' operations outlive the server (declared first, destroyed last).
    QtSenderPageOps senderOps(AutomationScenarioHooks());
    QtReceiverPageOps receiverOps(AutomationScenarioHooks());
    QtServerOps serverOps(AutomationScenarioHooks());
    std::unique_ptr<RpcServer> rpc;
    if (theApp.m_bMultipleInstance == 0) {
        RpcServerOptions options;
        options.port = theApp.m_RpcPort;
        if (theApp.m_bOptionsGiven == 0)
            options.showError = [](const std::string& text) { ShowProgramMessageBox(text, MessageIcon::Error); };
        rpc = std::make_unique<RpcServer>(makeAutomationHandlers(senderOps, receiverOps, serverOps), options);
        rpc->start();
    } else {
        ShowProgramMessageBox(MessageText(248), MessageIcon::Information);
    }

    theApp.SetDefaultContext();
    g_ContextPath.clear();

    int exitCode = kExitRun;
    {
        QtEngineHost engineHost;
        CFlowmillDlg dlg;
        RegisterPages(dlg);
        QtContextHost contextHost(dlg, store, hooks.startFileReceiver);
        SetContextHost(&contextHost);
        QtFilePrompts prompts(&dlg);
        SetFilePrompts(&prompts);
        CxSkinButton::SetMainButtonsSource([] {
            MainButtonsInputs in = CxSkinButton::readMainButtonsInputs();
            FillMainButtonsInputs(in);
            return in;
        });
        dlg.setCommandHandler([&dlg, &contextHost](int command) {
            switch (command) {
            case MenuId::kFileNew: theApp.OnFileNew(); break;
            case MenuId::kFileOpen: theApp.OnFileOpen(); break;
            case MenuId::kFileSave: theApp.OnFileSave(); break;
            case MenuId::kFileSaveAs: theApp.OnFileSaveAs(); break;
            case MenuId::kOpenReruzoziz: OpenAutomationTool(theApp.m_ReruzozizPath); break;
            case MenuId::kCloseReruzoziz: CloseAutomationTool(); break;
            case MenuId::kBringReruzozizToTop: BringAutomationToolToTop(); break;
            case MenuId::kForewarnings: {
                CForeWarnings forewarnings(&dlg);
                forewarnings.exec();
                break;
            }
            case MenuId::kAbout:
            case kAboutHelpCommand:
                ShowAboutBox(&dlg, theApp.m_ProductVersion, FLOWMILL_RELEASE_DATE);
                break;
            default:
                if (command >= MenuId::kFileMru1 && command < MenuId::kFileMru1 + 4) {
                    const auto& paths = contextHost.recent().paths();
                    const auto i = static_cast<std::size_t>(command - MenuId::kFileMru1);
                    if (i < paths.size()) theApp.OpenDocumentFile(std::string(paths[i]));
                }
                break;
            }
        });
        platform::SignalBridge signals;
        QObject::connect(&signals, &platform::SignalBridge::sessionEnding, &dlg, [&dlg] {
            // Boxes and dialogs first: their loops must end for the main dialog's to return.
            widgets::beginSessionEnd(&dlg);
            dlg.closeForSessionEnd();
        });
        QObject::connect(&signals, &platform::SignalBridge::stopRequested, &dlg, [&dlg] { dlg.OnStopRequested(); });
        // Ready for stop requests: the held ones come now. They are held again before the
        // bridge ends.
        std::optional<platform::StopRequestsOpen> stopRequestsOpen;
        if (signals.isActive()) stopRequestsOpen.emplace();
        QObject::connect(&presence, &platform::PresenceServer::closeRequested, &dlg, [&dlg] { dlg.OnClose(); });
        QObject::connect(&presence, &platform::PresenceServer::raiseRequested, &dlg, [&dlg] {
            dlg.showNormal();
            dlg.raise();
            dlg.activateWindow();
        });
        // A registered tool that dies during a scenario does not leave us in scenario mode.
        ToolWatch toolWatch(ToolProcessAlive, [&serverOps] { PrepareFMV2ForExecution(serverOps, 0, 1); });
        toolWatch.start();
        if (hooks.pagesReady)
            QObject::connect(&dlg, &CFlowmillDlg::pagesReady, &dlg, [&dlg, &hooks] { hooks.pagesReady(dlg); });
        if (hooks.dialogBuilt) hooks.dialogBuilt(dlg);
        // The file-transfer listener starts with the start-up actions, after the start-up
        // context is loaded (the context host's first restart).

        dlg.exec();

        // Shut-down: GUI calls are refused from here on (handlers may sit in CallOnGui), then
        // the server stops, then every worker ends before a host goes or a page is deleted.
        platform::BeginGuiShutdown();
        if (rpc) rpc->stop();
        if (hooks.stopFileReceiver) hooks.stopFileReceiver();
        stopAndJoinWorkers();
        CxSkinButton::SetMainButtonsSource(nullptr);
        SetFilePrompts(nullptr);
        SetContextHost(nullptr);
    }
    presence.close();
    writeLastSession(store, passedOverLastSession);
    store.sync();
    platform::giveToInvokingUser(store.fileName().toStdString());
    if (hooks.closeHelpDocument) hooks.closeHelpDocument();
    SetMessageBoxSink(nullptr);
    SetMessageQuestionSink(nullptr);
    rpc.reset();
    return exitCode;
}
