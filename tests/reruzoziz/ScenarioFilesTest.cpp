/*
 * Drives the main frame through its scenario file commands: new, open, save, close, close all,
 * recent files and the launch with a command-line scenario. The fixture replaces the message
 * boxes, the save question and the save-path dialog with callbacks that record what was asked and
 * give prepared answers, and it collects the event log texts. A test prepares answers and files,
 * calls the command, then checks its result, the recorded texts, the scenario tree or the files on
 * disk. The records grow during a test, so some tests clear them or look only at the last entry.
 */
#include "TempEnv.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ScenarioFileHeader.h"
#include "platform/EventLog.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace reruzoziz;

namespace {

// The application object is a plain member and the frame is built on it in SetUp, so the frame has
// to go first. The callbacks capture the fixture and must not outlive it.
class ScenarioFiles : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        // Installed before the frame is built, so anything logged during its construction is
        // recorded too. Only the second argument, the text, is kept.
        platform::SetEventLogSink([this](const std::string&, const std::string& text) { m_events.push_back(text); });
        m_frame = std::make_unique<CMainFrame>(m_app);
        m_frame->m_error = [this](const QString& t) { m_boxes << t; };
        m_frame->m_warning = [this](const QString& t) { m_boxes << t; };
        m_frame->m_askYesNoCancel = [this](const QString& t) {
            m_boxes << t;
            // Answers are used up in order. Once none is left the answer is No, which closes a
            // changed scenario without saving it.
            return m_answers.isEmpty() ? QMessageBox::No : m_answers.takeFirst();
        };
        // Hands back whatever m_savePath holds at the time of the call; an empty string counts as
        // a cancelled dialog.
        m_frame->m_askSavePath = [this](const QString& proposal) {
            m_proposals << proposal;
            return m_savePath;
        };
        m_frame->show();
    }
    void TearDown() override {
        // The frame goes while the sink still works; then the sink is cleared because its lambda
        // points at this fixture.
        m_frame.reset();
        platform::SetEventLogSink({});
    }
    QString path(const char* name) const { return QString::fromStdString(m_env.file(name)); }
    // Writes a scenario with two sender lines and returns its full path. The check inside is an
    // EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
    QString saveScenario(const char* name) {
        ScenarioDocument d;
        d.senderLines.resize(2);
        EXPECT_TRUE(WriteScenarioFile(path(name).toStdString(), d));
        return path(name);
    }
    // Reads the top-level items in tree order. The text includes the " (Active Scenario)" suffix,
    // so a comparison also checks which scenario is marked.
    QStringList topTexts() const {
        QStringList out;
        for (int i = 0; i < m_frame->scenarioTree()->topLevelItemCount(); ++i) out << m_frame->scenarioTree()->topLevelItem(i)->text(0);
        return out;
    }

    CReruzozizApp m_app;
    std::unique_ptr<CMainFrame> m_frame;
    QStringList m_boxes;
    QList<QMessageBox::StandardButton> m_answers;
    QStringList m_proposals;
    QString m_savePath;
    std::vector<std::string> m_events;
};

TEST_F(ScenarioFiles, NewNamesByCounterAndStopsAtTwenty) {
    for (int i = 0; i < 20; ++i) ASSERT_NE(m_frame->OnFileNew(), nullptr);
    EXPECT_EQ(m_frame->scenarioCount(), 20);
    // Each scenario has a sender and a receiver window, so 20 scenarios give 40 part frames.
    EXPECT_EQ(m_frame->partFrames().size(), 40u);
    // The twenty-first request returns null and shows a single box; the names below show that the
    // earlier scenarios stay as they were.
    EXPECT_EQ(m_frame->OnFileNew(), nullptr);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0], QStringLiteral("You can open 20 scenarios at the same time only. Please close some scenarios to open a new one."));
    EXPECT_EQ(topTexts().first(), QStringLiteral("Scenario1"));
    EXPECT_EQ(topTexts().last(), QStringLiteral("Scenario20 (Active Scenario)"));
}

