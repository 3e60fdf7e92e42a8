// The law editor offscreen: its close flows with scripted questions, the lock while a parameter is
// invalid, the list operations and their refusals, dragging, tabs and help pages.
#include "controls/CxSkinButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/Input.h"
#include "controls/XHTMLStatic.h"
#include "controls/gxListCtrl.h"
#include "core/Context.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "pages/CSL2Parameters.h"
#include "pages/CSL2Theory.h"
#include "pages/CSaisieLoiSecondEd.h"
#include "pages/LawPictures.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Packed record fields are compared by value (a reference to one may be misaligned).
template <class T>
T value(T v) {
    return v;
}

using Ed = CSaisieLoiSecondEd;

// The editor changes a working copy, and m_block changes only when that copy is saved. The tests
// compare the two to tell an edit from a save, with message boxes and yes/no questions captured
// instead of shown.
class LawEditor : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxSink([this](const std::string& text, MessageIcon icon) {
            m_boxes.push_back(text);
            m_icons.push_back(icon);
        });
    }
    void TearDown() override {
        // The editor is destroyed while the sink is still installed. The sink is removed next
        // because it captures this fixture.
        m_editor.reset();
        SetMessageBoxSink(nullptr);
    }

    // Opens the editor on `kind` with the caller's `selection`; questions answer from m_answers.
    Ed& open(LawListKind kind, int selection, bool fromGenerator = false) {
        // The call is a member because CopyBack later writes the resulting selection into it.
        m_call = LawEditorCall{kind, selection, fromGenerator};
        m_editor = std::make_unique<Ed>(m_block);
        m_editor->Prepare(m_call);
        m_editor->setQuestion([this](const QString& text) {
            m_questions << text;
            // Answers are used up from the front, one per question. With none left the answer is
            // No, so a test that sets no answers refuses whatever is asked.
            const bool yes = !m_answers.empty() && m_answers.front();
            if (!m_answers.empty()) m_answers.erase(m_answers.begin());
            return yes;
        });
        // The window is really shown, since several tests check visibility, and pending events are
        // handled before the first check.
        m_editor->show();
        QApplication::processEvents();
        return *m_editor;
    }

    template <class T = QWidget>
    T* ctrl(int id) const { return controls::findCtrl<T>(m_editor.get(), id); }
    // Searches the parameters page alone, not the whole editor.
    CInput* pageField(int id) const { return controls::findCtrl<CInput>(m_editor->parametersPage(), id); }
    gxListCtrl* list() const { return ctrl<gxListCtrl>(Ed::kIdList); }
    QStringList rows() const {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i) names << list()->label(i);
        return names;
    }
    // Makes the row current and then handles pending events, so the fields and buttons have caught
    // up before the next check.
    void select(int row) {
        list()->setCurrentItem(list()->topLevelItem(row));
        QApplication::processEvents();
    }
    // Replaces a parameter field's text as typing does.
    static void type(CInput* field, const QString& text) {
        // Deleting comes before typing, so the editor passes through each partial text: "150" is
        // seen as empty, "1", "15" and "150". An empty text stops after the delete and leaves the
        // field empty.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
    }
    // The stored list in the caller's block, as opposed to the editor's workingCopy().
    const LawList& saved(LawListKind kind) { return lawListOf(m_block, kind); }

    ContextBlock m_block = MakeDefaultContext();
    LawEditorCall m_call;
    std::unique_ptr<Ed> m_editor;
    std::vector<bool> m_answers;
    QStringList m_questions;
    std::vector<std::string> m_boxes;
    std::vector<MessageIcon> m_icons;
};

TEST_F(LawEditor, OkWithoutChangesKeepsTheCallersSelection) {
    // A byte copy of the whole block, to show that OK without changes writes nothing in any list.
    const ContextBlock before = m_block;
    Ed& ed = open(LawListKind::StartTimes, 2);
    EXPECT_EQ(ed.windowTitle(), "Flowmill V2 - Starting Time of the Connections");
    EXPECT_EQ(ed.selectedIndex(), 2);
    EXPECT_EQ(rows(), QStringList({"Default", "Close connection law", "Far off connection law",
                                   "Variable connection law"}));
    // Column 1 holds the type name and column 2 the parameter range.
    EXPECT_EQ(list()->topLevelItem(1)->text(1), "Uniform Law");
    EXPECT_EQ(list()->topLevelItem(1)->text(2), "100 ms to 200 ms");
    EXPECT_FALSE(ctrl<CxSkinButton>(Ed::kIdSave)->isEnabled());
    ed.OnOK();
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    EXPECT_TRUE(m_questions.isEmpty());
    ed.CopyBack(m_call);
    EXPECT_EQ(m_call.selection, 2);
    EXPECT_EQ(std::memcmp(&m_block, &before, sizeof before), 0);
}

