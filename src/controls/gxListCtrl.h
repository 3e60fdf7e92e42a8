// The law editor's list of law names, renamed in place; names stay unique and fit their record.
// GUI thread.
#pragma once
#include <QListWidget>
#include <QString>

class LawListEditor;

class gxListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit gxListCtrl(QWidget* parent = nullptr);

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