TEST_F(ScenarioFiles, RefusedOpensLeaveNoWindow) {
    const QString good = saveScenario("a.scn");
    QFile bad(path("bad.scn"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    QByteArray bytes(792 + 12, '\0');
    const std::uint32_t tag = 0x12345678;
    std::memcpy(bytes.data(), &tag, 4);
    bad.write(bytes);
    // Closing flushes the bytes that QFile still buffers, so the open below reads the whole file.
    bad.close();

    EXPECT_FALSE(m_frame->OpenScenarioFile(path("bad.scn")));
    EXPECT_FALSE(m_frame->OpenScenarioFile(path("missing.scn")));
    EXPECT_EQ(m_frame->scenarioCount(), 0);
    EXPECT_TRUE(m_frame->partFrames().empty());
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0], "The file '" + path("bad.scn").toStdString() +
                               "' is not a valid scenario file usable by the Automation Tool for Flowmill V2.");
    // rfind with position 0 tests for a prefix; the error text that follows is left open and
    // printed on failure.
    EXPECT_EQ(m_events[1].rfind("Error: can't open the scenario file. \nReturned error code: 5. \nReturned error text:", 0), 0u)
        << m_events[1];

    // Silent mode: the event log only.
    m_app.m_silent = true;
    // Drops boxes from the opens above, so the list stays empty only if the silent open shows
    // none.
    m_boxes.clear();
    EXPECT_FALSE(m_frame->OpenScenarioFile(path("bad.scn")));
    EXPECT_TRUE(m_boxes.isEmpty());
    // Two events came from the refused opens above, and the silent one adds the third.
    EXPECT_EQ(m_events.size(), 3u);
    m_app.m_silent = false;

    ASSERT_TRUE(m_frame->OpenScenarioFile(good));
    EXPECT_EQ(topTexts(), QStringList{QStringLiteral("a.scn (Active Scenario)")});
    EXPECT_EQ(m_frame->partFrames()[0]->model().lineCount(), 2);
    // The same path a second time is refused with a box, and the scenario count stays at 1.
    EXPECT_FALSE(m_frame->OpenScenarioFile(good));
    EXPECT_EQ(m_boxes.last(), QStringLiteral("The file '%1' is already opened").arg(good));
    EXPECT_EQ(m_frame->scenarioCount(), 1);
    // The comparison is exact: another spelling of the same folder is a different path.
    QFile::copy(good, path("A.scn"));
    // The two names differ only in letter case, a.scn and A.scn, and the copy opens as a scenario
    // of its own.
    EXPECT_TRUE(m_frame->OpenScenarioFile(path("A.scn")));
}

