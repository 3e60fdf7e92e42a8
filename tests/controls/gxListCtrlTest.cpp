/*
 * Checks renaming of laws in the list, both through the real in-place editor with key presses and
 * by calling the begin and end handlers directly. An accepted name must reach the list row, the
 * law table of the attached editor and its update count together, while a refused or cancelled
 * edit must leave the table and count alone. Mouse presses below the last row must keep the
 * current row.
 */
#include "controls/LawListEditor.h"
#include "controls/gxListCtrl.h"
#include "core/ContextBlock.h"

#include "ControlsFixture.h"

#include <QLineEdit>
#include <cstring>

namespace {

// Supplies a zeroed law table and counts UpdateButtons calls, so a test can see whether a rename
// was passed on.
class FakeEditor : public LawListEditor {
public:
    LawList& editedLaws() override { return laws; }
    void UpdateButtons() override { ++updates; }
    LawList laws{};
    int updates = 0;
};

class LawNameList : public fmtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        m_list.addItems({"Default", "Alpha", "beta"});
        m_list.m_pEditor = &m_editor;
        m_list.resize(200, 200);
    }
    // Opens the in-place editor on `row`; nullptr when the row refuses it.
    QLineEdit* edit(int row) {
        m_list.setCurrentItem(m_list.topLevelItem(row));
        m_list.editItem(m_list.topLevelItem(row), 0);
        // Lets pending events run before the editor widget is looked up.
        QApplication::processEvents();
        return m_list.findChild<QLineEdit*>();
    }
    gxListCtrl m_list;
    FakeEditor m_editor;
};

TEST_F(LawNameList, RenameBecomesUniqueAndReachesTheTable) {
    ASSERT_TRUE(showActive(m_list));
    QLineEdit* line = edit(1);
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("Beta"));
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits queued
    // The comparison ignores case: "Beta" clashes with "beta" in row 2 and so gets the suffix.
    EXPECT_EQ(m_list.label(1), QStringLiteral("Beta (1)"));
    EXPECT_STREQ(m_editor.laws.law[1].name, "Beta (1)");
    EXPECT_EQ(m_editor.updates, 1);
}

TEST_F(LawNameList, FirstLawCannotBeEdited) {
    ASSERT_TRUE(showActive(m_list));
    EXPECT_EQ(edit(0), nullptr);
    EXPECT_FALSE(m_list.OnBeginLabelEdit(0));
    EXPECT_EQ(m_list.label(0), QStringLiteral("Default"));
}

TEST_F(LawNameList, CancelAndUnchangedKeepTheLaw) {
    ASSERT_TRUE(showActive(m_list));
    QLineEdit* line = edit(2);
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("gamma"));
    QTest::keyClick(line, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(m_list.label(2), QStringLiteral("beta"));
    ASSERT_TRUE(m_list.OnBeginLabelEdit(2));
    m_list.OnEndLabelEdit(QStringLiteral("beta"));
    // A null string stands for an edit without a result and must change nothing, like the
    // unchanged text before it.
    m_list.OnEndLabelEdit(QString());
    EXPECT_EQ(m_list.label(2), QStringLiteral("beta"));
    EXPECT_EQ(m_editor.updates, 0);
    // The fixture fills the list but not the table, so an empty name here proves that nothing was
    // written.
    EXPECT_EQ(m_editor.laws.law[2].name[0], '\0');
}

TEST_F(LawNameList, LongNameFitsTheRecord) {
    ASSERT_TRUE(m_list.OnBeginLabelEdit(1));
    m_list.OnEndLabelEdit(QString(60, u'x'));
    // The 60 characters are cut to 39, and the row shows the cut name too, so list and table
    // agree.
    EXPECT_EQ(std::strlen(m_editor.laws.law[1].name), 39u);
    EXPECT_EQ(m_list.label(1), QString(39, u'x'));
}

TEST_F(LawNameList, PressBelowTheLinesChangesNothing) {
    ASSERT_TRUE(showActive(m_list));
    m_list.setCurrentItem(m_list.topLevelItem(1));
    // Three rows don't reach down to y = 190 in a list 200 pixels high, so this press hits empty
    // space.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(20, 190));
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(20, 190));
    EXPECT_EQ(m_list.indexOfTopLevelItem(m_list.currentItem()), 1);
    EXPECT_TRUE(m_list.topLevelItem(1)->isSelected());
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {},
                      m_list.visualItemRect(m_list.topLevelItem(2)).center());
    EXPECT_EQ(m_list.indexOfTopLevelItem(m_list.currentItem()), 2);
}

}  // namespace
