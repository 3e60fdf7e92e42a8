/*
 * Lets the user rename the rows of a flat tree in place. The delegate asks OnBeginLabelEdit before
 * it makes an editor; that call stores the row and its old label, and OnEndLabelEdit later judges
 * the typed text against both, so begin must come first. An accepted name goes to the row and,
 * through m_pEditor, to the law being edited.
 */
#include "controls/gxListCtrl.h"

#include "controls/LawListEditor.h"
#include "controls/LawNameRules.h"
#include "core/ContextBlock.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Routes the view's editor life cycle to the list's begin and end handlers.
class LabelEditDelegate final : public QStyledItemDelegate {
public:
    explicit LabelEditDelegate(gxListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The column test comes first, so a request on another column never reaches
        // OnBeginLabelEdit and leaves the stored row and label alone.
        if (index.column() != 0 || !m_list->OnBeginLabelEdit(index.row())) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        // The base version is not called, so the typed text reaches the row only after
        // OnEndLabelEdit has judged it.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) m_list->OnEndLabelEdit(line->text());
    }

private:
    gxListCtrl* m_list;
};

}  // namespace

gxListCtrl::gxListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new LabelEditDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void gxListCtrl::addItems(const QStringList& names) {
    QList<QTreeWidgetItem*> rows;
    for (const QString& name : names) rows << new QTreeWidgetItem(QStringList{name});
    addTopLevelItems(rows);
}

QString gxListCtrl::label(int row) const {
    const QTreeWidgetItem* it = topLevelItem(row);
    return it ? it->text(0) : QString();
}

bool gxListCtrl::OnBeginLabelEdit(int row) {
    if (!canRenameLaw(row) || row >= count()) return false;
    m_nEditItem = row;
    m_strOldLabel = label(row);
    return true;
}

void gxListCtrl::OnEndLabelEdit(const QString& text) {
    // m_nEditItem starts at -1, so an end without a begin does nothing; the upper test covers rows
    // removed during the edit.
    if (m_nEditItem < 0 || m_nEditItem >= count()) return;
    QStringList labels;
    for (int i = 0; i < count(); ++i) labels << label(i);
    const LawRename r = finishLawRename(labels, m_nEditItem, m_strOldLabel, text);
    m_strEdited = r.label;
    topLevelItem(m_nEditItem)->setText(0, r.label);
    if (!r.accepted || !m_pEditor) return;
    // Rows from kLawCount on have a label but no entry in law, so the index must be tested first.
    if (m_nEditItem < kLawCount) storeLawName(m_pEditor->editedLaws().law[m_nEditItem], r.label);
    m_pEditor->UpdateButtons();
}

void gxListCtrl::mousePressEvent(QMouseEvent* event) {
    // A press below the last line changes neither the selection nor the current line.
    if (!itemAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// The base double-click handling does not run, so no doubleClicked signal is sent.
void gxListCtrl::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void gxListCtrl::rowsInserted(const QModelIndex& parent, int start, int end) {
    QTreeWidget::rowsInserted(parent, start, end);
    // Every line but the first can be renamed in place.
    if (parent.isValid()) return;
    // Three names added to an empty list give start 0 and end 2: rows 1 and 2 become editable, row
    // 0 does not.
    for (int row = std::max(start, 1); row <= end && row < count(); ++row)
        topLevelItem(row)->setFlags(topLevelItem(row)->flags() | Qt::ItemIsEditable);
}
