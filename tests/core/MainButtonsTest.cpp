// The main Start/Stop decision: every row of the state table, overlapping rows, the skip of the
// row last applied, and the gates (start-up, stop request, busy, scenario).
#include "core/MainButtons.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {
// R, C, I, N, Y, U, A as the table names them; start-up done, receiver page present.
MainButtonsInputs state(bool R, bool C, int I, int N, bool Y, bool U, bool A) {
    // Fields not set below, such as the stop request, busy and scenario flags, keep their
    // defaults; the gate tests switch them on one at a time.
    MainButtonsInputs in;
    in.started = true;
    in.receiverPageExists = true;
    in.receiving = R;
    in.canStartAnyReceiver = C;
    in.startableIdleSenders = I;
    in.activeSenders = N;
    in.anySenderActive = Y;
    in.unitaryMode = U;
    in.automaticRunning = A;
    return in;
}

// The rows are listed in the order they are applied. Order matters, because a later row overrides
// an earlier one and the last becomes the new state.
struct RowCase {
    const char* name;
    MainButtonsInputs in;
    std::vector<int> rows;
};
// Lets GoogleTest print the case name on failure instead of the bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class MainButtonsRows : public ::testing::TestWithParam<RowCase> {};
}  // namespace

TEST_P(MainButtonsRows, AppliesTheRowsThatHold) {
    const RowCase& c = GetParam();
    // Passing kNoMainButtonsRow as the last applied row means nothing is skipped, so the result
    // lists every row that holds.
    const MainButtonsUpdate u = computeMainButtons(c.in, kNoMainButtonsRow);
    EXPECT_EQ(u.action, MainButtonsAction::ApplyRows);
    EXPECT_EQ(u.rows, c.rows);
    // The state to hand to the next call is the last row applied, or still no row when none holds.
    EXPECT_EQ(u.state, c.rows.empty() ? kNoMainButtonsRow : c.rows.back());
}

