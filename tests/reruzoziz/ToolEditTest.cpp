/*
 * Drives the tool's numeric and hexadecimal edit fields on live Qt widgets, along two paths. In
 * the first, a dialog with an OK button holds two bounded fields; leaving a field checks its
 * value, and a bad value turns it red, beeps and is counted in the registry behind
 * toolInvalidFields(), which keeps OK disabled until the count is back to zero. In the second, a
 * dialog is deleted while its field has the focus, and no text change or beep may follow. The
 * registry and the beep hook are shared by the whole process, so the tests compare registry totals
 * relatively and clear the hook when they are done.
 */
#include "reruzoziz/ParamPanel.h"
#include "reruzoziz/ToolEdit.h"
#include "widgets/Beep.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace reruzoziz;

namespace {

// A dialog with OK (id 1) above a parameter panel holding the fields.
class ToolEditPanel : public ::testing::Test {
protected:
    void SetUp() override {
        m_dialog = std::make_unique<QDialog>();
        m_ok = new QPushButton(QStringLiteral("OK"), m_dialog.get());
        controls::setCtrlId(*m_ok, controls::kIdOk);
        m_panel = new QWidget(m_dialog.get());
        m_panel->setGeometry(0, 40, 300, 100);
        m_repeat = new CMyEdit(m_panel);
        m_repeat->setIntegerField(1, 9999, 4);
        m_period = new CMyEdit(m_panel);
        m_period->setIntegerField(1, 60, 2);
        m_period->move(0, 40);
        m_dialog->show();
        m_beeps = 0;
        controls::setBeepHook([this] { ++m_beeps; });
    }
    void TearDown() override {
        // The hook captures the fixture, so it goes first: a beep raised while the dialog is torn
        // down, or by a later test, must not reach a counter that is about to disappear.
        controls::setBeepHook({});
        m_dialog.reset();
    }
    // Sends the focus-out event straight to the field, so the check on leaving runs even when the
    // window system never made the dialog active.
    void leave(CMyEdit* e) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
    }

    std::unique_ptr<QDialog> m_dialog;
    QPushButton* m_ok = nullptr;
    QWidget* m_panel = nullptr;
    CMyEdit* m_repeat = nullptr;
    CMyEdit* m_period = nullptr;
    int m_beeps = 0;
};

