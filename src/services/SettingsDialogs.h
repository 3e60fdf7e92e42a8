// The export and settings dialogs as plain calls: the pages' export "Parameters" hooks and the
// main window's Configuration menu call these. Each runs its dialog modally. GUI thread.
#pragma once

class QWidget;
struct ExportSettings;

// The statistics export dialog on `settings` (its receiverSide chooses the side; the other
// side's block is read from g_Context). True on OK.
bool showExportStatisticsDialog(QWidget* parent, ExportSettings& settings);
// "AutoComplete ...", "General Parameters" and "Stack Parameters ": QDialog::Accepted or Rejected.
int showAutoCompleteDialog(QWidget* parent);
int showGeneralParametersDialog(QWidget* parent);
int showStackParametersDialog(QWidget* parent);

// Installs the export dialog as the sender statistics page's and the receiver page's export
// "Parameters" dialog.
void installExportDialogs();
