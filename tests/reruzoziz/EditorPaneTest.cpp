/*
 * Drives the command pane, text export, results saving and the results options dialog through a
 * real main frame. The fixture creates one scenario, whose sender and receiver frames are
 * partners, and replaces message boxes, popup menus and the line editor with hooks that record
 * what would have been shown. Tests call the pane's handlers directly or send keys, then read the
 * model, the recorded lists and the document's modified flag. The line clipboards and the line
 * editor hook live outside the fixture, so they are reset around each test.
 */
#include "TempEnv.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/ScenarioFile.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ResultsOptions.h"
#include "reruzoziz/ResultsView.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"
#include "reruzoziz/ToolEdit.h"
#include "widgets/ControlId.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace reruzoziz;

namespace {

// Builds a comment line for one part: code 0 with the sender flag set, or code 16 with it clear.
// The structure is zeroed first, so copying at most one byte less than the field holds leaves the
// text terminated even when it is cut.
ScenarioLine comment(const char* text, bool sender = true) {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = sender ? 0 : 16;
    l.isSenderPart = sender ? 1 : 0;
    std::strncpy(l.comment, text, sizeof l.comment - 1);
    return l;
}

// Binary mode keeps the "\r\n" pairs that the export tests compare. A file that cannot be opened
// gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorPane : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        // Lines copied by one test would enable Paste in the next, so the clipboards are emptied
        // before and after each test.
        lineClipboards() = {};
        m_frame = std::make_unique<CMainFrame>(m_app);
        // Errors and warnings go to the same list, so a test sees that a box was raised and its
        // text, but not which of the two kinds it was.
        m_frame->m_error = [this](const QString& t) { m_boxes << t; };
        m_frame->m_warning = [this](const QString& t) { m_boxes << t; };
        // Keeps the ids of the enabled entries only, in menu order. The list is cleared here, when
        // a menu is shown, so it holds the last menu and stays as it was if none appears.
        m_frame->m_popupMenu = [this](QMenu* menu, const QPoint&) {
            m_popups.clear();
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isEnabled()) m_popups << a->data().toInt();
        };
        m_frame->show();
        // The new scenario is handed back as its sender frame; the receiver frame is reached
        // through the partner link.
        m_sender = m_frame->OnFileNew();
        ASSERT_NE(m_sender, nullptr);
        m_receiver = m_sender->m_partner;
        // Stands in for the edit dialog: it keeps the request for inspection and returns true, as
        // if the user had accepted a line reading "edited" for the requested part.
        setCommandLineEditor([this](QWidget*, const CommandLineEdit& request, ScenarioLine& result) {
            m_requests.push_back(request);
            result = comment("edited", request.senderPart);
            return true;
        });
    }
    void TearDown() override {
        // The installed hook captures this fixture, so it is removed before the fixture goes away.
        setCommandLineEditor({});
        m_frame.reset();
        lineClipboards() = {};
    }
    CChildView& pane(CSplitterFrame* f) { return *f->commandPane(); }
    // The states are recomputed first; without that the action could still show the state from
    // before the latest selection or clipboard change.
    bool enabled(int id) {
        m_frame->updateCommandStates();
        return m_frame->action(id)->isEnabled();
    }
    // Replaces the selection: rows are added one by one after the clear, so earlier rows do not
    // linger.
    void select(CSplitterFrame* f, std::vector<int> rows) {
        pane(f).list()->clearSelection();
        for (int r : rows) pane(f).selectRow(r, true);
    }

    CReruzozizApp m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CSplitterFrame* m_sender = nullptr;
    CSplitterFrame* m_receiver = nullptr;
    QStringList m_boxes;
    QList<int> m_popups;
    std::vector<CommandLineEdit> m_requests;
};

