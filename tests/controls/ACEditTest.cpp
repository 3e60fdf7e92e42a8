// The auto-complete address field and its list, offscreen: completion, history, navigation,
// focus, program writes, colours and the row state read by other threads.
#include "ControlsFixture.h"

#include "controls/ACEdit.h"
#include "controls/ACListWnd.h"
#include "controls/AddressHistory.h"
#include "core/FlowmillApp.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <atomic>
#include <thread>

using namespace controls;

namespace {
// A hidden list counts as empty even if it still holds entries, so comparing with {} checks that
// the list is closed.
QStringList shown(const CACEdit& e) {
    return e.m_DropList->isVisible() ? e.m_DropList->displayList() : QStringList();
}
}  // namespace

class ACEditTest : public fmtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // An application-wide switch: without it typing opens no list, and TearDown clears it so
        // that later tests start with it off.
        theApp.m_bAutoCompleteActive = 1;
        m_dlg = makeDialog();
        // The dialog owns both fields as their Qt parent, so the plain pointers are never deleted
        // by hand.
        m_field = new CACEdit(m_dlg.get());
        m_field->setGeometry(10, 10, 200, 22);
        setCtrlId(*m_field, 1003);
        m_field->setRowState(&m_row);
        m_other = new QLineEdit(m_dlg.get());
        m_other->setGeometry(10, 60, 100, 22);
        // Neither sorted nor in one case, so the tests can tell the list's order from the order of
        // entry.
        for (const char* h : {"Host2", "alpha", "HOST1", "house"}) {
            m_history.add(QString::fromLatin1(h));
        }
        m_field->Init(&m_history);
        m_field->SetMode(16);
        ASSERT_TRUE(focus(*m_field));
    }
    void TearDown() override {
        // The field points at m_row and m_history, so the dialog goes first, while both still
        // exist.
        m_dlg.reset();
        theApp.m_bAutoCompleteActive = 0;
        ControlsTest::TearDown();
    }

    AddressRowState m_row;
    AddressHistory m_history;
    std::unique_ptr<QDialog> m_dlg;
    CACEdit* m_field = nullptr;
    QLineEdit* m_other = nullptr;
};

