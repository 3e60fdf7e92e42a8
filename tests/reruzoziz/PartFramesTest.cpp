/*
 * Drives the part windows of the main frame at two levels. The title, tree-text and clock
 * functions are called directly with fixed inputs, while the fixture tests build a fresh
 * CReruzozizApp and CMainFrame and read real widgets back. In those, addScenario or OnFileNew
 * yields the sender frame, whose m_partner is the receiver frame, and both reach their list and
 * results through model(), commandPane() and resultsPane(). Mode switches, run messages and marks
 * are then applied through the frame or the models. Order matters: a scenario must exist before
 * OnExecMode, and marks set on another thread show up once the event loop has been spun.
 */
#include "EventLoopWait.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/RunController.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/ResultsView.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/PartTitle.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"
#include "widgets/ControlId.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace reruzoziz;

namespace {

// One row of the title table: mode is the argument of titleFor, while finished and state go into
// the last two fields of PartTitleInput.
struct TitleCase {
    int mode;
    bool finished;
    int state;
    const char* expected;
    // When true, titleFor has to report that the title stays as it is, and the row's expected text
    // is not compared.
    bool unchanged;
};

TEST(PartTitle, ModesAndFinishedState) {
    // The suffix depends on more than the mode. Mode 0 with finished set gives [Finished] for
    // state 2 but no suffix for state 0, and mode 3 leaves the title alone until finished is set.
    const TitleCase cases[] = {
        {0, false, 2, "a.scn - Sender Part [Running]", false},
        {0, true, 2, "a.scn - Sender Part [Finished]", false},
        {0, true, 0, "a.scn - Sender Part", false},
        {1, true, 0, "a.scn - Sender Part [Waiting for end of Flowmill V2 initialisation]", false},
        {2, false, 1, "a.scn - Sender Part [Pause]", false},
        {3, false, 2, "a.scn - Sender Part", true},
        {3, true, 2, "a.scn - Sender Part [Finished]", false},
        {4, true, 0, "a.scn - Sender Part [Break]", false},
        {5, false, 2, "a.scn - Sender Part", false},
        {5, true, 2, "a.scn - Sender Part [Finished]", false},
        {6, false, 2, "a.scn - Sender Part [Running Step by Step Mode]", false},
        {7, true, 0, "a.scn - Sender Part [Press key F11 to go to next step]", false},
        {8, false, 0, "a.scn - Sender Part [Please wait during restarting...]", false},
    };
    for (const TitleCase& c : cases) {
        // A fresh record for each row, so a mode stored by one row cannot influence the next.
        LastTitleModes last;
        // The folder is dropped from the title: "/tmp/x/a.scn" becomes "a.scn". The third field
        // picks the sender part and the fourth, false here, would add the " *" mark.
        PartTitleInput in{"/tmp/x/a.scn", true, true, false, c.finished, c.state};
        const PartTitle t = titleFor(in, c.mode, last);
        EXPECT_EQ(t.unchanged, c.unchanged) << c.mode;
        if (!c.unchanged) {
            EXPECT_EQ(t.title, c.expected) << c.mode;
        }
        // The mode is stored even when the title is reported unchanged, as in the first mode 3
        // row. A sender call leaves the receiver's entry at its initial 5.
        EXPECT_EQ(last.sender, c.mode);
        EXPECT_EQ(last.receiver, 5);
    }
}

TEST(PartTitle, ModeNineRepeatsTheLastModeOfTheSameKind) {
    LastTitleModes last;
    PartTitleInput sender{"Scenario1", false, true, true, false, 1};
    PartTitleInput receiver{"Scenario1", false, false, false, false, 1};
    // Nothing has been stored yet, so mode 9 adds no state suffix and just the modified mark
    // follows the part name.
    EXPECT_EQ(titleFor(sender, 9, last).title, "Scenario1 - Sender Part *");
    titleFor(sender, 0, last);
    // The receiver's mode 2 comes between the sender's mode 0 and its repeat. With one shared
    // entry, the next sender title would say [Pause] instead of [Running].
    titleFor(receiver, 2, last);
    EXPECT_EQ(titleFor(sender, 9, last).title, "Scenario1 - Sender Part * [Running]");
    EXPECT_EQ(titleFor(receiver, 9, last).title, "Scenario1 - Receiver Part [Pause]");
    // Mode 9 is resolved to the stored mode and is not stored itself, so repeating it gives the
    // same result again.
    EXPECT_EQ(last.sender, 0);
}

TEST(PartTitle, TreeItemModifiedMark) {
    EXPECT_EQ(treeItemTextFor("Sender Part", true), "Sender Part *");
    // Marking is idempotent: a text that already ends in the mark does not get a second one, so it
    // can be applied on every update.
    EXPECT_EQ(treeItemTextFor("Sender Part *", true), "Sender Part *");
    EXPECT_EQ(treeItemTextFor("Sender Part *", false), "Sender Part");
    EXPECT_EQ(treeItemTextFor("Sender Part", false), "Sender Part");
}

// Gives each test its own application object and a shown main frame without scenarios, so modes
// and scenario counts do not carry over.
class PartFrames : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<CMainFrame>(m_app);
        m_frame->show();
    }
    // The name serves as the path; no file is created or read.
    std::shared_ptr<ScenarioWindowDoc> newDoc(const char* name) {
        auto d = std::make_shared<ScenarioWindowDoc>();
        d->path = name;
        return d;
    }
    // Declared before m_frame because members are destroyed in reverse order: the frame has to go
    // while the application object it was built on still exists.
    CReruzozizApp m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(PartFrames, MainFrameBarsAndSize) {
    EXPECT_EQ(m_frame->size(), QSize(1000, 600));
    EXPECT_NE(controls::findCtrl<QPushButton>(m_frame.get(), kIdEditMode), nullptr);
    EXPECT_NE(controls::findCtrl<QPushButton>(m_frame.get(), kIdExecMode), nullptr);
    auto* utc = controls::findCtrl<QLabel>(m_frame.get(), kIdUtcClock);
    ASSERT_NE(utc, nullptr);
    // Month, day, the whole year, then the time of day.
    const QRegularExpression clock(QStringLiteral("^(UTC|Local) Time: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(clock.match(utc->text()).hasMatch()) << utc->text().toStdString();
    // The pattern accepts either prefix, so this line is what ties the label to UTC.
    EXPECT_TRUE(utc->text().startsWith(QStringLiteral("UTC Time: ")));
    EXPECT_TRUE(clock.match(controls::findCtrl<QLabel>(m_frame.get(), kIdLocalClock)->text()).hasMatch());
    EXPECT_TRUE(utc->styleSheet().contains(QStringLiteral("#000080")));
    EXPECT_TRUE(controls::findCtrl<QLabel>(m_frame.get(), kIdLocalClock)->styleSheet().contains(QStringLiteral("#646464")));
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->scenarioBar()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_frame->scenarioBar()->allowedAreas(), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_frame->modePane()->text(), QStringLiteral("   Edit Mode"));
}

TEST(ClockText, FormatsMonthDayAndTheWholeYear) {
    // 2026-03-04 05:06:07 UTC
    EXPECT_EQ(clockText(false, 1772600767000), QStringLiteral("UTC Time: 03/04/2026 05:06:07"));
}

TEST_F(PartFrames, ScenarioFramesTreeAndActiveMark) {
    auto d1 = newDoc("Scenario1");
    // Set before addScenario so that the first titles and tree texts already carry the mark.
    d1->modified = true;
    CSplitterFrame* s1 = m_frame->addScenario(d1, QStringLiteral("Scenario1"));
    CSplitterFrame* s2 = m_frame->addScenario(newDoc("Scenario2"), QStringLiteral("Scenario2"));
    QTreeWidget* tree = m_frame->scenarioTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(s1->windowTitle(), QStringLiteral("Scenario1 - Sender Part *"));
    // The modified flag belongs to the document that both parts share, so the receiver's title is
    // marked as well.
    EXPECT_EQ(s1->m_partner->windowTitle(), QStringLiteral("Scenario1 - Receiver Part *"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Sender Part *"));
    // The scenario added last becomes the active one.
    EXPECT_EQ(m_frame->activeScenarioItem(), s2->m_treeItem);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Scenario2 (Active Scenario)"));
    EXPECT_TRUE(tree->topLevelItem(1)->font(0).bold());
    // Activating the receiver frame is enough to move the mark, since the mark belongs to the
    // scenario and not to one of its parts.
    m_frame->mdiArea()->setActiveSubWindow(s1->m_partner);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Scenario1 (Active Scenario)"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Scenario2"));
    EXPECT_FALSE(tree->topLevelItem(1)->font(0).bold());
    // Edit Mode: 70 % of the height for the command pane.
    const QList<int> sizes = s1->splitter()->sizes();
    // Pane sizes of 350 and 150, for example, give 35000 / 500 = 70. The tolerance absorbs pixel
    // rounding and the integer division.
    EXPECT_NEAR(sizes[0] * 100 / (sizes[0] + sizes[1]), 70, 2);
}

TEST_F(PartFrames, ExecModeTilesLocksAndEditModeRestores) {
    m_frame->addScenario(newDoc("Scenario1"), QStringLiteral("Scenario1"));
    CSplitterFrame* s = m_frame->addScenario(newDoc("Scenario2"), QStringLiteral("Scenario2"));
    CSplitterFrame* r = s->m_partner;
    s->setGeometry(10, 20, 300, 200);
    r->setGeometry(40, 60, 310, 210);
    // Read back rather than repeated from the literals, so the later comparison uses the
    // rectangles the windows really took.
    const QRect sEdit = s->geometry();
    const QRect rEdit = r->geometry();

    m_frame->OnExecMode();
    EXPECT_FALSE(m_app.m_editMode);
    EXPECT_EQ(m_frame->modePane()->text(), QStringLiteral("  Exec Mode"));
    EXPECT_TRUE(m_frame->scenarioBar()->isHidden());
    // Of the two scenarios, the active one, here the one added last, becomes the execution
    // scenario.
    EXPECT_EQ(m_frame->execWindow(), s);
    const int w = m_frame->frameGeometry().width();
    EXPECT_EQ(s->geometry().left(), 0);
    // With w = 1000 each part is 500 - 13 = 487 pixels wide, so the sender covers columns 0 to 486
    // and the receiver begins at 487, without gap or overlap.
    EXPECT_EQ(s->geometry().width(), w / 2 - 13);
    EXPECT_EQ(r->geometry().left(), w / 2 - 13);
    EXPECT_FALSE(s->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(s->windowFlags() & Qt::WindowCloseButtonHint);
    const QList<int> sizes = s->splitter()->sizes();
    // An odd total height cannot be halved exactly, hence the one pixel of slack.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    const QRect sExec = s->geometry();
    const QRect rExec = r->geometry();

    // A second switch changes nothing.
    m_frame->OnExecMode();
    // The repeated call must not save the tiled rectangles as the Edit Mode ones either, or the
    // restore checked further down would bring back the tiling.
    EXPECT_EQ(s->geometry(), sExec);
    EXPECT_EQ(r->geometry(), rExec);

    // A moved frame snaps back.
    s->move(100, 100);
    EXPECT_EQ(s->geometry(), sExec);

    // The Window menu follows the mode.
    QAction* tileV = m_frame->action(kIdTileVertical);
    QAction* cascade = m_frame->action(kIdCascade);
    // Stands for the user opening the menu, without putting a popup on the screen. The enabled
    // states are read after this signal.
    Q_EMIT qobject_cast<QMenu*>(tileV->parent())->aboutToShow();
    EXPECT_TRUE(tileV->isEnabled());
    EXPECT_FALSE(cascade->isEnabled());

    // Horizontal tiling: full width, upper and lower halves.
    m_frame->OnTileHorizontal();
    EXPECT_EQ(s->geometry().width(), w - 13);
    EXPECT_EQ(s->geometry().top(), 0);
    // The sender starts at 0, so its height is also the first row below it, which is where the
    // receiver has to begin.
    EXPECT_EQ(r->geometry().top(), s->geometry().height());

    m_frame->OnEditMode();
    EXPECT_TRUE(m_app.m_editMode);
    // The rectangles from before the first switch come back, although two different tilings and a
    // move lie in between.
    EXPECT_EQ(s->geometry(), sEdit);
    EXPECT_EQ(r->geometry(), rEdit);
    EXPECT_TRUE(s->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(m_frame->scenarioBar()->isHidden());
    EXPECT_EQ(m_frame->modePane()->text(), QStringLiteral("   Edit Mode"));
    // In Edit Mode a move stays.
    s->move(30, 30);
    EXPECT_EQ(s->geometry().topLeft(), QPoint(30, 30));
}

}  // namespace

namespace {

// A part that stops on an error stops its own progress bar; the other part's bar sweeps on.
TEST_F(PartFrames, PartStoppedOnErrorStopsItsProgressAlone) {
    CSplitterFrame* sender = m_frame->OnFileNew();
    ASSERT_NE(sender, nullptr);
    sender->model().setLines(std::vector<ScenarioLine>(2));
    m_frame->OnExecMode();
    // Without a traffic program the run does not start, but the scenario is the run's one.
    m_frame->OnRun();
    // Part messages name a part but no scenario, so the run has to be bound to this one before
    // they are sent.
    ASSERT_EQ(m_app.runController().boundScenario(), sender->m_document->run);
    // The run did not start, so the bars are started by hand; otherwise there would be nothing to
    // stop.
    for (CSplitterFrame* f : {sender, sender->m_partner}) f->resultsPane()->StartProgress();
    m_frame->onPartMessage(true, PartMessage::StoppedOnError);
    EXPECT_FALSE(sender->resultsPane()->progressRunning());
    EXPECT_EQ(sender->resultsPane()->progressValue(), 0);
    EXPECT_TRUE(sender->m_partner->resultsPane()->progressRunning());
    // Just the ending is compared, because the part before it depends on the name of the new
    // scenario.
    EXPECT_TRUE(sender->windowTitle().endsWith(QStringLiteral(" [Break]"))) << sender->windowTitle().toStdString();
    m_frame->onPartMessage(false, PartMessage::Finished);
    EXPECT_FALSE(sender->m_partner->resultsPane()->progressRunning());
}

// Rewind after a run that broke: the executed-line mark (green triangle) stands on the first line
// of both lists, in place of the red failed mark, and the sender part is activated.
TEST_F(PartFrames, RewindMarksTheFirstLineOfBothLists) {
    CSplitterFrame* sender = m_frame->OnFileNew();
    ASSERT_NE(sender, nullptr);
    CSplitterFrame* receiver = sender->m_partner;
    for (CSplitterFrame* f : {sender, receiver}) {
        f->model().setLines(std::vector<ScenarioLine>(3));
        f->commandPane()->refreshList();
    }
    m_frame->OnExecMode();
    sender->model().MarkFailedLine(2);
    receiver->model().MarkCurrentLine(1);
    // With the receiver active beforehand, finding the sender active afterwards proves that
    // rewinding switched the windows.
    m_frame->mdiArea()->setActiveSubWindow(receiver);
    // Brings the action's enabled state up to date first: trigger() on a disabled QAction does
    // nothing.
    m_frame->updateCommandStates();
    QAction* rewind = m_frame->action(kIdRewind);
    ASSERT_TRUE(rewind->isEnabled());
    rewind->trigger();
    EXPECT_EQ(m_frame->mdiArea()->activeSubWindow(), sender);
    for (CSplitterFrame* f : {sender, receiver}) {
        SCOPED_TRACE(f->m_isSenderPart ? "sender" : "receiver");
        EXPECT_EQ(f->model().currentLine(), 0);
        // -1 means that no line is marked as failed.
        EXPECT_EQ(f->model().failedLine(), -1);
        CMyListBox* list = f->commandPane()->list();
        // The viewport is grabbed rather than the whole list because visualRect gives viewport
        // coordinates, so rows and pixels line up.
        const QImage img = list->viewport()->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            const int top = list->visualRect(list->model()->index(row, 0)).top();
            // Samples a point near the left edge, 8 pixels below the row's top, where the triangle
            // is drawn. It has to be green in row 0 and in no other row.
            EXPECT_EQ(img.pixelColor(4, top + 8) == QColor(0, 192, 0), row == 0) << row;
            EXPECT_NE(img.pixelColor(60, top + 1), QColor(255, 0, 0)) << row;
        }
    }
}

// The marks the runner sets on its own thread scroll the command list: a scenario longer than
// the pane keeps its executed (or failed) line in view, and long lines scroll sideways.
TEST_F(PartFrames, CommandListFollowsTheRunnersMark) {
    CSplitterFrame* sender = m_frame->OnFileNew();
    ASSERT_NE(sender, nullptr);
    std::vector<ScenarioLine> lines(120);
    for (ScenarioLine& l : lines) {
        // Every field starts at zero, so just the two set below differ from an empty line.
        std::memset(&l, 0, sizeof l);
        l.isSenderPart = 1;
        // The text is cut to the size of the field and stays terminated, even if the field holds
        // fewer than 200 characters.
        std::snprintf(l.comment, sizeof l.comment, "%s", std::string(200, 'w').c_str());
    }
    sender->model().setLines(lines);
    sender->commandPane()->refreshList();
    m_frame->OnExecMode();
    CMyListBox* list = sender->commandPane()->list();
    // True when the row is visible in full: QRect's bottom() is its last pixel row, so it must be
    // less than the viewport height.
    auto inView = [list](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        return r.top() >= 0 && r.bottom() < list->viewport()->height();
    };
    ASSERT_FALSE(inView(100)) << "the pane must be shorter than the scenario";
    // The marks jump far down, back near the top and down again, so the list has to follow in both
    // directions and for both kinds of mark.
    for (const auto& [row, failed] : {std::pair{100, false}, std::pair{3, false}, std::pair{110, true}, std::pair{120, false}}) {
        std::thread runner([&, row = row, failed = failed] {
            failed ? sender->model().MarkFailedLine(row) : sender->model().MarkCurrentLine(row);
        });
        // The join blocks this thread, so an update queued for it is handled in the spinUntil that
        // follows.
        runner.join();
        EXPECT_TRUE(fmtest::spinUntil([&] { return inView(row); }, 5000)) << row;
    }
    // Sideways: the rows are as wide as the longest line.
    EXPECT_TRUE(fmtest::spinUntil([&] { return list->horizontalScrollBar()->maximum() > 0; }, 5000));
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).width(), list->horizontalExtent());
    // Shorter lines shrink the rows again.
    sender->model().setLines(std::vector<ScenarioLine>(2));
    sender->commandPane()->refreshList();
    EXPECT_TRUE(fmtest::spinUntil([&] { return list->horizontalScrollBar()->maximum() == 0; }, 5000));
}

}  // namespace

