// The enabling rules of the run and results commands: a pure function of what the interface
// knows. Any thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace reruzoziz {

struct RunEnablingInput {
    bool scenarioOpen = false;
    bool editMode = true;
    std::int32_t executionState = 0;
    bool activeIsSender = true;         // the active part window is the sender part
    bool activeHoldsLine = false;       // its command list holds more than the placeholder
    bool partnerHoldsLine = false;
    bool activeFinished = false;        // m_partFinished of the active part's command pane
    bool partnerFinished = false;
    std::size_t activeResults = 0;      // entries in the active part's results list
    bool partnerResultsEmpty = true;
    bool activeHasSelection = false;
    int openScenarios = 0;
    bool activeHoldsAbsoluteWait = false;  // a WAIT line of kind 28 in the active list
    bool previousRunEnding = false;  // idle, but threads of the last run have not all ended
};

struct RunEnabling {
    bool run = false, go = false, step = false, pause = false, stop = false, rewind = false;
    bool clearScenarioResults = false, saveScenarioResults = false;
    bool clearSenderResults = false, saveSenderResults = false;
    bool clearReceiverResults = false, saveReceiverResults = false;
    bool options = false;
    bool lineEdits = false;  // Cut, Copy, Delete, Insert, Modify, Indent
    bool fileCommands = false;  // New, Open, Close, Cascade, ... Time Reference Options
    bool closeAll = false;
    bool editModeButton = false, execModeButton = false;
    bool shiftDateTime = false;
};

RunEnabling runEnabling(const RunEnablingInput& in);

}  // namespace reruzoziz
