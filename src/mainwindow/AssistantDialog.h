// What the five dialogs of the Getting Started assistant share: the fixed template geometry in
// dialog units (MS Sans Serif 8), navy HTML labels, brown-red frames, and the buttons "< Back"
// (3), forward (1) and "Quit" (2). GUI thread.
#pragma once
#include "widgets/DialogUnits.h"

#include <QDialog>
#include <QString>

class CSxGroupBox;
class CXHTMLStatic;
class QPushButton;
class QRadioButton;

// The assistant's dialog results.
constexpr int kAssistantIdOk = 1;
constexpr int kAssistantIdCancel = 2;
// The caption of the assistant's first dialog and of its message boxes.
inline constexpr const char* kAssistantCaption = "Flowmill V2 - Getting Started (IPv4)";

class AssistantDialog : public QDialog {
    Q_OBJECT
public:
    // A template rectangle in dialog units.
    struct Rect {
        int x, y, w, h;
    };

    // Dialog `dialogId` (its object name) of `widthDu` x `heightDu` dialog units.
    AssistantDialog(int dialogId, const char* caption, int widthDu, int heightDu, QWidget* parent);

    // The dialog's initialisation, run at every showing (the design creates the window again
    // each time), then the modal loop: kAssistantIdOk for the forward button and for "< Back"
    // (with the back flag set), kAssistantIdCancel for "Quit", "No" or closing.
    int DoModal();

    // Escape and closing: as "Quit" (or "No").
    void reject() override { OnCancel(); }

    std::uint8_t m_bBack = 0;  // the back flag

    const controls::DialogUnits& units() const { return m_du; }

    // What every showing starts with (DoModal runs it; the gallery too).
    virtual void OnInitDialog() {}

protected:
    // The forward button; a dialog whose OK may refuse overrides it.
    virtual void OnOK() { done(kAssistantIdOk); }
    // "Quit" or "No", Escape and closing.
    virtual void OnCancel() { done(kAssistantIdCancel); }

    CXHTMLStatic* html(int id, const char* text, const Rect& r);
    CSxGroupBox* frame(int id, const char* text, const Rect& r);
    QRadioButton* radio(int id, const Rect& r);
    // Id 1 runs OnOK, id 2 OnCancel, id 3 sets the back flag and ends with
    // kAssistantIdOk; any other id only exists.
    QPushButton* button(int id, const char* text, const Rect& r);
    // Enables or greys control `id`; an HTML label is drawn again in navy or in the grey text colour.
    void enableControl(int id, bool enable);
    // Places `w` on template rectangle `r`.
    void place(QWidget& w, const Rect& r) const;

private:
    controls::DialogUnits m_du;
};

// True for a whole number 1 to 65535 written in digits only (the port fields' rule).
bool isAssistantPort(const QString& text);
