// The automation tool's numeric edit field (CMyEdit): typed characters filtered by kind, the
// Insert key ignored, the range check on Enter and on leaving the field, red text with a beep for
// an invalid value, and the OK button (id 1) of the window above the field's parent kept disabled
// while any field of that parent is invalid. Nothing reaches the field through the clipboard,
// the middle button or a drop. GUI thread.
#pragma once
#include "widgets/FilteredLineEdit.h"
#include "widgets/InvalidFieldRegistry.h"

namespace reruzoziz {

// The tool's own count of invalid fields, keyed by the fields' parent windows.
InvalidFieldRegistry& toolInvalidFields();

class CMyEdit : public FilteredLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr);

    // The settings a dialog writes right after making the field; -1 in a bound means unset.
    int m_filterOn = 0;
    int m_checkKeys = 0;
    int m_digitsOnly = 0;
    int m_counted = 0;  // state: counted in the invalid-field table
    float m_minimum = -1.0f;
    float m_maximum = -1.0f;
    int m_integerMaximum = -1;
    bool m_signalInvalid = false;
    bool m_shownInvalid = false;  // state: the text is red
    bool m_hexPair = false;

    // An integer field from `minimum` to `maximum` that signals an invalid value; `chars` limits
    // its length.
    void setIntegerField(int minimum, int maximum, int chars);

    // Runs the range check, then enables or disables the field.
    virtual void EnableEdit(bool enable);
    void CheckRange();
    void AddInvalidField();
    void RemoveInvalidField();
    // The OK button governed by this field, or nullptr.
    QWidget* okButton() const;

protected:
    bool acceptsChar(QChar c, const QString& text) const override;
    bool blocksClipboardKeys() const override { return true; }
    bool swallowsKey(const QKeyEvent& e) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void leaveWork();
    void showInvalid(bool on);
    bool m_typing = false;  // only typed characters are inserted
};

}  // namespace reruzoziz
