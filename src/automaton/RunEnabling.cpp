#include "automaton/RunEnabling.h"

namespace reruzoziz {

RunEnabling runEnabling(const RunEnablingInput& in) {
    RunEnabling e;
    const std::int32_t s = in.executionState;
    const bool exec = in.scenarioOpen && !in.editMode;
    const bool edit = in.scenarioOpen && in.editMode;
    const bool eitherHoldsLine = in.activeHoldsLine || in.partnerHoldsLine;
    // A new run waits for the last run's threads: starting it joins them. So do Rewind and the
    // mode buttons: a thread still ending would move Rewind's mark on, or put its executed-line
    // mark back into the list over the user's selection.
    const bool idleAndFree = s == 0 && !in.previousRunEnding;
    e.run = exec && (idleAndFree || s == 3) && eitherHoldsLine;
    e.go = exec && s == 4;
    e.step = exec && (idleAndFree || s == 4) && in.activeHoldsLine;
    e.pause = exec && s == 2 && !(in.activeFinished && in.partnerFinished);
    e.stop = exec && s >= 1 && s <= 5;
    e.rewind = exec && idleAndFree && eitherHoldsLine;

    const bool anyResults = in.activeResults > 0 || !in.partnerResultsEmpty;
    e.clearScenarioResults = e.saveScenarioResults = anyResults && (s == 0 || (in.activeFinished && in.partnerFinished));
    const bool ownPart = in.activeResults > 0 && (s == 0 || in.activeFinished);
    e.clearSenderResults = e.saveSenderResults = ownPart && in.activeIsSender;
    e.clearReceiverResults = e.saveReceiverResults = ownPart && !in.activeIsSender;
    e.options = s == 0;

    e.lineEdits = edit && s == 0 && in.activeHasSelection && in.activeHoldsLine;
    e.fileCommands = in.editMode && s == 0;
    e.closeAll = s == 0 && in.openScenarios >= 2;
    e.editModeButton = in.scenarioOpen && idleAndFree && !in.editMode;
    e.execModeButton = in.scenarioOpen && idleAndFree && in.editMode;
    e.shiftDateTime = in.editMode && s == 0 && in.activeHoldsAbsoluteWait;
    return e;
}

}  // namespace reruzoziz
