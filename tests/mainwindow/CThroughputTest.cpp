// The graph page on a real widget: handlers against the context block, the invalid-field
// count, a real context file round trip, and the pixels of an offscreen grab.
#include "mainwindow/CThroughput.h"

#include "controls/MyEdit.h"
#include "core/Context.h"
#include "core/ContextFile.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "core/Settings.h"
#include "widgets/ControlId.h"
#include "widgets/InvalidFieldRegistry.h"

#include "TempEnv.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using controls::findCtrl;

// The page reads global state, so the fixture resets the context block, the used unit, the
// scenario flag and the rings before it builds a new page. The tests then call the page's handlers
// directly and compare both g_Context and the widgets.
class ThroughputPage : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        applyUsedUnit(0);
        theApp.m_bScenarioRunning = 0;
        ThroughputPlot::clearRings(g_History, g_SentTotalRing, g_ReceivedTotalRing);
        g_RingIndex = 0;
        // Built only after the globals are reset. ApplySettings() then fills the controls from
        // g_Context, so a test that changes the context by hand calls it again to bring the
        // controls in line.
        page = std::make_unique<CThroughput>();
        page->ApplySettings();
    }
    void TearDown() override {
        // The page goes first, while the context it was showing is still in place.
        page.reset();
        g_Context = MakeDefaultContext();
    }
    CMyEdit& edit(int id) { return *findCtrl<CMyEdit>(page.get(), id); }
    // Sets the text, then calls the handler for that field by hand. An id other than 16113 and
    // 16112 falls through to the refresh time handler, so a further field needs its own branch
    // here.
    void enter(int id, const QString& text) {
        edit(id).setText(text);
        if (id == 16113) page->OnUserMinChanged();
        else if (id == 16112) page->OnUserMaxChanged();
        else page->OnRefreshTimeChanged();
    }
    QString text(int id) { return findCtrl<QLabel>(page.get(), id)->text(); }
    bool checked(int id) { return findCtrl<QAbstractButton>(page.get(), id)->isChecked(); }

    std::unique_ptr<CThroughput> page;
};

// Follows the total through mode changes. With the total on, box 1781 is greyed. Once connection 3
// is ticked for mode 1, coming back to that mode starts with the total off, although it was
// switched on again before leaving.
TEST_F(ThroughputPage, SenderModeTogglesSumByTheChecks) {
    page->OnMode(1);
    EXPECT_EQ(g_Context.graphShowTotal, 1);
    EXPECT_TRUE(checked(1778));
    EXPECT_FALSE(findCtrl<QCheckBox>(page.get(), 1781)->isEnabled());
    page->OnSum();
    page->OnConnectionCheck(3);
    EXPECT_EQ(g_Context.graphConnectionChecks[1][3], 1);
    page->OnSum();  // on again
    page->OnMode(0);
    EXPECT_FALSE(findCtrl<QRadioButton>(page.get(), 1779)->isEnabled());
    page->OnMode(1);
    EXPECT_EQ(g_Context.graphShowTotal, 0);
    EXPECT_TRUE(findCtrl<QCheckBox>(page.get(), 1793)->isChecked());
    EXPECT_TRUE(findCtrl<QCheckBox>(page.get(), 1793)->isEnabled());
}

// A refused value leaves the stored bound alone but marks its field as invalid. Accepting one
// bound checks the other field again: with the minimum at 0, the text "1" still waiting in the
// maximum field becomes valid, is stored, and the invalid count drops from 2 to 0.
TEST_F(ThroughputPage, UserBoundsAreCheckedAgainstEachOther) {
    // Scale -1 selects the user bounds instead of a fixed scale.
    page->OnScale(-1);
    enter(16112, QStringLiteral("1"));  // not above the minimum 1
    EXPECT_EQ(g_Context.graphUserMax, 5);
    EXPECT_EQ(edit(16112).m_bCountedInvalid, 1);
    EXPECT_EQ(InvalidFieldTable.count(page.get()), 1);
    enter(16113, QStringLiteral("5"));  // equal to the maximum: refused
    EXPECT_EQ(g_Context.graphUserMin, 1);
    EXPECT_EQ(InvalidFieldTable.count(page.get()), 2);
    enter(16113, QStringLiteral("0"));  // valid, and makes the maximum 1 valid too
    EXPECT_EQ(g_Context.graphUserMin, 0);
    EXPECT_EQ(g_Context.graphUserMax, 1);
    EXPECT_EQ(g_Context.graphScale, -1);
    EXPECT_EQ(InvalidFieldTable.count(page.get()), 0);
    EXPECT_EQ(text(1707), QStringLiteral("1.00 kb/s"));
}

