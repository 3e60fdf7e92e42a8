// The pages of the main dialog: each existing page is installed here with one line; steps
// without a line get the dialog's placeholder.
#include "flowmill/FlowmillProgram.h"
#include "mainwindow/FlowmillDlg.h"

void RegisterPages(CFlowmillDlg& dlg) { (void)dlg; }
