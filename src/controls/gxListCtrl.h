// The law editor's list of laws in columns (name, type, range); names are renamed in place in the
// first column and stay unique and within their record. GUI thread.
#pragma once
#include <QString>
#include <QTreeWidget>

class LawListEditor;

class gxListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit gxListCtrl(QWidget* parent = nullptr);

    // Appends one row per name (first column only).
    void addItems(const QStringList& names);
    // Rows of the list, and the first-column text of `row` ("" for no such row).
    int count() const { return topLevelItemCount(); }
    QString label(int row) const;

    // Start of an in-place edit of `row`; false refuses it (the first law keeps its name).
    bool OnBeginLabelEdit(int row);
    // End of the edit with the typed text (empty when cancelled): a unique, changed, non-empty
    // name becomes the label and the law's name; otherwise the old label stays.
    void OnEndLabelEdit(const QString& text);

    QString m_strOldLabel;
    QString m_strEdited;
    int m_nEditItem = -1;
    LawListEditor* m_pEditor = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
};
