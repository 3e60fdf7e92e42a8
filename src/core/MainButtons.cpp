/*
 * Turns a snapshot of the program's state into caption and enabled-state changes for two buttons.
 * computeMainButtons first settles the cases that need no table, then tries the rows in order with
 * mainButtonsRowHolds and returns row numbers, which index mainButtonsRows for the texts. The
 * returned state is meant to come back as lastState in the next call, which is how a row already
 * showing is not applied again.
 */
#include "core/MainButtons.h"

namespace {
constexpr const char* kStartReceiver = "Start Receiver";
constexpr const char* kStartSender = "Start Sender";
constexpr const char* kStartBoth = "Start Sender\nand Receiver";
constexpr const char* kStopReceiver = "Stop Receiver";
constexpr const char* kStopSender = "Stop Sender";
constexpr const char* kStopBoth = "Stop Sender\nand Receiver";
}  // namespace

const std::array<MainButtonsRow, kMainButtonsRowCount>& mainButtonsRows() {
    // Positions are the row numbers that mainButtonsRowHolds tests, so both must change together.
    // Rows with equal contents, such as 6 and 12, stay separate because each has its own
    // condition.
    static constexpr std::array<MainButtonsRow, kMainButtonsRowCount> kRows = {{
        {kStartReceiver, true, kStopSender, true, false},                   // 0
        {kStartBoth, false, kStopBoth, true, false},                        // 1
        {kStartSender, false, kStopSender, true, false},                    // 2
        {kStartReceiver, false, kStopReceiver, true, true},                 // 3
        {kStartReceiver, true, kStopReceiver, false, true},                 // 4
        {kStartSender, false, kStopSender, false, true},                    // 5
        {kStartBoth, true, kStopBoth, false, false},                        // 6
        {kStartSender, true, kStopSender, false, false},                    // 7
        {kStartSender, true, kStopReceiver, true, false},                   // 8
        {kStartBoth, true, kStopSender, true, false},                       // 9
        {kStartSender, true, kStopSender, true, false},                     // 10
        {kStartSender, true, "Stop Sender\nand Recevier", true, false},     // 11
        {kStartBoth, true, kStopBoth, false, false},                        // 12
        {kStartSender, true, kStopSender, false, false},                    // 13
        {kStartSender, true, kStopReceiver, true, false},                   // 14
        {kStartReceiver, true, kStopReceiver, false, false},                // 15
        {kStartSender, false, kStopSender, false, false},                   // 16
        {kStartReceiver, false, kStopReceiver, true, false},                // 17
        {kStartReceiver, false, kStopReceiver, true, false},                // 18
        {kStartReceiver, true, kStopReceiver, false, false},                // 19
        {kStartSender, false, kStopSender, false, false},                   // 20
    }};
    return kRows;
}

bool mainButtonsRowHolds(int row, const MainButtonsInputs& in) {
    const bool R = in.receiving;
    const bool C = in.canStartAnyReceiver;
    const bool I0 = in.startableIdleSenders == 0;
    const bool I1 = in.startableIdleSenders > 0;
    const bool N0 = in.activeSenders == 0;
    const bool N1 = in.activeSenders > 0;
    const bool Y = in.anySenderActive;
    const bool U = in.unitaryMode;
    const bool A = in.automaticRunning;
    // The rows come in groups of three: one needs R, one !R with C, one !R without C, so C is
    // ignored while receiving. Rows of different groups can hold together.
    switch (row) {
    // A is enough by itself for the sender part of rows 0 to 2, whatever the counts.
    case 0: return !R && C && ((I0 && U && N1) || A);
    case 1: return R && ((I0 && N1) || A);
    case 2: return !R && !C && ((I0 && N1) || A);
    case 3: return R && I0 && N0 && U && Y;
    case 4: return !R && C && I0 && N0 && U && Y;
    case 5: return !R && !C && I0 && N0 && U && Y;
    case 6: return !R && C && I1 && N0 && !A && !Y && !U;
    case 7: return !R && !C && I1 && N0 && !A && !Y && !U;
    case 8: return R && I1 && N0 && !A && !Y && !U;
    case 9: return !R && C && I1 && N1 && U;
    case 10: return !R && !C && I1 && N1 && U;
    case 11: return R && I1 && N1 && U;
    case 12: return !R && C && I1 && N0 && U;
    case 13: return !R && !C && I1 && N0 && U;
    case 14: return R && I1 && N0 && U;
    case 15: return !R && C && N1 && !A && Y && !U;
    case 16: return !R && !C && N1 && !A && Y && !U;
    case 17: return R && N1 && !A && Y && !U;
    case 18: return R && I0 && N0 && !A && !Y;
    case 19: return !R && C && I0 && N0 && !A && !Y;
    case 20: return !R && !C && I0 && N0 && !A && !Y;
    default: return false;
    }
}

MainButtonsUpdate computeMainButtons(const MainButtonsInputs& in, int lastState) {
    MainButtonsUpdate u;
    u.state = lastState;
    if (in.stopRequested || !in.started || !in.receiverPageExists) {
        return u;
    }
    if (in.busy || in.scenarioRunning) {
        u.action = MainButtonsAction::DisableBoth;
        // Forgets the row because the buttons are now greyed; otherwise the same row would be
        // skipped after the busy phase and they would stay disabled.
        u.state = kNoMainButtonsRow;
        return u;
    }
    u.action = MainButtonsAction::ApplyRows;
    for (int row = 0; row < kMainButtonsRowCount; ++row) {
        // Compares with the running state, not lastState. With !R, C, U and A true and both counts
        // above 0, rows 0 and 9 hold: from state 9, row 0 is applied and then row 9 again, so the
        // highest holding row wins. If no row holds, the state stays as it was.
        if (row != u.state && mainButtonsRowHolds(row, in)) {
            u.rows.push_back(row);
            u.state = row;
        }
    }
    return u;
}
