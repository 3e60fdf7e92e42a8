// The Command and Trace menus of the main frame: the run commands on the active scenario, the
// titles and progress bars that follow the run state, the part threads' messages, the results
// files and the enabling of the commands.
#include "automaton/ReruzozizApp.h"
#include "automaton/ResultsText.h"
#include "automaton/RunController.h"
#include "automaton/RunEnabling.h"
#include "automaton/ToolSettings.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ResultsOptions.h"
#include "reruzoziz/ResultsView.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace reruzoziz {

namespace {

// Both tests must hold on the same line: kind 28 under a command code other than 14 or 30 does not
// count, and an empty part gives false.
bool holdsAbsoluteWait(const PartModel& part) {
    return part.anyLine([](const ScenarioLine& l) {
        return (l.command.code == 14 || l.command.code == 30) && l.command.params.wait.kind == 28;
    });
}

}  // namespace

// Builds the Edit, Command and Trace menus and puts them in the menu bar. Each action carries its
// command id as its data; showResultsMenu() reads the id back from there, so an action added
// without one would fall into its default case and be disabled.
void CMainFrame::createRunMenus() {
    // The key is registered only when one is given; the text after the tab is just display. That
    // is why Go can show F5 without owning it: two enabled actions with the same shortcut are
    // ambiguous to Qt and neither would be triggered.
    auto add = [this](QMenu* menu, const QString& text, int id, auto handler, QKeySequence key = {}) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Looked up anew at every trigger, because the active window changes while the menus live on.
    // It gives null when no window is active or the active one is not a part frame, and the
    // command then does nothing.
    auto pane = [this]() -> CChildView* {
        CSplitterFrame* f = qobject_cast<CSplitterFrame*>(m_mdi->activeSubWindow());
        return f != nullptr ? f->commandPane() : nullptr;
    };
    // The inner lambda outlives createRunMenus(), so it must hold copies of the pane lookup and
    // the method pointer; a capture by reference would dangle.
    auto onPane = [pane](void (CChildView::*op)()) {
        return [pane, op] {
            if (CChildView* p = pane()) (p->*op)();
        };
    };
    m_editMenu = new QMenu(QStringLiteral("&Edit"), this);
    const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
    add(m_editMenu, QStringLiteral("&Copy\tCtrl+C"), kIdEditCopy, onPane(&CChildView::OnEditCopy), ctrl(Qt::Key_C));
    add(m_editMenu, QStringLiteral("Cu&t\tCtrl+X"), kIdEditCut, onPane(&CChildView::OnEditCut), ctrl(Qt::Key_X));
    add(m_editMenu, QStringLiteral("&Paste Before\tCtrl+B"), kIdPasteBefore, onPane(&CChildView::OnPasteBefore), ctrl(Qt::Key_B));
    add(m_editMenu, QStringLiteral("P&aste After\tCtrl+A"), kIdPasteAfter, onPane(&CChildView::OnPasteAfter), ctrl(Qt::Key_A));
    add(m_editMenu, QStringLiteral("Delete\tDel"), kIdEditDelete, onPane(&CChildView::OnEditDelete), QKeySequence(Qt::Key_Delete));
    m_editMenu->addSeparator();
    add(m_editMenu, QStringLiteral("Insert Before\tCtrl+I"), kIdInsertBefore, onPane(&CChildView::OnInsertBefore), ctrl(Qt::Key_I));
    add(m_editMenu, QStringLiteral("Insert After\tCtrl+E"), kIdInsertAfter, onPane(&CChildView::OnInsertAfter), ctrl(Qt::Key_E));
    add(m_editMenu, QStringLiteral("Modify Command Parameters\tCtrl+M"), kIdModifyLine, onPane(&CChildView::OnModifyLine),
        ctrl(Qt::Key_M));
    m_editMenu->addSeparator();
    // The two indent actions get no key sequence: TAB and Shift+TAB stand in the text, but these
    // actions do not claim the keys.
    add(m_editMenu, QStringLiteral("Increase Indent\tTAB"), kIdIncreaseIndent, onPane(&CChildView::OnIncreaseIndent));
    add(m_editMenu, QStringLiteral("Decrease Indent\tShift+TAB"), kIdDecreaseIndent, onPane(&CChildView::OnDecreaseIndent));
    m_editMenu->addSeparator();
    // Unlike the line edits above, this works on activePartFrame(), which falls back to the active
    // scenario's sender frame when another window is in front. Nothing happens while no
    // m_shiftDateTime callback is set. The repaint comes last so that the list shows the shifted
    // lines and the changed mark.
    add(
        m_editMenu, QStringLiteral("Shift Date/Time\tShift + D"), kIdShiftDateTime,
        [this] {
            CSplitterFrame* f = activePartFrame();
            if (f == nullptr || !m_shiftDateTime) return;
            m_shiftDateTime(*f);
            f->model().MarkFailedLine(-1);
            f->commandPane()->list()->viewport()->update();
        },
        QKeySequence(Qt::SHIFT | Qt::Key_D));
    // The states are worked out just before the menu appears. Qt also ignores the shortcut of a
    // disabled action, so the same states govern the keys.
    connect(m_editMenu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);

    QMenu* command = new QMenu(QStringLiteral("&Command"), this);
    add(command, QStringLiteral("Run\tF5"), kIdRun, [this] { OnRun(); }, QKeySequence(Qt::Key_F5));
    // Run and Go share OnRun(); the run state decides there what happens, and runEnabling()
    // decides which of the two can be chosen.
    add(command, QStringLiteral("Go\tF5"), kIdGo, [this] { OnRun(); });
    add(command, QStringLiteral("Step by step\tF11"), kIdStep, [this] { OnStep(); }, QKeySequence(Qt::Key_F11));
    add(command, QStringLiteral("Pause\tF4"), kIdPause, [this] { OnPause(); }, QKeySequence(Qt::Key_F4));
    add(command, QStringLiteral("Stop\tF3"), kIdStop, [this] { OnStop(); }, QKeySequence(Qt::Key_F3));
    add(command, QStringLiteral("Rewind\tF7"), kIdRewind, [this] { OnRewind(); }, QKeySequence(Qt::Key_F7));
    connect(command, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);

    m_traceMenu = new QMenu(QStringLiteral("&Trace"), this);
    // The argument picks the results in both the clear and the save handlers: 0 for both parts, 1
    // for the sender, 2 for the receiver.
    add(m_traceMenu, QStringLiteral("Clear Scenario Results"), kIdClearScenarioResults, [this] { OnClearResults(0); });
    add(m_traceMenu, QStringLiteral("Clear Sender Part Results"), kIdClearSenderResults, [this] { OnClearResults(1); });
    add(m_traceMenu, QStringLiteral("Clear Receiver Part Results"), kIdClearReceiverResults, [this] { OnClearResults(2); });
    m_traceMenu->addSeparator();
    add(m_traceMenu, QStringLiteral("Save Scenario Results"), kIdSaveScenarioResults, [this] { OnSaveResults(0); });
    add(m_traceMenu, QStringLiteral("Save Sender Part Results"), kIdSaveSenderResults, [this] { OnSaveResults(1); });
    add(m_traceMenu, QStringLiteral("Save Receiver Part Results"), kIdSaveReceiverResults, [this] { OnSaveResults(2); });
    m_traceMenu->addSeparator();
    add(m_traceMenu, QStringLiteral("Options ..."), kIdResultsOptions, [this] { OnResultsOptions(); });
    connect(m_traceMenu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);

    // File, View, Edit, Command, Trace: the panes find the Edit and Trace menus by position too.
    QList<QAction*> bar = menuBar()->actions();
    // The three menus go in front of whatever stood third in the bar. Inserting them one after
    // another before the same action keeps their order. With two menus or fewer the pointer is
    // null and Qt appends them at the end.
    QAction* before = bar.size() > 2 ? bar.at(2) : nullptr;
    menuBar()->insertMenu(before, m_editMenu);
    menuBar()->insertMenu(before, command);
    menuBar()->insertMenu(before, m_traceMenu);
}

