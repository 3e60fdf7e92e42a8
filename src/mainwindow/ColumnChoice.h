// The column chooser's lists for one side, without widgets: three groups of available statistics
// (indexes 0-3, 4-7, 8-12, each in case-insensitive name order) and the columns to show, in order;
// Add, Remove, Up and Down; OK allowed for 1 to 7 (sender) or 1 to 5 (receiver) columns. Pure.
#pragma once
#include <array>
#include <string>
#include <vector>

struct ContextBlock;

class ColumnChoice {
public:
    static constexpr int kGroups = 3;

    // `slots`: the side's used column slots in order; -1 is an empty column, and a value outside
    // 0..12 (a damaged file) or a statistic already shown is skipped.
    ColumnChoice(bool senderSide, const std::vector<int>& slots);
    // The side's used slots of `block`.
    static ColumnChoice fromContext(bool senderSide, const ContextBlock& block);

    bool senderSide() const { return m_sender; }
    // 7 (sender) or 5 (receiver).
    int limit() const;
    // The statistic indexes of available group 0..2 and of the shown list, as listed.
    const std::vector<int>& available(int group) const;
    const std::vector<int>& shown() const { return m_shown; }
    bool okEnabled() const;

    // Moves item `pos` of available `group` to the end of the shown list; false when there is none.
    bool add(int group, int pos);
    // Moves shown item `pos` back to its group, in name order; false when there is none.
    bool remove(int pos);
    // Moves shown item `pos` one place up or down; false at the first or last place.
    bool moveUp(int pos);
    bool moveDown(int pos);

    // The side's used slots after OK: the shown statistics in order, -1 for the rest.
    std::vector<int> slotsOnOk() const;
    // Writes slotsOnOk() into the side's slots of `block`.
    void store(ContextBlock& block) const;

    // The one-line name of statistic `index` on this side ("" outside 0..12).
    std::string name(int index) const;
    // The index whose one-line name is `text`; -1 when none.
    int indexOfName(const std::string& text) const;
    // The string-table number that explains statistic `index` (0 outside 0..12).
    int explanationId(int index) const;
    // The available group of statistic `index`: 0 for 0-3, 1 for 4-7, 2 for 8-12.
    static int groupOf(int index);

private:
    void insertSorted(int index);

    bool m_sender;
    std::array<std::vector<int>, kGroups> m_available;
    std::vector<int> m_shown;
};

// A heading in one line: a leading "\n" removed, any other "\n" a blank.
std::string oneLineName(const std::string& heading);
// Case-insensitive order of two names (ASCII), as the sorted lists keep them.
bool nameLess(const std::string& a, const std::string& b);
