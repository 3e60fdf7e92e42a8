// The command pane's list: the lines of a part and its placeholder, drawn in coloured runs with
// the executed or failed line's marker. GUI thread; the runner writes the model under its lock.
#pragma once
#include "automaton/CommandLineText.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

namespace reruzoziz {

class PartModel;

class PartListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PartListModel(std::shared_ptr<PartModel> part, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The line at `row`; the row after the last line is the placeholder.
    ScenarioLine lineAt(int row) const;
    // Everything changed (lines, marks, WAIT display).
    void refresh();

    PartModel& part() const { return *m_part; }
    bool m_execMode = false;
    std::function<LineTextOptions()> m_options;

private:
    std::shared_ptr<PartModel> m_part;
};

class CMyListBox;

class CommandLineDelegate : public QStyledItemDelegate {
public:
    explicit CommandLineDelegate(CMyListBox* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CMyListBox* m_list;
};

class CMyListBox : public QListView {
    Q_OBJECT
public:
    CMyListBox(std::shared_ptr<PartModel> part, QWidget* parent = nullptr);
    PartListModel& listModel() const { return *m_model; }
    void ClearMark();
    // Scrolls the marked line into view when the mark moved since the last call (the runner
    // marks lines on its own thread; the frame calls this on each of its notices).
    void followMark();
    // The rows' width in pixels: the widest line drawn or measured so far plus three borders.
    int horizontalExtent() const { return m_horizontalExtent; }
    // A line was drawn up to `right`: the extent grows to hold it.
    void lineDrawnTo(int right);
    // Measures every line again (after the lines changed; shrinks the extent too).
    void measureLines();

Q_SIGNALS:
    // The right button: the clicked row (-1 for none) and the point in the list.
    void contextMenuAt(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyExtent(int extent);

    PartListModel* m_model;
    int m_followedMark = -1;
    int m_horizontalExtent = 0;
};

// The right end of a line drawn from x = 0 in `font` (its runs with their gaps).
int lineRightEdge(const ScenarioLine& line, const LineTextOptions& options, const QFont& font);

}  // namespace reruzoziz