namespace {
struct CompleteCase {
    const char* name;
    const char* typed;
    QStringList want;
};
class Completion : public ACEditTest, public ::testing::WithParamInterface<CompleteCase> {};
}  // namespace
TEST_P(Completion, PrefixMatchesSortedCaseInsensitive) {
    const CompleteCase& c = GetParam();
    // Keys arrive one by one and the list follows each of them: in no_match_hides the h opens it
    // and the x must close it again.
    QTest::keyClicks(m_field, QString::fromLatin1(c.typed));
    EXPECT_EQ(shown(*m_field), c.want);
}
// Sorting ignores case: host1 and host2 come before house because s is before u. "HOS" therefore
// loses house, while "ost" occurs inside HOST1 but does not start it. An entry typed in full is
// still offered.
INSTANTIATE_TEST_SUITE_P(Cases, Completion, ::testing::Values(
    CompleteCase{"lower_prefix", "ho", {"HOST1", "Host2", "house"}},
    CompleteCase{"upper_prefix", "HOS", {"HOST1", "Host2"}},
    CompleteCase{"single", "a", {"alpha"}},
    CompleteCase{"whole_entry", "house", {"house"}},
    CompleteCase{"no_match_hides", "hx", {}},
    CompleteCase{"inside_is_no_prefix", "ost", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ACEditTest, EmptyingTheFieldHidesTheList) {
    QTest::keyClicks(m_field, QStringLiteral("h"));
    ASSERT_TRUE(m_field->m_DropList->isVisible());
    QTest::keyClick(m_field, Qt::Key_Backspace);
    EXPECT_FALSE(m_field->m_DropList->isVisible());
}

TEST(AddressHistoryTest, NoDuplicatesNoBlanksAtMostThirty) {
    AddressHistory h;
    EXPECT_TRUE(h.add(QStringLiteral("a")));
    // Duplicates are compared with case, unlike completion, so "a" and "A" are two entries.
    EXPECT_TRUE(h.add(QStringLiteral("A")));
    EXPECT_FALSE(h.add(QStringLiteral("a")));
    EXPECT_FALSE(h.add(QString()));
    EXPECT_FALSE(h.add(QStringLiteral(" ")));
    EXPECT_EQ(h.entries(), (QStringList{"a", "A"}));
    for (int i = 0; i < 40; ++i) {
        h.add(QStringLiteral("10.0.0.%1").arg(i));
    }
    ASSERT_EQ(h.size(), AddressHistory::kMaxEntries);
    EXPECT_EQ(h.entries().first(), QStringLiteral("10.0.0.10"));  // oldest dropped first
    EXPECT_EQ(h.entries().last(), QStringLiteral("10.0.0.39"));
    // A refused duplicate must not push out the oldest entry, which the two checks after it
    // confirm.
    EXPECT_FALSE(h.add(QStringLiteral("10.0.0.20")));  // full: still no duplicate
    EXPECT_EQ(h.size(), AddressHistory::kMaxEntries);
    EXPECT_EQ(h.entries().first(), QStringLiteral("10.0.0.10"));
}

TEST_F(ACEditTest, AddSearchStringSharesThePageHistory) {
    auto* second = new CACEdit(m_dlg.get());
    // Both fields now work on one history, so the second "hotel" is a duplicate and the count goes
    // from 4 to 5, not 6.
    second->SetMode(16, &m_history);
    second->AddSearchString(QStringLiteral("hotel"));
    m_field->AddSearchString(QStringLiteral("hotel"));
    EXPECT_EQ(m_history.size(), 5);
    QTest::keyClicks(m_field, QStringLiteral("hot"));
    EXPECT_EQ(shown(*m_field), (QStringList{"hotel"}));
    // Empties the shared history, not a copy kept by this field, and closes the open list.
    m_field->RemoveSearchAll();
    EXPECT_EQ(m_history.size(), 0);
    EXPECT_FALSE(m_field->m_DropList->isVisible());
}

TEST_F(ACEditTest, ArrowsWrapAndWriteTheEntry) {
    // The list is HOST1, Host2, house; the keys below move through these three rows.
    QTest::keyClicks(m_field, QStringLiteral("ho"));
    QTest::keyClick(m_field, Qt::Key_Down);
    EXPECT_EQ(m_field->text(), QStringLiteral("HOST1"));
    EXPECT_EQ(m_field->m_DropList->selItem(), 0);
    // If writing HOST1 into the field filtered the list again, one row would be left and Up could
    // not wrap round to house.
    EXPECT_TRUE(m_field->m_DropList->isVisible());  // the written entry matches nothing anew
    QTest::keyClick(m_field, Qt::Key_Up);  // first -> last
    EXPECT_EQ(m_field->text(), QStringLiteral("house"));
    QTest::keyClick(m_field, Qt::Key_Down);  // last -> first
    EXPECT_EQ(m_field->text(), QStringLiteral("HOST1"));
    QTest::keyClick(m_field, Qt::Key_End);
    EXPECT_EQ(m_field->text(), QStringLiteral("house"));
    QTest::keyClick(m_field, Qt::Key_PageUp);  // near the top: the first
    EXPECT_EQ(m_field->text(), QStringLiteral("HOST1"));
    // The caret stands behind the five characters of HOST1, so typing goes on at the end.
    EXPECT_EQ(m_field->cursorPosition(), 5);
}

TEST_F(ACEditTest, EscapeAndReturnOnlyCloseTheList) {
    auto* ok = qobject_cast<QPushButton*>(okButton(*m_dlg));
    // Makes the OK button react to a Return that the field does not use up, so the click count
    // shows who handled the key.
    ok->setDefault(true);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClicks(m_field, QStringLiteral("ho"));
    QTest::keyClick(m_field, Qt::Key_Return);
    EXPECT_FALSE(m_field->m_DropList->isVisible());
    EXPECT_EQ(clicks, 0);
    // Return takes no entry over: the typed text stays.
    EXPECT_EQ(m_field->text(), QStringLiteral("ho"));
    // "hou" still matches house, which opens the list again for the Escape check.
    QTest::keyClicks(m_field, QStringLiteral("u"));
    ASSERT_TRUE(m_field->m_DropList->isVisible());
    // A QDialog closes on an Escape that reaches it, so the field must use up this one.
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_FALSE(m_field->m_DropList->isVisible());
    EXPECT_TRUE(m_dlg->isVisible());
    QTest::keyClick(m_field, Qt::Key_Return);  // list closed: the dialog's default button
    EXPECT_EQ(clicks, 1);
}

TEST_F(ACEditTest, DownInEmptyFieldShowsWholeHistorySorted) {
    QTest::keyClick(m_field, Qt::Key_Down);
    EXPECT_EQ(shown(*m_field), (QStringList{"alpha", "HOST1", "Host2", "house"}));
    // The first Down just opens the list; no entry is selected or written yet.
    EXPECT_EQ(m_field->text(), QString());
    m_field->m_DropList->hide();
    // "ab" starts no entry and a program write opens no list, so End has no list to act on and
    // moves the caret from 0 to 2.
    m_field->SetProgramText(QStringLiteral("ab"));
    m_field->setCursorPosition(0);
    QTest::keyClick(m_field, Qt::Key_End);  // non-empty: a plain caret move
    EXPECT_FALSE(m_field->m_DropList->isVisible());
    EXPECT_EQ(m_field->cursorPosition(), 2);
}

TEST_F(ACEditTest, PopupNeverStealsFocusAndClickPicks) {
    QTest::keyClicks(m_field, QStringLiteral("ho"));
    CACListWnd* list = m_field->m_DropList;
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(m_field->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), m_dlg.get());
    // The middle of the second row, counted from the list's top edge. With rows of 16 pixels and a
    // border of 1, y is 16 + 8 + 1 = 25, inside the row from 17 to 32.
    const QPoint second(10, list->itemHeight() + list->itemHeight() / 2 + CACListWnd::kBorder);
    QTest::mouseMove(list, second);
    QTest::mouseClick(list, Qt::LeftButton, {}, second);
    EXPECT_EQ(m_field->text(), QStringLiteral("Host2"));
    EXPECT_TRUE(m_field->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), m_dlg.get());
    // The list may close a little after the click, so the test polls while events are handled.
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 3000));
}

