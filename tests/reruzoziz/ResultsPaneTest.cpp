/*
 * Checks how execution results reach the screen: the free functions that format a time, pick a
 * colour and enable menu commands, then the results view itself. The function tests compare return
 * values with literal expectations, partly through tables of cases. The pane tests share a part
 * model and a shown view built on it. They append entries to the model, call refresh() on the list
 * and then read its item model or its painted pixels, while others drive the progress bar and the
 * mouse.
 */
#include "EventLoopWait.h"
#include "automaton/PartModel.h"
#include "reruzoziz/ResultsView.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace reruzoziz;

namespace {

// 2026-01-31 23:30:00.005 UTC.
constexpr std::int64_t kLateEvening = 1769902200005;

// Switches the time zone of the whole process for one scope and puts the old one back on
// destruction. tzset() follows each change so that the C library takes up the new TZ value.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (m_old.empty()) {
            ::unsetenv("TZ");
        } else {
            ::setenv("TZ", m_old.c_str(), 1);
        }
        ::tzset();
    }

private:
    // Stays empty when TZ was not set on entry, which makes the destructor remove the variable.
    std::string m_old;
};

TEST(ResultTimeText, UtcAndLocalStamps) {
    // POSIX zone strings count hours west of UTC, so "XXX-1" is one hour ahead: 23:30 on January
    // 31 becomes 00:30 on February 1, which moves day and month too.
    const TimeZone oneHourEast("XXX-1");
    struct Case {
        std::int64_t ms;
        bool local;
        const char* text;
    } cases[] = {
        {kLateEvening, false, "01/31/2026 23:30:00.005 (UTC)"},
        {kLateEvening, true, "02/01/2026 00:30:00.005 (LOC)"},
        {kLateEvening + 118, false, "01/31/2026 23:30:00.123 (UTC)"},
        {0, false, "01/01/1970 00:00:00.000 (UTC)"},
    };
    for (const Case& c : cases) EXPECT_EQ(resultTimeText(c.ms, c.local), c.text);
}

TEST(ResultColour, ErrorsWinOverWarnings) {
    // The two flags are error and warning, in that order; with both set, the error's red is
    // expected.
    EXPECT_EQ(resultColour(ResultEntry{0, "x", true, true}), QColor(255, 0, 0));
    EXPECT_EQ(resultColour(ResultEntry{0, "x", false, true}), QColor(255, 128, 64));
    EXPECT_EQ(resultColour(ResultEntry{0, "x", false, false}), QColor(0, 0, 0));
}

// In these rows options follows idle alone, while the scenario command and the menu itself need
// entries and either no run or an ended part. The last input flag decides whether the sender or
// the receiver command is the one enabled.
TEST(ResultsMenu, EnablingRules) {
    struct Case {
        ResultsMenuInput in;
        bool scenario, sender, receiver, options, opens;
    } cases[] = {
        {{0, true, false, true}, false, false, false, true, false},
        {{3, true, false, true}, true, true, false, true, true},
        {{3, true, false, false}, true, false, true, true, true},
        {{3, false, false, true}, false, false, false, false, false},  // running, part not ended
        {{3, false, true, false}, true, false, true, false, true},     // running, this part ended
    };
    for (const Case& c : cases) {
        const ResultsMenuEnabling e = resultsMenuEnabling(c.in);
        EXPECT_EQ(e.scenario, c.scenario);
        EXPECT_EQ(e.sender, c.sender);
        EXPECT_EQ(e.receiver, c.receiver);
        EXPECT_EQ(e.options, c.options);
        EXPECT_EQ(resultsMenuOpens(c.in.entries, c.in.idle, c.in.partEnded), c.opens);
    }
}

class ResultsPane : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout test computes its expected geometry from this size.
        m_view.resize(600, 200);
        m_view.show();
    }
    // Declared before the view, so it is built first and destroyed last.
    std::shared_ptr<PartModel> m_part = std::make_shared<PartModel>(true);
    CResultsView m_view{m_part, true};
};

