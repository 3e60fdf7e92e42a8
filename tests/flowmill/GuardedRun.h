// FlowmillV2's start-up run in the test process, with a time limit. Test code only.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

#include "flowmill/FlowmillProgram.h"
#include "mainwindow/FlowmillDlg.h"

namespace fmtest {

// RunFlowmill with `hooks` and `arguments`; a run still going after `limitMs` has its modal box
// rejected and the main dialog closed, so that a test whose hooks never end the run fails instead
// of hanging.
inline int runFlowmillGuarded(const ProgramHooks& hooks, int limitMs, const std::vector<std::string>& arguments = {}) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w != g_pMainDlg) static_cast<QDialog*>(w)->reject();
        if (g_pMainDlg) g_pMainDlg->closeForSessionEnd();
    });
    guard.start(limitMs);
    return RunFlowmill(*qApp, arguments, hooks);
}

}  // namespace fmtest