// Rows 0 to 20 each have a case in which they hold alone. Neighbouring rows often share the sender
// part and differ in the receiver: with one idle sender in unitary mode, a startable receiver
// gives row 12, a receiving one row 14, and neither row 13. The last cases cover overlaps and
// gaps: a running automatic mode makes row 0 hold beside row 12, and two idle senders with one
// active and unitary mode off match nothing.
INSTANTIATE_TEST_SUITE_P(Table, MainButtonsRows, ::testing::Values(
    RowCase{"row0_receiver_startable_senders_busy", state(false, true, 0, 2, true, true, false), {0}},
    RowCase{"row1_receiving_senders_active", state(true, false, 0, 1, true, true, false), {1}},
    RowCase{"row2_nothing_startable_senders_active", state(false, false, 0, 1, true, true, false), {2}},
    RowCase{"row3_receiving_sender_winding_down", state(true, false, 0, 0, true, true, false), {3}},
    RowCase{"row4_receiver_startable_sender_winding_down", state(false, true, 0, 0, true, true, false), {4}},
    RowCase{"row5_nothing_startable_sender_winding_down", state(false, false, 0, 0, true, true, false), {5}},
    RowCase{"row6_automatic_idle_receiver_startable", state(false, true, 3, 0, false, false, false), {6}},
    RowCase{"row7_automatic_idle", state(false, false, 3, 0, false, false, false), {7}},
    RowCase{"row8_automatic_idle_receiving", state(true, false, 3, 0, false, false, false), {8}},
    RowCase{"row9_unitary_some_running_receiver_startable", state(false, true, 1, 1, true, true, false), {9}},
    RowCase{"row10_unitary_some_running", state(false, false, 1, 1, true, true, false), {10}},
    RowCase{"row11_unitary_some_running_receiving", state(true, false, 1, 1, true, true, false), {11}},
    RowCase{"row12_one_startable_idle_sender", state(false, true, 1, 0, false, true, false), {12}},
    RowCase{"row13_unitary_idle_senders", state(false, false, 1, 0, false, true, false), {13}},
    RowCase{"row14_unitary_idle_senders_receiving", state(true, false, 1, 0, false, true, false), {14}},
    RowCase{"row15_automatic_stopping_receiver_startable", state(false, true, 0, 1, true, false, false), {15}},
    RowCase{"row16_automatic_stopping", state(false, false, 1, 1, true, false, false), {16}},
    RowCase{"row17_automatic_stopping_receiving", state(true, false, 1, 1, true, false, false), {17}},
    RowCase{"row18_receiving_nothing_else", state(true, false, 0, 0, false, true, false), {18}},
    RowCase{"row19_only_receiver_startable", state(false, true, 0, 0, false, true, false), {19}},
    RowCase{"row20_nothing_at_all", state(false, false, 0, 0, false, false, false), {20}},
    RowCase{"automatic_run_then_unitary_row_wins", state(false, true, 1, 0, false, true, true), {0, 12}},
    RowCase{"idle_and_active_rows_both_hold", state(false, false, 0, 1, true, false, false), {2, 16}},
    RowCase{"automatic_receiving", state(true, false, 0, 0, false, true, true), {1}},
    RowCase{"no_row_holds", state(false, false, 2, 0, true, false, false), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Row 12 holds and was applied last, so the action is still ApplyRows but its list is empty. The
// caller has nothing to redo and the state stays 12.
TEST(MainButtons, RowLastAppliedIsSkipped) {
    const MainButtonsInputs in = state(false, true, 1, 0, false, true, false);
    const MainButtonsUpdate again = computeMainButtons(in, 12);
    EXPECT_EQ(again.action, MainButtonsAction::ApplyRows);
    EXPECT_TRUE(again.rows.empty());
    EXPECT_EQ(again.state, 12);
    // Two holding rows alternate the state, so both are applied again each time.
    const MainButtonsInputs both = state(false, true, 1, 0, false, true, true);
    // The comparison uses the running state, not the one passed in. Starting at 12, row 0 differs
    // and is applied, the state becomes 0, and row 12 then differs again.
    EXPECT_EQ(computeMainButtons(both, 12).rows, (std::vector<int>{0, 12}));
}

// A case changes one field of inputs that would otherwise reach the table, so the outcome can be
// put down to that gate alone.
struct GateCase {
    const char* name;
    void (*set)(MainButtonsInputs&);
    MainButtonsAction action;
    int state;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
class MainButtonsGates : public ::testing::TestWithParam<GateCase> {};

TEST_P(MainButtonsGates, DecideBeforeTheTable) {
    const GateCase& c = GetParam();
    // These inputs make row 12 hold, and the last row passed below is 7, so without a gate row 12
    // would be listed. An empty list therefore proves that the table was not consulted.
    MainButtonsInputs in = state(false, true, 1, 0, false, true, false);
    c.set(in);
    const MainButtonsUpdate u = computeMainButtons(in, 7);
    EXPECT_EQ(u.action, c.action);
    EXPECT_TRUE(u.rows.empty());
    EXPECT_EQ(u.state, c.state);
}

// The two outcomes treat the state differently. None leaves the buttons and the remembered row 7
// as they are. DisableBoth overwrites what a row had set, so it returns -1; no row matches that,
// and the next call applies its row afresh even if it is the same one as before.
INSTANTIATE_TEST_SUITE_P(Gates, MainButtonsGates, ::testing::Values(
    GateCase{"before_start_up_ends", [](MainButtonsInputs& in) { in.started = false; }, MainButtonsAction::None, 7},
    GateCase{"after_stop_request", [](MainButtonsInputs& in) { in.stopRequested = true; }, MainButtonsAction::None, 7},
    GateCase{"no_receiver_page", [](MainButtonsInputs& in) { in.receiverPageExists = false; }, MainButtonsAction::None, 7},
    GateCase{"main_window_busy", [](MainButtonsInputs& in) { in.busy = true; }, MainButtonsAction::DisableBoth, -1},
    GateCase{"scenario_running", [](MainButtonsInputs& in) { in.scenarioRunning = true; }, MainButtonsAction::DisableBoth, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainButtons, DesignedTextsAndStartAllRows) {
    const auto& rows = mainButtonsRows();
    EXPECT_STREQ(rows[12].startCaption, "Start Sender\nand Receiver");
    EXPECT_TRUE(rows[12].startEnabled);
    EXPECT_STREQ(rows[12].stopCaption, "Stop Sender\nand Receiver");
    EXPECT_FALSE(rows[12].stopEnabled);
    EXPECT_STREQ(rows[11].stopCaption, "Stop Sender\nand Recevier");
    // Only rows 3 to 5 set startAllOff, the ones reached above while a sender is winding down:
    // none active or startable, yet anySenderActive is true.
    for (int r = 0; r < kMainButtonsRowCount; ++r) {
        EXPECT_EQ(rows[static_cast<std::size_t>(r)].startAllOff, r >= 3 && r <= 5) << "row " << r;
    }
    // Index 21 is one past the last row, and the inputs are those for which row 20 holds. An index
    // outside the table must give false rather than read beyond it.
    EXPECT_FALSE(mainButtonsRowHolds(21, state(false, false, 0, 0, false, false, false)));
}