TEST_F(LawEditor, ChangedAndYesSavesAndSelectsTheEditorsLaw) {
    Ed& ed = open(LawListKind::Volumes, 1);
    ed.OnNewLaw();
    // The list starts with four laws, 0 to 3, so the new one lands at index 4 and is selected.
    EXPECT_EQ(ed.selectedIndex(), 4);
    EXPECT_TRUE(ctrl<CxSkinButton>(Ed::kIdSave)->isEnabled());
    m_answers = {true};
    ed.OnOK();
    ASSERT_EQ(m_questions, QStringList{"Would you like to save the changes? "});
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    EXPECT_STREQ(saved(LawListKind::Volumes).law[4].name, "New Law");
    ed.CopyBack(m_call);
    // The caller opened with 1 but gets 4, because the saved list now contains the law selected in
    // the editor.
    EXPECT_EQ(m_call.selection, 4);
}

TEST_F(LawEditor, ChangedAndNoDropsTheChangesAndKeepsTheCallersOwn) {
    const LawList before = saved(LawListKind::Delays);
    Ed& ed = open(LawListKind::Delays, 3);
    select(1);
    // Two questions follow one another: Yes confirms the deletion in the working copy, then No
    // refuses to save it.
    m_answers = {true};
    ed.OnDelete();
    m_answers = {false};
    ed.OnOK();
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    ed.CopyBack(m_call);
    // -1 tells the caller to keep its own selection: the editor's index refers to a list that was
    // dropped.
    EXPECT_EQ(m_call.selection, -1);
    EXPECT_EQ(std::memcmp(&saved(LawListKind::Delays), &before, sizeof before), 0);
}

TEST_F(LawEditor, CancelAfterSaveKeepsWhatWasSaved) {
    Ed& ed = open(LawListKind::StartTimes, 0);
    ed.OnCopy();
    // Writes the copy at index 4 to the block and turns Save off again until the next change.
    ed.OnSave();
    EXPECT_FALSE(ctrl<CxSkinButton>(Ed::kIdSave)->isEnabled());
    // This law goes to index 5 and exists only in the working copy, which gives Cancel something
    // to ask about.
    ed.OnNewLaw();
    m_answers = {false};
    ed.OnCancel();  // No keeps the editor open
    EXPECT_TRUE(ed.isVisible());
    m_answers = {true};
    // Escape takes the Cancel path: it asks again, and the Yes now closes the editor.
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(m_questions.back(), "Are you sure to want to close this window without saving all your changes?");
    EXPECT_EQ(ed.result(), QDialog::Rejected);
    EXPECT_FALSE(ed.isVisible());
    EXPECT_STREQ(saved(LawListKind::StartTimes).law[4].name, "Copy of Default");
    // An empty name marks an unused slot, so the law added after the save never reached the block.
    EXPECT_EQ(saved(LawListKind::StartTimes).law[5].name[0], '\0');
}

TEST_F(LawEditor, CloseBoxTakesTheOkPath) {
    Ed& ed = open(LawListKind::Volumes, 2);
    ed.OnNewLaw();
    m_answers = {true};
    // Closing the window asks OK's question, not Cancel's, and ends as accepted.
    ed.close();
    EXPECT_EQ(m_questions, QStringList{"Would you like to save the changes? "});
    EXPECT_EQ(ed.result(), QDialog::Accepted);
}

