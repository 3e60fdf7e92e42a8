// The column chooser: its lists as a model (groups, name order, the OK rule, damaged slots) and
// the dialog offscreen driven through its buttons (limits, colours, moves, what OK writes).
#include "mainwindow/CChooseColumns.h"
#include "mainwindow/ColumnChoice.h"

#include "core/Context.h"
#include "widgets/ColorRef.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns statistic indexes into names, keeping their order, so that a failed comparison prints
// readable text.
std::vector<std::string> names(const ColumnChoice& c, const std::vector<int>& indexes) {
    std::vector<std::string> out;
    for (const int i : indexes) out.push_back(c.name(i));
    return out;
}

// The widget counterpart of names(): the texts of a list from top to bottom.
std::vector<std::string> items(const QListWidget& lst) {
    std::vector<std::string> out;
    for (int r = 0; r < lst.count(); ++r) out.push_back(lst.item(r)->text().toStdString());
    return out;
}

// "Remaining Volume" comes before "RTT" because e sorts before t once case is ignored; a plain
// byte comparison would put the capital T first.
TEST(ColumnChoice, OtherStatisticsSortWithoutRegardToCase) {
    const ColumnChoice c(true, {});
    EXPECT_EQ(names(c, c.available(2)),
              (std::vector<std::string>{"Jitter", "Remaining Volume", "RTT", "Seq. Num. Errors", "Volume To Send"}));
    EXPECT_EQ(names(c, c.available(0)),
              (std::vector<std::string>{"Tx Packets", "Tx Pkts Throughput", "Tx Throughput", "Tx Volume"}));
    EXPECT_FALSE(c.okEnabled());  // nothing shown
}

// One row of the slot table: the saved slots given to the model and the shown list expected from
// them.
struct SlotCase {
    const char* name;
    bool sender;
    std::vector<int> slots;
    std::vector<int> shown;
};

class ColumnSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(ColumnSlots, FillTheShownList) {
    const SlotCase& s = GetParam();
    const ColumnChoice c(s.sender, s.slots);
    EXPECT_EQ(c.shown(), s.shown);
    std::size_t available = 0;
    for (int g = 0; g < ColumnChoice::kGroups; ++g) available += c.available(g).size();
    // Each of the 13 statistics is either shown or available, exactly once. In the damaged case 2
    // are shown and 11 must remain in the groups, so a bad or repeated slot may neither lose nor
    // double one.
    EXPECT_EQ(available + c.shown().size(), 13u);
}

