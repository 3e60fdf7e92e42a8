#include "reruzoziz/SplitterFrame.h"

#include "automaton/ReruzozizApp.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ResultsView.h"
#include "reruzoziz/ScenarioWindowDoc.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <chrono>

namespace reruzoziz {

CSplitterFrame::CSplitterFrame(CMainFrame& main, std::shared_ptr<ScenarioWindowDoc> document, bool senderPart)
    : m_isSenderPart(senderPart), m_document(std::move(document)), m_main(main) {
    setSystemMenu(true);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    const std::shared_ptr<PartModel> part = m_isSenderPart ? m_document->sender : m_document->receiver;
    m_commandPane = new CChildView(main, *this, part);
    m_splitter->addWidget(m_commandPane);
    m_resultsPane = new CResultsView(part, m_isSenderPart, m_splitter);
    m_splitter->addWidget(m_resultsPane);
    setWidget(m_splitter);
    m_splitterReady = true;
    m_resultsPane->list()->m_menuAllowed = [this] {
        return resultsMenuOpens(model().resultCount(), m_main.executionState() == 0, model().m_partEnded.load());
    };
    connect(m_resultsPane->list(), &CMyListCtrl::menuRequested, this,
            [this](const QPoint& at) { m_main.showResultsMenu(*this, at); });
    // The part threads' change notices, at most 20 a second, refresh both panes on this thread.
    QPointer<CSplitterFrame> self(this);
    part->setNoticePoster(
        [self, frame = this](int delayMs) {
            QMetaObject::invokeMethod(
                frame,
                [self, delayMs] {
                    QTimer::singleShot(delayMs, self, [self] {
                        if (self.isNull()) return;
                        self->model().noticeTaken();
                        self->refreshPanes();
                    });
                },
                Qt::QueuedConnection);
        },
        [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        });
}

CSplitterFrame::~CSplitterFrame() {
    // The run may outlive the frame: no notice may reach it once it is gone.
    model().setNoticePoster({}, {});
}

void CSplitterFrame::refreshPanes() {
    m_commandPane->list()->followMark();
    m_commandPane->list()->viewport()->update();
    m_resultsPane->list()->refresh();
}

PartModel& CSplitterFrame::model() const { return m_isSenderPart ? *m_document->sender : *m_document->receiver; }

void CSplitterFrame::setSystemMenu(bool on) {
    const Qt::WindowFlags flags = on ? (Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                                        Qt::WindowCloseButtonHint)
                                     : (Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (windowFlags() == flags) return;
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown) show();
}

void CSplitterFrame::ApplyRowLayout() {
    if (!m_splitterReady) return;
    const int h = m_splitter->height();
    const int command = m_main.editMode() ? h * 70 / 100 : h / 2;
    m_splitter->setSizes({command, h - command});
}

void CSplitterFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    if (m_restoring) return;
    m_restoring = true;
    m_main.partFrameMoved(*this);
    m_restoring = false;
}

void CSplitterFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    ApplyRowLayout();
}

void CSplitterFrame::closeEvent(QCloseEvent* event) {
    // The close box closes the scenario (with its question); the frames go once that is done.
    event->ignore();
    QPointer<CSplitterFrame> self(this);
    QMetaObject::invokeMethod(
        &m_main,
        [self, main = &m_main] {
            if (self.isNull() || self->m_treeItem == nullptr) return;
            main->markActive(*self);
            main->OnFileClose();
        },
        Qt::QueuedConnection);
}

}  // namespace reruzoziz
