// An open scenario of the windows: its file, its state and its run record (the models of its two
// parts and its results options), which a run shares: a run that outlives the windows keeps it
// alive. GUI thread.
#pragma once
#include "automaton/PartModel.h"
#include "automaton/RunController.h"
#include "automaton/ScenarioDocument.h"

#include <memory>
#include <string>

namespace reruzoziz {

struct ScenarioWindowDoc {
    std::string path;  // the file, or the untitled name ("Scenario1") while it has none
    bool hasFile = false;
    bool modified = false;
    std::shared_ptr<ScenarioRun> run = std::make_shared<ScenarioRun>();
    // The two parts, sharing the run record's lifetime.
    std::shared_ptr<PartModel> sender{run, &run->sender};
    std::shared_ptr<PartModel> receiver{run, &run->receiver};

    ScenarioResultsOptions& options() { return run->options; }

    // The scenario as a file holds it.
    ScenarioDocument toDocument() const;
    void load(const ScenarioDocument& document);
};

}  // namespace reruzoziz
