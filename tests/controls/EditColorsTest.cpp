// Colours of the range-checked edit field: the pure table and what reaches the screen.
#include "ControlsFixture.h"

#include "controls/EditColors.h"
#include "controls/MyEdit.h"
#include "controls/RowMouseSink.h"

using namespace controls;

namespace {
// Pixels of `w` whose `channel` (0 red, 1 green, 2 blue) clearly dominates: anti-aliased text
// in that colour, whatever the glyph widths.
int countTinted(QWidget& w, int channel) {
    // The widget is grabbed once and the image scanned, since a grab paints the whole widget.
    const QImage img = w.grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int v[3] = {c.red(), c.green(), c.blue()};
            // The two index sums wrap round to the other two channels: for green (1) they are 2
            // and 0. Black, white and grey pixels do not count, because their channels are equal
            // and the lead must be more than 50.
            n += (v[channel] > v[(channel + 1) % 3] + 50 && v[channel] > v[(channel + 2) % 3] + 50) ? 1 : 0;
        }
    }
    return n;
}
}  // namespace

namespace {
// One row of the colour table. Cases give just the leading members of the inputs; the rest keep
// the defaults of EditColorInputs, as in {1253}.
struct EditColorCase {
    const char* name;
    EditColorInputs in;
    ColorRef text;
    ColorRef background;
};
class EditColorTable : public ::testing::TestWithParam<EditColorCase> {};
}  // namespace
TEST_P(EditColorTable, Computes) {
    const EditColorCase& c = GetParam();
    const EditColors got = computeEditColors(c.in);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.background, c.background);
}
// The cases fix the order of precedence. In a row, invalid red beats navy (1199), while the status
// red flag is ignored (1424). Outside the rows, red beats green and black beats navy. Id 1007 lies
// among the row ids but is not one, so it gets the white background.
INSTANTIATE_TEST_SUITE_P(Cases, EditColorTable, ::testing::Values(
    EditColorCase{"light_row_navy", {1003, false, true}, kNavy, kRowLight},
    EditColorCase{"light_row_second_block", {1033, false, false}, kBlack, kRowLight},
    EditColorCase{"dark_row_invalid", {1199, true, true}, kRed, kRowDark},
    EditColorCase{"odd_1253_light", {1253}, kBlack, kRowLight},
    EditColorCase{"even_1300_dark", {1300}, kBlack, kRowDark},
    EditColorCase{"single_1339_dark", {1339}, kBlack, kRowDark},
    EditColorCase{"view_1455_dark", {1455}, kBlack, kRowDark},
    EditColorCase{"row_ignores_status_red", {1424, false, false, true}, kBlack, kRowLight},
    EditColorCase{"status_green_grey", {0, false, true, false, true, false, true}, kGreen, 0xF0F0F0},
    EditColorCase{"red_beats_green", {0, false, false, true, true}, kRed, kWhite},
    EditColorCase{"black_beats_navy", {0, false, true, false, false, true}, kBlack, kWhite},
    EditColorCase{"disabled_button_face", {0, false, false, false, false, false, false, false}, kBlack, 0xF0F0F0},
    EditColorCase{"not_a_row_1007", {1007}, kBlack, kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

using EditColorsTest = fmtest::ControlsTest;

TEST_F(EditColorsTest, StripesAndRedTextOnScreen) {
    QWidget page;
    page.resize(220, 80);
    auto* light = new CMyEdit(&page);
    setCtrlId(*light, 1003);
    light->setGeometry(0, 0, 100, 22);
    auto* dark = new CMyEdit(&page);
    setCtrlId(*dark, 1017);
    dark->setGeometry(0, 30, 100, 22);
    auto* plain = new CMyEdit(&page);
    plain->setGeometry(110, 0, 100, 22);
    plain->setText(QStringLiteral("8888"));
    // The 100 x 22 field less two pixels on each side is 96 x 18 = 1728 pixels, so more than 864
    // must have the row's colour.
    const int inner = 96 * 18 / 2;  // at least half of the inside of the frame
    EXPECT_GT(countPixels(*light, kRowLight), inner);
    EXPECT_GT(countPixels(*dark, kRowDark), inner);
    // This point lies to the right of the short text, so it shows the background and not a glyph.
    EXPECT_EQ(pixelAt(*plain, QPoint(90, 11)), kWhite);
    EXPECT_EQ(countTinted(*plain, 0), 0);
    // The flags are plain fields and nothing is repainted on assignment; countTinted sees the
    // change because its grab paints the field again.
    plain->m_bInvalidShown = 1;
    EXPECT_GT(countTinted(*plain, 0), 20);
    plain->m_bInvalidShown = 0;
    plain->m_bGreenText = 1;
    plain->m_bGreyBackground = 1;
    EXPECT_GT(countTinted(*plain, 1), 20);
    EXPECT_EQ(pixelAt(*plain, QPoint(90, 11)), 0xF0F0F0u);
}

namespace {
// Stands in for the page's row handling and keeps the last press. The start value (-1, -1) cannot
// be confused with a press inside the page.
struct Recorder final : RowMouseSink {
    QWidget* page = nullptr;
    QPoint lastPress{-1, -1};
    int moves = 0;
    QWidget* sinkPage() override { return page; }
    void OnMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) override { ++moves; }
    void OnLButtonDown(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint p) override { lastPress = p; }
};
}  // namespace

// A press at (5, 6) in a field placed at (40, 30) must arrive as (45, 36), in the page's
// coordinates. The field keeps the arrow cursor, and the move after the press selects no text.
TEST_F(EditColorsTest, RowHeaderFieldsForwardPressesInPageCoordinates) {
    QWidget page;
    page.resize(300, 100);
    auto* header = new CMyEdit(&page);
    header->setGeometry(40, 30, 60, 22);
    header->m_bArrowCursor = 1;
    header->m_bForwardToSender = 1;
    header->setText(QStringLiteral("#01"));
    Recorder sink;
    sink.page = &page;
    g_pSenderRowMouseSink = &sink;
    page.show();
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseMove(header, QPoint(8, 6));
    // The global points to a local object, so it is cleared before the test can return.
    g_pSenderRowMouseSink = nullptr;
    EXPECT_EQ(sink.lastPress, QPoint(45, 36));
    EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(header->hasSelectedText());
}

TEST_F(EditColorsTest, IgnoredClicksNeitherFocusNorMoveTheCaret) {
    CMyEdit display;
    display.m_bIgnoreClicks = 1;
    display.m_bNavyText = 1;
    display.setText(QStringLiteral("12.5 Mbit/s"));
    display.resize(120, 22);
    // The caret starts at 0 and the click lands far to the right of it, so a click that was
    // handled would show as a changed position.
    display.setCursorPosition(0);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(100, 11));
    EXPECT_EQ(display.cursorPosition(), 0);
    EXPECT_EQ(display.currentColors().text, kNavy);
}
