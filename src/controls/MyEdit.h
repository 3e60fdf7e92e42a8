// The range-checked edit field: keystroke filter by kind, range check on Enter and focus loss,
// red text with a beep when out of range, the dialog's OK kept disabled while any field is
// invalid, the connection rows' stripes and status colours. GUI thread only.
#pragma once
#include "controls/EditColors.h"
#include "widgets/FilteredLineEdit.h"

#include <cstdint>

class CMyEdit : public FilteredLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr);

    // Configuration the owner writes once while it initialises; the "state" members are the
    // field's own. -1 in a bound means unset.
    std::int32_t m_bFilterKeys = 0;
    std::int32_t m_bIntegerField = 0;
    std::int32_t m_bCountedInvalid = 0;  // state: counted in the dialog's InvalidFieldTable entry
    std::int32_t m_bDecimalField = 0;
    float m_fMin = -1.0f;
    float m_fMax = -1.0f;
    std::int32_t m_nMaxInt = -1;
    std::uint8_t m_bSignalInvalid = 0;
    std::uint8_t m_bInvalidShown = 0;  // state: the text is drawn red
    std::uint8_t m_bArrowCursor = 0;
    std::uint8_t m_bGreyBackground = 0;
    std::uint8_t m_bForwardToSender = 0;
    std::uint8_t m_bForwardToReceiver = 0;
    std::uint8_t m_bNavyText = 0;
    std::uint8_t m_bIgnoreClicks = 0;
    std::uint8_t m_bRedText = 0;
    std::uint8_t m_bGreenText = 0;
    std::uint8_t m_bHexField = 0;
    std::uint8_t m_bBlackText = 0;
    std::uint8_t m_bContextMenuOn = 0;

    // Range check with `enable` as force, then enables or disables the field.
    virtual void EnableEdit(bool enable);
    // Checks the text against the bounds, marks or unmarks the field and updates the dialog's OK.
    void CheckRange(bool force);
    // The loss-of-focus work: fills an empty bounded field, checks it, pads a hexadecimal one.
    // Does nothing when `newFocus` is the field itself.
    void OnKillFocus(QWidget* newFocus);
    // One invalid field more / less in the count of the field's dialog.
    void AddInvalidField();
    void RemoveInvalidField();
    // An empty field becomes "00".
    void PadHexField();

    // The colours the field is drawn with now.
    EditColors currentColors() const;

protected:
    bool acceptsChar(QChar c, const QString& text) const override;
    bool blocksClipboardKeys() const override;
    bool swallowsKey(const QKeyEvent& e) const override;

    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void markInvalid(QWidget* ok);
    void markValid();
    QWidget* okButton() const;
    bool forwardMouse(QMouseEvent& e, bool press);
    void applyColors();
};

// The leading whole number of `text` as strtoll reads it, saturated to the 64-bit range; 0 when
// there is none.
std::int64_t leadingInteger(const QString& text);
// The leading number of `text` as atof reads it (C locale); 0 when there is none.
double leadingDouble(const QString& text);
