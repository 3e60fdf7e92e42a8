// The session end answers every dialog and message box with its way out: those open when it
// starts, nested ones, and those that open afterwards; the main window it keeps is left alone.
#include "widgets/SessionEnd.h"

#include "EventLoopWait.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SessionEndTest : public ::testing::Test {
protected:
    void TearDown() override { widgets::resetSessionEndForTests(); }
};

// Runs `dialog` modally; a dialog still open after 5 s is accepted so a failure cannot hang.
int execBounded(QDialog& dialog) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] {
        ADD_FAILURE() << "still open: " << dialog.windowTitle().toStdString();
        dialog.done(4242);
    });
    guard.start(5000);
    return dialog.exec();
}

TEST_F(SessionEndTest, EveryBoxAnswersItsWayOut) {
    struct Case {
        QMessageBox::StandardButtons buttons;
        int answer;
    };
    const Case cases[] = {
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No},  // never saves
        {QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Ok, QMessageBox::Ok},
        {QMessageBox::Retry | QMessageBox::Abort, QMessageBox::Abort},
    };
    QDialog main;  // the kept main window: modal, never answered
    main.setWindowModality(Qt::ApplicationModal);
    main.show();
    bool first = true;
    for (const Case& c : cases) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("caption"), QStringLiteral("text"), c.buttons);
        box.setWindowTitle(QString::number(int(c.buttons)));
        // The first box is open when the session ends; the others open after it.
        if (first) QTimer::singleShot(0, &box, [&main] { widgets::beginSessionEnd(&main); });
        first = false;
        EXPECT_EQ(execBounded(box), c.answer) << int(c.buttons);
    }
    QDialog plain;
    EXPECT_EQ(execBounded(plain), QDialog::Rejected);
    EXPECT_TRUE(widgets::sessionEnding());
    fmtest::spinUntil([] { return false; }, 100);
    EXPECT_TRUE(main.isVisible());
}

TEST_F(SessionEndTest, NestedLoopsAllReturn) {
    QDialog outer;
    QMessageBox inner(QMessageBox::Warning, QStringLiteral("c"), QStringLiteral("t"), QMessageBox::Ok, &outer);
    int innerResult = -1;
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [] { widgets::beginSessionEnd(); });
        innerResult = execBounded(inner);
    });
    EXPECT_EQ(execBounded(outer), QDialog::Rejected);
    EXPECT_EQ(innerResult, QMessageBox::Ok);
}

}  // namespace