// The active window counts only if it belongs to the scenario marked in the tree; otherwise the
// marked scenario's sender frame is taken. The result can be null when no scenario is marked, so
// callers test it.
CSplitterFrame* CMainFrame::activePartFrame() const {
    auto* f = qobject_cast<CSplitterFrame*>(m_mdi->activeSubWindow());
    if (f != nullptr && f->m_treeItem != nullptr && f->m_treeItem == m_activeItem) return f;
    return activeScenarioFrame();
}

// Gathers the state of the active part and its partner into one input, lets runEnabling() decide,
// and copies the answers to the actions and the two mode buttons. The paste commands are the
// exception: they are decided here, from the clipboard.
void CMainFrame::updateCommandStates() {
    const bool ending = m_app.runController().previousRunEnding();
    // Acts on a change only, so repeated calls do not post the message again. On the way back the
    // bar is cleared only if it still shows this very message, which leaves a newer one in place.
    if (ending != m_previousRunShown) {
        m_previousRunShown = ending;
        if (ending) statusBar()->showMessage(QString::fromLatin1(kMsgPreviousRunEnding));
        else if (statusBar()->currentMessage() == QLatin1String(kMsgPreviousRunEnding)) statusBar()->clearMessage();
    }
    // While the menu is pinned, the states set elsewhere stay as they are, even when a menu's
    // aboutToShow leads here. The status message above is still followed.
    if (m_menuPinned) return;
    CSplitterFrame* f = activePartFrame();
    RunEnablingInput in;
    in.previousRunEnding = ending;
    in.scenarioOpen = f != nullptr;
    in.editMode = m_app.m_editMode;
    in.executionState = m_app.m_executionState.load();
    in.openScenarios = scenarioCount();
    bool pasteBefore = false, pasteAfter = false;
    // Line counts, results and finish flags are read from both parts, so a partner is required.
    // Without it these fields keep their defaults and both paste commands stay off.
    if (f != nullptr && f->m_partner != nullptr) {
        const PartModel& a = f->model();
        const PartModel& b = f->m_partner->model();
        in.activeIsSender = f->m_isSenderPart;
        in.activeHoldsLine = a.lineCount() > 0;
        in.partnerHoldsLine = b.lineCount() > 0;
        in.activeFinished = a.m_partFinished.load();
        in.partnerFinished = b.m_partFinished.load();
        in.activeResults = a.resultCount();
        in.partnerResultsEmpty = b.resultCount() == 0;
        in.activeHasSelection = !f->commandPane()->selectedRows().empty();
        in.activeHoldsAbsoluteWait = holdsAbsoluteWait(a);
        // Pasting needs edit mode, the idle state, a selected row and lines in the clipboard of
        // the same side as the pane. Paste After also needs a line in the part: with a selected
        // row but a line count of 0, Paste Before is enabled and Paste After is not.
        const bool base = (m_app.m_clipboardOperation == 0 || m_app.m_clipboardOperation == 1) && in.editMode &&
                          in.executionState == 0 && in.activeHasSelection &&
                          !lineClipboards().of(f->m_isSenderPart).empty();
        pasteBefore = base;
        pasteAfter = base && in.activeHoldsLine;
    }
    const RunEnabling e = runEnabling(in);
    // Options and text export need a part frame on top of the rule's answer, since they work on
    // one; the time reference options do without. An id for which action() finds nothing is passed
    // over below.
    const std::pair<int, bool> states[] = {
        {kIdRun, e.run}, {kIdGo, e.go}, {kIdStep, e.step}, {kIdPause, e.pause}, {kIdStop, e.stop}, {kIdRewind, e.rewind},
        {kIdClearScenarioResults, e.clearScenarioResults}, {kIdSaveScenarioResults, e.saveScenarioResults},
        {kIdClearSenderResults, e.clearSenderResults}, {kIdSaveSenderResults, e.saveSenderResults},
        {kIdClearReceiverResults, e.clearReceiverResults}, {kIdSaveReceiverResults, e.saveReceiverResults},
        {kIdResultsOptions, e.options && f != nullptr}, {kIdEditCopy, e.lineEdits}, {kIdEditCut, e.lineEdits},
        {kIdEditDelete, e.lineEdits}, {kIdInsertBefore, e.lineEdits}, {kIdInsertAfter, e.lineEdits},
        {kIdModifyLine, e.lineEdits}, {kIdIncreaseIndent, e.lineEdits}, {kIdDecreaseIndent, e.lineEdits},
        {kIdPasteBefore, pasteBefore}, {kIdPasteAfter, pasteAfter}, {kIdShiftDateTime, e.shiftDateTime},
        {kIdExportText, e.fileCommands && f != nullptr}, {kIdTimeReferenceOptions, e.fileCommands},
    };
    for (const auto& [id, on] : states) {
        if (QAction* a = action(id)) a->setEnabled(on);
    }
    if (QWidget* b = findChild<QWidget*>(QStringLiteral("button1084"))) b->setEnabled(e.editModeButton);
    if (QWidget* b = findChild<QWidget*>(QStringLiteral("button1085"))) b->setEnabled(e.execModeButton);
}