TEST_F(ResultsPane, TitleAndLayout) {
    EXPECT_EQ(m_view.title()->text(), QStringLiteral("Execution Results"));
    EXPECT_EQ(m_view.title()->palette().color(QPalette::WindowText), QColor(128, 64, 64));  // red 128
    // The list starts at row 24 and fills the rest: 200 - 24 = 176.
    EXPECT_EQ(m_view.list()->geometry(), QRect(0, 24, 600, 176));
    // The title is centred on its text; the bar below it is as wide as the title.
    const QRect t = m_view.title()->geometry();
    // 300 is half the width of 600; whole-pixel rounding may shift the centre by one.
    EXPECT_LE(std::abs(t.center().x() - 300), 1);
    EXPECT_EQ(m_view.progress()->geometry().left(), t.left());
    EXPECT_EQ(m_view.progress()->geometry().width(), t.width());
    EXPECT_GE(m_view.progress()->geometry().top(), t.bottom());
}

TEST_F(ResultsPane, ProgressSweepsDownFromAHundredAndStopsAtZero) {
    EXPECT_EQ(m_view.progressValue(), 0);
    m_view.StartProgress();
    // The order of the two waits shows the direction: 100 must be seen first, then a value from 1
    // to 98.
    ASSERT_TRUE(fmtest::spinUntil([&] { return m_view.progressValue() == 100; }));
    ASSERT_TRUE(fmtest::spinUntil([&] { return m_view.progressValue() > 0 && m_view.progressValue() < 99; }));
    m_view.StopProgress();
    EXPECT_FALSE(m_view.progressRunning());
    EXPECT_EQ(m_view.progressValue(), 0);
}

TEST_F(ResultsPane, EntriesAreDrawnInTheirSeverityColours) {
    m_part->appendResult(ResultEntry{kLateEvening, "Command successful", false, false});
    m_part->appendResult(ResultEntry{kLateEvening, "Careful", false, true});
    m_part->appendResult(ResultEntry{kLateEvening, "Failed", true, true});
    m_view.list()->refresh();
    // Fatal on a mismatch, because the rows are indexed below.
    ASSERT_EQ(m_view.list()->model()->rowCount(), 3);
    const QImage img = m_view.list()->viewport()->grab().toImage();
    // Looks for one pixel of exactly this colour in the row. Blended edge pixels of the glyphs do
    // not match, so the text needs at least one fully covered pixel. visualRect() uses viewport
    // coordinates, which fit the image grabbed from the viewport.
    auto rowHas = [&](int row, QColor c) {
        const QRect r = m_view.list()->visualRect(m_view.list()->model()->index(row, 0));
        for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == c) return true;
        return false;
    };
    EXPECT_TRUE(rowHas(0, QColor(0, 0, 0)));
    EXPECT_FALSE(rowHas(0, QColor(255, 0, 0)));
    EXPECT_TRUE(rowHas(1, QColor(255, 128, 64)));
    EXPECT_TRUE(rowHas(2, QColor(255, 0, 0)));
    // This entry has both flags set, so the warning colour must not show anywhere in its row.
    EXPECT_FALSE(rowHas(2, QColor(255, 128, 64)));
    EXPECT_EQ(m_view.list()->model()->index(0, 0).data().toString(),
              QStringLiteral("01/31/2026 23:30:00.005 (UTC)\tCommand successful"));
}

TEST_F(ResultsPane, RightButtonOpensTheMenuOnlyWhenAllowed) {
    bool allowed = false;
    // Captures the flag by reference, so changing it below alters the answer without installing a
    // new callback.
    m_view.list()->m_menuAllowed = [&] { return allowed; };
    QSignalSpy spy(m_view.list(), &CMyListCtrl::menuRequested);
    QTest::mouseClick(m_view.list()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_EQ(spy.count(), 0);
    allowed = true;
    QTest::mouseClick(m_view.list()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ResultsPane, ClearEmptiesThePartAndTheList) {
    m_part->appendResult(ResultEntry{1, "a", false, false});
    m_view.list()->refresh();
    EXPECT_EQ(m_view.list()->model()->rowCount(), 1);
    // Called on the list, yet it must empty the shared part model as well, and the row count must
    // follow without a refresh().
    m_view.list()->ClearResults();
    EXPECT_EQ(m_part->resultCount(), 0u);
    EXPECT_EQ(m_view.list()->model()->rowCount(), 0);
}

}  // namespace
