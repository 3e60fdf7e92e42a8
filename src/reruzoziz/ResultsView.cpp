/*
 * Shows a part's execution results as a coloured, time-stamped list under a heading with a
 * progress bar. ResultsListModel holds a snapshot of the PartModel's entries, which sync renews;
 * ResultEntryDelegate draws each row from the model's text and colour. CMyListCtrl ties them
 * together: its refresh must be called for new entries to appear. CResultsView lays out the list,
 * heading and bar, and its timer moves the bar without measuring actual progress.
 */
#include "reruzoziz/ResultsView.h"

#include "automaton/ToolSettings.h"
#include "common/Trace.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace reruzoziz {

namespace {
constexpr int kResultRowHeight = 16;
constexpr int kTextGap = 15;
// Height of the strip above the list that holds the heading and the bar.
constexpr int kListTop = 24;
constexpr int kProgressTickMs = 50;
}  // namespace

// Splits the time into whole seconds and a millisecond rest: 1500 in UTC gives "01/01/1970
// 00:00:01.500 (UTC)".
std::string resultTimeText(std::int64_t utcMs, bool local) {
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    const int ms = static_cast<int>(utcMs % 1000);
    std::tm t{};
    if (local) {
        // localtime_r, unlike localtime, need not read the time zone setting itself.
        tzset();
        ::localtime_r(&seconds, &t);
    } else {
        ::gmtime_r(&seconds, &t);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03d%s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec, ms, local ? " (LOC)" : " (UTC)");
    return text;
}

QColor resultColour(const ResultEntry& entry) {
    // Tested first, so an entry flagged as both error and warning is red.
    if (entry.isError) return QColor(255, 0, 0);
    if (entry.isWarning) return QColor(255, 128, 64);
    return QColor(0, 0, 0);
}

ResultsMenuEnabling resultsMenuEnabling(const ResultsMenuInput& in) {
    ResultsMenuEnabling e;
    // The same condition as in resultsMenuOpens; a change to one belongs in the other, or the menu
    // could open with its result commands disabled.
    e.scenario = in.entries > 0 && (in.idle || in.partEnded);
    e.sender = e.scenario && in.senderPane;
    e.receiver = e.scenario && !in.senderPane;
    e.options = in.idle;
    return e;
}

bool resultsMenuOpens(std::size_t entries, bool idle, bool partEnded) { return entries > 0 && (idle || partEnded); }

ResultsListModel::ResultsListModel(std::shared_ptr<PartModel> part, QObject* parent)
    : QAbstractListModel(parent), m_part(std::move(part)) {
    // Read anew for each row text, so switching between local time and UTC needs a repaint, not a
    // model reset.
    m_useLocalTime = [] { return g_UseLocalTime; };
}

int ResultsListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: Qt expects no children under a valid index.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant ResultsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ResultEntry& e = entry(index.row());
    if (role == Qt::DisplayRole) {
        // The tab separates stamp from message. The delegate splits at the first one, so further
        // tabs stay in the message.
        return QString::fromStdString(resultTimeText(e.timeMs, m_useLocalTime())) + QLatin1Char('\t') +
               QString::fromLatin1(e.text.data(), static_cast<int>(e.text.size()));
    }
    if (role == Qt::ForegroundRole) return resultColour(e);
    return {};
}

// Compares counts only, so it relies on entries being appended and not edited in place. Returns
// true just when rows were added, which refresh uses to decide on scrolling.
bool ResultsListModel::sync() {
    std::vector<ResultEntry> now = m_part->results();
    // Fewer entries means the results were cleared, so the whole model is reset.
    if (now.size() < m_entries.size()) {
        beginResetModel();
        m_entries = std::move(now);
        endResetModel();
        return false;
    }
    if (now.size() == m_entries.size()) return false;
    const int first = static_cast<int>(m_entries.size());
    // Qt takes an inclusive range: with 3 rows held and 5 now, rows 3 to 4 are announced. The
    // snapshot must be swapped between the begin and end calls.
    beginInsertRows({}, first, static_cast<int>(now.size()) - 1);
    m_entries = std::move(now);
    endInsertRows();
    return true;
}