// Values on both sides of the range, 61 and 0, must leave the stored 2 seconds as they are.
TEST_F(ThroughputPage, RefreshTimeStoresOnlyValidValues) {
    enter(15102, QStringLiteral("61"));
    EXPECT_EQ(g_Context.graphRefreshSeconds, 2);
    enter(15102, QStringLiteral("0"));
    EXPECT_EQ(g_Context.graphRefreshSeconds, 2);
    // The label still describes the stored 2 seconds, not the refused text: a unit of 60 s is 30
    // refresh periods of 2 s, and 11 such units make 11 minutes.
    EXPECT_EQ(text(1837),
              QStringLiteral("One unit is 1 mn 00 s (Total time represented on the graphic: 11 mn 00 s)"));
    enter(15102, QStringLiteral("1"));
    EXPECT_EQ(g_Context.graphRefreshSeconds, 1);
}

// Writes settings that differ from the defaults, reads them into a separate block and only then
// replaces g_Context, so the controls can show these values only if ApplySettings() takes them
// from the loaded block.
TEST_F(ThroughputPage, ContextFileRoundTripShowsTheSettings) {
    fmtest::TempEnv env;
    g_Context.graphScale = 1000;
    g_Context.graphUserMin = 10;
    g_Context.graphUserMax = 900;
    g_Context.graphDisplayMode = 2;
    g_Context.graphConnectionChecks[2][15] = 1;
    std::string error;
    ASSERT_TRUE(SaveContextFile(env.file("g.ctx"), g_Context, error)) << error;
    ContextBlock loaded{};
    ASSERT_EQ(ReadContextFile(env.file("g.ctx"), loaded, error), ContextReadResult::Ok);
    g_Context = loaded;
    page->ApplySettings();
    EXPECT_TRUE(checked(15133));
    // Scale 1000 counts in Mb/s, so the label changes unit and reads 1 Gb/s.
    EXPECT_EQ(text(1707), QStringLiteral("1 Gb/s"));
    EXPECT_EQ(edit(16113).text(), QStringLiteral("10"));
    EXPECT_EQ(edit(16112).text(), QStringLiteral("900"));
    EXPECT_TRUE(checked(15162));
    EXPECT_TRUE(checked(1827));
    EXPECT_TRUE(findCtrl<QCheckBox>(page.get(), 1827)->isEnabled());
}

// Mode 7 lies outside the modes 0 to 2, the refresh time is zero and the equal bounds leave a
// range of no height. The handler must not index the connection checks with such a mode.
TEST_F(ThroughputPage, DamagedModeAndRangeDrawAndWriteNothing) {
    g_Context.graphDisplayMode = 7;
    g_Context.graphRefreshSeconds = 0;
    g_Context.graphScale = -1;
    g_Context.graphUserMin = 9;
    g_Context.graphUserMax = 9;
    page->ApplySettings();
    // Copied after ApplySettings(), so the byte comparison covers only what OnConnectionCheck()
    // writes.
    const ContextBlock before = g_Context;
    page->OnConnectionCheck(0);
    EXPECT_EQ(std::memcmp(&before, &g_Context, sizeof before), 0);
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter p(&image);
    // Nothing is checked on the image; the test passes if painting returns normally with these
    // values.
    CThroughput::PaintPlot(p, image.rect(), g_Context, ThroughputPlot::Rings::engine(), 5, false);
}

