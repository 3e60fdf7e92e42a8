// The auto-complete address field: completion from its page's history in a drop-down list, and
// the view of its row's AddressRowState (check flags, tooltip, chosen interface), which other
// code reads instead of the widget. GUI thread only.
#pragma once
#include "controls/EditColors.h"
#include "widgets/FilteredLineEdit.h"
#include "core/AddressRowState.h"

#include <cstdint>

class AddressHistory;
class CACListWnd;

class CACEdit : public FilteredLineEdit {
    Q_OBJECT
public:
    static constexpr int kModeComplete = 1;     // complete the whole text from the history
    static constexpr int kModeNavigateEmpty = 16;  // a navigation key in an empty field shows the history

    explicit CACEdit(QWidget* parent = nullptr);
    ~CACEdit() override;

    CACListWnd* m_DropList = nullptr;  // created by Init; a child window of the field
    QString m_EditText;                // the text as last read for matching
    int m_Mode = kModeComplete;
    std::uint8_t m_bNavigating = 0;    // the field is writing a chosen entry itself
    int m_Kind = -1;                   // -1 before Init, 1 afterwards

    // The row whose state the field shows and edits; nullptr gives the field its own state (a
    // field outside the connection rows).
    void setRowState(AddressRowState* state);
    AddressRowState& rowState() { return *m_pRowState; }
    const AddressRowState& rowState() const { return *m_pRowState; }

    // Attaches the page's history (shared by all its rows) and creates the drop-down list; clears
    // the skip flag and marks the row for checking.
    void Init(AddressHistory* history);
    // Runs Init first when it has not run; 16 is stored as 17.
    void SetMode(int flags, AddressHistory* history = nullptr);
    // A combo box's own list only: nothing on an edit field.
    void ShowDropDown(bool show);
    // Adds `text` to the page's history (no empty text, no duplicate, at most 30 entries).
    void AddSearchString(const QString& text);
    // Empties the page's history and the shown list.
    void RemoveSearchAll();
    // The page's history (nullptr before Init).
    const AddressHistory* history() const { return m_pHistory; }

    // Writes `text` as the program: no list opens, and the skip flag is consumed even when the
    // text does not change (Qt sends no change notification then).
    void SetProgramText(const QString& text);

    // The drop-down list is shown.
    bool dropDownOpen() const;

    // A key for the field or (fromList) from its list; true when consumed.
    bool HandleKey(int key, bool fromList);
    // The user clicked an entry of the list: it becomes the field's text.
    void OnAutoCompletePick();

    EditColors currentColors() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void OnChange();

    AddressRowState m_ownState;
    AddressRowState* m_pRowState = &m_ownState;
    AddressHistory* m_pHistory = nullptr;
};