QSize ResultEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics fm(option.font);
    const int stamp = fm.horizontalAdvance(text.section(QLatin1Char('\t'), 0, 0));
    const int body = fm.horizontalAdvance(text.section(QLatin1Char('\t'), 1));
    const int border = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Follows the layout in paint, stamp then gap then message, plus some border; change both
    // together.
    return {stamp + kTextGap + body + 3 * border, kResultRowHeight};
}

void ResultEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString stamp = text.section(QLatin1Char('\t'), 0, 0);
    const QString body = text.section(QLatin1Char('\t'), 1);
    const QRect r = option.rect;
    painter->save();
    // No selection highlight: the background stays.
    painter->fillRect(r, option.palette.color(QPalette::Base));
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    painter->setFont(option.font);
    const QFontMetrics fm(option.font);
    const int stampWidth = fm.horizontalAdvance(stamp);
    painter->drawText(QRect(r.left(), r.top(), stampWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      stamp);
    const int x = r.left() + stampWidth + kTextGap;
    painter->drawText(QRect(x, r.top(), fm.horizontalAdvance(body) + 1, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, body);
    painter->restore();
}

// m_part must be declared before m_model: members initialise in declaration order, and the move
// would otherwise leave m_part empty.
CMyListCtrl::CMyListCtrl(std::shared_ptr<PartModel> part, QWidget* parent)
    : QListView(parent), m_part(part), m_model(new ResultsListModel(std::move(part), this)) {
    controls::setCtrlId(*this, kIdResultsList);
    setModel(m_model);
    setItemDelegate(new ResultEntryDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_model->sync();
}

void CMyListCtrl::refresh() {
    // Scrolls only when rows were added, so a plain refresh keeps the user's position.
    if (m_model->sync()) scrollToBottom();
    // Repaints even without new rows, because the time display may have changed.
    viewport()->update();
}

// Clears the part's own results, not just this view; the refresh then finds fewer entries and
// resets the model.
void CMyListCtrl::ClearResults() {
    m_part->clearResults();
    refresh();
}

void CMyListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // With no m_menuAllowed installed, no menu is requested.
        if (m_menuAllowed && m_menuAllowed()) Q_EMIT menuRequested(event->globalPosition().toPoint());
        // Right presses end here and reach neither QListView nor the parent.
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

CResultsView::CResultsView(std::shared_ptr<PartModel> part, bool senderPart, QWidget* parent)
    : QWidget(parent), m_senderPart(senderPart), m_list(new CMyListCtrl(std::move(part), this)),
      m_title(new QLabel(QStringLiteral("Execution Results"), this)), m_progress(new QProgressBar(this)),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("133"));
    controls::setCtrlId(*m_title, kIdResultsTitle);
    controls::setCtrlId(*m_progress, kIdResultsProgress);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 64, 64));
    m_title->setPalette(pal);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_timer->setInterval(kProgressTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // One step a tick, from 100 back to 0: a sweep takes about five seconds.
        const int v = m_progress->value();
        m_progress->setValue(v <= 0 ? 100 : v - 1);
    });
    placeControls();
}

void CResultsView::StartProgress() { m_timer->start(); }

void CResultsView::StopProgress() {
    m_timer->stop();
    // Back to 0, so the first tick of the next run jumps to 100.
    m_progress->setValue(0);
}

bool CResultsView::progressRunning() const { return m_timer->isActive(); }

int CResultsView::progressValue() const { return m_progress->value(); }

// Centres the heading and puts the bar right below it at the same width. With a 16-pixel font
// height the bar gets 24 - 16 - 2 = 6 pixels, and it never drops below 2.
void CResultsView::placeControls() {
    m_list->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
    const int titleWidth = m_title->fontMetrics().horizontalAdvance(m_title->text());
    const int titleHeight = m_title->fontMetrics().height();
    const int left = (width() - titleWidth) / 2;
    m_title->setGeometry(left, 0, titleWidth, titleHeight);
    m_progress->setGeometry(left, titleHeight, titleWidth, std::max(2, kListTop - titleHeight - 2));
}

void CResultsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

}  // namespace reruzoziz