// The viewport is what has to be updated, as an item view paints its rows there. update() merely
// schedules the painting, so calling this often is cheap, and no entries are taken over from the
// models.
void CMainFrame::RepaintAllScenarios() {
    for (CSplitterFrame* f : partFrames()) {
        f->commandPane()->list()->viewport()->update();
        f->resultsPane()->list()->viewport()->update();
    }
}

std::int32_t CMainFrame::executionState() const { return m_app.m_executionState.load(); }

// Sets the Trace menu's states for the pane that was clicked, not for the active one. It reads
// m_partEnded, while updateCommandStates() reads m_partFinished, so the two methods can judge the
// same part differently.
void CMainFrame::showResultsMenu(CSplitterFrame& frame, const QPoint& globalPos) {
    ResultsMenuInput in;
    in.entries = frame.model().resultCount();
    in.idle = executionState() == 0;
    in.partEnded = frame.model().m_partEnded.load();
    in.senderPane = frame.m_isSenderPart;
    const ResultsMenuEnabling e = resultsMenuEnabling(in);
    for (QAction* a : m_traceMenu->actions()) {
        switch (a->data().toInt()) {
        case kIdClearScenarioResults:
        case kIdSaveScenarioResults: a->setEnabled(e.scenario); break;
        case kIdClearSenderResults:
        case kIdSaveSenderResults: a->setEnabled(e.sender); break;
        case kIdClearReceiverResults:
        case kIdSaveReceiverResults: a->setEnabled(e.receiver); break;
        case kIdResultsOptions: a->setEnabled(e.options); break;
        // Separators land here too: they carry no id, so their data converts to 0.
        default: a->setEnabled(false); break;
        }
    }
    // The handlers start from activePartFrame(), which looks at the active window first. The
    // clicked frame must therefore be in front before an item can be chosen.
    m_mdi->setActiveSubWindow(&frame);
    m_popupMenu(m_traceMenu, globalPos);
}