// -1 marks an empty slot and does not end the list: in the first case the 2 after it still becomes
// the fourth column. 42 and -7 fall outside the indexes 0 to 12 and are skipped the same way.
INSTANTIATE_TEST_SUITE_P(
    Slots, ColumnSlots,
    ::testing::Values(SlotCase{"in_order", true, {0, 4, 10, -1, 2, -1, -1}, {0, 4, 10, 2}},
                      SlotCase{"damaged_slot_skipped", true, {42, 3, -7, 12, -1, -1, -1}, {3, 12}},
                      SlotCase{"repeated_statistic_once", false, {5, 5, 8, -1, -1}, {5, 8}},
                      SlotCase{"all_empty", false, {-1, -1, -1, -1, -1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Moves take positions in the shown list, not statistic indexes. From 1 2 3, moving position 2 up
// gives 1 3 2, then moving position 0 down gives 3 1 2.
TEST(ColumnChoice, MovesStopAtTheEnds) {
    ColumnChoice c(true, {1, 2, 3});
    EXPECT_FALSE(c.moveUp(0));
    EXPECT_FALSE(c.moveDown(2));
    EXPECT_TRUE(c.moveUp(2));
    EXPECT_EQ(c.shown(), (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(c.moveDown(0));
    EXPECT_EQ(c.shown(), (std::vector<int>{3, 1, 2}));
    // Three items occupy positions 0 to 2, so 3 is just past the end. The 9 given to add() is
    // likewise beyond the five entries group 2 can hold. Both calls report false.
    EXPECT_FALSE(c.remove(3));
    EXPECT_FALSE(c.add(2, 9));
}

// Runs the real dialog over g_Context, which is reset for each test because OK writes into it.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override { g_Context = MakeDefaultContext(); }

    // The dialog of one side over g_Context, initialised as it opens.
    std::unique_ptr<CChooseColumns> open(bool sender) {
        auto dlg = std::make_unique<CChooseColumns>(nullptr, g_Context);
        // The side has to be set before show(), since the title, the slots read and the limit
        // depend on it.
        dlg->m_bSenderSide = sender ? 1 : 0;
        dlg->show();
        return dlg;
    }
    // Selecting goes through the current item, as a click would, so the dialog updates its buttons
    // and explanation. A failed ASSERT here leaves only this helper, not the calling test.
    static void select(QListWidget& lst, const char* item) {
        const QList<QListWidgetItem*> found = lst.findItems(QString::fromLatin1(item), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << item;
        lst.setCurrentItem(found.front());
    }
    // Reads the active palette group and converts it, so the colour compares directly with kBlack
    // and kRed.
    static controls::ColorRef shownTextColour(const CChooseColumns& d) {
        const QColor c = d.shownList()->palette().color(QPalette::Active, QPalette::Text);
        return controls::rgb(c.red(), c.green(), c.blue());
    }
};

TEST_F(Chooser, AnEighthSenderColumnTurnsOkOffAndTheListRed) {
    // Statistics 0 to 6 fill the seven slots, exactly the limit, so OK starts enabled.
    for (int k = 0; k < 7; ++k) g_Context.senderColumns[static_cast<std::size_t>(k)] = k;
    auto d = open(true);
    EXPECT_EQ(d->shownList()->count(), 7);
    EXPECT_TRUE(d->okButton()->isEnabled());
    EXPECT_EQ(shownTextColour(*d), controls::kBlack);
    EXPECT_EQ(d->limitNote()->text().toStdString(),
              "Up to 7 columns can be selected in the \"Sender Traffic + Statistics\" tab.");

    // Going over the limit is allowed in the list itself; it is OK that blocks it, which lets the
    // user add first and remove another column afterwards.
    select(*d->availableList(1), "Rx Packets");
    ASSERT_TRUE(d->addButton()->isEnabled());
    d->addButton()->click();
    EXPECT_EQ(d->shownList()->count(), 8);
    EXPECT_FALSE(d->okButton()->isEnabled());
    EXPECT_EQ(shownTextColour(*d), controls::kRed);
    // After the move nothing is selected, hence the greyed Add button and the text that no column
    // is selected.
    EXPECT_FALSE(d->addButton()->isEnabled());
    EXPECT_EQ(d->explanation()->text(), QStringLiteral("No column has been selected."));

    select(*d->shownList(), "Tx Throughput");
    d->removeButton()->click();
    EXPECT_TRUE(d->okButton()->isEnabled());
    EXPECT_EQ(shownTextColour(*d), controls::kBlack);
}

TEST_F(Chooser, AnEmptyListTurnsOkOff) {
    g_Context.receiverColumns = {};
    g_Context.receiverColumns.fill(-1);
    // Statistic 11 is Jitter, the only column shown on the receiver side here.
    g_Context.receiverColumns[0] = 11;
    auto d = open(false);
    EXPECT_EQ(d->windowTitle(),
              QStringLiteral("Flowmill V2 - Receiver Statistics (Application Data Statistics) - Show Columns"));
    EXPECT_EQ(items(*d->shownList()), (std::vector<std::string>{"Jitter"}));
    select(*d->shownList(), "Jitter");
    // A single item moves neither way.
    EXPECT_FALSE(d->upButton()->isEnabled());
    EXPECT_FALSE(d->downButton()->isEnabled());
    d->removeButton()->click();
    EXPECT_EQ(d->shownList()->count(), 0);
    EXPECT_FALSE(d->okButton()->isEnabled());
    EXPECT_EQ(shownTextColour(*d), controls::kRed);
    // The item is back in its group, in name order.
    EXPECT_EQ(items(*d->availableList(2)),
              (std::vector<std::string>{"Data Not Echoed", "Jitter", "Remaining Volume", "Seq. Num. Errors", "Volume To Send"}));
}

// The moved item stays selected, so repeated clicks carry it on: Tx Throughput goes from row 0 to
// 1 to 2, and the buttons are worked out again at each end.
TEST_F(Chooser, MovesFollowTheSelection) {
    g_Context.senderColumns.fill(-1);
    g_Context.senderColumns[0] = 0;
    g_Context.senderColumns[1] = 10;
    g_Context.senderColumns[2] = 4;
    auto d = open(true);
    select(*d->shownList(), "Tx Throughput");
    EXPECT_FALSE(d->upButton()->isEnabled());
    EXPECT_TRUE(d->downButton()->isEnabled());
    EXPECT_TRUE(d->explanation()->text().startsWith(QStringLiteral("\"Tx Throughput\"")));
    d->downButton()->click();
    EXPECT_EQ(items(*d->shownList()), (std::vector<std::string>{"RTT", "Tx Throughput", "Rx Throughput"}));
    EXPECT_EQ(d->shownList()->currentRow(), 1);
    d->downButton()->click();
    EXPECT_EQ(d->shownList()->currentRow(), 2);
    EXPECT_TRUE(d->upButton()->isEnabled());
    EXPECT_FALSE(d->downButton()->isEnabled());
    // Selecting in an available list clears the shown selection and its buttons.
    select(*d->availableList(2), "Jitter");
    EXPECT_TRUE(d->shownList()->selectedItems().isEmpty());
    EXPECT_FALSE(d->removeButton()->isEnabled());
    EXPECT_TRUE(d->addButton()->isEnabled());
    EXPECT_TRUE(d->explanation()->text().startsWith(QStringLiteral("\"Jitter\"")));
}

// Four of the seven shown statistics are removed, leaving 0 5 6. Moving Rx Volume up makes that 0
// 6 5, which goes into slots 0 to 2, while slots 3 to 6 become -1.
TEST_F(Chooser, OkWithThreeColumnsEmptiesTheOtherUsedSlots) {
    // The remainder gives 0 to 6 and then 0 to 5, so the slots past the seventh also hold
    // plausible values and a write there would show.
    for (int k = 0; k < 13; ++k) g_Context.senderColumns[static_cast<std::size_t>(k)] = k % 7;
    g_Context.senderColumns[9] = 77;  // past the used slots: left alone
    auto d = open(true);
    for (const char* name : {"Tx Pkts Throughput", "Tx Volume", "Tx Packets", "Rx Throughput"}) {
        select(*d->shownList(), name);
        d->removeButton()->click();
    }
    select(*d->shownList(), "Rx Volume");
    d->upButton()->click();
    d->okButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The last six entries are the starting values, with 77 still in slot 9.
    const std::array<std::int32_t, 13> want = {0, 6, 5, -1, -1, -1, -1, 0, 1, 77, 3, 4, 5};
    EXPECT_EQ(g_Context.senderColumns, want);
}

// The dialog edits its own lists, so a removal followed by reject() must not reach the context.
TEST_F(Chooser, CancelChangesNothing) {
    const auto before = g_Context.receiverColumns;
    auto d = open(false);
    // Takes whichever column is first by default, so the test does not rely on its name.
    select(*d->shownList(), d->shownList()->item(0)->text().toLatin1().constData());
    d->removeButton()->click();
    d->reject();
    EXPECT_EQ(g_Context.receiverColumns, before);
}

}  // namespace
