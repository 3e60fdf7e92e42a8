// The statistics table of a connection page: 16 striped lines, one per connection, showing the
// statistics chosen in StatisticsColumns (7 columns on the sender side, 5 on the receiver side),
// or a status or error text. refreshLines() computes every line from the rows its page installed
// and applies the sender lines' record changes and row Start buttons, even when the table is
// hidden; painting only draws what was computed. GUI thread only.
#pragma once
#include "controls/StatisticsLines.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CxSkinButton;
class QLabel;

class CMyListCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);

    std::uint8_t m_bRowsCreated = 0;
    std::uint8_t m_bSenderTable = 1;  // 1 sender (7 columns), 0 receiver (5 columns)

    // Creates the lines on the first call, then writes the statistic names of the side's column
    // slots into every registered heading label of its side (an empty slot gets "").
    void SetupColumns();
    // Runs the installed column chooser for this side; on OK relabels the headings. Repaints.
    void ChooseColumns();

    // Where the lines come from (not owned; nullptr: every line empty).
    void setRows(StatisticsRows* rows) { m_rows = rows; }
    // The Start button of line n, enabled or disabled by each refresh of a sender line.
    void setRowStartButton(int n, CxSkinButton* button);
    // Computes the 16 lines and applies their effects, then schedules a repaint.
    void refreshLines();
    const StatisticsLine& line(int n) const;
    // Paints the lines of `source` instead of its own (a read-only copy of a page's table);
    // nullptr, or a source that is destroyed, paints its own again.
    void setLineSource(CMyListCtrl* source);

    // The heading labels of the pages and views of one side, in slot order. Labels that are
    // destroyed are skipped.
    static void registerHeadingLabels(bool senderTable, const std::vector<QLabel*>& labels);
    static void clearHeadingLabels();
    // The column chooser (returns true on OK after storing the new slots in g_Context).
    using ColumnChooser = std::function<bool(bool senderTable)>;
    static void setColumnChooser(ColumnChooser chooser);

    // The statistic of each column slot of this side, -1 for an empty or unusable slot.
    std::vector<int> columns() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void writeHeadings() const;

    StatisticsRows* m_rows = nullptr;
    QPointer<CMyListCtrl> m_lineSource;
    std::array<QPointer<CxSkinButton>, 16> m_rowStartButtons;
    std::array<StatisticsLine, 16> m_lines;
};
