/*
 * Runs each dialog as a local object, so it is gone when the call returns, and hands the export
 * dialog to the two pages as a callback.
 */
#include "services/SettingsDialogs.h"

#include "core/Context.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "pages/PageHooks.h"
#include "services/CConfigAutoComplete.h"
#include "services/CConfigDisplay.h"
#include "services/CConfigTcpip.h"
#include "services/CExportSenderStats.h"

bool showExportStatisticsDialog(QWidget* parent, ExportSettings& settings) {
    // The block passed along is the opposite side's: settings with receiverSide 1 get
    // senderExport.
    const ExportSettings& other = settings.receiverSide != 0 ? g_Context.senderExport : g_Context.receiverExport;
    CExportSenderStats dialog(settings, other, parent);
    return dialog.exec() == QDialog::Accepted;
}

int showAutoCompleteDialog(QWidget* parent) {
    CConfigAutoComplete dialog(parent);
    return dialog.exec();
}

int showGeneralParametersDialog(QWidget* parent) {
    CConfigDisplay dialog(parent);
    return dialog.exec();
}

int showStackParametersDialog(QWidget* parent) {
    CConfigTcpip dialog(parent);
    return dialog.exec();
}

void installExportDialogs() {
    pagehooks::setExportDialog(showExportStatisticsDialog);
    // This hook passes no parent, so g_pSenderStatistics is read at each call, not at
    // installation.
    CSenderStatistics::setExportParametersDialog(
        [](ExportSettings& settings) { return showExportStatisticsDialog(g_pSenderStatistics, settings); });
}
