/*
 * Turns a control id into text and background colours by table and range tests, keeping no state;
 * an empty optional means the id gets no special colours.
 */
#include "controls/RowControlColors.h"

#include "widgets/SystemColors.h"

#include <array>

using namespace controls;

std::optional<ControlColors> comboRowColors(int id) {
    // The receiver page's pairs (protocol, mode) of rows 1 to 16.
    static constexpr std::array<int, 16> kReceiverPairs = {1005, 1019, 1032, 1045, 1058, 1071, 1084, 1097,
                                                          1110, 1123, 1136, 1149, 1162, 1175, 1188, 1201};
    // The table's ids step by 14 once and by 13 after that, so the row comes from the position in
    // the table; 0 stays for no match.
    int row = 0;  // 1..16
    for (std::size_t k = 0; k < kReceiverPairs.size(); ++k) {
        if (id == kReceiverPairs[k] || id == kReceiverPairs[k] + 1) {
            row = static_cast<int>(k) + 1;
        }
    }
    if (id >= 1269 && id <= 1284) {
        row = id - 1268;
    } else if (id >= 1372 && id <= 1387) {
        row = id - 1371;
    }
    if (row == 0) {
        return std::nullopt;
    }
    return ControlColors{kBlack, row % 2 == 1 ? kRowLight : kRowDark};
}

std::optional<ControlColors> modeButtonColors(int id, int unitaryMode) {
    if ((id != kIdUnitaryMode && id != kIdAutomaticMode) || (unitaryMode != 0 && unitaryMode != 1)) {
        return std::nullopt;
    }
    // Comparing two truths covers both buttons: kIdAutomaticMode with mode 0 gives false == false,
    // so it is active.
    const bool active = (id == kIdUnitaryMode) == (unitaryMode == 1);
    if (active) {
        return ControlColors{kErrorText, kWhite};
    }
    return ControlColors{0x404080, GetSysColor(kColorBtnFace)};
}
