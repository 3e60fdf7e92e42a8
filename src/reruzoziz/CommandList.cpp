/*
 * Shows one part's lines as rows of coloured runs, with a placeholder row after the last line. The
 * list model keeps no copy of the lines: requests read the shared PartModel, and a refresh is a
 * bare model reset, which drops the selection and makes the list measure its rows again. Painting
 * and measuring lay out runs with the same gaps and feed one row width held by the list; painting
 * can only widen it, a new measurement can also shrink it. While a line is marked as failed or
 * current, it takes the highlight away from the selection.
 */
#include "reruzoziz/CommandList.h"

#include "automaton/PartModel.h"
#include "automaton/ScenarioDocument.h"
#include "reruzoziz/MainFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStringDecoder>
#include <QStyle>
#include <algorithm>
#include <cstring>

namespace reruzoziz {

namespace {

constexpr int kRowHeight = 16;
constexpr int kRunGap = 4;

QColor colourOf(Rgb c) { return QColor(c.r, c.g, c.b); }

// A run of a line's text: the panels store names as UTF-8; comments and older lines may hold
// Latin-1, which shows as such.
QString runText(const std::string& text) {
    // decode() returns a lazy object, so the conversion runs when it is assigned to the QString;
    // hasError() is meaningful only after that. Stateless also makes a sequence cut off at the end
    // count as an error. One bad byte, such as a lone 0xE9, switches the whole run to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())) : decoded;
}

}  // namespace

PartListModel::PartListModel(std::shared_ptr<PartModel> part, QObject* parent)
    : QAbstractListModel(parent), m_part(std::move(part)) {
    // A default keeps m_options callable from the start: the list measures its lines in its own
    // constructor, and calling an empty std::function would throw.
    m_options = [] { return LineTextOptions{}; };
}

int PartListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, hence 0 under a valid parent. The extra row is the placeholder,
    // so an empty part still shows one row.
    return parent.isValid() ? 0 : m_part->lineCount() + 1;
}

ScenarioLine PartListModel::lineAt(int row) const {
    const int count = m_part->lineCount();
    if (row < count) return m_part->line(row);
    ScenarioLine line = makePlaceholderLine(m_part->isSenderPart(), count > 0);
    if (m_execMode) {
        // Zeroing the buffer first and copying at most size - 1 characters keeps the comment
        // terminated whatever the length of the text.
        std::memset(line.comment, 0, sizeof line.comment);
        std::strncpy(line.comment, kPlaceholderExecText, sizeof line.comment - 1);
    }
    return line;
}

QVariant PartListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(GetLineText(lineAt(index.row()), m_options()));
}

void PartListModel::refresh() {
    beginResetModel();
    endResetModel();
}

// Must advance exactly as paint() does. Runs of 30 and 20 pixels starting at x = 60 end at 90 and,
// after the gap of 4, at 114; the gap after the last run is not counted.
int lineRightEdge(const ScenarioLine& line, const LineTextOptions& options, const QFont& font) {
    const QFontMetrics fm(font);
    int x = lineTextX(line.indent);
    int right = x;
    for (const TextRun& run : CommandLineRuns(line, options, false, WaitProgress{})) {
        const int width = fm.horizontalAdvance(runText(run.text));
        right = x + width;
        x = right + kRunGap;
    }
    return right;
}

CommandLineDelegate::CommandLineDelegate(CMyListBox* list) : QStyledItemDelegate(list), m_list(list) {}

QSize CommandLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every row is as wide as the widest line: the list scrolls sideways to show long lines.
    return {m_list->horizontalExtent(), kRowHeight};
}

void CommandLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const PartListModel*>(index.model());
    const PartModel& part = model->part();
    const int row = index.row();
    const int failed = part.failedLine();
    // A failed line wins over the current one: failed 4 and current 2 mark row 4 in red. With both
    // negative nothing is marked and the selection shows instead.
    const int marked = failed >= 0 ? failed : part.currentLine();
    const bool executed = failed < 0;
    const bool selected = option.state & QStyle::State_Selected;
    const bool isMarked = marked >= 0 && row == marked;
    const bool highlighted = isMarked || (marked < 0 && selected);
    const QRect r = option.rect;
    const QPalette& pal = option.palette;

    painter->save();
    if (marked < 0 && selected) {
        painter->fillRect(r, pal.color(QPalette::Highlight));
    } else {
        painter->fillRect(r, pal.color(QPalette::Base));
    }
    if (isMarked) {
        // The band starts 50 pixels in, so the arrow at the left keeps the base background.
        // QRect::right() is inclusive, hence the + 1: a row of 400 pixels at 0 gets a band of 350.
        painter->fillRect(QRect(r.left() + 50, r.top(), r.right() - (r.left() + 50) + 1, r.height()),
                          executed ? pal.color(QPalette::Highlight) : QColor(255, 0, 0));
    }

    const ScenarioLine line = model->lineAt(row);
    WaitProgress wait;
    if (isMarked) {
        const WaitDisplay w = part.wait();
        wait.shown = w.shown;
        wait.elapsedMs = w.elapsedMs;
        wait.remainingMs = w.remainingMs;
    }
    int x = r.left() + lineTextX(line.indent);
    int right = x;
    const QFontMetrics fm(option.font);
    painter->setFont(option.font);
    for (const TextRun& run : CommandLineRuns(line, model->m_options(), highlighted, wait)) {
        const QString text = runText(run.text);
        const int width = fm.horizontalAdvance(text);
        painter->setPen(colourOf(runRgb(run.colour, highlighted)));
        painter->drawText(QRect(x, r.top(), width + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        right = x + width;
        x = right + kRunGap;
    }
    if (isMarked) {
        const QColor c = executed ? QColor(0, 192, 0) : QColor(255, 0, 0);
        painter->setPen(c);
        painter->setBrush(c);
        const int left = r.left();
        painter->drawPolygon(QPolygon({QPoint(left + 3, r.top() + 3), QPoint(left + 9, r.top() + 8), QPoint(left + 3, r.top() + 13)}));
    }
    painter->restore();
    // A line drawn wider than measured (the WAIT progress, another time reference) widens the rows.
    m_list->lineDrawnTo(right - r.left());
}

CMyListBox::CMyListBox(std::shared_ptr<PartModel> part, QWidget* parent)
    : QListView(parent), m_model(new PartListModel(std::move(part), this)) {
    setModel(m_model);
    setItemDelegate(new CommandLineDelegate(this));
    // Allowed because sizeHint() gives the same size for every row; the view then need not ask for
    // each one.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_model->part().MarkCurrentLine(-1);  // no line is marked until a run marks one
    connect(m_model, &QAbstractItemModel::modelReset, this, &CMyListBox::measureLines);
    measureLines();
}

void CMyListBox::ClearMark() {
    m_model->part().MarkCurrentLine(-1);
    clearSelection();
    viewport()->update();
}

void CMyListBox::followMark() {
    const int marked = m_model->part().markedLine();
    // Acting only when the mark has moved lets the user scroll away between two notices without
    // being pulled back.
    if (marked == m_followedMark) return;
    m_followedMark = marked;
    if (marked < 0) return;
    const QModelIndex index = m_model->index(std::min(marked, m_model->rowCount() - 1), 0);
    // The caret moves with the mark; the selection stays as it is.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

// `right` counts from the row's own left edge, so sideways scrolling does not change it.
void CMyListBox::lineDrawnTo(int right) {
    const int extent = right + 3 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (extent > m_horizontalExtent) applyExtent(extent);
}

void CMyListBox::measureLines() {
    const QFont f = font();
    const LineTextOptions options = m_model->m_options();
    int widest = 0;
    const PartModel& part = m_model->part();
    // Walks the lines under the part's lock without copying them.
    part.anyLine([&](const ScenarioLine& line) {
        widest = std::max(widest, lineRightEdge(line, options, f));
        return false;
    });
    // The walk covers stored lines only, so the placeholder is measured separately.
    widest = std::max(widest, lineRightEdge(m_model->lineAt(part.lineCount()), options, f));
    applyExtent(widest + 3 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
}

void CMyListBox::applyExtent(int extent) {
    if (extent == m_horizontalExtent) return;
    m_horizontalExtent = extent;
    // The rows take the new width at the next layout (never from inside a paint).
    scheduleDelayedItemsLayout();
}

void CMyListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const QModelIndex hit = indexAt(event->position().toPoint());
    // The base class never sees the right press, so a click inside a multiple selection keeps all
    // of it for the menu; a click on an unselected row selects that row alone.
    if (hit.isValid() && !selectionModel()->isSelected(hit)) {
        selectionModel()->select(hit, QItemSelectionModel::ClearAndSelect);
        setCurrentIndex(hit);
    }
    Q_EMIT contextMenuAt(hit.isValid() ? hit.row() : -1, event->globalPosition().toPoint());
    if (hit.isValid() && hit.row() == m_model->rowCount() - 1) selectionModel()->select(hit, QItemSelectionModel::Deselect);
}

}  // namespace reruzoziz
