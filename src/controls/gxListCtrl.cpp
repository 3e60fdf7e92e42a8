#include "controls/gxListCtrl.h"

#include "controls/LawListEditor.h"
#include "controls/LawNameRules.h"
#include "core/ContextBlock.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>

namespace {

// Routes the view's editor life cycle to the list's begin and end handlers.
class LabelEditDelegate final : public QStyledItemDelegate {
public:
    explicit LabelEditDelegate(gxListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!m_list->OnBeginLabelEdit(index.row())) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) m_list->OnEndLabelEdit(line->text());
    }

private:
    gxListCtrl* m_list;
};

// The name field holds UTF-8, cut to its byte budget and zero-filled.
void storeLawName(LawRecord& law, const QString& name) {
    const QByteArray bytes = fitLawName(name).toUtf8();
    std::memset(law.name, 0, sizeof law.name);
    std::memcpy(law.name, bytes.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), sizeof law.name - 1));
}

}  // namespace

gxListCtrl::gxListCtrl(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new LabelEditDelegate(this));
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool gxListCtrl::OnBeginLabelEdit(int row) {
    if (!canRenameLaw(row) || row >= count()) return false;
    m_nEditItem = row;
    m_strOldLabel = item(row)->text();
    return true;
}

void gxListCtrl::OnEndLabelEdit(const QString& text) {
    if (m_nEditItem < 0 || m_nEditItem >= count()) return;
    QStringList labels;
    for (int i = 0; i < count(); ++i) labels << item(i)->text();
    const LawRename r = finishLawRename(labels, m_nEditItem, m_strOldLabel, text);
    m_strEdited = r.label;
    item(m_nEditItem)->setText(r.label);
    if (!r.accepted || !m_pEditor) return;
    if (m_nEditItem < kLawCount) storeLawName(m_pEditor->editedLaws().law[m_nEditItem], r.label);
    m_pEditor->UpdateButtons();
}

void gxListCtrl::mousePressEvent(QMouseEvent* event) {
    // A press below the last line changes neither the selection nor the current line.
    if (!itemAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void gxListCtrl::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void gxListCtrl::rowsInserted(const QModelIndex& parent, int start, int end) {
    QListWidget::rowsInserted(parent, start, end);
    // Every line but the first can be renamed in place.
    for (int row = std::max(start, 1); row <= end && row < count(); ++row)
        item(row)->setFlags(item(row)->flags() | Qt::ItemIsEditable);
}