// Compares the run objects themselves, so both windows of the scenario bound to the controller
// match. With nothing bound the list is empty, and the callers' loops then do nothing.
std::vector<CSplitterFrame*> CMainFrame::boundFrames() const {
    std::vector<CSplitterFrame*> frames;
    const std::shared_ptr<ScenarioRun> bound = m_app.runController().boundScenario();
    if (!bound) return frames;
    for (CSplitterFrame* f : partFrames()) {
        if (f->m_document->run == bound) frames.push_back(f);
    }
    return frames;
}

void CMainFrame::setRunTitles(int mode) {
    for (CSplitterFrame* f : boundFrames()) SetPartWindowTitle(*f, mode);
}

// Brings titles and progress bars in line with the execution state, once per change. m_lastState
// is stored before the windows are touched, so a nested call that finds the same state returns at
// once.
void CMainFrame::followRunState() {
    const int now = m_app.m_executionState.load();
    if (now == m_lastState) return;
    m_lastState = now;
    const std::vector<CSplitterFrame*> frames = boundFrames();
    // Title modes by state: 1 and 5 give mode 1, 2 gives 0, 3 gives 2, 4 gives 6, and the rest,
    // idle among them, give 5.
    switch (now) {
    case 1:
    case 5:
        setRunTitles(1);
        break;
    case 2:
        setRunTitles(0);
        for (CSplitterFrame* f : frames) {
            // State 2 can be entered again while one part is already through. That part's bar must
            // stay still, since no further Finished message would be due to stop it.
            if (!f->model().m_partFinished.load()) f->resultsPane()->StartProgress();
        }
        break;
    case 3:
        setRunTitles(2);
        break;
    case 4:
        setRunTitles(6);
        break;
    default:
        for (CSplitterFrame* f : frames) f->resultsPane()->StopProgress();
        setRunTitles(5);
        if (CSplitterFrame* f = activeScenarioFrame()) m_mdi->setActiveSubWindow(f);
        break;
    }
    for (CSplitterFrame* f : frames) f->refreshPanes();
}

