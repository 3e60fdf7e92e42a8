// The new-version notice and help's waiting window keep their designed size in dialog units and
// their control ids.
#include "services/HelpService.h"
#include "services/NewVersionUI.h"

#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(NewVersionNotice, DesignedSizeAndControls) {
    CNewVersionUI notice;
    // The expected size is computed from the same dialog font, so the test does not depend on the
    // pixel size of the fonts installed.
    const controls::DialogUnits du(controls::dialogFont());
    EXPECT_EQ(notice.size(), QSize(du.x(CNewVersionUI::kWidthDu), du.y(CNewVersionUI::kHeightDu)));
    EXPECT_EQ(notice.objectName(), QStringLiteral("280"));
    for (const int id : {1002, 1083, 2070, 2071, 2072, controls::kIdOk}) {
        const QWidget* w = controls::findCtrl(&notice, id);
        ASSERT_NE(w, nullptr) << id;
        // geometry() is in the parent's coordinates, so it can be compared directly with the
        // notice's own rectangle.
        EXPECT_TRUE(notice.rect().contains(w->geometry())) << id;
    }
}

TEST(HelpWaitWindow, DesignedAndGoneWhenClosed) {
    // QPointer turns null when the dialog is deleted, which is how the last check detects it.
    QPointer<QDialog> wait = makeHelpWaitWindow();
    ASSERT_FALSE(wait.isNull());
    EXPECT_EQ(wait->objectName(), QStringLiteral("267"));
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Flowmill V2 - Help"));
    EXPECT_TRUE(wait->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const controls::DialogUnits du(controls::dialogFont());
    EXPECT_EQ(wait->size(), QSize(du.x(210), du.y(40)));
    wait->show();
    wait->close();
    // Closing only schedules the deletion. No event loop runs here, so the pending deletions are
    // carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wait.isNull());
}

}  // namespace