// Mode 0 in the request stands for an insert and mode 2 for a change of the line. The same double
// click leads to either one, depending on whether the current row is the placeholder or a real
// line.
TEST_F(EditorPane, DoubleClickOnThePlaceholderInsertsAndOnALineModifies) {
    CChildView& p = pane(m_sender);
    p.OnListDoubleClick();  // only the placeholder: insert before it
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].mode, 0);
    EXPECT_EQ(m_requests[0].index, 0);
    EXPECT_EQ(m_sender->model().lineCount(), 1);
    EXPECT_TRUE(m_sender->m_document->modified);
    EXPECT_TRUE(m_sender->windowTitle().endsWith(QStringLiteral(" - Sender Part *")));
    // Row 0 now holds the inserted line, and the placeholder has moved to row 1. Making row 0
    // current turns the double click into a change, so the count stays at 1.
    p.list()->setCurrentIndex(p.list()->model()->index(0, 0));
    p.OnListDoubleClick();
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[1].mode, 2);
    EXPECT_EQ(m_sender->model().lineCount(), 1);
    // Insert Before with nothing selected appends before the placeholder.
    p.list()->clearSelection();
    p.OnInsertBefore();
    EXPECT_EQ(m_requests.back().index, 1);
    EXPECT_EQ(m_sender->model().lineCount(), 2);
    // Not in Exec Mode.
    m_app.m_editMode = false;
    // Still three requests, two from double clicks and one from Insert Before: the editor is not
    // even asked outside edit mode.
    p.OnListDoubleClick();
    EXPECT_EQ(m_requests.size(), 3u);
}

TEST_F(EditorPane, EachPartKindPastesOnlyFromItsOwnClipboard) {
    m_sender->model().setLines({comment("a"), comment("b")});
    m_receiver->model().setLines({comment("r", false)});
    pane(m_sender).refreshList();
    pane(m_receiver).refreshList();
    m_frame->mdiArea()->setActiveSubWindow(m_sender);
    select(m_sender, {1});
    EXPECT_FALSE(enabled(kIdPasteBefore));  // nothing copied yet
    // Copy records operation 0 and the cut further down records 1.
    pane(m_sender).OnEditCopy();
    EXPECT_EQ(m_app.m_clipboardOperation, 0);
    EXPECT_TRUE(enabled(kIdPasteBefore));
    EXPECT_TRUE(enabled(kIdPasteAfter));
    m_frame->mdiArea()->setActiveSubWindow(m_receiver);
    select(m_receiver, {0});
    EXPECT_FALSE(enabled(kIdPasteBefore));
    EXPECT_FALSE(enabled(kIdPasteAfter));
    // Paste Before in the sender part: the selected line stays selected below the pasted one.
    m_frame->mdiArea()->setActiveSubWindow(m_sender);
    // With a, b and row 1 selected, pasting the copied b gives a, b, b. The new line takes row 1,
    // the old one moves to row 2 and the selection follows it.
    select(m_sender, {1});
    pane(m_sender).OnPasteBefore();
    EXPECT_EQ(m_sender->model().lineCount(), 3);
    EXPECT_STREQ(m_sender->model().line(1).comment, "b");
    EXPECT_EQ(pane(m_sender).selectedRows(), std::vector<int>{2});
    // Cut of every line leaves the placeholder alone.
    select(m_sender, {0, 1, 2, 3});
    pane(m_sender).OnEditCut();
    EXPECT_EQ(m_sender->model().lineCount(), 0);
    EXPECT_EQ(pane(m_sender).list()->model()->rowCount(), 1);
    EXPECT_EQ(m_app.m_clipboardOperation, 1);
    EXPECT_EQ(lineClipboards().sender.size(), 3u);
}