// Applies a part thread's message to that side's window of the bound scenario. If no scenario is
// bound by the time it arrives, it has no effect.
void CMainFrame::onPartMessage(bool senderPart, PartMessage message) {
    for (CSplitterFrame* f : boundFrames()) {
        if (f->m_isSenderPart != senderPart) continue;
        switch (message) {
        case PartMessage::Finished:
            f->resultsPane()->StopProgress();
            SetPartWindowTitle(*f, 3);
            break;
        case PartMessage::StepWait:
            SetPartWindowTitle(*f, 7);
            break;
        case PartMessage::StoppedOnError:
            // The part has ended: its bar stops even though the other part runs on.
            f->resultsPane()->StopProgress();
            // The sender window comes to the front whichever part failed, while the title of mode
            // 4 goes to the failed part. For a receiver the sender is its partner, which may be
            // null.
            if (CSplitterFrame* sender = f->m_isSenderPart ? f : f->m_partner) m_mdi->setActiveSubWindow(sender);
            SetPartWindowTitle(*f, 4);
            break;
        }
        f->refreshPanes();
    }
}

void CMainFrame::OnRun() {
    CSplitterFrame* f = activeScenarioFrame();
    const int state = m_app.m_executionState.load();
    // State 4 may go on without an active scenario; the controller is then given a null run. In
    // every other state f is known to be set from here on.
    if (f == nullptr && state != 4) return;
    if (state == 0) {
        if (CSplitterFrame* a = activePartFrame(); a != f && a != f->m_partner) m_mdi->setActiveSubWindow(f);
    }
    m_app.runController().RunScenario(f != nullptr ? f->m_document->run : nullptr);
    followRunState();
}

void CMainFrame::OnStep() {
    CSplitterFrame* active = activePartFrame();
    CSplitterFrame* f = activeScenarioFrame();
    if (f == nullptr || active == nullptr) return;
    // The side of the active part says which part is stepped; the run is that of the marked
    // scenario.
    m_app.runController().RunScenarioStepByStep(f->m_document->run, active->m_isSenderPart);
    // A step that starts and ends in state 4 is no change for followRunState(), which would return
    // early. The title is therefore set here: StepWait had put it to mode 7, and the next step
    // takes it back to 6, for the stepped side only and unless that part has finished.
    if (m_app.m_executionState.load() == 4 && m_lastState == 4) {
        for (CSplitterFrame* p : boundFrames()) {
            if (p->m_isSenderPart == active->m_isSenderPart && !p->model().m_partFinished.load()) SetPartWindowTitle(*p, 6);
        }
    }
    followRunState();
}

void CMainFrame::OnPause() {
    m_app.runController().PauseScenario();
    followRunState();
}

void CMainFrame::OnStop() {
    m_app.runController().StopScenario();
    followRunState();
    // A Stop in a state the titles did not follow still clears them.
    setRunTitles(5);
    // The bars get the same treatment as the titles: followRunState() leaves them alone when the
    // state did not change.
    for (CSplitterFrame* f : boundFrames()) f->resultsPane()->StopProgress();
}

// Works on the marked scenario, not on the bound one. The titles are set directly because
// followRunState(), which covers bound frames and state changes, is not involved.
void CMainFrame::OnRewind() {
    CSplitterFrame* f = activeScenarioFrame();
    if (f == nullptr) return;
    m_mdi->setActiveSubWindow(f);
    m_app.runController().RewindScenario(*f->m_document->run);
    // RewindScenario marked the first line of both lists; that mark replaced any failed one.
    for (CSplitterFrame* p : {f, f->m_partner}) {
        SetPartWindowTitle(*p, 5);
        p->refreshPanes();
    }
}

