/*
 * Builds the main window and keeps each scenario as one tree item with two part windows, sender
 * and receiver, linked as partners. m_activeItem follows the activated window, while m_execWindow
 * names the pair that is laid out for a run. OnExecMode stores the pair's edit placement and locks
 * it into a tiled layout, partFrameMoved puts a moved window back, and OnEditMode restores the old
 * placement. Menu actions are found by their id, so the menus have to exist before the toolbar. A
 * timer follows the state of a run and refreshes the commands.
 */
#include "reruzoziz/MainFrame.h"

#include "automaton/ReruzozizApp.h"
#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "automaton/ToolSettings.h"
#include "reruzoziz/AboutDlg.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/EditionOptions.h"
#include "reruzoziz/ResultsOptions.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/ShiftDateTime.h"
#include "reruzoziz/SplitterFrame.h"
#include "reruzoziz/ToolMessageBox.h"
#include "widgets/ControlId.h"
#include "widgets/ProgramIcons.h"

#include <QAction>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

namespace reruzoziz {

// Month comes first and the year keeps its four digits, as %02d is only a minimum width: 5 March
// 2024, 07:08:09 gives "UTC Time: 03/05/2024 07:08:09".
QString clockText(bool local, std::int64_t utcMs) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(utcMs, local ? Qt::LocalTime : Qt::UTC);
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf(local ? "Local Time: %02d/%02d/%02d %02d:%02d:%02d" : "UTC Time: %02d/%02d/%02d %02d:%02d:%02d",
                             d.month(), d.day(), d.year(), h.hour(), h.minute(), h.second());
}

CMainFrame::CMainFrame(CReruzozizApp& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
    setObjectName(QStringLiteral("128"));
    setWindowTitle(QStringLiteral("Reruzoziz"));
    setWindowIcon(controls::programIcon());
    // The frame reaches its dialogs through these callables, so one can be exchanged without
    // touching the code that asks. closeEvent, for example, calls m_ask and does not test it for
    // being empty.
    m_ask = [this](const QString& text) { return ToolQuestion(this, text); };
    m_useLocalTime = [] { return g_UseLocalTime; };
    m_error = [this](const QString& text) { ToolErrorBox(this, text); };
    m_warning = [this](const QString& text) { ToolWarningBox(this, text); };
    m_askYesNoCancel = [this](const QString& text) { return ToolYesNoCancel(this, text); };
    const QString filter = QStringLiteral("Flowmill V2 Reruzoziz Scenario (*.scn)");
    m_askSavePath = [this, filter](const QString& proposal) {
        return QFileDialog::getSaveFileName(this, QString(), proposal, filter);
    };
    m_askOpenPath = [this, filter] {
        return QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(g_PublicFolders.automationDir), filter);
    };
    m_askResultsPath = [this](const QString& proposal) { return askResultsFile(this, QString(), proposal); };
    m_popupMenu = [this](QMenu* menu, const QPoint& at) {
        // exec() blocks here but runs its own event loop, so the idle timer keeps firing while the
        // menu is open; the flag is set for just that time.
        m_menuPinned = true;
        menu->exec(at);
        m_menuPinned = false;
    };
    m_timeReferenceOptions = [this] { OnTimeReferenceOptions(this, [this] { RepaintAllScenarios(); }); };
    m_shiftDateTime = [this](CSplitterFrame& frame) {
        // A false result leaves the list and the modified state alone.
        if (!RunShiftDateTime(this, frame.model())) return;
        frame.commandPane()->refreshList();
        frame.commandPane()->markChanged();
    };
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // The window is null when no subwindow is active any more; the cast then gives null and
        // the active scenario stays. Activations during the closing of a scenario are ignored as
        // well.
        auto* f = qobject_cast<CSplitterFrame*>(w);
        if (f != nullptr && !m_closingScenario) markActive(*f);
    });
    // The order matters: createBars looks its buttons up among the actions that the menus have
    // created.
    createMenus();
    createRunMenus();
    createBars();
    // The framework's idle pass: notices the end of a run and makes the automatic saves.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] {
        // Comes first, so the calls after it work on the state that this pass leaves behind.
        m_app.OnRunIdle();
        followRunState();
        updateCommandStates();
        // The toolbar's New and Open follow the File menu's rule (Edit Mode only).
        for (int id : {kIdFileNew, kIdFileOpen}) action(id)->setEnabled(m_app.m_editMode);
    });
    idle->start(100);
    // From here on resizeEvent may lay out windows, as the bars it measures exist. The resize
    // below already passes through it.
    m_created = true;
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &CMainFrame::updateClocks);
    clock->start(1000);
    resize(1000, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Half of the 1000 x 600 size set above, which puts the window in the middle of the usable
        // screen.
        move(avail.center() - QPoint(500, 300));
    }
}

