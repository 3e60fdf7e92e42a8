// CxSkinButton offscreen: the main Start/Stop buttons through EnableButton (gates, rows, busy,
// the Stop face), EnableButton from many threads, skins, types and the radio group.
#include "ControlsFixture.h"

#include "controls/CxSkinButton.h"
#include "controls/SkinBitmaps.h"
#include "widgets/SystemColors.h"
#include "core/FlowmillApp.h"

#include <QElapsedTimer>
#include <QPainter>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

using namespace controls;

namespace {
// Puts Start, Stop and Start All on one page and registers them with CxSkinButton's static
// setters, together with a source that supplies the inputs for each update. A test changes
// m_inputs or the flags of theApp, calls EnableButton on one of the three, then checks the texts,
// the enabled states and the row number in g_MainButtonsState.
class MainButtonsTest : public fmtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        m_page = std::make_unique<QWidget>();
        m_page->resize(400, 200);
        m_start = new CxSkinButton(m_page.get());
        m_start->setGeometry(10, 10, 150, 50);
        m_start->setText(QStringLiteral("Start Sender and\nReceiver"));
        m_stop = new CxSkinButton(m_page.get());
        m_stop->setGeometry(170, 10, 150, 50);
        m_stop->setText(QStringLiteral("Stop Sender and\nReceiver"));
        m_startAll = new CxSkinButton(m_page.get());
        m_startAll->setGeometry(10, 100, 100, 24);
        CxSkinButton::SetMainButtons(m_start, m_stop);
        CxSkinButton::SetStartAllConnectionsButton(m_startAll);
        // The two theApp flags and the busy flag are read at the time of the call and overwrite
        // the copy of m_inputs, so setting those three in m_inputs has no effect. The call count
        // lets tests tell whether an update ran at all.
        CxSkinButton::SetMainButtonsSource([this] {
            ++m_sourceCalls;
            MainButtonsInputs in = m_inputs;
            in.stopRequested = theApp.m_bStopRequested.load() != 0;
            in.started = theApp.m_bStarted.load() != 0;
            in.busy = m_start->m_busy.load() != 0;
            return in;
        });
        // This global outlives a test, so a row left by the previous one must not be mistaken for
        // a result of this one.
        g_MainButtonsState = kNoMainButtonsRow;
        theApp.m_bStarted = 1;
        theApp.m_bStopRequested = 0;
        // Row 12: receiver able to start, one startable idle sender, Unitary mode.
        m_inputs.receiverPageExists = true;
        m_inputs.canStartAnyReceiver = true;
        m_inputs.startableIdleSenders = 1;
        m_inputs.unitaryMode = true;
    }
    // The registrations are static and outlive the fixture. They are cleared before m_page.reset()
    // deletes the buttons they point to, and before the source's captured this becomes invalid.
    void TearDown() override {
        CxSkinButton::SetMainButtonsSource(nullptr);
        CxSkinButton::SetMainButtons(nullptr, nullptr);
        CxSkinButton::SetStartAllConnectionsButton(nullptr);
        theApp.m_bStarted = 0;
        m_page.reset();
        ControlsTest::TearDown();
    }

    std::unique_ptr<QWidget> m_page;
    CxSkinButton* m_start = nullptr;
    CxSkinButton* m_stop = nullptr;
    CxSkinButton* m_startAll = nullptr;
    MainButtonsInputs m_inputs;
    std::atomic<int> m_sourceCalls{0};
};
}  // namespace

using SkinButtonTest = fmtest::ControlsTest;

TEST_F(MainButtonsTest, NothingChangesBeforeStartUpEnds) {
    // With m_bStarted at 0 EnableButton returns before it asks the source: the call count stays 0,
    // the text keeps its first line break, and Start All stays enabled although false was passed.
    theApp.m_bStarted = 0;
    m_start->EnableButton(false);
    m_startAll->EnableButton(false);
    EXPECT_EQ(m_start->text(), QStringLiteral("Start Sender and\nReceiver"));
    EXPECT_TRUE(m_startAll->isEnabled());
    EXPECT_EQ(m_sourceCalls.load(), 0);
}

TEST_F(MainButtonsTest, OneStartableIdleSenderAppliesRow12) {
    // Neither the argument nor the button called decides the result: true is passed to Stop, yet
    // Stop ends up disabled because row 12 says so. The line break moves from after "and" to
    // before it, which shows that the texts were rewritten.
    m_stop->EnableButton(true);
    EXPECT_EQ(m_start->text(), QStringLiteral("Start Sender\nand Receiver"));
    EXPECT_TRUE(m_start->isEnabled());
    EXPECT_EQ(m_stop->text(), QStringLiteral("Stop Sender\nand Receiver"));
    EXPECT_FALSE(m_stop->isEnabled());
    EXPECT_EQ(g_MainButtonsState, 12);
}