// A FIFO or a folder named as a scenario is refused at once as a file that cannot be opened. A
// writer opens the FIFO after a while, so a blocking open fails this test instead of hanging it.
TEST_F(ScenarioFiles, FifoOrFolderIsRefusedWithoutWaiting) {
    const std::string fifo = m_env.file("pipe.scn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(m_env.file("folder.scn").c_str(), 0700), 0);
    std::atomic<bool> done{false};
    // A jthread joins in its destructor, so the test cannot return before this thread ends. The
    // flag and the path it uses are declared earlier and therefore outlive it.
    std::jthread unblock([&] {
        // Up to 200 waits of 50 ms give the opens 10 seconds to finish by themselves; the loop
        // below then tries for about 5 more.
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 100 && !done; ++i) {
            // A non-blocking open for writing fails while nobody has the FIFO open for reading.
            // Success therefore means that a reader was there, and a blocked open on that side is
            // released.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (const char* name : {"pipe.scn", "folder.scn"}) {
        // Cleared for each name, so the last event surely belongs to this open.
        m_events.clear();
        EXPECT_FALSE(m_frame->OpenScenarioFile(path(name))) << name;
        ASSERT_FALSE(m_events.empty()) << name;
        EXPECT_EQ(m_events.back().rfind("Error: can't open the scenario file. \nReturned error code: 5. \nReturned error text:", 0),
                  0u)
            << name << ": " << m_events.back();
    }
    // Lets the helper thread leave its loop at the next check; otherwise the join at the end would
    // wait out the remaining time.
    done = true;
    EXPECT_EQ(m_frame->scenarioCount(), 0);
}

TEST_F(ScenarioFiles, FirstSaveAsksForANameAndSavesThroughARename) {
    CSplitterFrame* s = m_frame->OnFileNew();
    s->m_document->modified = true;
    m_frame->SetPartWindowTitle(*s, 5);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Scenario1 - Sender Part *"));
    m_savePath = path("saved.scn");
    // A new scenario has no file yet, so the save takes its path from the dialog callback, which
    // is why m_savePath is set first.
    ASSERT_TRUE(m_frame->OnFileSave());
    EXPECT_EQ(m_proposals, QStringList{QStringLiteral("Scenario1.scn")});
    EXPECT_EQ(s->windowTitle(), QStringLiteral("saved.scn - Sender Part"));
    EXPECT_EQ(topTexts(), QStringList{QStringLiteral("saved.scn (Active Scenario)")});
    EXPECT_TRUE(QFile::exists(m_savePath));
    // No temporary file may be left beside the saved one.
    EXPECT_FALSE(QFile::exists(m_savePath + QStringLiteral(".tmp")));

    // A save that fails keeps the old file and asks for a name next time.
    const QByteArray before = [&] { QFile f(m_savePath); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The folder does not exist, so the file cannot be created. The document still counts as
    // having a file from the save above, so this path is used without asking for a name.
    s->m_document->path = path("no-such-dir/x.scn").toStdString();
    EXPECT_FALSE(m_frame->OnFileSave());
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Error: can't create the scenario file."));
    EXPECT_FALSE(s->m_document->hasFile);
    QFile f(m_savePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ScenarioFiles, CloseMovesTheActiveMarkAndCloseAllStopsAtCancel) {
    m_frame->OnFileNew();
    // Kept because this scenario is changed later and has to survive the first Close All.
    CSplitterFrame* s2 = m_frame->OnFileNew();
    m_frame->OnFileNew();
    // Close All is offered with two scenarios and no run.
    QAction* closeAll = m_frame->action(kIdCloseAll);
    // The menu is never opened here, so the signal that refreshes its commands is emitted by hand.
    Q_EMIT qobject_cast<QMenu*>(closeAll->parent())->aboutToShow();
    EXPECT_TRUE(closeAll->isEnabled());
    // A value other than 0 stands for a run in progress; it goes back to 0 below, before the
    // scenarios are closed.
    m_app.m_executionState = 2;
    Q_EMIT qobject_cast<QMenu*>(closeAll->parent())->aboutToShow();
    EXPECT_FALSE(closeAll->isEnabled());
    m_app.m_executionState = 0;

    // Closing the last (active) scenario moves the mark to the previous one.
    EXPECT_TRUE(m_frame->OnFileClose());
    EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("Scenario1"), QStringLiteral("Scenario2 (Active Scenario)")}));
    // Activating a part window is enough to move the active mark to the scenario it belongs to,
    // here the first one.
    m_frame->mdiArea()->setActiveSubWindow(m_frame->partFrames()[0]);
    EXPECT_EQ(m_frame->activeScenarioItem(), m_frame->scenarioTree()->topLevelItem(0));

    s2->m_document->modified = true;
    m_answers = {QMessageBox::Cancel};
    // Scenario1 has no changes and closes without a question. Scenario2 asks, gets Cancel and
    // stops the command, but Scenario1 stays closed.
    EXPECT_FALSE(m_frame->OnCloseAll());
    EXPECT_FALSE(m_app.m_allClosed);
    EXPECT_EQ(topTexts(), QStringList{QStringLiteral("Scenario2 (Active Scenario)")});
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Do you want to save changes for the scenario \"Scenario2.scn\" ?"));

    Q_EMIT qobject_cast<QMenu*>(closeAll->parent())->aboutToShow();
    // With one scenario left the command is grey even without a run. The direct call below still
    // closes that scenario.
    EXPECT_FALSE(closeAll->isEnabled());
    m_answers = {QMessageBox::No};
    EXPECT_TRUE(m_frame->OnCloseAll());
    EXPECT_EQ(m_frame->scenarioCount(), 0);
    EXPECT_TRUE(m_frame->partFrames().empty());
}

}  // namespace

