// An open scenario of the windows: its file, its state and the models of its two parts, which a
// run shares (a run that outlives the windows keeps them alive). GUI thread.
#pragma once
#include "automaton/PartModel.h"
#include "automaton/ScenarioDocument.h"

#include <memory>
#include <string>

namespace reruzoziz {

struct ScenarioWindowDoc {
    std::string path;  // the file, or the untitled name ("Scenario1") while it has none
    bool hasFile = false;
    bool modified = false;
    ScenarioResultsOptions options;
    std::shared_ptr<PartModel> sender = std::make_shared<PartModel>(true);
    std::shared_ptr<PartModel> receiver = std::make_shared<PartModel>(false);

    // The scenario as a file holds it.
    ScenarioDocument toDocument() const;
    void load(const ScenarioDocument& document);
};

}  // namespace reruzoziz
