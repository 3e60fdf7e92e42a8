// Gallery pictures of the main dialog: idle after its start-up, and running (both summaries on,
// the main buttons as while a sender and the receiver run).
#include "Gallery.h"

#include "controls/CxSkinButton.h"
#include "core/FlowmillApp.h"
#include "mainwindow/FlowmillDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

namespace {

// The dialog embedded in the stage, after its pages and start-up actions (at most 5 s).
CFlowmillDlg& mainDialog(gallery::Shooter& s) {
    auto* probe = new CFlowmillDlg();
    const QSize size = probe->size();
    delete probe;
    QWidget& stage = s.stage(size.width(), size.height());
    auto* dlg = new CFlowmillDlg(&stage);
    dlg->setWindowFlags(Qt::Widget);
    dlg->move(0, 0);
    bool ready = false;
    QObject::connect(dlg, &CFlowmillDlg::pagesReady, [&ready] { ready = true; });
    dlg->show();
    QElapsedTimer waited;
    waited.start();
    while (!ready && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return *dlg;
}

void renderFlowmillDlg(gallery::Shooter& s) {
    mainDialog(s);
    s.shot(QStringLiteral("idle"));

    CFlowmillDlg& dlg = mainDialog(s);
    MainButtonsInputs running;
    running.started = true;
    running.receiverPageExists = true;
    running.receiving = true;
    running.activeSenders = 1;
    running.anySenderActive = true;
    CxSkinButton::SetMainButtonsSource([running] { return running; });
    g_MainButtonsState = kNoMainButtonsRow;
    dlg.EnableSenderSummary(true);
    dlg.EnableReceiverSummary(true);
    CxSkinButton::UpdateMainStartStop();
    s.shot(QStringLiteral("running"));
    CxSkinButton::SetMainButtonsSource(nullptr);
    theApp.m_bStarted = 0;
}

const bool kRegistered = gallery::registerControl("flowmilldlg", renderFlowmillDlg);

}  // namespace
