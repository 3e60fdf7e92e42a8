/*
 * Tests a dialog of warnings in three ways: the function that maps a control id to a text colour,
 * the built dialog's controls, and the pixels it renders. Expected sizes and positions are
 * computed with DialogUnits from the dialog's own font, so they follow the font in use. Controls
 * are found by id and colours compared as COLORREF values, with red in the low byte.
 */
#include "widgets/DialogUnits.h"
#include "controls/ForeWarnings.h"
#include "widgets/SystemColors.h"

#include "ControlsFixture.h"

#include <QGroupBox>
#include <QLabel>

namespace {

struct ColourCase {
    const char* name;
    int id;
    // Signed, so that -1 can mean "no colour"; the test checks for it before casting to ColorRef.
    int want;  // COLORREF, or -1 for the default colour
};

class ForeWarningsColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ForeWarningsColour, ById) {
    const auto c = foreWarningsTextColor(GetParam().id);
    if (GetParam().want < 0) {
        EXPECT_FALSE(c.has_value());
    } else {
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(*c, static_cast<controls::ColorRef>(GetParam().want));
    }
}

// The coloured ids run from 1714 to 1737, and 1713 and 1738 test both edges. Within the range
// 1714, 1715 and 1736 are red, although 1736 is far from the other two. The value 0x404080 is red
// 0x80, green 0x40 and blue 0x40.
INSTANTIATE_TEST_SUITE_P(Cases, ForeWarningsColour, ::testing::Values(
    ColourCase{"section_red", 1714, 0x0000FF},
    ColourCase{"udp_section_red", 1715, 0x0000FF},
    ColourCase{"echoer_section_red", 1736, 0x0000FF},
    ColourCase{"inner_brown", 1724, 0x404080},
    ColourCase{"pc_boxes_navy", 1727, 0x800000},
    ColourCase{"text_navy", 1718, 0x800000},
    ColourCase{"last_in_range", 1737, 0x800000},
    ColourCase{"below_range", 1713, -1},
    ColourCase{"above_range", 1738, -1},
    ColourCase{"ok_button", 1, -1},
    ColourCase{"no_id", -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

class ForeWarningsDialog : public fmtest::ControlsTest {};

TEST_F(ForeWarningsDialog, BuiltFromItsTemplate) {
    CForeWarnings dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Flowmill V2 - Forewarnings"));
    const controls::DialogUnits du(dlg.font());
    EXPECT_EQ(dlg.size(), QSize(du.x(510), du.y(351)));

    // The typed search also checks the control's class: an id on another kind of widget would give
    // null.
    auto* section = controls::findCtrl<QGroupBox>(&dlg, 1714);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->title(), QStringLiteral(" Inter Packet Delay Remark "));
    EXPECT_EQ(controls::toColorRef(section->palette().color(QPalette::WindowText)), 0x0000FFu);
    auto* pc2 = controls::findCtrl<QGroupBox>(&dlg, 1727);
    ASSERT_NE(pc2, nullptr);
    EXPECT_EQ(pc2->alignment(), Qt::AlignRight);
    EXPECT_EQ(controls::toColorRef(pc2->palette().color(QPalette::WindowText)), 0x800000u);

    auto* last = controls::findCtrl<QLabel>(&dlg, 1734);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->text().contains(QStringLiteral("\"Configuration/General Parameters\"")));
    EXPECT_EQ(last->geometry(), du.rect(12, 310, 484, 9));

    // The diagram's texts without an id keep the default colour.
    int plain = 0;
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        // ctrlId gives 0 for a widget without an id; those with one may be coloured and are
        // skipped.
        if (controls::ctrlId(l) != 0) continue;
        ++plain;
        EXPECT_EQ(l->palette().color(QPalette::WindowText), dlg.palette().color(QPalette::WindowText));
    }
    // Without this the loop could pass by finding no label to check. The next line makes sure that
    // red reaches the screen and not just the palette.
    EXPECT_GT(plain, 0);
    EXPECT_GT(countPixels(dlg, 0x0000FF), 0);
}

TEST_F(ForeWarningsDialog, CaptionsSitOnTheirFramesOverTheDialogColour) {
    CForeWarnings dlg;
    const QImage img = dlg.grab().toImage();
    const QColor face = dlg.palette().color(QPalette::Window);
    auto* pc1 = controls::findCtrl<QGroupBox>(&dlg, 1726);
    ASSERT_NE(pc1, nullptr);
    const QRect r = pc1->geometry();
    // The frame's line lies half a font height below the top of the group box: with a height of 13
    // that is 6 rows down.
    const int line = r.top() + pc1->fontMetrics().height() / 2;
    // The frame's top line runs through the caption's middle row, left of the caption.
    EXPECT_EQ(controls::toColorRef(img.pixelColor(r.left() + 4, line)), controls::GetSysColor(controls::kColorBtnShadow));
    // Nested frames are not filled: the dialog's colour shows inside.
    EXPECT_EQ(img.pixelColor(r.center().x(), r.bottom() - 4), face);
    // The bordered text's frame is in the window-frame colour, not in its navy.
    auto* bordered = controls::findCtrl<QLabel>(&dlg, 1718);
    ASSERT_NE(bordered, nullptr);
    // The label's left edge at mid-height lies on its border and clear of the corners.
    EXPECT_EQ(controls::toColorRef(img.pixelColor(bordered->geometry().left(), bordered->geometry().center().y())),
              controls::GetSysColor(controls::kColorWindowFrame));
}

TEST_F(ForeWarningsDialog, OkCloses) {
    CForeWarnings dlg;
    // The dialog must really be visible first, or the last check, that it is hidden after the
    // click, would prove nothing.
    ASSERT_TRUE(showActive(dlg));
    auto* ok = qobject_cast<QPushButton*>(okButton(dlg));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
