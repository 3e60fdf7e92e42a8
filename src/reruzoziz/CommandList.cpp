#include "reruzoziz/CommandList.h"

#include "automaton/PartModel.h"
#include "automaton/ScenarioDocument.h"
#include "reruzoziz/MainFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cstring>

namespace reruzoziz {

namespace {

constexpr int kRowHeight = 16;
constexpr int kRunGap = 4;

QColor colourOf(Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace

PartListModel::PartListModel(std::shared_ptr<PartModel> part, QObject* parent)
    : QAbstractListModel(parent), m_part(std::move(part)) {
    m_options = [] { return LineTextOptions{}; };
}

int PartListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_part->lineCount() + 1;
}

ScenarioLine PartListModel::lineAt(int row) const {
    const int count = m_part->lineCount();
    if (row < count) return m_part->line(row);
    ScenarioLine line = makePlaceholderLine(m_part->isSenderPart(), count > 0);
    if (m_execMode) {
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

QSize CommandLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}

void CommandLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const PartListModel*>(index.model());
    const PartModel& part = model->part();
    const int row = index.row();
    const int failed = part.failedLine();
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
    if (isMarked) painter->fillRect(QRect(50, r.top(), r.right() - 50 + 1, r.height()), executed ? pal.color(QPalette::Highlight) : QColor(255, 0, 0));

    const ScenarioLine line = model->lineAt(row);
    WaitProgress wait;
    if (isMarked) {
        const WaitDisplay w = part.wait();
        wait.shown = w.shown;
        wait.elapsedMs = static_cast<int>(w.elapsedMs);
        wait.remainingMs = static_cast<int>(w.remainingMs);
    }
    int x = r.left() + lineTextX(line.indent);
    const QFontMetrics fm(option.font);
    painter->setFont(option.font);
    for (const TextRun& run : CommandLineRuns(line, model->m_options(), highlighted, wait)) {
        const QString text = QString::fromLatin1(run.text.data(), static_cast<int>(run.text.size()));
        const int width = fm.horizontalAdvance(text);
        painter->setPen(colourOf(runRgb(run.colour, highlighted)));
        painter->drawText(QRect(x, r.top(), width + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        x += width + kRunGap;
    }
    if (isMarked) {
        const QColor c = executed ? QColor(0, 192, 0) : QColor(255, 0, 0);
        painter->setPen(c);
        painter->setBrush(c);
        painter->drawPolygon(QPolygon({QPoint(3, r.top() + 3), QPoint(9, r.top() + 8), QPoint(3, r.top() + 13)}));
    }
    painter->restore();
}

CMyListBox::CMyListBox(std::shared_ptr<PartModel> part, QWidget* parent)
    : QListView(parent), m_model(new PartListModel(std::move(part), this)) {
    setModel(m_model);
    setItemDelegate(new CommandLineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_model->part().MarkCurrentLine(-1);  // no line is marked until a run marks one
}

void CMyListBox::ClearMark() {
    m_model->part().MarkCurrentLine(-1);
    clearSelection();
    viewport()->update();
}

void CMyListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && !selectionModel()->isSelected(hit)) {
        selectionModel()->select(hit, QItemSelectionModel::ClearAndSelect);
        setCurrentIndex(hit);
    }
    Q_EMIT contextMenuAt(hit.isValid() ? hit.row() : -1, event->globalPosition().toPoint());
    if (hit.isValid() && hit.row() == m_model->rowCount() - 1) selectionModel()->select(hit, QItemSelectionModel::Deselect);
}

}  // namespace reruzoziz