TEST_F(MainButtonsTest, BusyDisablesBothAndTheSameRowIsAppliedAgainAfterwards) {
    m_start->EnableButton(true);
    ASSERT_EQ(g_MainButtonsState, 12);
    // Busy disables both buttons but keeps the text, and puts the row back to kNoMainButtonsRow.
    // With row 12 no longer recorded as applied, the update after busy ends can apply the same row
    // and enable Start again.
    m_start->m_busy = 1;
    m_start->EnableButton(true);
    EXPECT_FALSE(m_start->isEnabled());
    EXPECT_FALSE(m_stop->isEnabled());
    EXPECT_EQ(m_start->text(), QStringLiteral("Start Sender\nand Receiver"));
    EXPECT_EQ(g_MainButtonsState, kNoMainButtonsRow);
    m_start->m_busy = 0;
    m_start->EnableButton(false);
    EXPECT_TRUE(m_start->isEnabled());
    EXPECT_EQ(g_MainButtonsState, 12);
}

TEST_F(MainButtonsTest, SenderWindingDownDisablesStartAll) {
    // Nothing can be started and activeSenders is still 0, but anySenderActive is set: that
    // combination gives row 4, where Stop names the receiver alone.
    m_inputs.startableIdleSenders = 0;
    m_inputs.anySenderActive = true;  // row 4
    m_start->EnableButton(true);
    EXPECT_EQ(g_MainButtonsState, 4);
    EXPECT_FALSE(m_startAll->isEnabled());
    EXPECT_EQ(m_stop->text(), QStringLiteral("Stop Receiver"));
}

TEST_F(MainButtonsTest, StopFaceFollowsItsEnabledState) {
    m_start->EnableButton(true);  // row 12: Stop off
    ASSERT_FALSE(m_stop->isEnabled());
    // startableIdleSenders is still 1 from SetUp, so one active sender beside it moves the result
    // from row 12 to row 9.
    m_inputs.activeSenders = 1;
    m_inputs.anySenderActive = true;  // row 9: Stop on
    m_start->EnableButton(true);
    ASSERT_TRUE(m_stop->isEnabled());
    EXPECT_EQ(m_stop->m_crFace, 0xFCFCF8u);
    EXPECT_EQ(m_stop->m_crText, kNavy);
    EXPECT_EQ(pixelAt(*m_stop, {5, 45}), 0xFCFCF8u);
    m_inputs.activeSenders = 0;
    m_inputs.anySenderActive = false;  // row 12: Stop off
    m_start->EnableButton(true);
    ASSERT_FALSE(m_stop->isEnabled());
    EXPECT_EQ(pixelAt(*m_stop, {5, 45}), GetSysColor(kColorBtnFace));
}

// Worker threads call EnableButton while this thread runs the event loop. The inputs stay fixed
// during the run, so whatever the order of the calls, the end state must be row 9.
TEST_F(MainButtonsTest, ThousandsOfCallsFromSixteenThreadsEndInOneRightState) {
    m_inputs.activeSenders = 1;
    m_inputs.anySenderActive = true;  // row 9
    constexpr int kThreads = 16;
    constexpr int kCallsPerThread = 625;  // 10,000 calls
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &finished] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                // Spreads the calls over the three buttons, with neighbouring threads out of step.
                // In thread 0, i = 0 takes Start All, 1 takes Stop and 2 takes Start; in thread 1,
                // i = 1 takes Start and 2 takes Stop.
                CxSkinButton* b = (i % 3 == 0) ? m_startAll : ((i + t) % 2 == 0 ? m_start : m_stop);
                b->EnableButton(false);
            }
            ++finished;
        });
    }
    int pumps = 0;
    QElapsedTimer waited;
    waited.start();
    // Updates queued by the workers run here, so this thread must not simply block in join().
    // After 30 seconds the loop gives up pumping.
    while (finished.load() < kThreads && waited.elapsed() < 30000) {
        QApplication::processEvents();
        ++pumps;
    }
    for (std::thread& th : threads) {
        th.join();
    }
    // A worker may have queued an update after the loop's last turn; this extra turn runs it
    // before the results are read.
    QApplication::processEvents();
    ++pumps;
    EXPECT_EQ(m_start->text(), QStringLiteral("Start Sender\nand Receiver"));
    EXPECT_TRUE(m_start->isEnabled());
    EXPECT_EQ(m_stop->text(), QStringLiteral("Stop Sender"));
    EXPECT_TRUE(m_stop->isEnabled());
    EXPECT_FALSE(m_startAll->isEnabled());
    EXPECT_EQ(g_MainButtonsState, 9);
    // Coalesced: at most one queued update ran per turn of the event loop.
    EXPECT_GE(m_sourceCalls.load(), 1);
    EXPECT_LE(m_sourceCalls.load(), pumps);
}