// Builds the toolbar, the mode bar with both clocks, the mode text in the status bar and the
// scenario list. It reuses the menus' own actions, so a button and its menu entry share their
// enabled state and handler.
void CMainFrame::createBars() {
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("59392"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    // The buttons of the menus' everyday commands: File, Edit and Help.
    const std::pair<int, const char*> buttons[] = {
        {kIdFileNew, "new"},     {kIdFileOpen, "open"},          {kIdFileSave, "save"},
        {0, nullptr},            {kIdEditCut, "cut"},            {kIdEditCopy, "copy"},
        {kIdPasteBefore, "paste-before"}, {kIdPasteAfter, "paste-after"}, {0, nullptr},
        {kIdAppAbout, "about"},
    };
    for (const auto& [id, icon] : buttons) {
        QAction* a = id != 0 ? action(id) : nullptr;
        // Id 0 marks a separator; an id for which no menu made an action ends up as one too.
        if (a == nullptr) {
            m_toolBar->addSeparator();
            continue;
        }
        a->setIcon(controls::toolbarIcon(QString::fromLatin1(icon)));
        // The menu text without its mnemonic, dots and shortcut.
        QString tip = a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        // "&Open...\tCtrl+O" has become "Open..." by now and ends as "Open". The trimming below
        // removes the blank left by texts that have one before the dots.
        if (tip.endsWith(QLatin1String("..."))) tip.chop(3);
        a->setToolTip(tip.trimmed());
        a->setIconText(tip.trimmed());
        m_toolBar->addAction(a);
    }

    m_modeBar = addToolBar(QStringLiteral("Mode bar"));
    m_modeBar->setObjectName(QStringLiteral("150"));
    m_modeBar->setMovable(false);
    auto* bar = new QWidget(m_modeBar);
    controls::setCtrlId(*bar, kIdModeBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    auto* edit = new QPushButton(QStringLiteral("Edit Mode"), bar);
    auto* exec = new QPushButton(QStringLiteral("Exec Mode"), bar);
    controls::setCtrlId(*edit, kIdEditMode);
    controls::setCtrlId(*exec, kIdExecMode);
    edit->setObjectName(QStringLiteral("button1084"));
    exec->setObjectName(QStringLiteral("button1085"));
    connect(edit, &QPushButton::clicked, this, &CMainFrame::OnEditMode);
    connect(exec, &QPushButton::clicked, this, &CMainFrame::OnExecMode);
    m_utcClock = new QLabel(bar);
    m_localClock = new QLabel(bar);
    controls::setCtrlId(*m_utcClock, kIdUtcClock);
    controls::setCtrlId(*m_localClock, kIdLocalClock);
    row->addWidget(edit);
    row->addWidget(exec);
    row->addSpacing(20);
    row->addWidget(m_utcClock);
    row->addSpacing(20);
    row->addWidget(m_localClock);
    row->addStretch();
    m_modeBar->addWidget(bar);
    // Fills the labels at once; the clock timer would do so only after its first second.
    updateClocks();

    m_modePane = new QLabel(QStringLiteral("   Edit Mode"), this);
    // Wide enough for either mode's text in the font it is drawn with.
    const QFontMetrics metrics(m_modePane->font());
    const int text = std::max(metrics.horizontalAdvance(QStringLiteral("   Edit Mode")),
                              metrics.horizontalAdvance(QStringLiteral("  Exec Mode")));
    // A fixed width keeps the status bar from shifting when the mode text changes.
    m_modePane->setFixedWidth(text + 2 * m_modePane->margin() + 2 * metrics.averageCharWidth());
    statusBar()->addPermanentWidget(m_modePane);

    m_scenarioBar = new QDockWidget(QStringLiteral("Scenario list"), this);
    m_scenarioBar->setObjectName(QStringLiteral("127"));
    m_scenarioBar->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_tree = new QTreeWidget(m_scenarioBar);
    controls::setCtrlId(*m_tree, kIdScenarioTree);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setFrameShape(QFrame::StyledPanel);
    m_tree->setFrameShadow(QFrame::Sunken);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() != 0) return;
        for (CSplitterFrame* f : partFrames()) {
            if (f->m_treeItem == item) {
                if (f->isMinimized()) f->showNormal();
                m_mdi->setActiveSubWindow(f);
                f->raise();
            }
        }
    });
    m_scenarioBar->setWidget(m_tree);
    addDockWidget(Qt::LeftDockWidgetArea, m_scenarioBar);
}

