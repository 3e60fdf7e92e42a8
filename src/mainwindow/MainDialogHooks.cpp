/*
 * Keeps a table with one callable per dialog, and a create and destroy pair for the transfer
 * window, so that menu code can open them without depending on their implementation. The setters
 * move a callable into its slot, and the run functions all pass through `run`, which looks the
 * slot up. The slots are plain globals without a lock, so installing and running belong on one
 * thread.
 */
#include "mainwindow/MainDialogHooks.h"

#include <utility>

namespace mainhooks {

namespace {

// kSlots sizes the table, so it must stay last.
enum Slot { kGeneral, kStack, kAutoComplete, kFileDownloading, kGettingStarted, kAutomationInfo, kSlots };
Dialog g_dialogs[kSlots];

bool run(Slot slot, QWidget* mainWindow) {
    // A copy: the dialog may install another hook while it runs.
    const Dialog dialog = g_dialogs[slot];
    if (!dialog) return false;
    dialog(mainWindow);
    // Says only that a dialog was installed and has returned, not how the user closed it.
    return true;
}

std::function<void()> g_createTransferWindow;
std::function<void()> g_destroyTransferWindow;

}  // namespace

// Installing again replaces the earlier callable; an empty one clears the slot.
void setGeneralParametersDialog(Dialog dialog) { g_dialogs[kGeneral] = std::move(dialog); }
void setStackParametersDialog(Dialog dialog) { g_dialogs[kStack] = std::move(dialog); }
void setAutoCompleteDialog(Dialog dialog) { g_dialogs[kAutoComplete] = std::move(dialog); }
void setFileDownloadingDialog(Dialog dialog) { g_dialogs[kFileDownloading] = std::move(dialog); }
void setGettingStartedAssistant(Dialog dialog) { g_dialogs[kGettingStarted] = std::move(dialog); }
void setAutomationInfoWindow(Dialog dialog) { g_dialogs[kAutomationInfo] = std::move(dialog); }

bool runGeneralParametersDialog(QWidget* mainWindow) { return run(kGeneral, mainWindow); }
bool runStackParametersDialog(QWidget* mainWindow) { return run(kStack, mainWindow); }
bool runAutoCompleteDialog(QWidget* mainWindow) { return run(kAutoComplete, mainWindow); }
bool runFileDownloadingDialog(QWidget* mainWindow) { return run(kFileDownloading, mainWindow); }
bool runGettingStartedAssistant(QWidget* mainWindow) { return run(kGettingStarted, mainWindow); }
bool showAutomationInfoWindow(QWidget* mainWindow) { return run(kAutomationInfo, mainWindow); }

// Both halves are replaced together; an empty one makes its call do nothing.
void setFileTransferWindow(std::function<void()> create, std::function<void()> destroy) {
    g_createTransferWindow = std::move(create);
    g_destroyTransferWindow = std::move(destroy);
}

void createFileTransferWindow() {
    if (g_createTransferWindow) g_createTransferWindow();
}

void destroyFileTransferWindow() {
    if (g_destroyTransferWindow) g_destroyTransferWindow();
}

}  // namespace mainhooks
