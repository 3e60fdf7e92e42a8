/*
 * Holds the choice of statistics columns for the sender or receiver side as plain data, without
 * any window. Statistics are known by index; the constructor puts each one in one of three sorted
 * groups, then moves those named by the slots to the shown list. The editing calls move entries
 * between the two or reorder the shown list, so an index is in exactly one place at a time.
 * Nothing reaches the context block until store writes the shown list back.
 */
#include "mainwindow/ColumnChoice.h"

#include "controls/StatisticsLines.h"
#include "core/ContextBlock.h"

#include <algorithm>
#include <cctype>

namespace {

// Indexed by statistic. The sender and receiver tables differ only at indices 8 to 11, so the side
// must be known to look up an id.
constexpr std::array<int, kStatisticCount> kSenderExplanations = {233, 234, 235, 236, 237, 238, 239,
                                                                  246, 240, 241, 242, 247, 244};
constexpr std::array<int, kStatisticCount> kReceiverExplanations = {233, 234, 235, 236, 237, 238, 239,
                                                                    246, 245, 240, 241, 243, 244};

bool validIndex(int index) { return index >= 0 && index < kStatisticCount; }

}  // namespace

// Drops one leading line break and turns the others into spaces: "\nA\nB" becomes "A B".
std::string oneLineName(const std::string& heading) {
    std::string s = heading;
    if (!s.empty() && s.front() == '\n') s.erase(0, 1);
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

bool nameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values, which a plain char above 127 can be; hence the
        // casts.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

ColumnChoice::ColumnChoice(bool senderSide, const std::vector<int>& slots) : m_sender(senderSide) {
    for (int index = 0; index < kStatisticCount; ++index) insertSorted(index);
    for (const int index : slots) {
        // Slots that hold no valid index are skipped, so the shown list has no gaps.
        if (!validIndex(index)) continue;
        auto& group = m_available[static_cast<std::size_t>(groupOf(index))];
        const auto it = std::find(group.begin(), group.end(), index);
        if (it == group.end()) continue;  // shown already
        group.erase(it);
        m_shown.push_back(index);
    }
}

ColumnChoice ColumnChoice::fromContext(bool senderSide, const ContextBlock& block) {
    std::vector<int> slots;
    if (senderSide) slots.assign(block.senderColumns.begin(), block.senderColumns.begin() + kSenderColumnsUsed);
    else slots.assign(block.receiverColumns.begin(), block.receiverColumns.begin() + kReceiverColumnsUsed);
    return ColumnChoice(senderSide, slots);
}

int ColumnChoice::limit() const { return m_sender ? kSenderColumnsUsed : kReceiverColumnsUsed; }

const std::vector<int>& ColumnChoice::available(int group) const {
    static const std::vector<int> kNone;
    return group >= 0 && group < kGroups ? m_available[static_cast<std::size_t>(group)] : kNone;
}

// add sets no limit, so the list may grow too long for a while; this test is what holds it to 1 up
// to limit() columns.
bool ColumnChoice::okEnabled() const { return !m_shown.empty() && static_cast<int>(m_shown.size()) <= limit(); }

bool ColumnChoice::add(int group, int pos) {
    if (group < 0 || group >= kGroups) return false;
    auto& list = m_available[static_cast<std::size_t>(group)];
    if (pos < 0 || pos >= static_cast<int>(list.size())) return false;
    m_shown.push_back(list[static_cast<std::size_t>(pos)]);
    list.erase(list.begin() + pos);
    return true;
}

bool ColumnChoice::remove(int pos) {
    if (pos < 0 || pos >= static_cast<int>(m_shown.size())) return false;
    const int index = m_shown[static_cast<std::size_t>(pos)];
    m_shown.erase(m_shown.begin() + pos);
    // The entry returns to its own group at its sorted place, not to where it was taken from.
    insertSorted(index);
    return true;
}

bool ColumnChoice::moveUp(int pos) {
    if (pos <= 0 || pos >= static_cast<int>(m_shown.size())) return false;
    std::swap(m_shown[static_cast<std::size_t>(pos)], m_shown[static_cast<std::size_t>(pos - 1)]);
    return true;
}

bool ColumnChoice::moveDown(int pos) {
    if (pos < 0 || pos + 1 >= static_cast<int>(m_shown.size())) return false;
    std::swap(m_shown[static_cast<std::size_t>(pos)], m_shown[static_cast<std::size_t>(pos + 1)]);
    return true;
}

std::vector<int> ColumnChoice::slotsOnOk() const {
    // Every slot starts empty, so store also clears columns no longer shown: with two shown, slots
    // 0 and 1 are filled and the rest emptied.
    std::vector<int> slots(static_cast<std::size_t>(limit()), kEmptyColumn);
    for (std::size_t k = 0; k < m_shown.size() && k < slots.size(); ++k) slots[k] = m_shown[k];
    return slots;
}

void ColumnChoice::store(ContextBlock& block) const {
    const std::vector<int> slots = slotsOnOk();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (m_sender) block.senderColumns[k] = slots[k];
        else block.receiverColumns[k] = slots[k];
    }
}

std::string ColumnChoice::name(int index) const { return oneLineName(statisticName(m_sender, index)); }

// Compares the one-line form exactly, case included; the lowest index wins, and -1 means no match.
int ColumnChoice::indexOfName(const std::string& text) const {
    for (int index = 0; index < kStatisticCount; ++index)
        if (name(index) == text) return index;
    return -1;
}

int ColumnChoice::explanationId(int index) const {
    if (!validIndex(index)) return 0;
    return (m_sender ? kSenderExplanations : kReceiverExplanations)[static_cast<std::size_t>(index)];
}

int ColumnChoice::groupOf(int index) { return index < 4 ? 0 : index < 8 ? 1 : 2; }

void ColumnChoice::insertSorted(int index) {
    auto& group = m_available[static_cast<std::size_t>(groupOf(index))];
    const std::string n = name(index);
    // The binary search relies on the group being sorted by nameLess already, so nothing may be
    // inserted into it another way.
    const auto at = std::upper_bound(group.begin(), group.end(), n,
                                     [this](const std::string& text, int other) { return nameLess(text, name(other)); });
    group.insert(at, index);
}