// Both clocks show the same instant, read once. The one that serves as time reference is drawn in
// dark blue, the other in grey.
void CMainFrame::updateClocks() {
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // An empty callable counts as UTC.
    const bool local = m_useLocalTime && m_useLocalTime();
    m_utcClock->setText(clockText(false, now));
    m_localClock->setText(clockText(true, now));
    const QString reference = QStringLiteral("color: #000080");
    const QString other = QStringLiteral("color: #646464");
    m_utcClock->setStyleSheet(local ? other : reference);
    m_localClock->setStyleSheet(local ? reference : other);
}

// Subwindows of another type are left out, so callers can use the result without a check.
std::vector<CSplitterFrame*> CMainFrame::partFrames() const {
    std::vector<CSplitterFrame*> frames;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (auto* f = qobject_cast<CSplitterFrame*>(w)) frames.push_back(f);
    }
    return frames;
}

// Counts top-level tree items, one per scenario, and not the two windows each scenario has.
int CMainFrame::scenarioCount() const { return m_tree->topLevelItemCount(); }

bool CMainFrame::editMode() const { return m_app.m_editMode; }

// Both frames share the document and point to the top-level item, not to their own child item. The
// sender window is returned and becomes the active one.
CSplitterFrame* CMainFrame::addScenario(std::shared_ptr<ScenarioWindowDoc> document, const QString& itemText) {
    auto* item = new QTreeWidgetItem(m_tree, QStringList{itemText});
    // The order of the children is relied on: SetPartWindowTitle takes child 0 for the sender and
    // child 1 for the receiver.
    auto* senderItem = new QTreeWidgetItem(item, QStringList{QStringLiteral("Sender Part")});
    auto* receiverItem = new QTreeWidgetItem(item, QStringList{QStringLiteral("Receiver Part")});
    item->setExpanded(true);
    (void)senderItem;
    (void)receiverItem;
    auto* sender = new CSplitterFrame(*this, document, true);
    auto* receiver = new CSplitterFrame(*this, document, false);
    // The links are set before the windows are shown, because showing can activate a window and so
    // lead to markActive, which reads m_treeItem.
    sender->m_partner = receiver;
    receiver->m_partner = sender;
    sender->m_treeItem = item;
    receiver->m_treeItem = item;
    for (CSplitterFrame* f : {sender, receiver}) {
        m_mdi->addSubWindow(f);
        f->resize(480, 300);
        f->show();
        SetPartWindowTitle(*f, 5);
    }
    m_mdi->setActiveSubWindow(sender);
    markActive(*sender);
    m_modePane->show();
    return sender;
}

// Takes the scenario out of the list and leaves closing the windows to the caller. A second call
// for the same pair finds no item and returns.
void CMainFrame::removeScenario(CSplitterFrame* frame) {
    QTreeWidgetItem* item = frame->m_treeItem;
    if (item == nullptr) return;
    // Each pointer to the pair or its item is cleared before the item is deleted, since a mode
    // change or an activation would otherwise use it. Deleting the item removes its two children
    // and takes it out of the tree. With no scenario left, topLevelItem(0) is null and
    // setActiveItem ignores it.
    if (m_execWindow == frame || m_execWindow == frame->m_partner) m_execWindow = nullptr;
    if (m_activeItem == item) m_activeItem = nullptr;
    frame->m_treeItem = nullptr;
    if (frame->m_partner) frame->m_partner->m_treeItem = nullptr;
    delete item;
    // The next scenario becomes the active one.
    if (m_activeItem == nullptr) setActiveItem(m_tree->topLevelItem(0));
}

