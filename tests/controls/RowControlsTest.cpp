// The row combo box stripes, the mode radios' colours, the group box frame and its font.
#include "ControlsFixture.h"

#include "controls/LogFont.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/RowControlColors.h"
#include "controls/SxGroupBox.h"
#include "widgets/SystemColors.h"
#include "core/Context.h"

#include <QLineEdit>
#include <cstring>
#include <ostream>

using namespace controls;

using RowControlsTest = fmtest::ControlsTest;

struct ComboCase {
    const char* name;
    int id;
    int stripe;  // 0 none, 1 light, 2 dark
};
void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.name; }
class ComboStripe : public fmtest::ControlsTest, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(ComboStripe, PaintsTheExactRowColour) {
    const ComboCase& c = GetParam();
    QWidget page;
    auto* combo = new CMyComboBox(&page);
    combo->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
    combo->setGeometry(0, 0, 90, 22);
    setCtrlId(*combo, c.id);
    const auto colors = comboRowColors(c.id);
    if (c.stripe == 0) {
        EXPECT_FALSE(colors.has_value());
        EXPECT_LT(countPixels(*combo, kRowLight) + countPixels(*combo, kRowDark), 90 * 22 / 4);
        return;
    }
    ASSERT_TRUE(colors.has_value());
    const ColorRef want = c.stripe == 1 ? kRowLight : kRowDark;
    EXPECT_EQ(colors->background, want);
    EXPECT_EQ(colors->text, kBlack);
    EXPECT_GT(countPixels(*combo, want), 90 * 22 / 2);
    EXPECT_EQ(pixelAt(*combo, {4, 3}), want);
}

INSTANTIATE_TEST_SUITE_P(Ids, ComboStripe, ::testing::Values(
    ComboCase{"receiver_row1_protocol", 1005, 1}, ComboCase{"receiver_row1_mode", 1006, 1},
    ComboCase{"receiver_row2_protocol", 1019, 2}, ComboCase{"receiver_row16_mode", 1202, 2},
    ComboCase{"sender_row1_protocol", 1269, 1}, ComboCase{"sender_row2_protocol", 1270, 2},
    ComboCase{"sender_row1_choice", 1372, 1}, ComboCase{"sender_row2_choice", 1373, 2},
    ComboCase{"sender_row16_choice", 1387, 2}, ComboCase{"outside_the_rows", 1388, 0},
    ComboCase{"between_receiver_pairs", 1007, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowControlsTest, ActiveModeButtonStandsOut) {
    g_Context.unitaryMode = 0;
    QWidget page;
    auto* unitary = new CMyButton(&page);
    unitary->setText(QStringLiteral("Unitary Mode"));
    unitary->setGeometry(0, 0, 110, 20);
    setCtrlId(*unitary, kIdUnitaryMode);
    auto* automatic = new CMyButton(&page);
    automatic->setText(QStringLiteral("Automatic Mode"));
    automatic->setGeometry(0, 30, 110, 20);
    setCtrlId(*automatic, kIdAutomaticMode);
    EXPECT_EQ(pixelAt(*automatic, {108, 18}), kWhite);
    EXPECT_EQ(pixelAt(*unitary, {108, 18}), GetSysColor(kColorBtnFace));
    EXPECT_EQ(modeButtonColors(kIdAutomaticMode, 0)->text, 0x3F3FB6u);
    EXPECT_EQ(modeButtonColors(kIdUnitaryMode, 0)->text, 0x404080u);
    g_Context.unitaryMode = 1;
    EXPECT_EQ(pixelAt(*unitary, {108, 18}), kWhite);
    EXPECT_EQ(pixelAt(*automatic, {108, 18}), GetSysColor(kColorBtnFace));
    EXPECT_FALSE(modeButtonColors(1702, 1).has_value());
    EXPECT_FALSE(modeButtonColors(kIdUnitaryMode, 7).has_value());
}

namespace {
// Pixels of colour `c` in row `y` of `img` between x0 and x1 (inclusive).
int countInRow(const QImage& img, int y, int x0, int x1, ColorRef c) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) {
        n += toColorRef(img.pixelColor(x, y)) == c ? 1 : 0;
    }
    return n;
}
}  // namespace