namespace {

// A scenario opened by a relative path is recorded absolutely: its recent entry opens the same
// file from a folder that holds another file of that name and from one that holds none.
TEST_F(ScenarioFiles, RelativePathReopensTheSameFileFromAnyFolder) {
    // A and B each get a rel.scn with the same name, while C stays empty, so a path resolved
    // against the current folder would open the wrong file or none.
    for (const char* folder : {"A", "B", "C"}) ASSERT_EQ(::mkdir(m_env.file(folder).c_str(), 0700), 0);
    saveScenario("A/rel.scn");
    saveScenario("B/rel.scn");
    ASSERT_EQ(::chdir(m_env.file("A").c_str()), 0);
    char folder[4096];
    // The expected path is built from getcwd because the system may spell the folder differently
    // from the name passed to chdir, for example when a symbolic link leads to it.
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    const QString inA = QString::fromLocal8Bit(folder) + QStringLiteral("/rel.scn");
    ASSERT_TRUE(m_frame->OpenScenarioFile(QStringLiteral("rel.scn")));
    EXPECT_EQ(m_frame->recentFiles(), QStringList{inA});
    ASSERT_TRUE(m_frame->OnFileClose());
    for (const char* other : {"B", "C"}) {
        ASSERT_EQ(::chdir(m_env.file(other).c_str()), 0);
        // value(0) yields an empty string if the list is empty, so the test then fails here
        // instead of reading past the end.
        ASSERT_TRUE(m_frame->OpenDocumentFile(m_frame->recentFiles().value(0))) << other;
        ASSERT_EQ(m_frame->partFrames().size(), 2u);
        EXPECT_EQ(QString::fromStdString(m_frame->partFrames().front()->m_document->path), inA) << other;
        ASSERT_TRUE(m_frame->OnFileClose());
    }
    // Opening the same file three times leaves a single entry.
    EXPECT_EQ(m_frame->recentFiles(), QStringList{inA});
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScenarioFiles, RecentFilesNewestFirstAndTheirOpenKeepsTheBound) {
    const QString a = saveScenario("A.scn");
    const QString b = saveScenario("B.scn");
    ASSERT_TRUE(m_frame->OpenScenarioFile(a));
    ASSERT_TRUE(m_frame->OpenScenarioFile(b));
    EXPECT_EQ(m_frame->recentFiles(), (QStringList{b, a}));
    ASSERT_TRUE(m_frame->OnFileClose());  // B, the active one
    // B is already the newest entry, so opening it again changes neither the order nor the length
    // of the list.
    ASSERT_TRUE(m_frame->OpenDocumentFile(b));
    EXPECT_EQ(m_frame->recentFiles(), (QStringList{b, a}));
    while (m_frame->scenarioCount() < 20) ASSERT_NE(m_frame->OnFileNew(), nullptr);
    m_boxes.clear();
    // Opening through a recent entry obeys the same limit of 20 scenarios and reports it with one
    // box.
    EXPECT_FALSE(m_frame->OpenDocumentFile(saveScenario("C.scn")));
    EXPECT_EQ(m_boxes.size(), 1);
}

}  // namespace

