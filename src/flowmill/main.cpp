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
#include "platform/SignalBridge.h"
#include "services/CFileTransfer.h"
#include "services/FileTransfer.h"
#include "services/SettingsDialogs.h"
#include "services/StartupServices.h"
#include "widgets/ControlId.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace {

// Types `text` into `field` over its whole text, key by key, as the user does.
void typeInto(QLineEdit& field, const QString& text) {
    field.setFocus();
    field.selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &press);
    }
}

// Clicks Start in the File Downloading dialog (dialog 138) once it shows, as the user does,
// after typing `port` into its port field when given; looks again every 100 ms while it opens
// (its opening stops the listener first).
void pressDownloadStart(int triesLeft, const QString& port) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("138") || !w->isVisible()) continue;
        auto* portField = controls::findCtrl<QLineEdit>(w, CFileTransfer::kPort);
        if (!port.isEmpty() && portField) typeInto(*portField, port);
        if (auto* start = controls::findCtrl<QPushButton>(w, CFileTransfer::kStart)) start->click();
        return;
    }
    if (triesLeft > 0)
        QTimer::singleShot(100, qApp, [triesLeft, port] { pressDownloadStart(triesLeft - 1, port); });
}

// Process tests of the file transfer between two instances: with FLOWMILL_TEST_DOWNLOAD set, the
// instance chooses "File Downloading" once its start-up is over and presses Start, the fields
// being those of the context it loaded, except the port when FLOWMILL_TEST_DOWNLOAD_PORT gives
// one to type. Nothing a user runs sets them.
void installTestDownload(ProgramHooks& hooks) {
    if (qEnvironmentVariableIsEmpty("FLOWMILL_TEST_DOWNLOAD")) return;
    hooks.pagesReady = [](CFlowmillDlg& dlg) {
        QTimer::singleShot(0, &dlg, [&dlg] {
            const QString port = qEnvironmentVariable("FLOWMILL_TEST_DOWNLOAD_PORT");
            QTimer::singleShot(0, qApp, [port] { pressDownloadStart(100, port); });  // runs while the dialog is open
            if (QAction* item = dlg.commandAction(MenuId::kFileDownloading)) item->trigger();
        });
    };
}

}  // namespace

int main(int argc, char** argv) {
    // First: a stop request of another start must never end this one, whatever it turns out to be.
    platform::holdStopRequests();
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
    mainhooks::setFileTransferWindow(CreateFileTransferWindow, DestroyFileTransferWindow);
    ProgramHooks hooks;
    hooks.startFileReceiver = [] { StartFileReceiving(); };
    hooks.stopFileReceiver = [] { ShutdownFileTransfer(); };
    hooks.checkForNewVersion = [](const std::string& version) { CheckForNewVersion(version); };
    hooks.closeHelpDocument = [] { CloseHelpDocument(); };
    installTestDownload(hooks);
    return RunFlowmill(app, arguments, hooks);
}
