// FlowmillV2's entry point: installs the services and dialogs that live above the start-up's
// own folders, then runs the program.
#include "flowmill/FlowmillProgram.h"
#include "mainwindow/CInfo.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/GettingStarted.h"
#include "mainwindow/MainDialogHooks.h"
#include "pages/CConfigCnx.h"
#include "pages/CParameterAutomatic.h"
#include "pages/CParameterUnitary.h"
#include "services/FileTransfer.h"
#include "services/SettingsDialogs.h"
#include "services/StartupServices.h"

#include <QApplication>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    // "-STOP" and "-UNLOAD" act on the running instance without a display.
    if (const std::optional<int> code = RunStopOrUnload(arguments)) return *code;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // numbers are written with a dot

    installGeneratorDialog();
    installAutomaticDialog();
    installInterfaceDialog();
    InstallHelpService();
    installExportDialogs();
    mainhooks::setFileDownloadingDialog([](QWidget*) { OpenFileTransferDialog(); });
    mainhooks::setGeneralParametersDialog([](QWidget* w) { showGeneralParametersDialog(w); });
    mainhooks::setStackParametersDialog([](QWidget* w) { showStackParametersDialog(w); });
    mainhooks::setAutoCompleteDialog([](QWidget* w) { showAutoCompleteDialog(w); });
    mainhooks::setGettingStartedAssistant([](QWidget* w) {
        if (auto* dlg = qobject_cast<CFlowmillDlg*>(w)) OnGettingStarted(*dlg);
    });
    mainhooks::setAutomationInfoWindow([](QWidget* w) { OnShowAutomationInfo(w); });
    ProgramHooks hooks;
    hooks.startFileReceiver = [] { StartFileReceiving(); };
    hooks.stopFileReceiver = [] { ShutdownFileTransfer(); };
    hooks.checkForNewVersion = [](const std::string& version) { CheckForNewVersion(version); };
    hooks.closeHelpDocument = [] { CloseHelpDocument(); };
    return RunFlowmill(app, arguments, hooks);
}