TEST_F(LawEditor, EmptyParameterLocksEverythingButCancel) {
    Ed& ed = open(LawListKind::StartTimes, 1);
    CInput* p1 = pageField(CSL2Parameters::kIdP1);
    ASSERT_TRUE(p1->isEnabled());
    // An emptied field is invalid, and the lock takes effect at once, without leaving the field.
    type(p1, QString());
    EXPECT_TRUE(ed.pagesLocked());
    for (int id : {Ed::kIdList, Ed::kIdSave, Ed::kIdNew, Ed::kIdCopy, Ed::kIdDelete, Ed::kIdRename, Ed::kIdOk})
        EXPECT_FALSE(ctrl(id)->isEnabled()) << id;
    EXPECT_TRUE(ctrl(Ed::kIdCancel)->isEnabled());
    auto* tabs = ctrl<CEnTabCtrl>(Ed::kIdTabs);
    EXPECT_FALSE(tabs->isTabSelectable(0));
    EXPECT_FALSE(tabs->isTabSelectable(1));
    // The lock also holds for a change of tab made from code: the index stays 0.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(ed.currentTab(), 0);
    auto* error = controls::findCtrl<CXHTMLStatic>(ed.parametersPage(), CSL2Parameters::kIdError);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->windowText(), "<FONT COLOR=\"OrangeRed\">Alpha and Beta should be defined</b></FONT>");
    // The empty text was not written anywhere: the working copy still has the same value as the
    // saved law.
    EXPECT_EQ(value(saved(LawListKind::StartTimes).law[1].p1), value(ed.workingCopy().laws().law[1].p1));

    // A valid value releases the lock by itself. The working copy, the row's range text and the
    // law's description all follow: 100 ms becomes 150 ms and the upper bound stays at 200 ms.
    type(p1, QStringLiteral("150"));
    EXPECT_FALSE(ed.pagesLocked());
    for (int id : {Ed::kIdList, Ed::kIdSave, Ed::kIdNew, Ed::kIdCopy, Ed::kIdDelete, Ed::kIdOk})
        EXPECT_TRUE(ctrl(id)->isEnabled()) << id;
    EXPECT_TRUE(tabs->isTabSelectable(1));
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].p1), 150.0);
    EXPECT_EQ(list()->topLevelItem(1)->text(2), "150 ms to 200 ms");
    EXPECT_STREQ(ed.workingCopy().laws().law[1].description, "Uniform Law\nRange: 150 ms to 200 ms");
}

TEST_F(LawEditor, EnterInAFieldRunsOkUnlessLocked) {
    Ed& ed = open(LawListKind::Volumes, 2);
    CInput* p1 = pageField(CSL2Parameters::kIdP1);
    // Waits up to two seconds for the window to become active before keys are sent to its fields.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed, 2000));
    type(p1, QString());
    // The field is empty, so the editor is locked and Return must not close it.
    QTest::keyClick(p1, Qt::Key_Return);
    EXPECT_TRUE(ed.isVisible());
    type(p1, QStringLiteral("120000000"));
    QTest::keyClick(p1, Qt::Key_Return);
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    // No answer was prepared, so the question got No: the change is dropped, yet the dialog still
    // ends as accepted.
    EXPECT_EQ(m_questions, QStringList{"Would you like to save the changes? "});
}

TEST_F(LawEditor, GaussDeviationAboveAThirdIsRefused) {
    Ed& ed = open(LawListKind::Volumes, 1);
    auto* types = ctrl<QComboBox>(Ed::kIdTypeList);
    types->setCurrentIndex(3);
    // The handler is called directly after the index is set. Changing the type replaces the old
    // parameters with the new type's starting values, 10 and 1 for Gauss.
    ed.OnSelchangeTypeList();
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].kind), 3);
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].p1), 10.0);
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].p2), 1.0);
    EXPECT_EQ(list()->topLevelItem(1)->text(1), "Gauss Law");
    // The limit is a third of the mean: 10 / 3 is about 3.33, so 4 is refused and the working copy
    // keeps 1, while 3 is accepted.
    type(pageField(CSL2Parameters::kIdP2), QStringLiteral("4"));
    EXPECT_TRUE(ed.pagesLocked());
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].p2), 1.0);
    type(pageField(CSL2Parameters::kIdP2), QStringLiteral("3"));
    EXPECT_FALSE(ed.pagesLocked());
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].p2), 3.0);
    auto* explanation = controls::findCtrl<CXHTMLStatic>(ed.parametersPage(), CSL2Parameters::kIdExplanation);
    // The range shown is the mean plus or minus three deviations: 10 - 3 * 3 = 1 and 10 + 3 * 3 =
    // 19.
    EXPECT_TRUE(explanation->windowText().endsWith("<b>[ 1;19]</b></FONT>"));
}

