// The captions and enabled states of the main window's Start and Stop buttons, decided from the
// program's state. Pure; any thread.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

// What the decision reads, gathered once per update.
struct MainButtonsInputs {
    bool stopRequested = false;      // CFlowmillApp::m_bStopRequested
    bool started = false;            // CFlowmillApp::m_bStarted
    bool receiverPageExists = false;
    bool busy = false;               // the main window's busy byte
    bool scenarioRunning = false;    // CFlowmillApp::m_bScenarioRunning
    bool receiving = false;          // R: CReceiver::m_bReceiving
    bool canStartAnyReceiver = false;  // C: CanStartAnyReceiverCnx
    int startableIdleSenders = 0;    // I: CountStartableIdleSenderCnx
    int activeSenders = 0;           // N: CountActiveSenderCnx
    bool anySenderActive = false;    // Y: IsAnySenderCnxActive
    bool unitaryMode = true;         // U: unitaryMode of the configuration block
    bool automaticRunning = false;   // A: automaticRunning of the configuration block
};

// One row of the state table: both captions and enabled states, and whether the sender
// statistics page's "Start All" button is disabled.
struct MainButtonsRow {
    const char* startCaption;
    bool startEnabled;
    const char* stopCaption;
    bool stopEnabled;
    bool startAllOff;
};

constexpr int kMainButtonsRowCount = 21;
constexpr int kNoMainButtonsRow = -1;

// The rows 0..20 with their designed texts.
const std::array<MainButtonsRow, kMainButtonsRowCount>& mainButtonsRows();
// Whether row `row`'s condition holds for `in` (false for a row outside 0..20).
bool mainButtonsRowHolds(int row, const MainButtonsInputs& in);

enum class MainButtonsAction : std::uint8_t {
    None,         // nothing changes (not started yet, stop requested, no receiver page)
    DisableBoth,  // busy or a scenario runs: both greyed, captions stay, state back to none
    ApplyRows,    // apply `rows` in order (possibly none)
};

struct MainButtonsUpdate {
    MainButtonsAction action = MainButtonsAction::None;
    std::vector<int> rows;  // applied in this order; the last one wins
    int state = kNoMainButtonsRow;  // the row state after the update
};

// The update of both main buttons for `in`, given the row last applied (`lastState`, -1 none):
// rows are tried in order, a row equal to the current state is skipped, every holding row is
// applied and becomes the state.
MainButtonsUpdate computeMainButtons(const MainButtonsInputs& in, int lastState);
