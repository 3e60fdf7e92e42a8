// The fields of the statistics panels (Register Statistics, Select Columns), their checks and
// their parameter arms, without widgets. Pure; any thread.
#pragma once
#include "automaton/PanelMessages.h"
#include "automaton/ScenarioLine.h"
#include "automaton/StatisticNames.h"

#include <string>
#include <vector>

namespace reruzoziz {

// The single-line statistic names of a side, by statistic index.
std::vector<std::string> singleLineStatisticNames(bool senderPart);

// "Register Statistics" (codes 3 and 19; both sides alike).
struct RegStatsForm {
    std::string file, maxSize;
    ConnectionBoxes connections{};
    std::array<bool, kStatisticCount> statistics{};

    // Both checks run.
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// "Select Columns" (codes 5 and 21): the available names (kept sorted) and the chosen ones.
class SelectColumnsForm {
public:
    // The defaults of a side: every name available, none chosen.
    explicit SelectColumnsForm(bool senderPart = true);

    bool senderPart() const { return m_senderPart; }
    int limit() const { return m_senderPart ? 7 : 5; }
    int noteId() const { return m_senderPart ? kMsgSenderColumnsNote : kMsgReceiverColumnsNote; }
    const std::vector<std::string>& available() const { return m_available; }
    const std::vector<std::string>& chosen() const { return m_chosen; }
    bool overLimit() const { return static_cast<int>(m_chosen.size()) > limit(); }

    // Moves available entry `row` to the end of the chosen list; false outside the list.
    bool add(int row);
    // Moves chosen entry `row` back into the available list; false outside the list.
    bool remove(int row);
    // Swaps chosen entry `row` with the one above or below; false when it cannot move.
    bool moveUp(int row);
    bool moveDown(int row);

    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    // Adds the line's columns (by the current side's names), then takes the line's side.
    void load(const ScenarioLine& line);

private:
    void insertAvailable(const std::string& name);

    bool m_senderPart;
    std::vector<std::string> m_available;
    std::vector<std::string> m_chosen;
};

}  // namespace reruzoziz