// Gathers the state that titleFor needs and updates both the window title and the part's tree
// text. The atomics are read once here, so one title is built from one set of values.
void CMainFrame::SetPartWindowTitle(CSplitterFrame& frame, int mode) {
    const ScenarioWindowDoc& doc = *frame.m_document;
    PartTitleInput in;
    in.scenarioPath = doc.path;
    in.hasFile = doc.hasFile;
    in.senderPart = frame.m_isSenderPart;
    in.modified = doc.modified;
    in.partFinished = frame.model().m_partFinished.load();
    in.executionState = m_app.m_executionState.load();
    if (frame.m_treeItem != nullptr) {
        QTreeWidgetItem* part = frame.m_treeItem->child(frame.m_isSenderPart ? 0 : 1);
        if (part != nullptr) {
            // The new text is derived from the present one and from the modified state, and it is
            // set even when the window title stays unchanged.
            part->setText(0, QString::fromStdString(treeItemTextFor(part->text(0).toStdString(), doc.modified)));
        }
    }
    const PartTitle t = titleFor(in, mode, m_lastModes);
    // The title is set only when titleFor reports a change; m_lastModes is passed to each call and
    // is shared by all frames.
    if (!t.unchanged) frame.setWindowTitle(QString::fromStdString(t.title));
}

void CMainFrame::markActive(CSplitterFrame& frame) {
    // While the program closes, windows get activated as others disappear; the marking must not
    // follow them.
    if (m_app.m_closing.load()) return;
    setActiveItem(frame.m_treeItem);
}

// Moves the bold font and the suffix from the old item to the new one. Null and the item already
// active are ignored, so repeated activations cost nothing and never add a second suffix.
void CMainFrame::setActiveItem(QTreeWidgetItem* item) {
    if (item == nullptr || item == m_activeItem) return;
    static const QString kSuffix = QStringLiteral(" (Active Scenario)");
    if (m_activeItem != nullptr) {
        QString text = m_activeItem->text(0);
        // The suffix is cut only when it is there, so "a.scn (Active Scenario)" goes back to
        // "a.scn" and other text is kept whole.
        if (text.endsWith(kSuffix)) text.chop(kSuffix.size());
        m_activeItem->setText(0, text);
        QFont f = m_activeItem->font(0);
        f.setBold(false);
        m_activeItem->setFont(0, f);
    }
    if (!item->text(0).contains(QStringLiteral("(Active Scenario)"))) item->setText(0, item->text(0) + kSuffix);
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
    m_activeItem = item;
}

// Applies to the lists of all scenarios, not only to the pair chosen for the run.
void CMainFrame::setPlaceholders(bool execMode) {
    for (CSplitterFrame* f : partFrames()) {
        CMyListBox* list = f->commandPane()->list();
        list->listModel().m_execMode = execMode;
        list->clearSelection();
        list->listModel().refresh();
    }
}

// Undoes the exec layout: the pair gets back its system menu and the geometry that
// applyVerticalLayout stored. Calling it in edit mode does nothing.
void CMainFrame::OnEditMode() {
    if (m_app.m_editMode) return;
    // Shown again only if the user had not switched the list off in the View menu.
    if (m_scenarioListShown) m_scenarioBar->show();
    if (CSplitterFrame* w = m_execWindow) {
        // Same order as in applyVerticalLayout, so index 0 of m_editPlacement belongs to the
        // chosen window and index 1 to its partner.
        CSplitterFrame* pair[2] = {w, w->m_partner};
        for (int i = 0; i < 2; ++i) {
            CSplitterFrame* f = pair[i];
            if (f == nullptr) continue;
            // The lock goes first: m_editMode is still false at this point, and partFrameMoved
            // would otherwise push the window back to its exec placement.
            f->m_placedForExec = false;
            f->m_execTiled = false;
            f->m_skipPlacementOnce = false;
            f->setSystemMenu(true);
            f->showNormal();
            f->setGeometry(m_editPlacement[i]);
        }
        for (CSplitterFrame* f : pair) {
            if (f == nullptr) continue;
            f->model().MarkCurrentLine(-1);
        }
    }
    // The next change to exec mode therefore starts with the vertical layout again.
    m_horizontalTiling = false;
    m_app.m_editMode = true;
    for (CSplitterFrame* f : partFrames()) {
        f->ApplyRowLayout();
        SetPartWindowTitle(*f, 5);
    }
    setPlaceholders(false);
    m_execWindow = nullptr;
    m_modePane->setText(QStringLiteral("   Edit Mode"));
}

