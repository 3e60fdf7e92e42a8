// What every command parameter panel shares: the base the line editor hosts, the range-checked
// number field, the connection boxes, the messages of failed checks and the pieces of layout.
// GUI thread only.
#pragma once
#include "automaton/CommandEdit.h"
#include "automaton/PanelMessages.h"
#include "widgets/ControlId.h"
#include "widgets/FilteredLineEdit.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class QRadioButton;

namespace reruzoziz {

// A borderless child panel of the line editor. It keys its fields' invalid count and finds the
// editor's OK button through its parent.
class CParamPanel : public QWidget {
    Q_OBJECT
public:
    explicit CParamPanel(QWidget* parent, int heightUnits = 193);

    // Sets the controls from an existing line, over the defaults; never fails.
    virtual void LoadFromLine(const ScenarioLine& line) = 0;
    // Checks the fields (showing the messages of failures) and writes the `params` arm of `line`;
    // false refuses the line and writes nothing.
    virtual bool FillLine(ScenarioLine& line) = 0;

    // Shows the messages `ids` in turn; false when there was one.
    bool report(const std::vector<int>& ids);
    // The OK button of the editor that hosts the panel; nullptr when none.
    QWidget* hostOk() const;
};

// Shows one failed check's message, owned by `panel`. The default shows the exclamation box
// unless the tool is silent; tests install their own. Returns the previous sink.
using PanelMessageSink = std::function<void(QWidget* panel, int id)>;
PanelMessageSink setPanelMessageSink(PanelMessageSink sink);

// The tool's numeric field: digits (with a range) or a hexadecimal pair; red with a beep while
// out of range, and counted then so that the editor's OK stays disabled.
class PanelField : public FilteredLineEdit {
    Q_OBJECT
public:
    // A digits field from `minimum` to `maximum` of at most `chars` characters.
    PanelField(QWidget* parent, int minimum, int maximum, int chars);
    // A hexadecimal pair: no range; an empty field becomes "00" on leaving it or on Enter.
    static PanelField* hexPair(QWidget* parent);

    void CheckRange();
    bool shownInvalid() const { return m_shownInvalid; }
    bool counted() const { return m_counted; }

protected:
    bool acceptsChar(QChar c, const QString& text) const override;
    bool blocksClipboardKeys() const override { return true; }
    bool swallowsKey(const QKeyEvent& e) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    PanelField(QWidget* parent, bool hex);
    void setShownInvalid(bool red);
    void leaveField();

    bool m_hex;
    int m_minimum = -1;
    int m_maximum = -1;
    bool m_counted = false;
    bool m_shownInvalid = false;
};

// The group "Connections Subset" with the boxes "1" to "16" (ids from `firstId`), optionally
// inside a group `title` with "All" (4) and "None" (5).
class ConnectionBoxesGroup : public QWidget {
    Q_OBJECT
public:
    ConnectionBoxesGroup(QWidget* parent, const QString& title, bool allNone, int firstId = 1895);
    ConnectionBoxes value() const;
    void setValue(const ConnectionBoxes& boxes);
    QCheckBox* box(int n) const { return m_boxes[static_cast<std::size_t>(n - 1)]; }
    QPushButton* allButton() const { return m_all; }
    QPushButton* noneButton() const { return m_none; }

private:
    std::array<QCheckBox*, 16> m_boxes{};
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
};

// `w` with control id `id`.
template <class W>
W* withId(W* w, int id) {
    controls::setCtrlId(*w, id);
    return w;
}
// A radio button the panel sets itself (the groups are not siblings).
QRadioButton* choiceButton(QWidget* parent, const QString& text, int id);

// A panel button that never becomes the editor's default.
QPushButton* panelButton(QWidget* parent, const QString& text, int id);
// Lets `button` be as narrow as its text: the style's minimum width is more than the panels spare.
void narrowToText(QPushButton* button);

// Gives a check box or radio button (made without text) a caption that wraps within the panel:
// a word-wrapped label beside the button, its buddy, that clicks the button when clicked and is
// enabled exactly while the button is. Returns the row holding both, for the caller's layout.
QBoxLayout* wrappedCaption(QAbstractButton* button, const QString& text);
// The caption `button` shows: its own text, or that of the label that carries it.
QString captionOf(const QAbstractButton* button);

// Pixels between the items of a panel's layouts.
inline constexpr int kPanelSpacing = 2;
// Tightens every layout of `panel` to fit its designed size: small margins inside a widget's own
// layout, none around nested ones, kPanelSpacing between items. Run once the panel is built.
void compactLayouts(QWidget& panel);

// A text field limited to `chars` characters.
FilteredLineEdit* textField(QWidget* parent, int chars, int id);
// A field for a file name or command line of a record: 255 characters that take at most the
// record's 255 bytes.
FilteredLineEdit* nameField(QWidget* parent, int id);
// A group box with its caption in `colour`.
QGroupBox* colouredGroup(QWidget* parent, const QString& title, QColor colour, int id = 0);

// The file-open dialog of the "Browse ..." buttons, starting at `current` (in `folder` when it names
// no folder); the chosen path, or "" when cancelled.
QString chooseFile(QWidget* parent, const QString& title, const QString& current, const QString& filter,
                   const std::string& folder);
// Replaces the file dialog of chooseFile (tests); returns the previous one. None: the dialog.
using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& current)>;
FileChooser setFileChooser(FileChooser chooser);

// Puts a browsed path into a name field of `panel`; one longer than the record's name field (in
// UTF-8 bytes) is refused with kMsgNameTooLong and the field keeps its text. False when refused.
bool takeBrowsedName(CParamPanel& panel, QLineEdit& field, const QString& path);

// A stored name shown in `field` (UTF-8; other bytes shown as replacement characters), and the name
// the field gives back: the stored bytes while its text is the one shown, else its text in UTF-8.
void showName(QLineEdit& field, const std::string& stored);
std::string nameIn(const QLineEdit& field);

// Qt string of a Latin-1 field and back.
QString latin1(const std::string& s);
std::string fromLatin1(const QString& s);

}  // namespace reruzoziz
