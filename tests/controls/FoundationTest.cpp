// The controls' foundation: colours, palette, fonts, dialog units, control ids, beep hook.
#include "ControlsFixture.h"

#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/SystemColors.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

using namespace controls;

namespace {
// A COLORREF beside the red, green and blue it must stand for.
struct ColorCase {
    const char* name;
    ColorRef ref;
    int r, g, b;
};
class ColorRefConversion : public ::testing::TestWithParam<ColorCase> {};
}  // namespace
// Checks both directions and the rgb() helper against the same value, so two opposite mistakes
// cannot cancel out. For 0x3F3FB6 the low byte 0xB6 is red, and the next two, both 0x3F, are green
// and blue.
TEST_P(ColorRefConversion, RoundTrips) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(fromColorRef(c.ref), QColor(c.r, c.g, c.b));
    EXPECT_EQ(toColorRef(QColor(c.r, c.g, c.b)), c.ref);
    EXPECT_EQ(rgb(c.r, c.g, c.b), c.ref);
}
INSTANTIATE_TEST_SUITE_P(Cases, ColorRefConversion, ::testing::Values(
    ColorCase{"red_is_low_byte", 0x0000FF, 255, 0, 0},
    ColorCase{"navy_is_blue_128", 0x800000, 0, 0, 128},
    ColorCase{"row_error_text", 0x3F3FB6, 0xB6, 0x3F, 0x3F},
    ColorCase{"green_status", 0x009000, 0, 0x90, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRef, TopByteIgnored) { EXPECT_EQ(fromColorRef(0xFF800000), QColor(0, 0, 128)); }

TEST(SystemColors, PaletteCarriesButtonFaceAndGreyText) {
    const QPalette p = systemPalette();
    EXPECT_EQ(toColorRef(p.color(QPalette::Active, QPalette::Window)), GetSysColor(kColorBtnFace));
    EXPECT_EQ(toColorRef(p.color(QPalette::Active, QPalette::Base)), 0xFFFFFFu);
    EXPECT_EQ(toColorRef(p.color(QPalette::Disabled, QPalette::Text)), GetSysColor(kColorGrayText));
    // An index without a colour gives 0, which is also black, so callers cannot tell the two
    // apart.
    EXPECT_EQ(GetSysColor(99), 0u);
}

namespace {
struct FontCase {
    const char* name;
    const char* designed;
    const char* family;
};
class FontMapping : public ::testing::TestWithParam<FontCase> {};
}  // namespace
// Compares three routes: the name table, designFont, and a plain QFont that relies on the
// registered substitutions. QFontInfo reports the font really used, so the Liberation fonts must
// be installed for this to pass.
TEST_P(FontMapping, ResolvesToInstalledLiberation) {
    controls::registerFontSubstitutions();
    const FontCase& c = GetParam();
    EXPECT_EQ(fontFamilyFor(QString::fromLatin1(c.designed)), QString::fromLatin1(c.family));
    EXPECT_EQ(QFontInfo(designFont(QString::fromLatin1(c.designed), 10)).family(), QString::fromLatin1(c.family));
    EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(c.designed))).family(), QString::fromLatin1(c.family));
}
INSTANTIATE_TEST_SUITE_P(Cases, FontMapping, ::testing::Values(
    FontCase{"ms_sans_serif", "MS Sans Serif", "Liberation Sans"},
    FontCase{"arial", "Arial", "Liberation Sans"},
    FontCase{"courier_new", "Courier New", "Liberation Mono"},
    FontCase{"times", "Times", "Liberation Serif"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pixels are points x 96 / 72, rounded: 8 points give 10.67 and so 11, and 12 points give exactly
// 16.
TEST(DesignFonts, PointsBecomePixelsAt96Dpi) {
    EXPECT_EQ(designFont(QStringLiteral("Arial"), 8).pixelSize(), 11);
    EXPECT_EQ(designFont(QStringLiteral("Arial"), 12).pixelSize(), 16);
}

// Horizontal units are x * 6 / 4 and vertical ones y * 13 / 8, rounded to nearest. In the
// rectangle 7 becomes 10.5, so 11, across and 11.375, so 11, down; 50 becomes 75 and 14 becomes
// 22.75, so 23. Negative halves and above round away from zero, -4.875 to -5, and a divisor of 0
// gives -1.
TEST(DialogUnits, ConvertsAsWindows) {
    const DialogUnits du(6, 13);  // MS Sans Serif 8 on a 96 DPI screen
    EXPECT_EQ(du.x(4), 6);
    EXPECT_EQ(du.y(8), 13);
    EXPECT_EQ(du.rect(7, 7, 50, 14), QRect(11, 11, 75, 23));
    EXPECT_EQ(mulDiv(-3, 13, 8), -5);
    EXPECT_EQ(mulDiv(1, 1, 0), -1);
}

// Ranges instead of exact numbers, because the base units are measured from the font and may
// differ by a pixel.
TEST(DialogUnits, BaseUnitsFromTheDialogFont) {
    const DialogUnits du(dialogFont());
    EXPECT_GE(du.baseX(), 5);
    EXPECT_LE(du.baseX(), 7);
    EXPECT_GE(du.baseY(), 12);
    EXPECT_LE(du.baseY(), 14);
}

// The search goes down through plain widgets such as frame but stops at a nested dialog, so the
// inner OK is not found from outside. Otherwise two dialogs using the same id would get each
// other's control.
TEST(ControlId, FindsNearestAndSkipsChildWindows) {
    QWidget dlg;
    auto* frame = new QWidget(&dlg);
    auto* deep = new QLineEdit(frame);
    setCtrlId(*deep, 1003);
    auto* label = new QLabel(&dlg);
    setCtrlId(*label, 1004);
    auto* inner = new QDialog(&dlg);
    auto* innerOk = new QLineEdit(inner);
    setCtrlId(*innerOk, kIdOk);
    EXPECT_EQ(findCtrl(&dlg, 1003), deep);
    EXPECT_EQ(findCtrl<QLineEdit>(&dlg, 1003), deep);
    // The id exists, but on a QLabel, so the typed search gives null.
    EXPECT_EQ(findCtrl<QLineEdit>(&dlg, 1004), nullptr);
    EXPECT_EQ(findCtrl(&dlg, kIdOk), nullptr);
    EXPECT_EQ(ctrlId(frame), 0);
    EXPECT_EQ(parentDialog(deep), &dlg);
    EXPECT_EQ(parentDialog(innerOk), inner);
    // parentDialog walks up to the nearest dialog root. Marking frame as one makes the walk from
    // deep end there instead of at dlg.
    setDialogRoot(*frame);
    EXPECT_EQ(parentDialog(deep), frame);
}

using BeepHookTest = fmtest::ControlsTest;
// The fixture's hook counts the beeps in m_beeps, which starts at 0 because GoogleTest builds a
// new fixture for each test.
TEST_F(BeepHookTest, CountsBeeps) {
    simpleBeep();
    simpleBeep();
    EXPECT_EQ(m_beeps, 2);
}

TEST_F(BeepHookTest, LookIsFusionWithSystemColours) {
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    QLineEdit edit;
    edit.resize(80, 22);
    edit.setEnabled(false);
    // The field is empty, so its middle shows the background of a disabled field.
    EXPECT_EQ(pixelAt(edit, QPoint(40, 11)), GetSysColor(kColorBtnFace));
}
