// The information window (one window for the program's life, closing hides it, its links) and
// the About box (its product line from the product version, its designed size).
#include "TestPaths.h"
#include "mainwindow/CAboutDlg.h"
#include "mainwindow/CInfo.h"

#include "TempEnv.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class InfoWindow : public fmtest::TempEnvTest {
protected:
    void TearDown() override {
        // The global pointer outlives a test, so a leftover window would be reused by the next
        // one. If the parent has already destroyed the window, the pointer is null and the delete
        // does nothing.
        delete pCInfo.data();
    }
    QString writePage(const char* body) {
        const QString path = QString::fromStdString(m_env.file("AutomationToolInfo.html"));
        QFile f(path);
        // An ASSERT can't be used here, because it needs a function that returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        // The file object is destroyed on return, which closes and flushes it, so the caller can
        // load the page at once.
        return path;
    }
};

TEST_F(InfoWindow, OneWindowThatComesBackAfterClosing) {
    QWidget main;
    const QString page = writePage("<html><body><p>what for</p></body></html>");
    OnShowAutomationInfo(&main, page);
    CInfo* first = pCInfo.data();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Flowmill V2 - Automation Tool for Flowmill V2, what for?"));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(first->view()->toPlainText().contains(QStringLiteral("what for")));

    OnShowAutomationInfo(&main, page);
    EXPECT_EQ(pCInfo.data(), first);
    int windows = 0;
    // Comparing pointers would not reveal a second window that pCInfo doesn't refer to, so the
    // live top-level windows are counted too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CInfo*>(w)) ++windows;
    EXPECT_EQ(windows, 1);

    first->move(40, 30);
    // Read back and not assumed to be (40, 30), as the window system may adjust the position. The
    // reopened window must return to this spot.
    const QPoint where = first->pos();
    first->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(pCInfo.data(), first);  // hidden, not destroyed
    OnShowAutomationInfo(&main, page);
    EXPECT_EQ(pCInfo.data(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), where);
}

TEST_F(InfoWindow, MissingPageIsAnEmptyView) {
    QWidget main;
    // The path lies in the test's own directory, where no such page was written. The window must
    // still come up, with no text in it.
    OnShowAutomationInfo(&main, QString::fromStdString(m_env.file("none.html")));
    ASSERT_NE(pCInfo.data(), nullptr);
    EXPECT_TRUE(pCInfo->view()->toPlainText().isEmpty());
}

TEST_F(InfoWindow, GoesWithItsParent) {
    // Held by pointer so that the parent can be destroyed in the middle of the test. The global
    // pointer must then become null without help, or the next showing would use a dead window.
    auto main = std::make_unique<QWidget>();
    OnShowAutomationInfo(main.get(), writePage("<p>x</p>"));
    EXPECT_NE(pCInfo.data(), nullptr);
    main.reset();
    EXPECT_EQ(pCInfo.data(), nullptr);
}

TEST_F(InfoWindow, ViewFillsTheWindow) {
    QWidget main;
    OnShowAutomationInfo(&main, writePage("<p>x</p>"));
    pCInfo->resize(500, 300);
    // The view starts at the corner and has the full size, so no margin is left around it after a
    // resize.
    EXPECT_EQ(pCInfo->view()->geometry(), QRect(0, 0, 500, 300));
}

struct LinkCase {
    const char* name;
    const char* link;
    InfoLinkAction want;
};
class InfoLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(InfoLinks, Action) {
    // The path is just compared as a URL, so the page needn't exist on the machine running the
    // test.
    const QUrl page = QUrl::fromLocalFile(QStringLiteral("/opt/flowmill/AutomationToolInfo.html"));
    EXPECT_EQ(infoLinkAction(QUrl(QString::fromLatin1(GetParam().link)), page), GetParam().want);
}

// An anchor counts when it lies in the shown page, whether given bare or as a full URL. A fragment
// on another local file doesn't help: that link does nothing, like the other schemes in the table.
// Just http and https go outside.
INSTANTIATE_TEST_SUITE_P(
    Table, InfoLinks,
    ::testing::Values(LinkCase{"anchor", "#run", InfoLinkAction::Anchor},
                      LinkCase{"anchor_resolved", "file:///opt/flowmill/AutomationToolInfo.html#run", InfoLinkAction::Anchor},
                      LinkCase{"https", "https://www.orvane.example/x", InfoLinkAction::OpenOutside},
                      LinkCase{"http", "http://host/", InfoLinkAction::OpenOutside},
                      LinkCase{"other_file", "file:///etc/passwd", InfoLinkAction::Nothing},
                      LinkCase{"other_file_anchor", "file:///etc/passwd#x", InfoLinkAction::Nothing},
                      LinkCase{"relative_page", "other.html", InfoLinkAction::Nothing},
                      LinkCase{"javascript", "javascript:alert(1)", InfoLinkAction::Nothing},
                      LinkCase{"mailto", "mailto:a@b.example", InfoLinkAction::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfoPage, InstalledBesideTheProgram) {
    // Looks in the build's own output directory, so it fails when the page isn't copied there
    // along with the program.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fmtest::buildPath("bin/AutomationToolInfo.html"))));
}

TEST(AboutBox, VersionLine) {
    EXPECT_EQ(aboutVersionLine("2.9.5.0", "January 2024"), "Flowmill V2 - Version 2.9.5 - January 2024");
    EXPECT_EQ(aboutVersionLine("3.10.0.7", "May 2026"), "Flowmill V2 - Version 3.10.0 - May 2026");
    EXPECT_EQ(aboutVersionLine("2.9", "x"), "Flowmill V2 - Version 2.9 - x");
}

TEST(AboutBox, DesignedSizeAndTexts) {
    CAboutDlg about("2.9.5.0", "January 2024");
    // The size is given as 273 by 189 dialog units, so the expected pixels follow from the same
    // font the design names.
    const controls::DialogUnits du(controls::designFont(QStringLiteral("Arial"), 9));
    EXPECT_EQ(about.size(), QSize(du.x(273), du.y(189)));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Flowmill V2"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("version"))->text(),
              QStringLiteral("Flowmill V2 - Version 2.9.5 - January 2024"));
    auto* ok = controls::findCtrl<QPushButton>(&about, controls::kIdOk);
    ASSERT_NE(ok, nullptr);
    // Shown without exec(), so the click returns to the test, which can then read the hidden state
    // and the result.
    about.show();
    ok->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
