/*
 * Tests the tab control's own drawing and its refusal of disabled tabs. A fixture fills one
 * control with six tabs; the tests set the draw type, the flags in m_bTabEnabled and the
 * background colour, then read pixels or the current index. EnableDraw(2) comes before the pixel
 * checks, as the colours belong to that draw type. The custom look is static and shared by the
 * controls, so its test clears it again.
 */
#include "controls/EnTabCtrl.h"
#include "widgets/SystemColors.h"

#include "ControlsFixture.h"

#include <QTabWidget>

namespace {

class EnTabs : public fmtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        for (const char* t : {"Law", "Range", "Graph", "Help", "More", "Last"})
            m_tabs.addTab(QString::fromLatin1(t));
        m_tabs.resize(480, 30);
    }
    // A point inside tab `i` clear of its edges and its text.
    QPoint facePoint(int i) const {
        const QRect r = m_tabs.tabRect(i);
        return {r.left() + 2, r.top() + 2};
    }
    CEnTabCtrl m_tabs;
};

TEST_F(EnTabs, EnableDrawRefusesUnknownTypes) {
    EXPECT_TRUE(m_tabs.EnableDraw(2));
    // A refused type changes nothing: drawType() is still 2 after both failed calls.
    EXPECT_FALSE(m_tabs.EnableDraw(3));
    EXPECT_FALSE(m_tabs.EnableDraw(-1));
    EXPECT_EQ(m_tabs.drawType(), 2);
    EXPECT_TRUE(m_tabs.EnableDraw(0));
    EXPECT_FALSE(m_tabs.ownerDrawStyle());
}

TEST_F(EnTabs, FacesFollowPositionFlagAndColour) {
    m_tabs.EnableDraw(2);
    // The flag is set without an update(); the grab in pixelAt paints the tabs with the current
    // flags.
    m_tabs.m_bTabEnabled[1] = 0;
    m_tabs.setCurrentIndex(0);
    EXPECT_EQ(pixelAt(m_tabs, facePoint(1)), 0xE0E0E0u);                // disabled: grey
    EXPECT_EQ(pixelAt(m_tabs, facePoint(2)), 0x00B0FFu);                // orange
    EXPECT_EQ(pixelAt(m_tabs, facePoint(4)), controls::GetSysColor(controls::kColorBtnFace));
    m_tabs.SetBkgndColor(0x00A08000);
    EXPECT_EQ(pixelAt(m_tabs, facePoint(4)), 0xA08000u);
    m_tabs.setCurrentIndex(4);
    // The selected face has each colour byte raised by half: 0xA0 (160) becomes 0xF0 (240), 0x80
    // (128) becomes 0xC0 (192), and 0 stays 0.
    EXPECT_EQ(pixelAt(m_tabs, facePoint(4) + QPoint(0, 2)), 0xF0C000u);  // lighter when selected
}

TEST_F(EnTabs, SelectedTabRisesAboveItsNeighbours) {
    m_tabs.EnableDraw(2);
    m_tabs.SetBkgndColor(0x00A08000);
    m_tabs.setCurrentIndex(4);
    const QRect selected = m_tabs.tabRect(4);
    const QRect other = m_tabs.tabRect(5);
    const QColor background = m_tabs.palette().color(QPalette::Window);
    // The selected tab's face reaches the top row; its neighbour starts two rows lower.
    EXPECT_NE(m_tabs.grab().toImage().pixelColor(selected.center().x(), 1), background);
    EXPECT_EQ(m_tabs.grab().toImage().pixelColor(other.center().x(), 1), background);
    EXPECT_NE(m_tabs.grab().toImage().pixelColor(other.center().x(), 3), background);
}

TEST_F(EnTabs, DisabledTabStaysCurrentButCannotBeChosen) {
    ASSERT_TRUE(showActive(m_tabs));
    m_tabs.setCurrentIndex(0);
    // The flag is checked when a tab is to be chosen, not when it is set. So tab 0 stays current
    // while disabled, can be left for tab 2, and then cannot be chosen again.
    m_tabs.m_bTabEnabled[0] = 0;  // greying the current tab does not move it
    m_tabs.m_bTabEnabled[1] = 0;
    EXPECT_EQ(m_tabs.currentIndex(), 0);
    m_tabs.setCurrentIndex(2);
    EXPECT_EQ(m_tabs.currentIndex(), 2);
    QTest::mouseClick(&m_tabs, Qt::LeftButton, {}, m_tabs.tabRect(1).center());
    EXPECT_EQ(m_tabs.currentIndex(), 2);
    m_tabs.setCurrentIndex(0);  // program changes are vetoed the same way
    EXPECT_EQ(m_tabs.currentIndex(), 2);
    m_tabs.m_bTabEnabled[1] = 1;
    QTest::mouseClick(&m_tabs, Qt::LeftButton, {}, m_tabs.tabRect(1).center());
    EXPECT_EQ(m_tabs.currentIndex(), 1);
}

// A control built while the look is on gets the owner-draw style. Switching the look off resets
// the shared value to 0, whatever is passed with it, but does not take the style from a control
// that has it.
TEST_F(EnTabs, CustomLookIsSharedAndCanBeCleared) {
    CEnTabCtrl::EnableCustomLook(true, 0x17);
    CEnTabCtrl later;
    EXPECT_TRUE(later.ownerDrawStyle());
    EXPECT_EQ(CEnTabCtrl::customLook(), 0x17u);
    CEnTabCtrl::EnableCustomLook(false, 0x17);
    EXPECT_EQ(CEnTabCtrl::customLook(), 0u);
    EXPECT_TRUE(later.ownerDrawStyle());
}

}  // namespace