TEST_F(RowControlsTest, GroupBoxFrameLeavesTheCaptionGap) {
    QWidget page;
    page.resize(240, 120);
    auto* box = new CSxGroupBox(&page);
    box->setGeometry(0, 0, 200, 100);
    box->PreSubclassWindow(QStringLiteral("Export"), 0x300, 0);
    EXPECT_EQ(box->m_nAlignment, CSxGroupBox::kAlignCenter);
    box->SetLineColors(kNavy, kNavy, false);
    box->SetTextColors(kBlack, 0, false);
    const QImage img = box->grab().toImage();
    const int y = box->fontMetrics().height() / 2 - 1;
    const int width = QFontMetrics(box->m_pFont).horizontalAdvance(QStringLiteral(" Export "));
    const int x0 = (200 - width) / 2;
    const int x1 = x0 + width;
    EXPECT_EQ(countInRow(img, y, 0, x0, kNavy), x0 + 1);
    EXPECT_EQ(countInRow(img, y, x0 + 1, x1 - 1, kNavy), 0);
    EXPECT_EQ(countInRow(img, y, x1, 198, kNavy), 199 - x1);
    // Two lines top and left, one bottom and right: the light line at the exclusive right and
    // bottom edges falls outside the box.
    EXPECT_EQ(toColorRef(img.pixelColor(0, 50)), kNavy);
    EXPECT_EQ(toColorRef(img.pixelColor(1, 50)), kNavy);
    EXPECT_EQ(toColorRef(img.pixelColor(199, 50)), kNavy);
    EXPECT_NE(toColorRef(img.pixelColor(198, 50)), kNavy);
    EXPECT_EQ(toColorRef(img.pixelColor(100, 99)), kNavy);
    EXPECT_NE(toColorRef(img.pixelColor(100, 98)), kNavy);
}

TEST_F(RowControlsTest, EtchedGroupBoxEndsInItsDarkLine) {
    QWidget page;
    page.resize(240, 120);
    auto* box = new CSxGroupBox(&page);
    box->setGeometry(0, 0, 200, 100);
    box->SetText(QStringLiteral("Interface"), false);
    const QImage img = box->grab().toImage();
    EXPECT_EQ(toColorRef(img.pixelColor(199, 50)), GetSysColor(kColorBtnShadow));
    EXPECT_EQ(toColorRef(img.pixelColor(100, 99)), GetSysColor(kColorBtnShadow));
    EXPECT_NE(toColorRef(img.pixelColor(198, 50)), GetSysColor(kColorBtnHighlight));
    EXPECT_NE(toColorRef(img.pixelColor(100, 98)), GetSysColor(kColorBtnHighlight));
}

TEST_F(RowControlsTest, DisabledGroupBoxUsesDefaultLinesAndGreysOnlyItself) {
    QWidget page;
    page.resize(240, 120);
    auto* box = new CSxGroupBox(&page);
    box->setGeometry(0, 0, 200, 100);
    box->SetText(QStringLiteral("Interface"), false);
    auto* field = new QLineEdit(&page);
    field->setGeometry(20, 30, 100, 22);
    box->SetLineColors(kNavy, kNavy, false);
    ASSERT_TRUE(showActive(page));
    EXPECT_EQ(page.childAt(30, 40), field);
    EXPECT_EQ(page.childAt(150, 80), nullptr);
    box->setEnabled(false);
    EXPECT_TRUE(field->isEnabled());
    const QImage img = box->grab().toImage();
    EXPECT_EQ(toColorRef(img.pixelColor(0, 50)), GetSysColor(kColorBtnShadow));
    EXPECT_EQ(toColorRef(img.pixelColor(1, 50)), GetSysColor(kColorBtnHighlight));
}

TEST(SxGroupBox, SettersKeepTheirRules) {
    CSxGroupBox box;
    box.SetAlignment(300);
    EXPECT_EQ(box.m_nAlignment, CSxGroupBox::kAlignLeft);
    box.SetAlignment(512);
    EXPECT_EQ(box.m_nAlignment, CSxGroupBox::kAlignRight);
    box.SetLineColors(kNavy, kRed, false);
    box.SetLineColors(0, 0, false);
    EXPECT_EQ(box.m_crLineDark, GetSysColor(kColorBtnShadow));
    EXPECT_EQ(box.m_crLineLight, GetSysColor(kColorBtnHighlight));
    box.PreSubclassWindow(QStringLiteral("x"), 0x200, 0x80);
    EXPECT_EQ(box.m_nAlignment, CSxGroupBox::kAlignRight);
    EXPECT_EQ(box.m_bNoCaption, 1);
    EXPECT_EQ(CSxGroupBox::frameRect(QRect(0, 0, 100, 50), 0x20000), QRect(-3, -2, 105, 54));
}

TEST(LogFont, FillsTheDescriptionAndItsFont) {
    LogFont lf;
    std::memset(&lf, 0xAB, sizeof lf);
    FillLogFont(&lf, 88, 400, 0, "MS Sans Serif");
    EXPECT_EQ(lf.lfHeight, 88);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfOutPrecision, 3);
    EXPECT_EQ(lf.lfClipPrecision, 2);
    EXPECT_EQ(lf.lfQuality, 2);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(fontFromPointLogFont(lf).pixelSize(), 12);
    FillLogFont(nullptr, 1, 1, 0, "x");
}