TEST_F(EditorPane, ContextMenuOnThePlaceholderOffersInsertBeforeAndPasteOnly) {
    m_sender->model().setLines({comment("a")});
    pane(m_sender).refreshList();
    // With one line in the part, row 1 is the placeholder. The clipboard is empty at first, so
    // Paste Before joins the menu only after a line is put there.
    pane(m_sender).ShowContextMenu(1, QPoint());
    EXPECT_EQ(m_popups, QList<int>{kIdInsertBefore});
    lineClipboards().sender.push_back(comment("c"));
    pane(m_sender).ShowContextMenu(1, QPoint());
    EXPECT_EQ(m_popups, (QList<int>{kIdPasteBefore, kIdInsertBefore}));
    pane(m_sender).ShowContextMenu(0, QPoint());
    EXPECT_TRUE(m_popups.contains(kIdPasteAfter));
    EXPECT_TRUE(m_popups.contains(kIdEditDelete));
    m_app.m_editMode = false;
    // Emptied by hand, because the hook clears the list only when a menu is shown; otherwise the
    // previous entries would hide that no menu came up.
    m_popups.clear();
    pane(m_sender).ShowContextMenu(0, QPoint());
    EXPECT_TRUE(m_popups.isEmpty());
}

TEST_F(EditorPane, TabAndShiftTabChangeTheIndentOfTheSelectedLines) {
    m_sender->model().setLines({comment("a"), comment("b")});
    pane(m_sender).refreshList();
    select(m_sender, {1});
    QTest::keyClick(pane(m_sender).list(), Qt::Key_Tab);
    QTest::keyClick(pane(m_sender).list(), Qt::Key_Tab);
    EXPECT_EQ(m_sender->model().line(1).indent, 2);
    QTest::keyClick(pane(m_sender).list(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_sender->model().line(1).indent, 1);
    EXPECT_EQ(m_sender->model().line(0).indent, 0);
    EXPECT_TRUE(m_sender->m_document->modified);
}

TEST_F(EditorPane, PasteIntoAFullPartIsRefusedWithTheLineLimitMessage) {
    m_sender->model().setLines(std::vector<ScenarioLine>(kMaxPartLines, comment("x")));
    pane(m_sender).refreshList();
    lineClipboards().sender.push_back(comment("y"));
    // Cleared after the setup, so the check below can only see a change made by the refused paste.
    m_sender->m_document->modified = false;
    select(m_sender, {0});
    pane(m_sender).OnPasteBefore();
    EXPECT_EQ(m_boxes, QStringList{QString::fromLatin1(kMsgLineLimit)});
    EXPECT_EQ(m_sender->model().lineCount(), kMaxPartLines);
    EXPECT_FALSE(m_sender->m_document->modified);
    // The limit is checked before the editor opens, so the user never fills in a line that could
    // not be kept.
    pane(m_sender).OnInsertBefore();
    EXPECT_TRUE(m_requests.empty());
}

TEST_F(EditorPane, TextExportWritesThePartAndReportsAFileThatCannotBeMade) {
    ScenarioLine inner = comment("inner");
    inner.indent = 1;
    m_receiver->model().setLines({comment("top", false), inner});
    const std::string out = m_env.file("part.txt");
    ASSERT_TRUE(pane(m_receiver).ExportScenarioText(QString::fromStdString(out)));
    // A heading and an empty line come first, then one row per line, with a tab for each indent
    // level: "inner" has indent 1 and gets one tab.
    EXPECT_EQ(readAll(out), "Scenario File: Scenario1.scn - Receiver Part\r\n\r\n-- top\r\n\t-- inner\r\n");
    EXPECT_FALSE(pane(m_receiver).ExportScenarioText(QString::fromStdString(m_env.file("no/such/folder/x.txt"))));
    EXPECT_EQ(m_boxes, QStringList{QString::fromLatin1(kMsgCantCreateText)});
    // Silent mode suppresses the box but not the failure: the call still returns false and the
    // count stays at 1.
    m_app.m_silent = true;
    EXPECT_FALSE(pane(m_receiver).ExportScenarioText(QString::fromStdString(m_env.file("no/such/folder/x.txt"))));
    EXPECT_EQ(m_boxes.size(), 1);
    m_app.m_silent = false;
}

// The flags choose the proposed name: the second one true gives "_Results", the first one true
// gives "_SenderResults", and both false gives "_ReceiverResults". Each suffix follows the
// scenario's file name without its extension.
TEST_F(EditorPane, UserSaveProposesTheScenarioNameAndWritesTheChosenFile) {
    QStringList proposals;
    const std::string chosen = m_env.file("chosen.txt");
    m_frame->m_askResultsPath = [&](const QString& proposal) {
        proposals << proposal;
        return QString::fromStdString(chosen);
    };
    m_sender->m_document->path = m_env.file("Test.scn");
    m_sender->m_document->hasFile = true;
    m_receiver->model().appendResult(ResultEntry{5, "Command successful", false, false});
    ASSERT_TRUE(m_frame->PrepareResultsFiles(*m_receiver, false, true, false));
    ASSERT_TRUE(m_frame->PrepareResultsFiles(*m_receiver, true, false, false));
    ASSERT_TRUE(m_frame->PrepareResultsFiles(*m_receiver, false, false, false));
    EXPECT_EQ(proposals, (QStringList{QStringLiteral("Test_Results"), QStringLiteral("Test_SenderResults"),
                                      QStringLiteral("Test_ReceiverResults")}));
    // The three saves went to the same path, and only the receiver's text is there, so a later
    // save replaces the earlier one. The entry's time of 5 is written as 00:00:00.05 on the first
    // day of 1970.
    EXPECT_EQ(readAll(chosen),
              "-- Receiver Part Execution Results\r\n\r\nUTC Date\\Time\tResults\r\n01/01/1970 00:00:00.05\tCommand successful\r\n");
    EXPECT_TRUE(m_sender->m_document->run->receiverResultsSaved);
    // Cancel writes nothing and lets the caller go on; a file that cannot be made says no.
    m_frame->m_askResultsPath = [](const QString&) { return QString(); };
    EXPECT_TRUE(m_frame->PrepareResultsFiles(*m_receiver, false, true, false));
    m_frame->m_askResultsPath = [this](const QString&) { return QString::fromStdString(m_env.file("no/folder/r.txt")); };
    EXPECT_FALSE(m_frame->PrepareResultsFiles(*m_receiver, false, true, false));
    EXPECT_TRUE(m_boxes.isEmpty());
}

// The table checks the refusal rule on plain field values, and the dialog then shows the same rule
// at work. A period of 0, or a missing file name for the chosen mode, is refused; with automatic
// save off, empty fields are accepted.
TEST_F(EditorPane, ResultsOptionsRefusedOkChangesNothingAndValidOkSetsBothFrames) {
    struct Case {
        ResultsOptionsFields f;
        const char* refusal;
    } cases[] = {
        {{true, true, QStringLiteral("0"), QStringLiteral("r.txt"), {}, {}}, kMsgPeriodZero},
        {{true, true, QStringLiteral("5"), {}, {}, {}}, kMsgNeedOneFile},
        {{true, false, QStringLiteral("5"), {}, QStringLiteral("s.txt"), {}}, kMsgNeedTwoFiles},
        {{true, false, QStringLiteral("5"), {}, QStringLiteral("s.txt"), QStringLiteral("r.txt")}, nullptr},
        {{false, true, QString(), {}, {}, {}}, nullptr},
    };
    // The texts, not their addresses: a build may keep one copy of a literal per file.
    auto text = [](const char* p) { return p != nullptr ? std::string(p) : std::string("(none)"); };
    // A null refusal means the fields are accepted; it is turned into "(none)" so that it can be
    // compared as text too.
    for (const Case& c : cases) EXPECT_EQ(text(resultsOptionsRefusal(c.f)), text(c.refusal));

    CResultsOptions dialog(*m_frame, *m_receiver, m_frame.get());
    EXPECT_FALSE(dialog.oneFile()->isEnabled());  // automatic save off: everything else greyed
    EXPECT_EQ(dialog.period()->text(), QStringLiteral("1"));
    // Ticking automatic save frees the single results file but not the sender file, so the dialog
    // starts in one-file mode.
    dialog.autoSave()->setChecked(true);
    EXPECT_TRUE(dialog.resultsFile()->isEnabled());
    EXPECT_FALSE(dialog.senderFile()->isEnabled());
    EXPECT_FALSE(dialog.OnOK());  // no results file
    EXPECT_EQ(m_boxes, QStringList{QString::fromLatin1(kMsgNeedOneFile)});
    // The refused OK must leave the document as it was, both its options and its modified flag.
    EXPECT_FALSE(m_sender->m_document->options().autoSaveResults);
    EXPECT_FALSE(m_sender->m_document->modified);
    dialog.resultsFile()->setText(QStringLiteral("/tmp/all.txt"));
    dialog.period()->setText(QStringLiteral("30"));
    EXPECT_TRUE(dialog.OnOK());
    // The dialog was opened for the receiver frame, yet the options are read through the sender's
    // document and both titles gain the asterisk.
    const ScenarioResultsOptions& o = m_sender->m_document->options();
    EXPECT_TRUE(o.autoSaveResults);
    EXPECT_EQ(o.resultsSaveMode, 1);
    EXPECT_EQ(o.resultsSavePeriod, 30);
    EXPECT_EQ(o.resultsFile, "/tmp/all.txt");
    EXPECT_TRUE(m_sender->windowTitle().endsWith(QStringLiteral("Sender Part *")));
    EXPECT_TRUE(m_receiver->windowTitle().endsWith(QStringLiteral("Receiver Part *")));
}

// The scenario file holds each results file in 259 bytes: a longer name, counted in bytes, is
// refused (browsed or typed); one that fits reaches the file whole, its last character included.
TEST_F(EditorPane, ResultsFileNamesAreLimitedInBytesAndSavedWhole) {
    // The 5 bytes of "/tmp/" plus 127 two-byte characters make exactly 259. One more character
    // gives 261 bytes but only 133 characters, so a limit counted in characters would let it
    // through.
    std::string fits = "/tmp/";
    while (fits.size() < 259) fits += "\xC3\xA9";  // 259 bytes, 132 characters
    const std::string over = fits + "\xC3\xA9";
    CResultsOptions dialog(*m_frame, *m_receiver, m_frame.get());
    dialog.autoSave()->setChecked(true);
    dialog.resultsFile()->setText(QStringLiteral("/tmp/kept.txt"));
    dialog.m_askPath = [&](const QString&, const QString&) { return QString::fromStdString(over); };
    // Control 1077 browses for the results file, with the path hook answering in place of a file
    // dialog. A name that is too long is refused at once and the field keeps its text.
    controls::findCtrl<QPushButton>(&dialog, 1077)->click();
    EXPECT_EQ(dialog.resultsFile()->text(), QStringLiteral("/tmp/kept.txt"));
    EXPECT_EQ(m_boxes, QStringList{QString::fromLatin1(kMsgResultsFileTooLong)});
    // Setting the text directly bypasses the browse check, so OK has to test the length itself;
    // this raises the second box.
    dialog.resultsFile()->setText(QString::fromStdString(over));
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(m_boxes.size(), 2);
    dialog.m_askPath = [&](const QString&, const QString&) { return QString::fromStdString(fits); };
    controls::findCtrl<QPushButton>(&dialog, 1077)->click();
    ASSERT_TRUE(dialog.OnOK());
    // Writing and reading back in memory shows whether the last byte survives: a field that gave
    // up one of its 259 bytes to a terminator would return a shorter name.
    const ScenarioReadResult back = ReadScenarioBytes(WriteScenarioBytes(m_sender->m_document->toDocument()));
    ASSERT_TRUE(back.accepted) << back.message;
    EXPECT_EQ(back.document.options.resultsFile, fits);
}

}  // namespace
