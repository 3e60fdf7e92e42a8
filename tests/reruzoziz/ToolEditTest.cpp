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
        controls::setBeepHook({});
        m_dialog.reset();
    }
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

TEST_F(ToolEditPanel, ADestroyedDialogLeavesNoEntry) {
    m_repeat->setText(QStringLiteral("0"));
    leave(m_repeat);
    const int before = toolInvalidFields().dialogs();
    ASSERT_GE(before, 1);
    m_dialog.reset();
    EXPECT_EQ(toolInvalidFields().dialogs(), before - 1);
}

}  // namespace