// Chooses the pair to run and lays it out. With no scenario open the mode still changes, and
// m_execWindow stays null.
void CMainFrame::OnExecMode() {
    if (!m_app.m_editMode) return;
    auto* active = qobject_cast<CSplitterFrame*>(m_mdi->activeSubWindow());
    CSplitterFrame* chosen = nullptr;
    // The active window is taken only if it belongs to the scenario marked active in the tree.
    // Otherwise the sender window of that scenario is chosen and activated.
    if (active != nullptr && active->m_treeItem != nullptr && active->m_treeItem == m_activeItem) {
        chosen = active;
    } else {
        for (CSplitterFrame* f : partFrames()) {
            if (f->m_treeItem != nullptr && f->m_treeItem == m_activeItem) {
                chosen = f->m_isSenderPart ? f : f->m_partner;
                break;
            }
        }
        if (chosen != nullptr) m_mdi->setActiveSubWindow(chosen);
    }
    // Hides the list without touching m_scenarioListShown, so OnEditMode knows whether to bring it
    // back.
    m_scenarioBar->hide();
    m_execWindow = chosen;
    if (chosen != nullptr) applyVerticalLayout(true);
    // Repeated here for the case where no pair was chosen and the layout did not set it.
    m_app.m_editMode = false;
    m_modePane->setText(QStringLiteral("  Exec Mode"));
}

// Height left for the part windows; hidden bars count as 0. For a 700 pixel window with frame 4,
// edge 1, toolbar 26, status bar 22 and caption 20 it is 700 - 24 - 6 - 26 - 22 - 20 = 602.
int CMainFrame::usableHeight() const {
    const QStyle* s = style();
    const int frame = s->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int edge = s->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int caption = s->pixelMetric(QStyle::PM_TitleBarHeight);
    const int toolbar = m_toolBar->isVisible() ? m_toolBar->height() : 0;
    const int status = statusBar()->isVisible() ? statusBar()->height() : 0;
    return frameGeometry().height() - 6 * frame - 6 * edge - toolbar - status - caption;
}

// Puts the chosen window on the left and its partner on the right, then locks both. `fromEditMode`
// is true only on entering exec mode.
void CMainFrame::applyVerticalLayout(bool fromEditMode) {
    CSplitterFrame* w = m_execWindow;
    if (w == nullptr || w->m_partner == nullptr) return;
    CSplitterFrame* partner = w->m_partner;
    // Stored on entry only; a later layout pass would replace the edit placement with exec
    // geometry.
    if (fromEditMode) {
        m_editPlacement[0] = w->geometry();
        m_editPlacement[1] = partner->geometry();
    }
    m_app.m_editMode = false;
    const int h = usableHeight();
    const int width = frameGeometry().width();
    // At a width of 1000 the left window covers x 0 to 487 and the right one 487 to 987, which
    // leaves 13 pixels free at the right.
    const QRect places[2] = {QRect(0, 0, width / 2 - 13, h), QRect(width / 2 - 13, 0, width / 2, h)};
    CSplitterFrame* pair[2] = {w, partner};
    for (int i = 0; i < 2; ++i) {
        CSplitterFrame* f = pair[i];
        f->m_placedForExec = false;  // the lock holds once the layout is stored
        // A maximized or minimized window has to return to its normal state before it can take the
        // given geometry.
        if (f->isMaximized() || f->isMinimized()) f->showNormal();
        f->setSystemMenu(false);
        f->setGeometry(places[i]);
        if (f->geometry() != places[i]) {
            ReruzozizTrace().write(TraceLevel::General, i == 0 ? "Can't place Active window for running mode"
                                                               : "Can't place brother of Active window for running mode");
        }
        f->ApplyRowLayout();
        f->raise();
    }
    if (fromEditMode) {
        // Starts both parts at their first line; a pass after a resize skips this and leaves the
        // marks of a run in place.
        for (CSplitterFrame* f : pair) f->model().MarkCurrentLine(0);
        setPlaceholders(true);
    }
    for (CSplitterFrame* f : pair) {
        // Stores the geometry the window really took, not the one asked for, so partFrameMoved
        // restores a placement that can be reached. The lock is set after it.
        f->m_savedPlacement = f->geometry();
        f->m_placedForExec = true;
    }
}

