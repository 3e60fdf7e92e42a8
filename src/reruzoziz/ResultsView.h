// The results pane of a part frame: the title "Execution Results", the progress bar that sweeps
// while the part runs, and the results list (CMyListCtrl), which shows the part's result entries
// with their time stamps in the tool's time reference, coloured by severity. GUI thread; the part
// threads append entries to the model and the frame refreshes the list on their notice.
#pragma once
#include "automaton/PartModel.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QTimer;

namespace reruzoziz {

inline constexpr int kIdResultsList = 1001;
inline constexpr int kIdResultsTitle = 1082;
inline constexpr int kIdResultsProgress = 1939;

// The time stamp of an entry: "%02d/%02d/%04d %02d:%02d:%02d.%03d" and " (LOC)" or " (UTC)"; local
// time follows the process's time zone (TZ).
std::string resultTimeText(std::int64_t utcMs, bool local);
// Red for errors, (255, 128, 64) for warnings, else black.
QColor resultColour(const ResultEntry& entry);

// Which items of the results pane's menu are enabled.
struct ResultsMenuInput {
    std::size_t entries = 0;    // C: the entries of this pane's list
    bool idle = true;           // R: no run is active
    bool partEnded = false;     // F: the pane's part has finished
    bool senderPane = true;
};
struct ResultsMenuEnabling {
    bool scenario = false;  // Clear and Save Scenario Results
    bool sender = false;    // Clear and Save Sender Part Results
    bool receiver = false;  // Clear and Save Receiver Part Results
    bool options = false;
};
ResultsMenuEnabling resultsMenuEnabling(const ResultsMenuInput& in);
// True when the right button opens the menu at all.
bool resultsMenuOpens(std::size_t entries, bool idle, bool partEnded);

// The entries of a part as a list model; sync() takes what the part appended or cleared.
class ResultsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ResultsListModel(std::shared_ptr<PartModel> part, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const ResultEntry& entry(int row) const { return m_entries[static_cast<std::size_t>(row)]; }
    // Returns true when rows were added.
    bool sync();
    std::function<bool()> m_useLocalTime;

private:
    std::shared_ptr<PartModel> m_part;
    std::vector<ResultEntry> m_entries;
};

class ResultEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CMyListCtrl : public QListView {
    Q_OBJECT
public:
    explicit CMyListCtrl(std::shared_ptr<PartModel> part, QWidget* parent = nullptr);
    ResultsListModel& listModel() const { return *m_model; }
    // Takes the part's new entries and shows the last one.
    void refresh();
    // Empties the part's results and the list.
    void ClearResults();
    // Whether the right button may open the menu (the pane sets it).
    std::function<bool()> m_menuAllowed;

Q_SIGNALS:
    void menuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<PartModel> m_part;
    ResultsListModel* m_model;
};

class CResultsView : public QWidget {
    Q_OBJECT
public:
    CResultsView(std::shared_ptr<PartModel> part, bool senderPart, QWidget* parent = nullptr);

    void StartProgress();
    void StopProgress();
    bool progressRunning() const;
    int progressValue() const;

    CMyListCtrl* list() const { return m_list; }
    QLabel* title() const { return m_title; }
    QProgressBar* progress() const { return m_progress; }
    bool senderPart() const { return m_senderPart; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();

    bool m_senderPart;
    CMyListCtrl* m_list;
    QLabel* m_title;
    QProgressBar* m_progress;
    QTimer* m_timer;
};

}  // namespace reruzoziz
