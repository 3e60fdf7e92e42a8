// The dialogs and windows the main window's menus open that later parts of the program provide
// (settings, stack, auto-complete, file downloading, Getting Started assistant, information
// window). src/flowmill installs them; until one is installed its command does nothing. Tests
// install recorders. GUI thread.
#pragma once
#include <functional>

class QWidget;

namespace mainhooks {

// A modal dialog (or a window) opened over the main window.
using Dialog = std::function<void(QWidget* mainWindow)>;

void setGeneralParametersDialog(Dialog dialog);    // "&General Parameters"
void setStackParametersDialog(Dialog dialog);      // "&Stack Parameters "
void setAutoCompleteDialog(Dialog dialog);         // "&AutoComplete ..."
void setFileDownloadingDialog(Dialog dialog);      // "File &Downloading"
void setGettingStartedAssistant(Dialog dialog);    // "Getting Started (IPv4) ..."
void setAutomationInfoWindow(Dialog dialog);       // shown by "Automation Tool, what for? ..."

// Each runs its dialog when installed; false when none is.
bool runGeneralParametersDialog(QWidget* mainWindow);
bool runStackParametersDialog(QWidget* mainWindow);
bool runAutoCompleteDialog(QWidget* mainWindow);
bool runFileDownloadingDialog(QWidget* mainWindow);
bool runGettingStartedAssistant(QWidget* mainWindow);
bool showAutomationInfoWindow(QWidget* mainWindow);

// The file-transfer service's progress window: made, hidden, right after the receiver page and
// destroyed first when the main dialog goes. Each does nothing until installed.
void setFileTransferWindow(std::function<void()> create, std::function<void()> destroy);
void createFileTransferWindow();
void destroyFileTransferWindow();

}  // namespace mainhooks