TEST_F(LawEditor, DefaultLawIsShownButNotEditable) {
    Ed& ed = open(LawListKind::Volumes, 0);
    EXPECT_EQ(pageField(CSL2Parameters::kIdP1)->text(), "10000");
    EXPECT_EQ(pageField(CSL2Parameters::kIdP2)->text(), "2500000");
    EXPECT_FALSE(pageField(CSL2Parameters::kIdP1)->isEnabled());
    EXPECT_FALSE(pageField(CSL2Parameters::kIdP2)->isEnabled());
    EXPECT_FALSE(controls::findCtrl(ed.parametersPage(), CSL2Parameters::kIdRestoreDefaults)->isEnabled());
    for (int id : {Ed::kIdRename, Ed::kIdDelete, Ed::kIdTypeList}) EXPECT_FALSE(ctrl(id)->isEnabled()) << id;
    // Copying stays possible because it adds a new law and leaves the default one untouched.
    EXPECT_TRUE(ctrl(Ed::kIdCopy)->isEnabled());
    // The list itself refuses to edit the label of row 0, so renaming in place is blocked as well
    // as the Rename button.
    EXPECT_FALSE(list()->OnBeginLabelEdit(0));
    // The restriction belongs to law 0 only: selecting another law turns the controls on again.
    select(2);
    EXPECT_TRUE(ctrl(Ed::kIdDelete)->isEnabled());
    EXPECT_TRUE(controls::findCtrl(ed.parametersPage(), CSL2Parameters::kIdRestoreDefaults)->isEnabled());
}

TEST_F(LawEditor, FullListRefusesNewAndCopyWithTheMessage) {
    Ed& ed = open(LawListKind::Delays, 1);
    // Sixteen additions fill the list exactly to kLawCount, and none of them raises a message.
    for (int i = 0; i < 16; ++i) ed.OnNewLaw();
    ASSERT_EQ(ed.workingCopy().count(), kLawCount);
    ASSERT_TRUE(m_boxes.empty());
    const LawList full = ed.workingCopy().laws();
    // New and Copy are each refused with one message box. The byte comparison at the end shows
    // that neither touched the working copy.
    ed.OnNewLaw();
    ed.OnCopy();
    ASSERT_EQ(m_boxes.size(), 2u);
    for (const std::string& box : m_boxes)
        EXPECT_EQ(box, "The law list is full. Please delete an existing law before adding a new one.");
    EXPECT_EQ(m_icons.front(), MessageIcon::Error);
    EXPECT_EQ(list()->count(), kLawCount);
    EXPECT_EQ(std::memcmp(&ed.workingCopy().laws(), &full, sizeof full), 0);
}

TEST_F(LawEditor, DeleteAsksAndSelectsTheLawAbove) {
    Ed& ed = open(LawListKind::StartTimes, 2);
    // With No the list keeps its four laws; the second call then deletes the same law, index 2.
    m_answers = {false};
    ed.OnDelete();
    EXPECT_EQ(m_questions, QStringList{"Do you confirm that you want to delete the law \"Far off connection law\"? "});
    EXPECT_EQ(list()->count(), 4);
    m_answers = {true};
    ed.OnDelete();
    EXPECT_EQ(rows(), QStringList({"Default", "Close connection law", "Variable connection law"}));
    // Index 2 is gone and the selection moves to 1, the law above it; the parameter fields follow
    // and show that law's 100.
    EXPECT_EQ(ed.selectedIndex(), 1);
    EXPECT_TRUE(list()->topLevelItem(1)->isSelected());
    EXPECT_EQ(pageField(CSL2Parameters::kIdP1)->text(), "100");
}

TEST_F(LawEditor, RenameInPlaceReachesTheWorkingCopy) {
    Ed& ed = open(LawListKind::StartTimes, 3);
    ed.OnRename();
    QApplication::processEvents();
    // The rename runs in a line edit that the list creates as a child, so events are handled first
    // and the edit is looked up afterwards.
    auto* line = list()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("default"));
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    // Names are compared without regard to case: "default" clashes with "Default" and gets a
    // number. The adjusted name, not the typed one, goes to the working copy.
    EXPECT_EQ(list()->label(3), "default (1)");
    EXPECT_STREQ(ed.workingCopy().laws().law[3].name, "default (1)");
    EXPECT_TRUE(ctrl(Ed::kIdSave)->isEnabled());
}

