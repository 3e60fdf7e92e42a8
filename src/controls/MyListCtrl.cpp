/*
 * Computes sixteen lines of connection statistics and draws them. The page sets the side and the
 * rows, SetupColumns prepares the lines and headings, and each refreshLines turns the rows into
 * stored lines that paintEvent only reads. Heading labels and the column chooser are static and
 * shared by the tables, so a new choice of columns is written to every registered heading group of
 * that side. The values themselves follow at the next refreshLines.
 */
#include "controls/MyListCtrl.h"

#include "controls/CxSkinButton.h"
#include "controls/StatisticsPaint.h"
#include "core/ContextAccess.h"

#include <QLabel>
#include <QPainter>
#include <utility>

using namespace controls;

namespace {
// Heading labels of each side (index 1 sender, 0 receiver), in slot order. GUI thread only.
std::array<std::vector<std::vector<QPointer<QLabel>>>, 2>& headingLabels() {
    // Built at first use, so registration does not depend on the order in which static objects are
    // initialised.
    static std::array<std::vector<std::vector<QPointer<QLabel>>>, 2> labels;
    return labels;
}

CMyListCtrl::ColumnChooser& columnChooser() {
    static CMyListCtrl::ColumnChooser chooser;
    return chooser;
}
}  // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    for (StatisticsLine& l : m_lines) {
        l.columnCount = kSenderTableColumns;
    }
}

// Each call adds a group and replaces none, so pages and views can show the same headings side by
// side; groups stay until clearHeadingLabels.
void CMyListCtrl::registerHeadingLabels(bool senderTable, const std::vector<QLabel*>& labels) {
    std::vector<QPointer<QLabel>> group(labels.begin(), labels.end());
    headingLabels()[senderTable ? 1 : 0].push_back(std::move(group));
}

void CMyListCtrl::clearHeadingLabels() {
    for (auto& side : headingLabels()) {
        side.clear();
    }
}

void CMyListCtrl::setColumnChooser(ColumnChooser chooser) { columnChooser() = std::move(chooser); }

std::vector<int> CMyListCtrl::columns() const {
    const int count = m_bSenderTable != 0 ? kSenderTableColumns : kReceiverTableColumns;
    std::vector<int> c(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        c[static_cast<std::size_t>(i)] = m_bSenderTable != 0 ? senderColumn(g_Context, i) : receiverColumn(g_Context, i);
    }
    return c;
}

void CMyListCtrl::writeHeadings() const {
    const std::vector<int> c = columns();
    for (const auto& group : headingLabels()[m_bSenderTable != 0 ? 1 : 0]) {
        // Stops at the shorter of the two, so a group with fewer labels than columns gets just the
        // first names.
        for (std::size_t j = 0; j < group.size() && j < c.size(); ++j) {
            if (group[j]) {
                group[j]->setText(QString::fromLatin1(statisticName(m_bSenderTable != 0, c[j])));
            }
        }
    }
}

// m_bSenderTable must be set before the first call: the lines take their column count from it
// once, and later calls only rewrite the headings.
void CMyListCtrl::SetupColumns() {
    if (m_bRowsCreated == 0) {
        for (StatisticsLine& l : m_lines) {
            l = StatisticsLine{};
            l.columnCount = m_bSenderTable != 0 ? kSenderTableColumns : kReceiverTableColumns;
        }
        m_bRowsCreated = 1;
    }
    writeHeadings();
    update();
}

void CMyListCtrl::ChooseColumns() {
    // The first test matters because calling an empty std::function throws.
    if (columnChooser() && columnChooser()(m_bSenderTable != 0)) {
        writeHeadings();
    }
    update();
}

void CMyListCtrl::setRowStartButton(int n, CxSkinButton* button) {
    if (n >= 0 && n < 16) {
        m_rowStartButtons[static_cast<std::size_t>(n)] = button;
    }
}

// Returns a reference, so an index outside 0 to 15 needs a static empty line that outlives the
// call.
const StatisticsLine& CMyListCtrl::line(int n) const {
    static const StatisticsLine kNone{};
    return n >= 0 && n < 16 ? m_lines[static_cast<std::size_t>(n)] : kNone;
}

// Naming the table itself counts as no source. Only the source's own lines are painted, so a chain
// of sources is not followed.
void CMyListCtrl::setLineSource(CMyListCtrl* source) {
    if (source == this) source = nullptr;
    if (m_lineSource != source) {
        m_lineSource = source;
        update();
    }
}

// The columns are read once, so all 16 lines use the same slots. Without rows the lines are
// emptied and the Start buttons keep their state.
void CMyListCtrl::refreshLines() {
    const std::vector<int> c = columns();
    for (int n = 0; n < 16; ++n) {
        StatisticsLine& out = m_lines[static_cast<std::size_t>(n)];
        if (m_rows == nullptr) {
            out = StatisticsLine{};
            continue;
        }
        if (m_bSenderTable != 0) {
            SenderColumns cols{};
            // Has no bounds check: columns() must return exactly as many entries as the array
            // holds, which ties its count to m_bSenderTable.
            std::copy(c.begin(), c.end(), cols.begin());
            const SenderLineResult r = computeSenderLine(m_rows->senderRow(n), cols);
            m_rows->applySenderEffects(n, r.effects);
            if (CxSkinButton* b = m_rowStartButtons[static_cast<std::size_t>(n)]) {
                b->EnableButton(r.effects.startButtonEnabled);
            }
            out = r.line;
        } else {
            ReceiverColumns cols{};
            std::copy(c.begin(), c.end(), cols.begin());
            out = computeReceiverLine(m_rows->receiverRow(n), cols);
        }
    }
    update();
}

void CMyListCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fromColorRef(kWhite));
    p.setFont(font());
    const std::array<StatisticsLine, 16>& lines = m_lineSource ? m_lineSource->m_lines : m_lines;
    for (int n = 0; n < 16; ++n) {
        const QRect r = statisticsLineRect(n, width(), height());
        fillStripe(p, n, r);
        const StatisticsLine& l = lines[static_cast<std::size_t>(n)];
        // A line without a column count is laid out as a sender line, which also keeps the
        // division below from dividing by zero.
        const int columnCount = l.columnCount > 0 ? l.columnCount : kSenderTableColumns;
        // Whole-pixel columns: a width of 703 over 7 columns gives 100 each, with 3 pixels left
        // over at the right edge.
        const int w = width() / columnCount;
        if (l.kind == StatisticsLine::Kind::Text) {
            p.setPen(fromColorRef(l.color));
            p.drawText(r.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromUtf8(l.text));
            continue;
        }
        if (l.kind == StatisticsLine::Kind::Values) {
            p.setPen(fromColorRef(l.color));
            for (int i = 0; i < columnCount; ++i) {
                const StatisticsCell& cell = l.cells[static_cast<std::size_t>(i)];
                const QRect col(w * i, r.top(), w, r.height());
                if (cell.kind == StatisticsCell::Kind::Value) {
                    p.drawText(col.adjusted(0, 0, -l.rightMargin, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                               QString::fromUtf8(cell.text));
                } else if (cell.kind == StatisticsCell::Kind::NotAvailable) {
                    p.drawText(col, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(cell.text));
                }
            }
        }
        // Separators stand between columns only, so 7 columns of 100 pixels have at most 6, at x
        // 100 to 600. Text lines have already been left by then.
        for (int i = 0; i + 1 < columnCount; ++i) {
            if (l.separators[static_cast<std::size_t>(i)]) {
                drawSeparator(p, w * (i + 1), r);
            }
        }
    }
}