// Puts the chosen window above its partner. It is used in exec mode only, so there is no edit
// placement to store.
void CMainFrame::applyHorizontalLayout() {
    CSplitterFrame* w = m_execWindow;
    if (w == nullptr || w->m_partner == nullptr) return;
    const int h = usableHeight();
    const int width = frameGeometry().width() - 13;
    // The lower window takes the rest of the division: a height of 601 gives 300 and 301, with no
    // gap.
    const QRect places[2] = {QRect(0, 0, width, h / 2), QRect(0, h / 2, width, h - h / 2)};
    CSplitterFrame* pair[2] = {w, w->m_partner};
    for (int i = 0; i < 2; ++i) {
        CSplitterFrame* f = pair[i];
        f->m_placedForExec = false;
        if (f->isMaximized() || f->isMinimized()) f->showNormal();
        f->setGeometry(places[i]);
        if (f->geometry() != places[i]) {
            ReruzozizTrace().write(TraceLevel::General, i == 0 ? "Can't tile hor Active window for running mode"
                                                               : "Can't tile hor brother of Active window for running mode");
        }
        f->ApplyRowLayout();
    }
    for (CSplitterFrame* f : pair) {
        f->m_savedPlacement = f->geometry();
        f->m_placedForExec = true;
        // Lets the next move reported by partFrameMoved pass without a restore.
        f->m_execTiled = true;
    }
    m_horizontalTiling = true;
}

// Repeats the current tiling after the main window or its bars changed size. In edit mode the
// user's own arrangement is left alone.
void CMainFrame::applyExecLayout() {
    if (m_app.m_editMode || m_execWindow == nullptr) return;
    if (m_horizontalTiling) {
        applyHorizontalLayout();
    } else {
        applyVerticalLayout(false);
    }
}

void CMainFrame::OnTileVertical() {
    if (m_app.m_editMode) {
        m_mdi->tileSubWindows();
        return;
    }
    if (m_execWindow == nullptr) return;
    // Set on both windows, so that each lets one reported move pass after the new layout is
    // locked. The layout itself does not use the flag up, because partFrameMoved returns early
    // while m_placedForExec is false.
    m_execWindow->m_skipPlacementOnce = true;
    if (m_execWindow->m_partner) m_execWindow->m_partner->m_skipPlacementOnce = true;
    m_horizontalTiling = false;
    applyVerticalLayout(false);
}

void CMainFrame::OnTileHorizontal() {
    if (m_app.m_editMode) {
        m_mdi->tileSubWindows();
        return;
    }
    // Needs no check here, as the layout returns by itself when there is no pair.
    applyHorizontalLayout();
}

// Keeps the pair in place during exec mode by moving a shifted window back. Windows that are not
// locked, such as those of other scenarios, move freely.
void CMainFrame::partFrameMoved(CSplitterFrame& frame) {
    if (m_app.m_editMode || !frame.m_placedForExec) return;
    if (!frame.m_execTiled) {
        if (frame.m_skipPlacementOnce) {
            frame.m_skipPlacementOnce = false;
            return;
        }
        // The comparison also ends a repeated report: once the window is back at its saved place,
        // nothing is moved again.
        if (frame.geometry() != frame.m_savedPlacement) {
            frame.setGeometry(frame.m_savedPlacement);
            if (frame.geometry() != frame.m_savedPlacement) {
                ReruzozizTrace().write(TraceLevel::General, "Can't place Active window for running mode");
            }
        }
    }
    // Both flags serve for a single report; the next move is checked against the saved placement.
    frame.m_skipPlacementOnce = false;
    frame.m_execTiled = false;
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The base class goes first, so the bars and the central area already have their new sizes
    // when the pair is laid out.
    if (m_created) applyExecLayout();
}