namespace {

// The toolbar carries the menus' everyday commands with pictures, and the frame has the
// programs' window icon.
TEST_F(PartFrames, ToolbarButtonsAndWindowIcon) {
    // The toolbar is looked up by its object name.
    auto* bar = m_frame->findChild<QToolBar*>(QStringLiteral("59392"));
    ASSERT_NE(bar, nullptr);
    std::vector<int> ids;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        ids.push_back(a->data().toInt());
        EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        // An icon can be non-null and still yield no picture at a given size, so it is also
        // rendered at 16 pixels.
        EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << a->toolTip().toStdString();
        // An ampersand marks the shortcut letter in menu texts and must not leak into the tooltip.
        EXPECT_FALSE(a->toolTip().contains(QLatin1Char('&'))) << a->toolTip().toStdString();
    }
    // Compares order as well as content: adding, dropping or moving a button fails here, while
    // separators may move freely.
    EXPECT_EQ(ids, (std::vector<int>{kIdFileNew, kIdFileOpen, kIdFileSave, kIdEditCut, kIdEditCopy, kIdPasteBefore,
                                     kIdPasteAfter, kIdAppAbout}));
    EXPECT_EQ(m_frame->action(kIdFileNew)->toolTip(), QStringLiteral("New"));
    EXPECT_FALSE(m_frame->windowIcon().isNull());
    EXPECT_FALSE(m_frame->windowIcon().pixmap(32, 32).isNull());
    // A button is its menu command: New opens a scenario.
    m_frame->action(kIdFileNew)->trigger();
    // The fixture opens no scenario, so a count of 1 comes from this one trigger.
    EXPECT_EQ(m_frame->scenarioCount(), 1);
}

}  // namespace
