// The drop-down list of an auto-complete field: the history entries that begin with the typed
// text, under the field. A tool window that never takes the focus from its field. GUI thread only.
#pragma once
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class AddressHistory;
class CACEdit;
class QScrollBar;

class CACListWnd : public QWidget {
    Q_OBJECT
public:
    // Window metrics the layout was drawn with (pixels).
    static constexpr int kScrollWidth = 17;  // SM_CXVSCROLL, SM_CYVSCROLL, SM_CXHSCROLL, SM_CYHSCROLL
    static constexpr int kBorder = 1;        // SM_CXBORDER, SM_CYBORDER
    static constexpr int kMaxVisibleRows = 8;
    static constexpr int kParentCheckMs = 200;
    static constexpr int kPickHideMs = 500;

    explicit CACListWnd(CACEdit* owner);

    // Attaches the field and the page's history; limits the field's typing to 80 characters.
    void Init(CACEdit* owner, AddressHistory* history);
    // Shows the history entries after index `start` whose start matches `text` (case-insensitive),
    // sorted, or the current list unfiltered when `showAll`; 1 when shown, -1 when hidden.
    int FindString(int start, const QString& text, bool showAll);
    // Index of the first history entry after `start` equal to `text`, or -1.
    int FindStringExact(int start, const QString& text) const;
    // Shows the whole history, sorted.
    void CopyList();
    // Empties the shown list and hides it.
    void RemoveAll();
    // -1: brings the selection into view without animation; else selects `index`. True when selected.
    bool SelectItem(int index);
    // Scrolls until `index` is visible; false when it already was.
    bool EnsureVisible(int index, bool animate);
    // Moves the selection for a navigation key (wrapping at both ends); returns the new text.
    QString SelectItemKey(int key);
    // The selected entry, the first entry when none is selected, "" when nothing is shown.
    QString GetString() const;
    // The entry under `clientPoint` (it becomes the selection), or -1.
    int HitTest(QPoint clientPoint);
    // Ascending, letters compared with case folded.
    static void SortList(QStringList& list);

    const QStringList& displayList() const { return m_DisplayList; }
    int selItem() const { return m_SelItem; }
    int topIndex() const { return m_TopIndex; }
    int visibleItems() const { return m_VisibleItems; }
    int itemHeight() const { return m_ItemHeight; }
    bool scrollBarShown() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QRect clientRect() const;
    QRect gripRect() const;
    QRect parentRect() const;
    void placeAndShow(int previousCount);
    void setUpScroll();
    void scrollTo(int top, bool animate);
    void onScroll(int value);

    QScrollBar* m_ScrollBar = nullptr;
    AddressHistory* m_pHistory = nullptr;
    QStringList m_DisplayList;
    QRect m_LastSize;    // empty until the user resizes the list
    QRect m_ParentRect;  // the field's dialog when the list was shown
    CACEdit* m_pOwner = nullptr;
    QTimer m_Timer;      // watches the dialog while shown
    QTimer m_hideTimer;  // the pause between a pick and the list closing
    QTimer m_scrollTimer;  // steps the painted rows toward m_TopIndex
    int m_TopIndex = 0;
    int m_paintTop = 0;  // first painted row while a scroll animates
    int m_ItemHeight = 16;
    int m_VisibleItems = 0;
    int m_SelItem = -1;
    int m_Count = 0;
    bool m_resizing = false;
    bool m_updatingScroll = false;
};
