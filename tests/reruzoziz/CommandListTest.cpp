#include "automation/AutomationCodes.h"
#include "automaton/PartModel.h"
#include "automaton/PartRunner.h"
#include "reruzoziz/CommandList.h"

#include <QApplication>
#include <QImage>
#include <cstring>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

using namespace reruzoziz;

namespace {

ScenarioLine lineOf(std::int32_t code, int indent) {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = code;
    l.isSenderPart = 1;
    l.indent = indent;
    return l;
}

class CommandListDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ScenarioLine repeat = lineOf(S_REPEAT, 3);
        repeat.command.params.repeat.count = 5;
        ScenarioLine wait = lineOf(S_WAIT, 0);
        wait.command.params.wait.kind = 16;
        wait.command.params.wait.second = 30;
        m_part->setLines({repeat, lineOf(S_STOP_ALL_CONNECTIONS, 0), wait});
        m_list.resize(700, 200);
        m_list.show();
    }
    QImage grab() { return m_list.viewport()->grab().toImage(); }
    int rowTop(int row) { return m_list.visualRect(m_list.model()->index(row, 0)).top(); }
    // The first x in the row where a pixel has the colour `c`, or -1.
    int firstX(const QImage& img, int row, QColor c) {
        const int top = rowTop(row);
        for (int x = 0; x < img.width(); ++x) {
            for (int y = top; y < top + 16 && y < img.height(); ++y) {
                if (img.pixelColor(x, y) == c) return x;
            }
        }
        return -1;
    }
    int lastInkX(const QImage& img, int row, QColor background) {
        const int top = rowTop(row);
        int last = -1;
        for (int x = 0; x < img.width(); ++x) {
            for (int y = top; y < top + 16 && y < img.height(); ++y) {
                if (img.pixelColor(x, y) != background) last = x;
            }
        }
        return last;
    }

    std::shared_ptr<PartModel> m_part = std::make_shared<PartModel>(true);
    CMyListBox m_list{m_part};
};

TEST_F(CommandListDrawing, IndentedKeywordStartsAtItsIndent) {
    ASSERT_EQ(m_list.model()->rowCount(), 4);  // the lines and the placeholder
    const QImage img = grab();
    const int x = firstX(img, 0, QColor(0, 0, 128));
    // Antialiased text may start a pixel or two into the run.
    EXPECT_GE(x, 170);
    EXPECT_LE(x, 173);
    EXPECT_EQ(firstX(img, 0, QColor(255, 0, 0)), -1);
}

// A name the panels stored as UTF-8 is shown as its characters, as wide as the same name in the
// Latin-1 of older lines, never as its bytes read one by one.
TEST(CommandListText, UtfEightAndLatinOneNamesShowTheSameCharacters) {
    const auto width = [](const std::string& name) {
        ScenarioLine load = lineOf(S_LOAD_CONTEXT, 0);
        std::memcpy(load.command.params.loadContext.path, name.data(), name.size());
        return lineRightEdge(load, LineTextOptions{}, QApplication::font());
    };
    EXPECT_EQ(width("/tmp/Donn\xC3\xA9" "es\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.Ctx"),
              width("/tmp/Donn\xE9" "es\xE9\xE9\xE9\xE9.Ctx"));
}