TEST_F(LawEditor, DraggingReordersWithinTheListOnly) {
    Ed& ed = open(LawListKind::StartTimes, 1);
    QWidget* viewport = list()->viewport();
    // The drag handlers take global positions, so the row's centre is converted from viewport
    // coordinates.
    const auto rowCentre = [&](int row) {
        return viewport->mapToGlobal(list()->visualItemRect(list()->topLevelItem(row)).center());
    };
    // Law 0 has to stay first, so a drag cannot begin on it.
    EXPECT_FALSE(ed.OnBeginDrag(0));
    // Onto the "Default" law, then outside the list: nothing moves.
    ASSERT_TRUE(ed.OnBeginDrag(3));
    ed.OnDragMove(rowCentre(0));
    // The default law is reported as the row under the pointer, but releasing there moves nothing.
    EXPECT_EQ(ed.dropIndex(), 0);
    ed.OnDragEnd(rowCentre(0));
    ASSERT_TRUE(ed.OnBeginDrag(3));
    // Passes over a valid row first, so the release outside also shows that the earlier target is
    // forgotten.
    ed.OnDragMove(rowCentre(1));
    ed.OnDragMove(viewport->mapToGlobal(QPoint(-40, -40)));
    EXPECT_EQ(viewport->cursor().shape(), Qt::ForbiddenCursor);
    ed.OnDragEnd(viewport->mapToGlobal(QPoint(-40, -40)));
    EXPECT_FALSE(ed.isDragging());
    EXPECT_EQ(rows(), QStringList({"Default", "Close connection law", "Far off connection law",
                                   "Variable connection law"}));

    // Row 3 onto row 1 through the list's own mouse events.
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        // A mouse event needs the position both in the viewport and on the screen; the local one
        // is computed from the global one.
        QMouseEvent e(type, viewport->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, rowCentre(3), Qt::LeftButton, Qt::LeftButton);
    // With the button held, a move of 20 pixels is enough for the list to treat the press as the
    // start of a drag.
    send(QEvent::MouseMove, rowCentre(3) + QPoint(0, -20), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(ed.isDragging());
    send(QEvent::MouseMove, rowCentre(1), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(ed.dropIndex(), 1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    send(QEvent::MouseButtonRelease, rowCentre(1), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(ed.isDragging());
    // The dragged law takes index 1 and the laws from there on move down one place, so their order
    // among themselves is kept.
    EXPECT_EQ(rows(), QStringList({"Default", "Variable connection law", "Close connection law",
                                   "Far off connection law"}));
    // The selection goes with the dragged law, and the fields show its parameters.
    EXPECT_EQ(ed.selectedIndex(), 1);
    EXPECT_EQ(pageField(CSL2Parameters::kIdP2)->text(), "100000");
    EXPECT_STREQ(ed.workingCopy().laws().law[1].name, "Variable connection law");
}

TEST_F(LawEditor, TheoryTabShowsThePictureOfTheType) {
    Ed& ed = open(LawListKind::Volumes, 1);
    auto* tabs = ctrl<CEnTabCtrl>(Ed::kIdTabs);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(ed.currentTab(), 1);
    EXPECT_TRUE(ed.theoryPage()->isVisible());
    EXPECT_FALSE(ed.parametersPage()->isVisible());
    // Law 1 of the volumes is uniform, so its picture is the one shown first.
    EXPECT_EQ(ed.theoryPage()->pictureId(), kUniformPicture);
    auto* types = ctrl<QComboBox>(Ed::kIdTypeList);
    types->setCurrentIndex(2);
    ed.OnSelchangeTypeList();
    // Changing the type while the theory tab is open replaces the picture without a change of tab.
    EXPECT_EQ(ed.theoryPage()->pictureId(), kParetoPicture);
    EXPECT_EQ(ed.theoryPage()->picture()->pos(), QPoint(18, 4));
    // On the theory tab the law keeps its parameters until the parameters tab checks them.
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].kind), 2);
    EXPECT_EQ(value(ed.workingCopy().laws().law[1].p1), 5'000'000.0);
    // Going back runs the parameter check; the law passes it, so the pages stay unlocked.
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(ed.parametersPage()->isVisible());
    EXPECT_FALSE(ed.pagesLocked());
}

TEST_F(LawEditor, StartTimeLawOfAnotherKindShowsNoType) {
    // Set in the block before the editor opens, because the editor takes its working copy from
    // there.
    m_block.startTimeLaws.law[2].kind = static_cast<std::int32_t>(LawKind::Pareto);
    Ed& ed = open(LawListKind::StartTimes, 2);
    EXPECT_EQ(list()->topLevelItem(2)->text(1), "");
    // This list offers only two types and Pareto is not among them, so no entry is selected and
    // the type column is blank.
    EXPECT_EQ(ctrl<QComboBox>(Ed::kIdTypeList)->currentIndex(), -1);
    EXPECT_EQ(ctrl<QComboBox>(Ed::kIdTypeList)->count(), 2);
    // Opening such a law must not convert it: its kind and first parameter are kept, and it does
    // not lock the pages.
    EXPECT_EQ(value(ed.workingCopy().laws().law[2].kind), 2);
    EXPECT_EQ(value(ed.workingCopy().laws().law[2].p1), 10'000.0);
    EXPECT_FALSE(ed.pagesLocked());
}

TEST_F(LawEditor, HelpPagesByListAndCaller) {
    std::vector<std::string> keys;
    const HelpHook old = SetHelpHook([&keys](const char* key) { keys.emplace_back(key); });
    // Each open replaces the previous editor, so every OnHelp call comes from one prepared for
    // that list and caller. For volumes, the last argument chooses between the unitary and the
    // automatic page.
    open(LawListKind::StartTimes, 0).OnHelp();
    open(LawListKind::Volumes, 0, true).OnHelp();
    open(LawListKind::Volumes, 0, false).OnHelp();
    Ed& delays = open(LawListKind::Delays, 0);
    delays.OnHelp();
    SetHelpHook(old);
    EXPECT_EQ(keys, (std::vector<std::string>{"HELP-EDIT-LAWS-AUTOMATIC-STARTING", "HELP-EDIT-LAWS-UNITARY-VOLUME",
                                              "HELP-EDIT-LAWS-AUTOMATIC-VOLUME", "HELP-MENU"}));
    // The delays list has no help page of its own: its key is the general menu one, and the Help
    // button is hidden.
    EXPECT_FALSE(ctrl(Ed::kIdHelp)->isVisible());
    EXPECT_EQ(delays.windowTitle(), "Flowmill V2 - Inter Packet Delay");
    // This editor never went through Prepare, so its OK button is still at the designed place. The
    // prepared delays editor has moved it 48 pixels to the right.
    const Ed fresh(m_block);
    EXPECT_EQ(ctrl(Ed::kIdOk)->x() - controls::findCtrl(&fresh, Ed::kIdOk)->x(), 48);
}

TEST_F(LawEditor, EditLawsRunsModallyAndCopiesBackOnOk) {
    LawEditorCall call{LawListKind::Volumes, 3, true};
    // EditLaws blocks until its dialog closes, so the click is queued beforehand and runs inside
    // the modal loop.
    QTimer::singleShot(0, [] {
        auto* ed = qobject_cast<Ed*>(QApplication::activeModalWidget());
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->windowTitle(), "Flowmill V2 - Data Volume to send");
        controls::findCtrl<QPushButton>(ed, Ed::kIdOk)->click();
    });
    EXPECT_TRUE(Ed::EditLaws(call, m_block));
    // Nothing was changed, so OK asks no question and hands back the caller's own index.
    EXPECT_EQ(call.selection, 3);
    // Escape without changes closes at once, and EditLaws reports it as false.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(Ed::EditLaws(call, m_block));
}

TEST(LawPictures, EveryDesignedPictureIsDrawn) {
    for (int id : {kUniformPicture, kExponentialPicture, kParetoPicture, kGaussPicture, kDragPicture}) {
        const QImage img = lawPicture(id).toImage();
        ASSERT_FALSE(img.isNull()) << id;
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) drawn += img.pixel(x, y) != img.pixel(0, 0) ? 1 : 0;
        // More than one pixel in twenty must differ from the corner pixel, which is taken as the
        // background: a picture of 200 by 100 needs over 1000 such pixels, so a blank one fails.
        EXPECT_GT(drawn, img.width() * img.height() / 20) << id;
    }
    // An id that names no picture gives a null pixmap.
    EXPECT_TRUE(lawPicture(1).isNull());
}

}  // namespace