namespace {

// Yes on the save question closes only what was saved: a save that fails or a Save As whose
// dialog is cancelled keeps the scenario open, stops Close All and keeps the tool open.
TEST_F(ScenarioFiles, YesClosesOnlyWhatWasSaved) {
    struct Case {
        const char* name;
        bool hasFile;     // Save writes the file itself, else Save As asks for a name
        const char* path; // the file (hasFile) or the name Save As answers ("" = Cancel)
        bool closes;
    };
    // The cases cover both ways to save, each with a failure and the Save As way also with a
    // cancelled dialog; only the last one ends with a written file.
    const Case cases[] = {
        {"save fails", true, "no-such-dir/x.scn", false},
        {"save as cancelled", false, "", false},
        {"save as fails", false, "no-such-dir/y.scn", false},
        {"saved", true, "kept.scn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplitterFrame* s = m_frame->OnFileNew();
        ASSERT_NE(s, nullptr);
        s->m_document->modified = true;
        s->m_document->hasFile = c.hasFile;
        if (c.hasFile) s->m_document->path = path(c.path).toStdString();
        // When Save has a file of its own the dialog answer stays empty, so an unexpected Save As
        // would count as cancelled.
        m_savePath = c.hasFile || *c.path == '\0' ? QString() : path(c.path);
        m_answers = {QMessageBox::Yes};
        EXPECT_EQ(m_frame->OnFileClose(), c.closes);
        // This is the only open scenario, so m_allClosed has to be set exactly when it closes.
        EXPECT_EQ(m_app.m_allClosed, c.closes);
        EXPECT_EQ(m_frame->scenarioCount(), c.closes ? 0 : 1);
        if (c.closes) {
            EXPECT_TRUE(QFile::exists(path(c.path)));
            // The scenario is gone, so there is nothing left for the further close attempts.
            continue;
        }
        // Close All and the tool's close take the same path and stop at it.
        m_answers = {QMessageBox::Yes};
        EXPECT_FALSE(m_frame->OnCloseAll());
        EXPECT_EQ(m_frame->scenarioCount(), 1);
        // Any question asked through m_ask gets a yes, so a refused close must come from the
        // failed save.
        m_frame->m_ask = [](const QString&) { return true; };
        // Filled again because the previous question used up its answer; the fallback No would
        // close the scenario without saving.
        m_answers = {QMessageBox::Yes};
        EXPECT_FALSE(m_frame->close());
        EXPECT_TRUE(m_frame->isVisible());
        // Discards the changes, so the next case starts without an open scenario.
        m_answers = {QMessageBox::No};
        ASSERT_TRUE(m_frame->OnFileClose());
    }
}

// The status bar's mode pane shows while a scenario is open, wide enough for its text.
TEST_F(ScenarioFiles, ModePaneFollowsTheOpenScenariosAndFitsItsText) {
    QLabel* pane = m_frame->modePane();
    // The width is checked for both texts before a scenario is open, so neither the first one nor
    // a change of mode may find the pane too narrow.
    const QFontMetrics fm(pane->font());
    for (const char* text : {"   Edit Mode", "  Exec Mode"})
        EXPECT_GE(pane->width(), fm.horizontalAdvance(QString::fromLatin1(text))) << text;
    m_frame->OnFileNew();
    m_frame->OnFileNew();
    EXPECT_TRUE(pane->isVisible());
    // Two scenarios are open, so the first close must leave the pane visible and only the second
    // may hide it.
    ASSERT_TRUE(m_frame->OnFileClose());
    EXPECT_TRUE(pane->isVisible());
    ASSERT_TRUE(m_frame->OnFileClose());
    EXPECT_FALSE(pane->isVisible());
    m_frame->OnFileNew();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), QStringLiteral("   Edit Mode"));
}

// The recent-file list keeps six files, newest first, and the File menu offers all six.
TEST_F(ScenarioFiles, RecentFileListKeepsSix) {
    QStringList opened;
    for (const char* name : {"r1.scn", "r2.scn", "r3.scn", "r4.scn", "r5.scn", "r6.scn", "r7.scn"}) {
        // Prepending keeps the expected list newest first, like the frame's own. After seven opens
        // the first six are r7 to r2, and r1 has dropped out.
        opened.prepend(saveScenario(name));
        ASSERT_TRUE(m_frame->OpenScenarioFile(opened.first()));
    }
    EXPECT_EQ(m_frame->recentFiles(), opened.mid(0, 6));
    // The menu is reached through the parent of one of its actions.
    QMenu* file = qobject_cast<QMenu*>(m_frame->action(kIdFileNew)->parent());
    ASSERT_NE(file, nullptr);
    Q_EMIT file->aboutToShow();
    for (int i = 0; i < 6; ++i) {
        // The recent entries use consecutive command ids, newest first from kIdRecentFirst.
        QAction* a = m_frame->action(kIdRecentFirst + i);
        ASSERT_NE(a, nullptr) << i;
        EXPECT_TRUE(a->isVisible()) << i;
        // Only the end is compared, so the menu may put something in front of the path.
        EXPECT_TRUE(a->text().endsWith(opened.at(i))) << a->text().toStdString();
    }
}

}  // namespace

namespace {

// A command-line scenario that cannot be opened leaves silent mode set: nobody asked for boxes.
TEST_F(ScenarioFiles, SilentModeStaysWhenTheCommandLineScenarioFailsToOpen) {
    // The mode must stay the same whether or not the scenario was meant to start at launch. All
    // flags are set again in each pass, so the second does not depend on the first.
    for (const bool start : {true, false}) {
        m_app.m_silent = true;
        m_app.m_scenarioOnCommandLine = true;
        m_app.m_startOnLaunch = start;
        m_app.m_commandLineScenario = path("missing.scn").toStdString();
        m_frame->OnLaunchRequested();
        EXPECT_TRUE(m_app.m_silent) << start;
        EXPECT_TRUE(m_boxes.isEmpty());
        EXPECT_EQ(m_frame->scenarioCount(), 0);
    }
}

}  // namespace
