// Gallery pictures of the main dialog: idle after its start-up, running (both summaries on,
// the main buttons as while a sender and the receiver run) and in scenario mode; and the Edit
// menu's three popups of each side.
#include "Gallery.h"

#include "controls/CxSkinButton.h"
#include "core/FlowmillApp.h"
#include "mainwindow/FlowmillDlg.h"

#include "widgets/ControlId.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QWidget>
#include <algorithm>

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

    CFlowmillDlg& scenario = mainDialog(s);
    theApp.m_bScenarioRunning = 1;
    scenario.OnAutomationStart();
    s.shot(QStringLiteral("scenario"));
    theApp.m_bScenarioRunning = 0;
    scenario.OnAutomationEnd(false);
    theApp.m_bStarted = 0;
}

// The Edit popups as the tab shows them, side by side, each under its title.
void renderEditMenu(gallery::Shooter& s) {
    for (const int tab : {0, 2}) {
        auto* dlg = new CFlowmillDlg();
        bool ready = false;
        QObject::connect(dlg, &CFlowmillDlg::pagesReady, [&ready] { ready = true; });
        dlg->setAttribute(Qt::WA_DontShowOnScreen);
        dlg->show();
        QElapsedTimer waited;
        waited.start();
        while (!ready && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto* tabs = controls::findCtrl<QTabBar>(dlg, 1000)) tabs->setCurrentIndex(tab);
        QWidget& stage = s.stage(960, 200);
        int x = 4;
        for (int i = 0; i < 3; ++i) {
            auto* title = new QLabel(dlg->editPopup(i)->title(), &stage);
            title->move(x, 4);
            auto* menu = new QMenu(&stage);
            menu->setWindowFlags(Qt::Widget);
            menu->addActions(dlg->editPopup(i)->actions());
            menu->move(x, 24);
            title->show();
            menu->show();
            x += std::max(menu->sizeHint().width(), title->sizeHint().width()) + 12;
        }
        s.shot(QString::fromLatin1(tab == 0 ? "sender" : "receiver"));
        delete dlg;
        theApp.m_bStarted = 0;
    }
}

const bool kRegistered = gallery::registerControl("flowmilldlg", renderFlowmillDlg);
const bool kEditMenu = gallery::registerControl("editmenu", renderEditMenu);

}  // namespace