// First the whole page is grabbed and one pixel of the total is checked, then PaintPlot() draws a
// single connection into an image of the same size.
TEST_F(ThroughputPage, GrabShowsTheTotalOnItsRowAndDottedCurves) {
    g_SentTotalRing.fill(5e6);  // half of the 10 Mb/s scale
    g_RingIndex = 0;
    page->resize(page->size());
    page->InvalidatePlot(true);
    const QImage image = page->grab().toImage();
    const QRect r = page->plotRect();
    const int bottom = r.top() + r.height(), top = r.top();
    // The expected row comes from the same range() and yFor() as the plot, with the real plot
    // rectangle, so the test does not depend on a fixed pixel position.
    const auto y = ThroughputPlot::yFor(5e6, ThroughputPlot::range(10, 1, 5, false), top, bottom).y;
    EXPECT_EQ(image.pixelColor(r.left() + r.width() / 2, y), QColor(0, 192, 0));

    // Curve #09 alone: dotted, so its row has both its colour and gaps.
    ThroughputPlot::clearRings(g_History, g_SentTotalRing, g_ReceivedTotalRing);
    // Index 8 is the curve numbered 9. The rings were cleared just before, so the sent total from
    // the first half cannot add pixels on this row.
    g_History[8].txRing.fill(5e6);
    g_Context.graphDisplayMode = 1;
    g_Context.graphShowTotal = 0;
    g_Context.graphConnectionChecks[1][8] = 1;
    QImage plot(r.size(), QImage::Format_RGB32);
    QPainter p(&plot);
    CThroughput::PaintPlot(p, plot.rect(), g_Context, ThroughputPlot::Rings::engine(), 0, false);
    p.end();
    // Here the plot starts at row 0 of its own image, so top and bottom differ from those of the
    // grabbed page.
    const int row = ThroughputPlot::yFor(5e6, ThroughputPlot::range(10, 1, 5, false), 0, plot.height()).y;
    int white = 0, gaps = 0;  // the gaps show what lies below (here the middle grid row)
    for (int x = 10; x < plot.width() - 40; ++x) {
        const QColor c = plot.pixelColor(x, row);
        if (c == QColor(255, 255, 255)) ++white;
        else ++gaps;
    }
    // Both limits are needed: a solid line would leave too few gaps, a missing one too few white
    // pixels.
    EXPECT_GT(white, 20);
    EXPECT_GT(gaps, 20);
}

// The connection boxes are white on black whether they can be ticked or not.
TEST_F(ThroughputPage, ConnectionBoxesAreWhiteOnBlackInEveryMode) {
    // The first and the last of the sixteen boxes stand for the rest, in each of the three modes.
    for (const int mode : {0, 1, 2}) {
        page->OnMode(mode);
        for (const int n : {0, 15}) {
            auto* box = findCtrl<QCheckBox>(page.get(), CThroughput::kCheckIds[static_cast<std::size_t>(n)]);
            ASSERT_NE(box, nullptr);
            const QImage image = box->grab().toImage();
            // Right of the indicator: the caption on the box's fill.
            int dark = 0, light = 0, other = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = image.width() / 2; x < image.width(); ++x) {
                    // Greys from 40 to 200 count as neither, which leaves smoothed letter edges
                    // out and would expose a caption drawn in mid grey.
                    const int v = qGray(image.pixel(x, y));
                    (v < 40 ? dark : v > 200 ? light : other)++;
                }
            }
            EXPECT_GT(dark, light) << "mode " << mode << " #" << n + 1;
            EXPECT_GT(light, 4) << "mode " << mode << " #" << n + 1;
        }
    }
}

TEST_F(ThroughputPage, HelpButtonOpensTheGraphPageOfTheGuide) {
    std::vector<std::string> pages;
    // The hook records the key in place of opening the guide; the former hook is kept so that it
    // can be put back.
    HelpHook old = SetHelpHook([&pages](const char* key) { pages.emplace_back(key); });
    QPushButton* help = nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Help")) help = b;
    ASSERT_NE(help, nullptr);
    help->click();
    // Restored before the comparison, because the recording hook refers to the local list.
    SetHelpHook(std::move(old));
    EXPECT_EQ(pages, std::vector<std::string>{"HELP-THROUGHPUT"});
}

TEST_F(ThroughputPage, ScenarioNoticeAndBarOnlyInScenarioMode) {
    // A child of a hidden parent reports itself as not visible, so the page must be shown for
    // these checks to mean something.
    page->show();
    page->InvalidatePlot(false);
    EXPECT_FALSE(findCtrl(page.get(), 1937)->isVisible());
    EXPECT_FALSE(findCtrl(page.get(), 1940)->isVisible());
    theApp.m_bScenarioRunning = 1;
    // The flag alone changes nothing on screen; InvalidatePlot() is what shows or hides the two
    // controls.
    page->InvalidatePlot(false);
    EXPECT_TRUE(findCtrl(page.get(), 1937)->isVisible());
    EXPECT_TRUE(findCtrl(page.get(), 1940)->isVisible());
    theApp.m_bScenarioRunning = 0;
    page->InvalidatePlot(false);
    EXPECT_FALSE(findCtrl(page.get(), 1940)->isVisible());
}

}  // namespace
