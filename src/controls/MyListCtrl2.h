// The companion list of the sender pages: the sender connections' destinations (address and
// port), or plain stripes with fixed separators behind other row controls. GUI thread only.
#pragma once
#include "controls/StatisticsLines.h"

#include <QWidget>
#include <array>
#include <cstdint>

class CMyListCtrl2 : public QWidget {
    Q_OBJECT
public:
    explicit CMyListCtrl2(QWidget* parent = nullptr);

    std::uint8_t m_bRowsCreated = 0;
    std::uint8_t m_bDestinations = 1;
    std::uint8_t m_bSeparators = 0;
    std::uint8_t m_bLineAt208 = 0;
    std::uint8_t m_bLinesAt49And273 = 0;
    std::uint8_t m_bLinesAt183And233 = 0;

    void SetupRows();
    void setRows(StatisticsRows* rows) { m_rows = rows; }
    // Computes the 16 destination lines (with the destinations on), then schedules a repaint.
    void refreshLines();
    const DestinationLine& line(int n) const;

    // The fixed separators' x positions with the flags as they are (none without m_bSeparators).
    std::array<int, 2> separatorPositions() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    StatisticsRows* m_rows = nullptr;
    std::array<DestinationLine, 16> m_lines;
};
