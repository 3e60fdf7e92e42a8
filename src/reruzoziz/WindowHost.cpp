#include "reruzoziz/WindowHost.h"

#include "automaton/ReruzozizApp.h"
#include "platform/SignalBridge.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ToolMessageBox.h"
#include "widgets/SessionEnd.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

namespace reruzoziz {

WindowHost::WindowHost(CReruzozizApp& app) : m_app(app) {}

WindowHost::~WindowHost() = default;

void WindowHost::showError(const std::string& text) {
    ToolErrorBox(m_frame.get(), QString::fromStdString(text));
}

void WindowHost::showAccessRightsMessage(const std::string& text) {
    // From the watcher thread: shown on the GUI thread, the watcher does not wait for it.
    QMetaObject::invokeMethod(
        qApp, [this, text] { ToolErrorBox(m_frame.get(), QString::fromStdString(text)); }, Qt::QueuedConnection);
}

bool WindowHost::createMainFrame() {
    m_frame = std::make_unique<CMainFrame>(m_app);
    m_frame->show();
    // The end of the desktop session closes without questions; SIGUSR1 means nothing here.
    m_signals = std::make_unique<platform::SignalBridge>();
    QObject::connect(m_signals.get(), &platform::SignalBridge::sessionEnding, m_frame.get(), [this] {
        m_app.m_sessionEnding = true;
        // Boxes and dialogs first: their loops must end for the application's to return. A close
        // that waits on its own question (one FlowmillV2 asked for) ignores another until that
        // answer has let it return, so the close is tried again until the frame is gone (5 s).
        widgets::beginSessionEnd(m_frame.get());
        auto* retry = new QTimer(m_frame.get());
        QObject::connect(retry, &QTimer::timeout, m_frame.get(), [this, retry, tries = 0]() mutable {
            if (!m_frame->isVisible() || ++tries > 250) {
                retry->deleteLater();
                return;
            }
            m_frame->close();
        });
        retry->start(20);
    });
    return true;
}


void WindowHost::postLaunchRequested() {
    QMetaObject::invokeMethod(
        m_frame.get(), [this] { m_frame->OnLaunchRequested(); }, Qt::QueuedConnection);
}

void WindowHost::closeRequested() {
    if (!m_frame) return;
    // Posted: the presence socket's handler returns before the question is asked.
    QMetaObject::invokeMethod(
        m_frame.get(),
        [this] {
            m_frame->bringToTop();
            m_frame->close();
        },
        Qt::QueuedConnection);
}

void WindowHost::raiseRequested() {
    if (m_frame) m_frame->bringToTop();
}

void WindowHost::partMessage(bool senderPart, PartMessage message) {
    if (m_frame) m_frame->onPartMessage(senderPart, message);
}

bool WindowHost::saveResultsByDialog(ScenarioRun& scenario, bool senderPart, bool oneFile) {
    return !m_frame || m_frame->saveResultsByDialog(scenario, senderPart, oneFile, true);
}

}  // namespace reruzoziz
