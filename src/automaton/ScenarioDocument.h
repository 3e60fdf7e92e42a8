// A scenario in memory: the results options and the lines of its two parts (without the
// placeholder line that the editor's lists add).
#pragma once
#include "automaton/ScenarioLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reruzoziz {

struct ScenarioResultsOptions {
    std::int32_t resultsSavePeriod = 0;  // seconds
    bool autoSaveResults = false;
    std::uint8_t resultsSaveMode = 0;    // 1 = one file for the scenario, 0 = one per part
    std::string resultsFile;
    std::string senderResultsFile;
    std::string receiverResultsFile;
};

struct ScenarioDocument {
    ScenarioResultsOptions options;
    std::vector<ScenarioLine> senderLines;
    std::vector<ScenarioLine> receiverLines;
};

// A part holds at most this many list items, the placeholder included.
constexpr int kMaxPartListItems = 5000;
constexpr int kMaxPartLines = kMaxPartListItems - 1;

// The placeholder's invitation: the short text for an empty part, the long one otherwise.
constexpr const char* kPlaceholderEmptyText = "Double click here to insert a new command line";
constexpr const char* kPlaceholderText =
    "Double click here to insert a new command line or right-click on the command line to access the edit menu";

// The placeholder line that ends a part's command list: code -1, indent 0, the invitation text
// for a part with or without lines, every other byte zero. `sender` sets its part flag.
ScenarioLine makePlaceholderLine(bool sender, bool partHasLines);

}  // namespace reruzoziz
