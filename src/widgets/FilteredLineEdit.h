// An edit whose character filter no insertion route bypasses: typing, the keyboard clipboard
// shortcuts, the context menu's Paste, the middle-button paste, drops and input methods. The base
// of CMyEdit and CInput.
#pragma once
#include <QLineEdit>

class QMenu;

class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget* parent = nullptr);

    // The typing limit (the design's EM_LIMITTEXT) in characters: what the user types, pastes or
    // drops never makes the text longer, while texts the program sets are kept whole. 0: none.
    void SetLimitText(int chars) { m_limitText = chars < 0 ? 0 : chars; }
    int GetLimitText() const { return m_limitText; }
    // A limit in bytes of the text as stored (UTF-8), for names kept in fixed fields: what the user
    // inserts is refused whole when the text would no longer fit. 0: none.
    void SetLimitBytes(int bytes) { m_limitBytes = bytes < 0 ? 0 : bytes; }

    // True when the user may insert `s` in place of the selection: every character passes the
    // filter against the text as it grows.
    bool acceptsInsert(const QString& s) const;

    // Pastes the clipboard's text through the filter: nothing is inserted when a character is
    // refused; the text is cut to the typing limit. GUI thread.
    void filteredPaste();

    // The edit's standard context menu with its Paste going through the filter and without the
    // control-character submenu. The caller owns the menu.
    QMenu* createFilteredContextMenu();

protected:
    // True while the field's window is hidden or being hidden: closed, or destroyed, in which case
    // its owner's handlers may already be gone. A focus loss then is no edit to judge, so the
    // fields' focus-loss checks (which may change the text) do not run.
    bool windowGoingAway() const;

    // True when `c` may be inserted into a field holding `text` (typed characters are printable;
    // a paste or drop may bring others).
    virtual bool acceptsChar(QChar c, const QString& text) const;
    // True when the keyboard's copy, cut and paste shortcuts are dropped altogether.
    virtual bool blocksClipboardKeys() const { return false; }
    // True for a key the field drops before any handling.
    virtual bool swallowsKey(const QKeyEvent& e) const;

    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
#if QT_CONFIG(draganddrop)
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
#endif

private:
    bool acceptsInto(const QString& s, QString base) const;
    // Room left under the typing limit once the selection is replaced.
    int roomLeft() const;
    // Inserts `s` when the filter accepts it, cut to the typing limit; false when refused.
    bool insertFiltered(const QString& s);

    int m_limitText = 0;
    int m_limitBytes = 0;
};
