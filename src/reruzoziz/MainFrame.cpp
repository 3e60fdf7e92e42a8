#include "reruzoziz/MainFrame.h"

#include "automaton/ReruzozizApp.h"
#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "reruzoziz/AboutDlg.h"
#include "reruzoziz/ToolMessageBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>

namespace reruzoziz {

CMainFrame::CMainFrame(CReruzozizApp& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
    setObjectName(QStringLiteral("128"));
    setWindowTitle(QStringLiteral("Reruzoziz"));
    m_ask = [this](const QString& text) { return ToolQuestion(this, text); };
    createMenus();
    // The framework's idle pass: notices the end of a run and makes the automatic saves.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { m_app.OnRunIdle(); });
    idle->start(100);
}

void CMainFrame::createMenus() {
    auto add = [this](QMenu* menu, const QString& text, int id, auto handler) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("E&xit"), 57665, [this] { close(); });

    QMenu* fmv2 = menuBar()->addMenu(QStringLiteral("Flowmill V2"));
    add(fmv2, QStringLiteral("&Open ..."), kIdOpenFmv2, [this] { m_app.OnOpenFMV2(); });
    add(fmv2, QStringLiteral("&Close"), kIdCloseFmv2, [this] { m_app.OnCloseFMV2(); });
    add(fmv2, QStringLiteral("&Bring to the top"), kIdBringFmv2ToTop, [this] { m_app.OnBringFMV2ToTop(); });
    connect(fmv2, &QMenu::aboutToShow, this, &CMainFrame::updateFmv2Menu);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("&About Automation Tool..."), kIdAppAbout, [this] { OnAppAbout(); });
}

QAction* CMainFrame::action(int commandId) const {
    for (QAction* a : findChildren<QAction*>()) {
        if (a->data().toInt() == commandId) return a;
    }
    return nullptr;
}

void CMainFrame::updateFmv2Menu() {
    const Fmv2MenuState s = m_app.fmv2MenuState();
    action(kIdOpenFmv2)->setEnabled(s.open);
    action(kIdCloseFmv2)->setEnabled(s.close);
    action(kIdBringFmv2ToTop)->setEnabled(s.bringToTop);
}

void CMainFrame::OnLaunchRequested() {
    ReruzozizTrace().write(TraceLevel::Automation, "Launch requested");
    m_app.LaunchCommandLineScenario();
}

void CMainFrame::bringToTop() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_app.m_sessionEnding) {
        const bool running = m_app.m_executionState.load() != 0;
        if (!m_ask(QString::fromLatin1(running ? kMsgConfirmCloseRunning : kMsgConfirmClose))) {
            event->ignore();
            return;
        }
    }
    m_app.m_closing = true;
    {
        std::lock_guard<std::mutex> g(m_app.m_bindingLock);
        m_app.client().FreeRPC();
    }
    event->accept();
    Q_EMIT closing();
}

}  // namespace reruzoziz