TEST_F(CommandListDrawing, FailedLineIsRedFromFiftyWithItsTriangle) {
    m_part->MarkFailedLine(1);
    m_list.viewport()->update();
    const QImage img = grab();
    const int top = rowTop(1);
    EXPECT_EQ(img.pixelColor(50, top + 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(49, top + 1), m_list.palette().color(QPalette::Base));
    EXPECT_EQ(img.pixelColor(4, top + 8), QColor(255, 0, 0));  // inside the triangle
    EXPECT_EQ(img.pixelColor(12, top + 8), m_list.palette().color(QPalette::Base));
    EXPECT_EQ(firstX(img, 0, QColor(255, 0, 0)), -1);
}

TEST_F(CommandListDrawing, WaitProgressOnlyOnTheHighlightedWaitLine) {
    m_part->setWait(WaitDisplay{true, 12000, 18000});
    const QColor base = m_list.palette().color(QPalette::Base);
    m_part->MarkCurrentLine(1);
    m_list.viewport()->update();
    const int plain = lastInkX(grab(), 2, base);
    m_part->MarkCurrentLine(2);
    m_list.viewport()->update();
    const QImage marked = grab();
    // The marked line is filled to the right edge: measure the white text instead.
    int lastWhite = -1;
    const int top = rowTop(2);
    for (int x = 0; x < marked.width(); ++x) {
        for (int y = top; y < top + 16; ++y) {
            if (marked.pixelColor(x, y) == QColor(255, 255, 255)) lastWhite = x;
        }
    }
    EXPECT_GT(plain, 50);
    EXPECT_GT(lastWhite, plain + 100);  // "(Elapsed: 12 s / Remaining: 18 s)" follows the time
    EXPECT_EQ(marked.pixelColor(4, top + 8), QColor(0, 192, 0));
}

// A running period WAIT past the 24.8 days that 32-bit milliseconds hold still reads ">24 h" from
// its first second to its last, never a negative number: each row is drawn exactly like a wait
// of 25 hours.
TEST_F(CommandListDrawing, LongWaitProgressReadsBeyondTwentyFourHours) {
    struct Case {
        const char* name;
        WaitParams wait;
        std::int64_t ms;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {"24.8 days", {29, 0, 0, 24, 19, 12, 0}, 2'142'720'001},
        {"last second below the int limit", {29, 0, 0, 24, 20, 31, 23}, 2'147'483'001},
        {"first second past the int limit", {29, 0, 0, 24, 20, 31, 24}, 2'147'484'001},
        {"longest period of the panel", {29, 0, 0, 99, 23, 59, 59}, 8'639'999'001},
        {"longest period a line holds", {29, 0, 0, kMax, kMax, kMax, kMax}, 193'404'524'732'467'001},
    };
    m_part->MarkCurrentLine(2);
    const int top = rowTop(2);
    auto row = [&](WaitDisplay w) {
        m_part->setWait(w);
        return grab().copy(0, top, 650, 16);
    };
    constexpr std::int64_t k25h = 25LL * 3600 * 1000;
    const QImage starting = row({true, 0, k25h});   // "(Elapsed: 0 ms / Remaining: >24 h)"
    const QImage ending = row({true, k25h, 1000});  // "(Elapsed: >24 h / Remaining: 1 s)"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t ms = waitMilliseconds(c.wait, 0, false);
        ASSERT_EQ(ms, c.ms);
        const std::int64_t whole = ms / 1000 * 1000;  // the runner counts whole seconds
        EXPECT_EQ(row({true, 0, whole}), starting);
        EXPECT_EQ(row({true, whole - 1000, 1000}), ending);
    }
}

// One mark at a time: the failed line's red goes as soon as a run marks its next line or the
// mark is cleared (Edit Mode), so it neither outlives its run nor hides the executed line. The
// Rewind command is shown on a real part window (PartFrames).
TEST_F(CommandListDrawing, TheFailedMarkGivesWayToTheNextMark) {
    const QColor red(255, 0, 0), green(0, 192, 0);
    struct Case {
        const char* name;
        std::function<void()> after;  // what follows the failure
        int greenRow;                 // the row with the executed line's triangle, -1 none
    };
    const Case cases[] = {
        {"next run", [this] { m_part->MarkCurrentLine(0); }, 0},
        {"edit mode", [this] { m_list.ClearMark(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_part->MarkFailedLine(1);
        c.after();
        m_list.viewport()->update();
        const QImage img = grab();
        for (int row = 0; row < 4; ++row) EXPECT_EQ(firstX(img, row, red), -1) << row;
        EXPECT_EQ(m_part->failedLine(), -1);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(img.pixelColor(4, rowTop(row) + 8) == green, row == c.greenRow) << row;
    }
}

}  // namespace