// 42 lies within 1 to 9999 and is all digits, so neither the range nor the character filter can be
// what keeps the field empty; only a refusal of each paste route can.
TEST_F(ToolEditPanel, NoPasteRouteInsertsAnything) {
    QApplication::clipboard()->setText(QStringLiteral("42"));
    m_repeat->setFocus();
    QTest::keyClick(m_repeat, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(m_repeat, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(m_repeat, Qt::Key_Insert);
    QTest::mouseClick(m_repeat, Qt::MiddleButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), m_repeat->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(m_repeat, &menu);
    QMimeData mime;
    mime.setText(QStringLiteral("42"));
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(m_repeat, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(m_repeat, &drop);
    m_repeat->filteredPaste();
    EXPECT_EQ(m_repeat->text(), QString());
    // Typing still works, through the filter.
    QTest::keyClicks(m_repeat, QStringLiteral("4x2"));
    EXPECT_EQ(m_repeat->text(), QStringLiteral("42"));
}

// 0 is below the first field's minimum of 1 and 61 is above the second's maximum of 60. The count
// goes 2, 1, 0 as they are corrected, and OK comes back only at 0.
TEST_F(ToolEditPanel, TwoInvalidFieldsKeepOkGreyUntilBothAreCorrected) {
    m_repeat->setText(QStringLiteral("0"));
    leave(m_repeat);
    m_period->setText(QStringLiteral("61"));
    leave(m_period);
    EXPECT_FALSE(m_ok->isEnabled());
    EXPECT_EQ(m_beeps, 2);
    EXPECT_TRUE(m_repeat->m_shownInvalid);
    EXPECT_EQ(m_repeat->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(toolInvalidFields().count(m_panel), 2);
    m_repeat->setText(QStringLiteral("12"));
    leave(m_repeat);
    EXPECT_FALSE(m_ok->isEnabled());
    m_period->setText(QString());  // an empty field is valid
    leave(m_period);
    EXPECT_TRUE(m_ok->isEnabled());
    EXPECT_EQ(toolInvalidFields().count(m_panel), 0);
}

TEST_F(ToolEditPanel, TypingClearsTheRedAtOnce) {
    m_repeat->setText(QStringLiteral("0"));
    leave(m_repeat);
    ASSERT_TRUE(m_repeat->m_shownInvalid);
    m_repeat->setFocus();
    QTest::keyClick(m_repeat, Qt::Key_5);
    EXPECT_FALSE(m_repeat->m_shownInvalid);
    EXPECT_FALSE(m_ok->isEnabled());  // still counted until checked again
}

// The entry count is compared with its earlier value because the registry may hold dialogs of
// other tests.
TEST_F(ToolEditPanel, ADestroyedDialogLeavesNoEntry) {
    m_repeat->setText(QStringLiteral("0"));
    leave(m_repeat);
    const int before = toolInvalidFields().dialogs();
    ASSERT_GE(before, 1);
    m_dialog.reset();
    EXPECT_EQ(toolInvalidFields().dialogs(), before - 1);
}

// A dialog that follows its field's text with a handler on itself; its destructor marks it gone.
class WatchingDialog : public QDialog {
public:
    WatchingDialog(bool& gone, int& lateCalls) : m_gone(gone), m_lateCalls(lateCalls) {
        resize(300, 200);
        m_panel = new QWidget(this);
        m_panel->setGeometry(0, 40, 300, 100);
    }
    ~WatchingDialog() override { m_gone = true; }
    void watch(QLineEdit* field) {
        // Qt drops this connection only in the QObject destructor, while child widgets are deleted
        // earlier, in QWidget's. A field that changes its text while being deleted would therefore
        // still call this handler, with m_gone already true.
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_lastText = text;
            if (m_gone) ++m_lateCalls;
        });
    }
    QWidget* m_panel = nullptr;

private:
    bool& m_gone;
    int& m_lateCalls;
    QString m_lastText;
};

struct GoingAwayCase {
    const char* name;
    bool panelField;  // the parameter panel's field, else the dialogs' CMyEdit
    bool hex;         // an empty hexadecimal pair becomes "00" on leaving it
};
void PrintTo(const GoingAwayCase& c, std::ostream* os) { *os << c.name; }

class FieldOfDestroyedDialog : public ::testing::TestWithParam<GoingAwayCase> {};

// A field that holds the focus when its dialog is destroyed runs no leaving work: its text change
// would reach the dialog's handler after the dialog's destructor.
TEST_P(FieldOfDestroyedDialog, ReachesNoHandlerOfTheDialog) {
    const GoingAwayCase& c = GetParam();
    bool gone = false;
    int lateCalls = 0;
    int beeps = 0;
    controls::setBeepHook([&beeps] { ++beeps; });
    auto* dialog = new WatchingDialog(gone, lateCalls);
    QLineEdit* field = nullptr;
    if (c.panelField) {
        field = c.hex ? PanelField::hexPair(dialog->m_panel) : new PanelField(dialog->m_panel, 1, 60, 2);
    } else {
        auto* e = new CMyEdit(dialog->m_panel);
        if (c.hex) {
            e->m_hexPair = true;
        } else {
            e->setIntegerField(1, 60, 2);
        }
        field = e;
    }
    // Each value would cause visible work on leaving: an empty pair would change to "00" and emit
    // textChanged, and 99, outside 1 to 60, would beep.
    field->setText(c.hex ? QString() : QStringLiteral("99"));
    dialog->watch(field);
    dialog->show();
    dialog->activateWindow();
    // A widget reports focus only in an active window, so without this wait the deletion might be
    // tried on a field that had no focus to lose.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 2000));
    field->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());

    delete dialog;
    QApplication::processEvents();
    controls::setBeepHook({});
    EXPECT_TRUE(gone);
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldOfDestroyedDialog, ::testing::Values(
    GoingAwayCase{"edit_hex", false, true},
    GoingAwayCase{"edit_out_of_range", false, false},
    GoingAwayCase{"panel_hex", true, true},
    GoingAwayCase{"panel_out_of_range", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