void CMainFrame::OnClearResults(int which) {
    CSplitterFrame* f = activePartFrame();
    if (f == nullptr) return;
    for (CSplitterFrame* p : {f, f->m_partner}) {
        if (p == nullptr) continue;
        // For 1 the comparison is true on the sender (true == true), for 2 on the receiver (false
        // == false); 0 takes both. Clearing through the list empties the part's results and the
        // view together.
        if (which == 0 || (which == 1) == p->m_isSenderPart) p->resultsPane()->list()->ClearResults();
    }
}

void CMainFrame::OnSaveResults(int which) {
    CSplitterFrame* f = activePartFrame();
    if (f == nullptr) return;
    CSplitterFrame* receiver = f->m_isSenderPart ? f->m_partner : f;
    if (receiver == nullptr) return;
    // The frame serves to find the run, which both windows share. 1 becomes the sender's file, 0
    // one file for both parts, and 2 leaves both flags false, which means the receiver's file.
    PrepareResultsFiles(*receiver, which == 1, which == 0, false);
}

void CMainFrame::OnResultsOptions() {
    CSplitterFrame* f = activePartFrame();
    if (f == nullptr) return;
    // A callback, when set, takes the place of the modal dialog.
    if (m_runResultsOptions) {
        m_runResultsOptions(*f);
        return;
    }
    CResultsOptions dialog(*this, *f, this);
    dialog.exec();
}

// Outside edit mode an automatic save goes to the controller without a question. A save asked for
// by the user, or one made in edit mode, goes through the file dialog.
bool CMainFrame::PrepareResultsFiles(CSplitterFrame& frame, bool senderPart, bool oneFile, bool automatic) {
    ScenarioRun& run = *frame.m_document->run;
    if (automatic && !m_app.m_editMode) return m_app.runController().PrepareResultsFiles(run, senderPart, oneFile);
    return saveResultsByDialog(run, senderPart, oneFile, automatic);
}

// False means that writing failed. A cancelled dialog or a closed scenario returns true, so the
// caller does not take it for an error.
bool CMainFrame::saveResultsByDialog(const ScenarioRun& target, bool senderPart, bool oneFile, bool automatic) {
    CSplitterFrame* frame = nullptr;
    for (CSplitterFrame* f : partFrames()) {
        // Only the address of the target is compared, and its contents are reached through the
        // document that was found. This way a run whose windows are gone is not read.
        if (f->m_document->run.get() == &target) frame = f;
    }
    if (frame == nullptr) return true;  // the scenario was closed meanwhile
    ScenarioWindowDoc& doc = *frame->m_document;
    ScenarioRun& run = *doc.run;
    const ScenarioResultsOptions& o = run.options;
    // oneFile is tested first, so senderPart has no say when both parts go to one file.
    const std::string& configured = oneFile ? o.resultsFile : senderPart ? o.senderResultsFile : o.receiverResultsFile;
    QString proposal = QString::fromStdString(configured);
    if (proposal.isEmpty()) {
        // Without a configured name the proposal comes from the scenario: "/tmp/Load.scn" for the
        // sender gives "Load_SenderResults", and an unsaved "Scenario3" in one file gives
        // "Scenario3_Results".
        proposal = QFileInfo(QString::fromStdString(doc.path)).completeBaseName() +
                   QString::fromLatin1(oneFile ? "_Results" : senderPart ? "_SenderResults" : "_ReceiverResults");
    }
    const QString chosen = m_askResultsPath(proposal);
    if (chosen.isEmpty()) return true;
    const bool local = m_useLocalTime && m_useLocalTime();
    const std::string text = resultsFileText(run.sender.results(), run.receiver.results(), senderPart, oneFile, local);
    if (!writeResultsFile(chosen.toStdString(), text)) return false;
    if (oneFile || senderPart) run.senderResultsSaved = true;
    if (oneFile || !senderPart) run.receiverResultsSaved = true;
    // An automatic save ends with both flags false, including those set just above; they stay true
    // only after a save that was not automatic.
    if (automatic) {
        run.senderResultsSaved = false;
        run.receiverResultsSaved = false;
    }
    return true;
}

}  // namespace reruzoziz
