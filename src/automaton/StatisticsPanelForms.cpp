/*
 * Carries the statistics panels' fields between editable form state and the parameters of a
 * command. The column form works with names: they move between a sorted available list and an
 * ordered chosen list, and fill() turns them back into indices through the current side's table.
 * check() only collects message ids and fill() does not call it, so an incomplete form has to be
 * caught before its values are written.
 */
#include "automaton/StatisticsPanelForms.h"

#include <algorithm>
#include <cctype>

namespace reruzoziz {

namespace {

// The sorted list's order: without regard to case.
bool sortsBefore(const std::string& a, const std::string& b) {
    // The casts matter because tolower() is undefined for negative values, which a plain char may
    // hold for bytes above 127.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::vector<std::string> singleLineStatisticNames(bool senderPart) {
    const char* const* table = senderPart ? SenderStatisticNames : ReceiverStatisticNames;
    std::vector<std::string> names;
    for (int i = 0; i < kStatisticCount; ++i) names.push_back(GetSingleLineTitle(table[i]));
    return names;
}

std::vector<int> RegStatsForm::check() const {
    std::vector<int> ids;
    const bool anyStatistic = std::find(statistics.begin(), statistics.end(), true) != statistics.end();
    if (file.empty() || !anyChecked(connections) || !anyStatistic || maxSize.empty())
        ids.push_back(kMsgRegisterIncomplete);
    if (fieldValue(maxSize) == 0) ids.push_back(kMsgMaxSizeInteger);
    if (file.size() > kNameFieldBytes) ids.push_back(kMsgNameTooLong);
    return ids;
}

void RegStatsForm::fill(AutomationCommandParams& params) const {
    RegisterStatisticsParams& p = params.registerStatistics;
    copyName(p.file, file);
    p.maxSizeMB = fieldValue(maxSize);
    writeConnections(connections, p.connection);
    for (int i = 0; i < kStatisticCount; ++i) p.statistic[i] = statistics[i] ? 1 : 0;
}

void RegStatsForm::load(const ScenarioLine& line) {
    const RegisterStatisticsParams& p = line.command.params.registerStatistics;
    // Exactly 1 counts as ticked; a record holding 2 loads as unticked, and fill() would then
    // write 0.
    for (int i = 0; i < kStatisticCount; ++i) statistics[i] = p.statistic[i] == 1;
    connections = readConnections(p.connection);
    maxSize = std::to_string(p.maxSizeMB);
    file = fieldText(p.file);
}

SelectColumnsForm::SelectColumnsForm(bool senderPart) : m_senderPart(senderPart) {
    for (const std::string& name : singleLineStatisticNames(senderPart)) insertAvailable(name);
}

void SelectColumnsForm::insertAvailable(const std::string& name) {
    // The binary search relies on m_available already being in sortsBefore order, so names must
    // enter the list through here.
    m_available.insert(std::upper_bound(m_available.begin(), m_available.end(), name, sortsBefore), name);
}

bool SelectColumnsForm::add(int row) {
    if (row < 0 || row >= static_cast<int>(m_available.size())) return false;
    // The name is copied out before the erase below destroys the entry. The limit is not enforced
    // here; check() reports an overfull list.
    m_chosen.push_back(m_available[static_cast<std::size_t>(row)]);
    m_available.erase(m_available.begin() + row);
    return true;
}

bool SelectColumnsForm::remove(int row) {
    if (row < 0 || row >= static_cast<int>(m_chosen.size())) return false;
    // Insert before erasing: the name is passed as a reference into m_chosen, and the erase would
    // invalidate it.
    insertAvailable(m_chosen[static_cast<std::size_t>(row)]);
    m_chosen.erase(m_chosen.begin() + row);
    return true;
}

bool SelectColumnsForm::moveUp(int row) {
    if (row < 1 || row >= static_cast<int>(m_chosen.size())) return false;
    std::swap(m_chosen[static_cast<std::size_t>(row)], m_chosen[static_cast<std::size_t>(row - 1)]);
    return true;
}

bool SelectColumnsForm::moveDown(int row) {
    if (row < 0 || row + 1 >= static_cast<int>(m_chosen.size())) return false;
    std::swap(m_chosen[static_cast<std::size_t>(row)], m_chosen[static_cast<std::size_t>(row + 1)]);
    return true;
}

std::vector<int> SelectColumnsForm::check() const {
    std::vector<int> ids;
    // At most one id results, since a list over its limit cannot also be empty.
    if (overLimit()) ids.push_back(m_senderPart ? kMsgMaxSevenItems : kMsgMaxFiveItems);
    if (m_chosen.empty()) ids.push_back(kMsgSelectColumn);
    return ids;
}

void SelectColumnsForm::fill(AutomationCommandParams& params) const {
    SelectColumnsParams& p = params.selectColumns;
    // Unused places hold -1, which load() skips.
    std::fill(std::begin(p.column), std::end(p.column), -1);
    const std::vector<std::string> names = singleLineStatisticNames(m_senderPart);
    for (std::size_t k = 0; k < m_chosen.size() && k < 7; ++k) {
        // Names are unique within a side's table, so the position found is the statistic index.
        // For the sender, chosen "RTT" then "Tx Volume" gives 10, 2 and -1 in the rest.
        const auto it = std::find(names.begin(), names.end(), m_chosen[k]);
        if (it != names.end()) p.column[k] = static_cast<std::int32_t>(it - names.begin());
    }
}

void SelectColumnsForm::load(const ScenarioLine& line) {
    const std::vector<std::string> names = singleLineStatisticNames(m_senderPart);
    const SelectColumnsParams& p = line.command.params.selectColumns;
    for (int k = 0; k < limit(); ++k) {
        const std::int32_t index = p.column[k];
        // Unusable entries leave no gap: 4, -1, 2 loads as two neighbouring chosen names.
        if (index < 0 || index >= kStatisticCount) continue;
        const std::string& name = names[static_cast<std::size_t>(index)];
        const auto it = std::find(m_available.begin(), m_available.end(), name);
        if (it == m_available.end()) continue;  // already chosen
        // The name lives in the local table, not in m_available, so it is still valid after this
        // erase.
        m_available.erase(it);
        m_chosen.push_back(name);
    }
    m_senderPart = line.isSenderPart != 0;
}

}  // namespace reruzoziz