TEST_F(ACEditTest, ProgramWritesNeverOpenTheList) {
    m_field->SetProgramText(QStringLiteral("house"));
    EXPECT_FALSE(m_field->m_DropList->isVisible());
    EXPECT_EQ(m_row.m_bSkipNextAutoComplete, 0);
    // QLineEdit sends no textChanged when the text stays the same. A flag cleared just by that
    // signal would stay set and swallow the next typed key, which the lines below try out.
    m_field->SetProgramText(QStringLiteral("house"));  // unchanged: the flag is still consumed
    EXPECT_EQ(m_row.m_bSkipNextAutoComplete, 0);
    // With everything selected the h replaces "house" and counts as typing, so the list opens.
    m_field->selectAll();
    QTest::keyClicks(m_field, QStringLiteral("h"));
    EXPECT_TRUE(m_field->m_DropList->isVisible());
}

TEST_F(ACEditTest, InactiveAutoCompleteStillMarksTheRow) {
    theApp.m_bAutoCompleteActive = 0;
    // Set to the opposite of what typing must leave behind, so the checks below see a real change.
    m_row.m_bCheckPending = 0;
    m_row.m_bInvalidShown = 1;
    QTest::keyClicks(m_field, QStringLiteral("ho"));
    EXPECT_FALSE(m_field->m_DropList->isVisible());
    // Typing asks for a new check of the row and takes back the shown error even with completion
    // switched off.
    EXPECT_EQ(m_row.m_bCheckPending, 1);
    EXPECT_EQ(m_row.m_bInvalidShown, 0);
    QTest::keyClick(m_field, Qt::Key_Home);  // a plain caret move
    EXPECT_EQ(m_field->cursorPosition(), 0);
    EXPECT_FALSE(m_field->m_DropList->isVisible());
}

TEST_F(ACEditTest, EightRowsAtMostWithScrollBarBeyond) {
    // 4 + 8 entries stay below the history's limit of 30, so nothing is dropped.
    for (int i = 1; i <= 8; ++i) {
        m_history.add(QStringLiteral("10.1.1.%1").arg(i));
    }
    QTest::keyClicks(m_field, QStringLiteral("10"));
    CACListWnd* list = m_field->m_DropList;
    EXPECT_EQ(list->displayList().size(), 8);
    EXPECT_FALSE(list->scrollBarShown());
    m_history.add(QStringLiteral("10.1.1.9"));
    // Emptying the field and typing again builds the list anew, now with the ninth entry.
    m_field->SetProgramText(QString());
    QTest::keyClicks(m_field, QStringLiteral("10"));
    EXPECT_EQ(list->displayList().size(), 9);
    EXPECT_TRUE(list->scrollBarShown());
    EXPECT_EQ(list->visibleItems(), 8);
    // The 2 is the border, one pixel above and one below the eight rows.
    EXPECT_EQ(list->height(), 8 * list->itemHeight() + 2);
    EXPECT_EQ(list->width(), m_field->width());
    QTest::keyClick(m_field, Qt::Key_End);  // the last entry scrolls into view
    // The last of 9 entries has index 8; with 8 rows visible the top must be 9 - 8 = 1.
    EXPECT_EQ(list->topIndex(), 1);
    EXPECT_EQ(m_field->text(), QStringLiteral("10.1.1.9"));
}

TEST_F(ACEditTest, MovingTheDialogHidesTheList) {
    QTest::keyClicks(m_field, QStringLiteral("ho"));
    CACListWnd* list = m_field->m_DropList;
    ASSERT_TRUE(list->isVisible());
    // The list is a popup placed by screen position, so it would be left behind if it stayed open.
    m_dlg->move(m_dlg->pos() + QPoint(40, 30));
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 2000));
}