void CMainFrame::createMenus() {
    auto add = [this](QMenu* menu, const QString& text, int id, auto handler) {
        QAction* a = menu->addAction(text);
        // The id stored here is the key by which action() finds the entry, so it has to be unique
        // among the actions. The action is returned so that a shortcut can be added in the same
        // statement.
        a->setData(id);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu = file;
    add(file, QStringLiteral("&New\tCtrl+N"), kIdFileNew, [this] { OnFileNew(); })->setShortcut(QKeySequence::New);
    add(file, QStringLiteral("&Open...\tCtrl+O"), kIdFileOpen, [this] { OnFileOpen(); })->setShortcut(QKeySequence::Open);
    add(file, QStringLiteral("&Close"), kIdFileClose, [this] { OnFileClose(); });
    add(file, QStringLiteral("Close All ..."), kIdCloseAll, [this] { OnCloseAll(); });
    add(file, QStringLiteral("&Save\tCtrl+S"), kIdFileSave, [this] { OnFileSave(); })->setShortcut(QKeySequence::Save);
    add(file, QStringLiteral("Save &As..."), kIdFileSaveAs, [this] { OnFileSaveAs(); });
    file->addSeparator();
    add(file, QStringLiteral("Export in a text file ..."), kIdExportText, [this] {
        // Does nothing when no part window is active.
        if (CSplitterFrame* f = qobject_cast<CSplitterFrame*>(m_mdi->activeSubWindow())) f->commandPane()->OnExportText();
    });
    file->addSeparator();
    for (int i = 0; i < kRecentFiles; ++i) {
        QAction* a = add(file, QString(), kIdRecentFirst + i, [this, i] {
            // The list is read when the entry is chosen, and the index is checked because the list
            // may have become shorter since the menu was built.
            const QStringList files = recentFiles();
            if (i < files.size()) OpenDocumentFile(files.at(i));
        });
        // Hidden and without text at first; updateFileMenu refreshes the entries each time the
        // menu opens.
        a->setVisible(false);
    }
    file->addSeparator();
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::updateFileMenu);
    // updateFileMenu uses the same literal id, so the two have to change together.
    add(file, QStringLiteral("E&xit"), 57665, [this] { close(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* list = add(view, QStringLiteral("Scenario List"), kIdViewScenarioList, [this](bool on) {
        // Remembers the user's wish apart from the real visibility, which exec mode changes as
        // well.
        m_scenarioListShown = on;
        m_scenarioBar->setVisible(on);
    });
    QAction* bars = add(view, QStringLiteral("&Toolbar"), kIdViewToolbar, [this](bool on) {
        m_toolBar->setVisible(on);
        m_modeBar->setVisible(on);
        // usableHeight depends on the toolbar being visible, so a locked pair must be laid out
        // again.
        applyExecLayout();
    });
    QAction* status = add(view, QStringLiteral("&Status Bar"), kIdViewStatusBar, [this](bool on) {
        statusBar()->setVisible(on);
        applyExecLayout();
    });
    add(view, QStringLiteral("Time Reference Options ..."), kIdTimeReferenceOptions, [this] {
        if (m_timeReferenceOptions) m_timeReferenceOptions();
    });
    for (QAction* a : {list, bars, status}) {
        a->setCheckable(true);
        // setChecked does not emit triggered, so the handlers above do not run here. They must
        // not, as the bars they use are created after the menus.
        a->setChecked(true);
    }

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    add(window, QStringLiteral("&Cascade"), kIdCascade, [this] { m_mdi->cascadeSubWindows(); });
    add(window, QStringLiteral("&Tile Horizontal"), kIdTileHorizontal, [this] { OnTileHorizontal(); });
    add(window, QStringLiteral("&Tile Vertical"), kIdTileVertical, [this] { OnTileVertical(); });
    add(window, QStringLiteral("&Arrange Icons"), kIdArrangeIcons, [this] { m_mdi->tileSubWindows(); });
    connect(window, &QMenu::aboutToShow, this, &CMainFrame::updateWindowMenu);

    QMenu* fmv2 = menuBar()->addMenu(QStringLiteral("Flowmill V2"));
    add(fmv2, QStringLiteral("&Open ..."), kIdOpenFmv2, [this] { m_app.OnOpenFMV2(); });
    add(fmv2, QStringLiteral("&Close"), kIdCloseFmv2, [this] { m_app.OnCloseFMV2(); });
    add(fmv2, QStringLiteral("&Bring to the top"), kIdBringFmv2ToTop, [this] { m_app.OnBringFMV2ToTop(); });
    connect(fmv2, &QMenu::aboutToShow, this, &CMainFrame::updateFmv2Menu);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("&About Automation Tool..."), kIdAppAbout, [this] { OnAppAbout(); });
}

// Searches all children, those of the menus included, and returns the first match or null. Actions
// without data read as 0, so 0 is no usable id.
QAction* CMainFrame::action(int commandId) const {
    for (QAction* a : findChildren<QAction*>()) {
        if (a->data().toInt() == commandId) return a;
    }
    return nullptr;
}

// Runs as the File menu opens. The result of action() is used without a check here, so each id in
// this method needs an entry from createMenus.
void CMainFrame::updateFileMenu() {
    const bool edit = m_app.m_editMode;
    for (int id : {kIdFileNew, kIdFileOpen, kIdFileClose, 57665}) action(id)->setEnabled(edit);
    action(kIdFileSave)->setEnabled(true);
    action(kIdFileSaveAs)->setEnabled(true);
    // Close All needs edit mode, no run and at least two scenarios; with a single one the plain
    // Close entry does the job.
    action(kIdCloseAll)->setEnabled(edit && m_app.m_executionState.load() == 0 && scenarioCount() >= 2);
    action(kIdExportText)->setEnabled(edit && m_app.m_executionState.load() == 0 && scenarioCount() > 0);
    updateRecentMenu();
}

// Tiling is offered in exec mode, where it lays out the running pair; cascading and arranging are
// offered in edit mode, as they would move locked windows.
void CMainFrame::updateWindowMenu() {
    const bool edit = m_app.m_editMode;
    action(kIdTileVertical)->setEnabled(!edit);
    action(kIdTileHorizontal)->setEnabled(!edit);
    action(kIdCascade)->setEnabled(edit);
    action(kIdArrangeIcons)->setEnabled(edit);
}

void CMainFrame::updateFmv2Menu() {
    // Taken once, so the three entries are set from the same state.
    const Fmv2MenuState s = m_app.fmv2MenuState();
    action(kIdOpenFmv2)->setEnabled(s.open);
    action(kIdCloseFmv2)->setEnabled(s.close);
    action(kIdBringFmv2ToTop)->setEnabled(s.bringToTop);
}

// Opens the scenario given on the command line and starts it if that was asked for. Without a
// scenario, or if opening fails, the program stays in edit mode.
void CMainFrame::OnLaunchRequested() {
    ReruzozizTrace().write(TraceLevel::Automation, "Launch requested");
    if (!m_app.m_scenarioOnCommandLine) return;
    if (!OpenScenarioFile(m_app.m_commandLineScenario)) return;  // silent mode stays
    if (m_app.m_startOnLaunch) {
        // Exec mode comes first, as it leaves edit mode and chooses the pair before the run
        // starts.
        OnExecMode();
        OnRun();
        // Silent mode covers the opening and the start of the run only.
        m_app.m_silent = false;
    }
}

void CMainFrame::bringToTop() {
    // raise() does not restore a minimized window, so this has to come first.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}

// Asks, stops a run, closes the scenarios and frees the connection, in this order. When the
// session ends, the question is left out.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_app.m_sessionEnding) {
        const bool running = m_app.m_executionState.load() != 0;
        if (!m_ask(QString::fromLatin1(running ? kMsgConfirmCloseRunning : kMsgConfirmClose))) {
            event->ignore();
            return;
        }
    }
    // Set before the windows go, so that markActive ignores the activations this causes.
    m_app.m_closing = true;
    if (m_app.m_executionState.load() != 0) OnStop();
    if (!OnCloseAll()) {
        // The user can still keep the program open at this point; the flag is taken back so that
        // activations count again. A run stopped above stays stopped.
        m_app.m_closing = false;
        event->ignore();
        return;
    }
    {
        // The binding is freed under its lock, and the block ends the lock before closing() is
        // emitted, so a receiver can take it.
        std::lock_guard<std::mutex> g(m_app.m_bindingLock);
        m_app.client().FreeRPC();
    }
    event->accept();
    Q_EMIT closing();
}

}  // namespace reruzoziz