TEST_F(SkinButtonTest, PlainButtonEnablesAndAnswersWhetherItWasDisabled) {
    theApp.m_bStarted = 1;
    CxSkinButton b;
    // The return value describes the state before the call: false because the new button was
    // enabled, then true because the first call had disabled it.
    EXPECT_FALSE(b.EnableButton(false));
    EXPECT_FALSE(b.isEnabled());
    EXPECT_TRUE(b.EnableButton(true));
    EXPECT_TRUE(b.isEnabled());
    // While a stop is requested a plain button ignores the call and stays enabled. The flags are
    // global, so they are set back at the end of the test.
    theApp.m_bStopRequested = 1;
    b.EnableButton(false);
    EXPECT_TRUE(b.isEnabled());
    theApp.m_bStopRequested = 0;
    theApp.m_bStarted = 0;
}

struct TypeCase {
    const char* name;
    std::uint32_t style;
    int type;
};
// Lets GoogleTest print a case by its name instead of the bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }
class SkinButtonType : public ::testing::TestWithParam<TypeCase> {};
TEST_P(SkinButtonType, FromTheButtonStyle) {
    EXPECT_EQ(CxSkinButton::typeFromStyle(GetParam().style), GetParam().type);
}
// The type follows from the low bits of the style: 0x2 and 0x3 both give 2, 0x4 and 0x9 both give
// 4, and 0x50010000 ends in 0 and so gives 0.
INSTANTIATE_TEST_SUITE_P(Styles, SkinButtonType, ::testing::Values(
    TypeCase{"push", 0x0, 0}, TypeCase{"default_push", 0x1, 0}, TypeCase{"check_box", 0x2, 2},
    TypeCase{"auto_check_box", 0x3, 2}, TypeCase{"radio", 0x4, 4}, TypeCase{"auto_radio", 0x9, 4},
    TypeCase{"owner_draw_bits_ignored", 0x50010000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkinButtonTest, RadioCheckedUnchecksItsGroup) {
    QWidget dlg;
    std::vector<CxSkinButton*> radios;
    for (int i = 0; i < 3; ++i) {
        radios.push_back(new CxSkinButton(&dlg));
        radios.back()->PreSubclassWindow(0x9);
    }
    auto* otherGroup = new CxSkinButton(&dlg);
    otherGroup->PreSubclassWindow(0x9);
    otherGroup->m_radioGroup = 1;
    otherGroup->SetCheck(true);
    radios[0]->SetCheck(true);
    // Events are processed after each SetCheck, so that anything it queued for the rest of the
    // group has run before the states are read.
    QApplication::processEvents();
    radios[1]->SetCheck(true);
    QApplication::processEvents();
    EXPECT_FALSE(radios[0]->GetCheck());
    EXPECT_TRUE(radios[1]->GetCheck());
    EXPECT_FALSE(radios[2]->GetCheck());
    EXPECT_TRUE(otherGroup->GetCheck());
    // Without PreSubclassWindow this button is not made a radio or check box, and SetCheck leaves
    // it unchecked.
    CxSkinButton push(&dlg);
    push.SetCheck(true);
    EXPECT_FALSE(push.GetCheck());
}

TEST_F(SkinButtonTest, CheckBoxTogglesOnClickAndSpace) {
    QWidget dlg;
    auto* box = new CxSkinButton(&dlg);
    box->setGeometry(0, 0, 80, 24);
    box->PreSubclassWindow(0x3);
    ASSERT_TRUE(showActive(dlg));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->GetCheck());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->GetCheck());
}

TEST_F(SkinButtonTest, SkinClampsAndMaskShapesTheWindow) {
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    // The temporary painter ends with this statement, so the image is complete when it is turned
    // into a pixmap below.
    QPainter(&mask).fillRect(0, 0, 8, 10, Qt::black);
    RegisterSkinBitmap(9001, QPixmap::fromImage(mask));
    CxSkinButton b;
    b.resize(60, 30);
    // Draw mode 7 is clamped to 2 and focus margin -4 to 0. The fourth argument, 0, gives no
    // disabled bitmap, so the normal one is used in its place.
    b.SetSkin(kRowButtonBitmap, kRowButtonBitmap, kRowButtonBitmap, 0, kRowButtonBitmap, 0, 7, 1, -4);
    EXPECT_EQ(b.m_nDrawMode, 2);
    EXPECT_EQ(b.m_nFocusMargin, 0);
    EXPECT_EQ(b.m_bmpDisabled.toImage(), b.m_bmpNormal.toImage());
    // Mode -3 is clamped to 0. The mask shrinks the button from 60 x 30 to its own 20 x 10, and
    // its black part, the left 8 columns, becomes the window's region.
    b.SetSkin(kRowButtonBitmap, 0, 0, kRowButtonDisabledBitmap, 0, 9001, -3, 1, 0);
    EXPECT_EQ(b.m_nDrawMode, 0);
    EXPECT_EQ(b.size(), QSize(20, 10));
    EXPECT_EQ(b.m_hRegion, QRegion(0, 0, 8, 10));
    EXPECT_EQ(RegionFromMask(QImage()), QRegion());
}