TEST_F(ACEditTest, LeavingTheFieldClosesTheList) {
    QTest::keyClicks(m_field, QStringLiteral("ho"));
    ASSERT_TRUE(m_field->m_DropList->isVisible());
    m_other->setFocus(Qt::TabFocusReason);
    // Checked without waiting: the list must be closed by the time setFocus returns.
    EXPECT_FALSE(m_field->m_DropList->isVisible());
}

TEST_F(ACEditTest, RedOnlyWhenBothInvalidFlagsAreSet) {
    // Four dense digits, so that red text gives well over the 20 pixels asked for below.
    m_field->SetProgramText(QStringLiteral("8888"));
    // The field is looked at without focus, so neither caret nor focus colours disturb the count.
    m_other->setFocus();
    // The 200 x 22 field less 2 pixels on each side is 196 x 18; half of that, 1764 pixels, must
    // show the row colour, which leaves room for the text.
    const int inner = 196 * 18 / 2;
    EXPECT_GT(countPixels(*m_field, kRowLight), inner);
    auto redPixels = [this] {
        const QImage img = m_field->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Red has to lead both other channels by more than 50, so grey edges of black
                // text, with their nearly equal channels, do not count.
                n += (c.red() > c.green() + 50 && c.red() > c.blue() + 50) ? 1 : 0;
            }
        }
        return n;
    };
    m_row.m_bInvalidShown = 1;
    // One flag alone changes nothing; the text turns red once the second is set as well.
    EXPECT_EQ(redPixels(), 0);
    m_row.m_bAddressUnusable = 1;
    EXPECT_GT(redPixels(), 20);
    // The control id picks the shade of the row: 1238 gets the dark one, 1251 the light one. The
    // last case shows that the row shade can give way to white.
    EXPECT_EQ(computeAddressFieldColors(1238, false, false).background, kRowDark);
    EXPECT_EQ(computeAddressFieldColors(1251, false, false).background, kRowLight);
    EXPECT_EQ(computeAddressFieldColors(1253, true, true).background, kWhite);
}

TEST_F(ACEditTest, ShowsTheRowTooltip) {
    m_row.setToolTipText("Address: 10.0.0.1");
    // Sent straight to the field, so the test need not hover and wait for the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), m_field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_field, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Address: 10.0.0.1"));
    // The tooltip belongs to the whole application and would otherwise still show in later tests.
    QToolTip::hideText();
}

TEST_F(ACEditTest, RowStateReadOnAnotherThreadIsNeverTorn) {
    // The row check stand-in writes the parts from the typed text; a thread reads them meanwhile.
    QObject::connect(m_field, &QLineEdit::textChanged, [this](const QString& t) {
        AddressParts p;
        // The values below all follow from the text length n, so a mix of two writes gives itself
        // away. For n = 8 the tooltip has 8 characters, the IPv4 value is 24 and the array
        // elements are 8.
        const auto n = static_cast<std::uint32_t>(t.size());
        p.m_ToolTipText = std::string(n, 'x');
        p.m_InterfaceIndex = n;
        p.m_InterfaceIPv4 = n * 3;
        p.m_InterfaceIPv6.fill(static_cast<std::uint8_t>(n));
        p.m_ZoneIndices.fill(n);
        m_row.setParts(std::move(p));
    });
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // Takes one copy and checks that; asking the row again for each value could mix two
            // writes without any tearing.
            const AddressParts p = m_row.parts();
            const std::uint32_t n = p.m_InterfaceIndex;
            // The last array elements are compared, as a copy cut short would miss those. Parts
            // read before the first key must fit too.
            const bool whole = p.m_ToolTipText.size() == n && p.m_InterfaceIPv4 == n * 3 &&
                               p.m_InterfaceIPv6[15] == static_cast<std::uint8_t>(n) && p.m_ZoneIndices[15] == n;
            torn += whole ? 0 : 1;
            (void)m_row.m_bCheckPending.load();
            ++reads;
        }
    });
    // Makes sure the reader is at work before the writes begin. The result is kept rather than
    // asserted: leaving the test here would destroy a thread that was not joined, which ends the
    // process.
    const bool readerRunning = QTest::qWaitFor([&reads] { return reads > 0; }, 2000);
    // The eight keys of a round take n from 1 to 8, so neighbouring writes differ and a mix can be
    // seen.
    for (int round = 0; round < 20; ++round) {
        QTest::keyClicks(m_field, QStringLiteral("10.0.0.1"));
        m_field->SetProgramText(QString());
    }
    // The reader loops until it sees this, so it must come before join().
    stop = true;
    reader.join();
    EXPECT_TRUE(readerRunning);
    EXPECT_EQ(torn, 0);
}
