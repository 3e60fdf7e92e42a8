/*
 * Supplies the building blocks of the parameter panels: the fixed-size panel base, range-checked
 * and hex fields, the sixteen connection boxes, wrapped captions and name fields. When a decimal
 * field is left it checks its value and, if out of range, turns red, enters itself in
 * InvalidFieldTable under its panel and disables the OK button found in the panel's parent. OK is
 * enabled again by a later check that finds no entry left for that panel. Messages and file
 * choices go through two replaceable function objects, with real boxes as the fallback. A name
 * field filled by showName must be read with nameIn to get the original bytes back.
 */
#include "reruzoziz/ParamPanel.h"

#include "automaton/ReruzozizApp.h"
#include "reruzoziz/ToolMessageBox.h"
#include "widgets/Beep.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/InvalidFieldRegistry.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace reruzoziz {

namespace {

PanelMessageSink& messageSink() {
    static PanelMessageSink sink;
    return sink;
}

FileChooser& fileChooser() {
    static FileChooser chooser;
    return chooser;
}

// Properties of a name field: the bytes it was given and the text that showed them.
constexpr const char* kStoredBytes = "storedNameBytes";
constexpr const char* kStoredShown = "storedNameShown";

// The label of a wrapped caption: clicking it clicks its button, and it is enabled with it.
class ButtonCaption : public QLabel {
public:
    // The button needs a parent already, since the label is created in that same parent. The buddy
    // link set here is what captionOf later searches for.
    ButtonCaption(QAbstractButton* button, const QString& text)
        : QLabel(text, button->parentWidget()), m_button(button) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setBuddy(button);
        // The row's spacing plus the indent make the gap the style leaves before a button's own text.
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        const int gap = button->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                           : QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        // Clamped at 0 because QLabel takes a negative indent as a request to choose its own. With
        // a style gap of 6 and a spacing of 4, the indent would be 2.
        setIndent(std::max(0, gap - kPanelSpacing));
        setEnabled(button->isEnabled());
        button->installEventFilter(this);
        button->setAccessibleName(text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Qt sends EnabledChange after the state has changed, also when an ancestor is disabled,
        // so isEnabled() already gives the new value here.
        if (watched == m_button && e->type() == QEvent::EnabledChange) setEnabled(m_button->isEnabled());
        return QLabel::eventFilter(watched, e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        m_pressed = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // As with a real button, dragging off the label before releasing cancels the click.
        const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        e->accept();
        if (!click || !m_button->isEnabled()) return;
        // Focus moves before the click, so a PanelField that held it is checked before the
        // button's handlers run.
        m_button->setFocus(Qt::MouseFocusReason);
        m_button->click();
    }

private:
    QAbstractButton* m_button;
    bool m_pressed = false;
};

}  // namespace

// Returns the previous sink so that the caller can restore it; an empty sink brings back the
// warning box.
PanelMessageSink setPanelMessageSink(PanelMessageSink sink) { return std::exchange(messageSink(), std::move(sink)); }

CParamPanel::CParamPanel(QWidget* parent, int heightUnits) : QWidget(parent) {
    const QFont font = controls::designFont(QStringLiteral("Arial"), 9);
    setFont(font);
    const controls::DialogUnits du(font);
    setFixedSize(du.x(216), du.y(heightUnits));
    // The panel's fields count their invalid values under the panel itself.
    controls::setDialogRoot(*this);
}

// Shows one message for each id, in order, and returns true only for an empty list, so a panel can
// use the result as the outcome of its check.
bool CParamPanel::report(const std::vector<int>& ids) {
    if (theApp().m_silent.load()) return ids.empty();  // the check fails without a word
    for (const int id : ids) {
        if (messageSink()) {
            messageSink()(this, id);
        } else {
            ToolWarningBox(this, QString::fromLatin1(panelMessageText(id)));
        }
    }
    return ids.empty();
}

QRadioButton* choiceButton(QWidget* parent, const QString& text, int id) {
    auto* r = withId(new QRadioButton(text, parent), id);
    // Qt would otherwise make all radio buttons of one parent a single exclusive set. Exclusivity
    // has to come from elsewhere, such as a QButtonGroup.
    r->setAutoExclusive(false);
    return r;
}

QWidget* CParamPanel::hostOk() const {
    QWidget* host = parentWidget();
    return host != nullptr ? controls::findCtrl(host, controls::kIdOk) : nullptr;
}

PanelField::PanelField(QWidget* parent, bool hex) : FilteredLineEdit(parent), m_hex(hex) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Typing clears the red at once; the count waits for the next check.
        if (m_shownInvalid) setShownInvalid(false);
    });
}

PanelField::PanelField(QWidget* parent, int minimum, int maximum, int chars) : PanelField(parent, false) {
    m_minimum = minimum;
    m_maximum = maximum;
    SetLimitText(chars);
}

// No range is set, because CheckRange returns at once for hex fields.
PanelField* PanelField::hexPair(QWidget* parent) {
    auto* field = new PanelField(parent, true);
    field->SetLimitText(2);
    return field;
}

bool PanelField::acceptsChar(QChar c, const QString&) const {
    // Comes first because QChar::isDigit also accepts the digits of other scripts. A minus sign
    // fails the tests below, so negative numbers cannot be typed.
    if (c.unicode() >= 128) return false;
    if (m_hex) return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    return c.isDigit();
}

bool PanelField::swallowsKey(const QKeyEvent& e) const { return e.key() == Qt::Key_Insert; }

void PanelField::setShownInvalid(bool red) {
    m_shownInvalid = red;
    QPalette p = palette();
    p.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    setPalette(p);
}

// With a range of 1 to 100, "150" turns red, beeps, disables OK and adds one entry; changing it to
// "200" adds no second one, since m_counted is set. "50" then removes the entry. Empty text counts
// as valid whatever the range.
void PanelField::CheckRange() {
    if (m_hex) return;
    QWidget* key = controls::parentDialog(this);
    QWidget* host = key != nullptr ? key->parentWidget() : nullptr;
    QWidget* ok = host != nullptr ? controls::findCtrl(host, controls::kIdOk) : nullptr;
    const int value = fieldValue(text().toStdString());
    const bool invalid = !text().isEmpty() && (value < m_minimum || value > m_maximum);
    if (!invalid) {
        setShownInvalid(false);
        if (m_counted) {
            InvalidFieldTable.remove(key);
            m_counted = false;
        }
        // Read after this field's own entry is removed, so that another invalid field in the same
        // panel still keeps OK disabled.
        if (ok != nullptr && InvalidFieldTable.count(key) == 0) ok->setEnabled(true);
    } else {
        setShownInvalid(true);
        controls::simpleBeep();
        if (ok != nullptr) ok->setEnabled(false);
        if (!m_counted && key != nullptr) {
            InvalidFieldTable.add(key);
            m_counted = true;
        }
    }
    update();
}

void PanelField::leaveField() {
    if (m_hex) {
        // Only an empty hex field is filled in; a single digit such as "a" stays as typed.
        if (text().isEmpty()) setText(QStringLiteral("00"));
    } else {
        CheckRange();
    }
}

void PanelField::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter does not move the focus by itself, so the value is checked here, before the key
        // reaches the default button. An out-of-range value has then already disabled OK.
        leaveField();
        // An invalid field keeps the focus for correction. Otherwise the focus change may run
        // leaveField a second time, which is harmless because m_counted prevents double counting.
        if (!m_shownInvalid && parentWidget() != nullptr) parentWidget()->setFocus();
        // The key goes on to the editor, whose default button is OK.
        e->ignore();
        return;
    }
    FilteredLineEdit::keyPressEvent(e);
}

void PanelField::focusOutEvent(QFocusEvent* e) {
    // Focus also leaves while the window is closing; a check then would beep and change the OK
    // button of an editor that is going away.
    if (!windowGoingAway()) leaveField();
    FilteredLineEdit::focusOutEvent(e);
}

void PanelField::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) return;  // no context menu on the tool's fields
    FilteredLineEdit::mousePressEvent(e);
}

// Accepting the event keeps it from travelling on to a parent, including when the menu key raised
// it.
void PanelField::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

// The boxes take sixteen consecutive ids from firstId on, so the caller must keep that range free.
// Without a title the outer group box is left out.
ConnectionBoxesGroup::ConnectionBoxesGroup(QWidget* parent, const QString& title, bool allNone, int firstId)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* frame = this;
    QBoxLayout* frameLayout = outer;
    if (!title.isEmpty()) {
        auto* group = new QGroupBox(title, this);
        controls::setCtrlId(*group, 1916);
        outer->addWidget(group);
        frame = group;
        frameLayout = new QHBoxLayout(group);
    }
    if (allNone) {
        auto* buttons = new QVBoxLayout;
        m_all = panelButton(frame, QStringLiteral("All"), 4);
        m_none = panelButton(frame, QStringLiteral("None"), 5);
        // Narrow buttons leave the boxes' two rows of 8 room for their numbers.
        narrowToText(m_all);
        narrowToText(m_none);
        buttons->addWidget(m_all);
        buttons->addWidget(m_none);
        buttons->addStretch();
        frameLayout->addLayout(buttons);
        connect(m_all, &QPushButton::clicked, this, [this] { setValue([] { ConnectionBoxes b; b.fill(true); return b; }()); });
        // The empty braces give an array of false values, which clears all the boxes.
        connect(m_none, &QPushButton::clicked, this, [this] { setValue({}); });
    }
    auto* subset = new QGroupBox(QStringLiteral("Connections Subset"), frame);
    controls::setCtrlId(*subset, 1918);
    frameLayout->addWidget(subset, 1);
    auto* grid = new QGridLayout(subset);
    for (int n = 1; n <= 16; ++n) {
        auto* b = new QCheckBox(QString::number(n), subset);
        controls::setCtrlId(*b, firstId + n - 1);
        // Two rows of eight: box 8 ends row 0 at column 7, and box 9 starts row 1 at column 0,
        // with id firstId + 8 and index 8.
        grid->addWidget(b, (n - 1) / 8, (n - 1) % 8);
        m_boxes[static_cast<std::size_t>(n - 1)] = b;
    }
}

ConnectionBoxes ConnectionBoxesGroup::value() const {
    ConnectionBoxes boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = m_boxes[i]->isChecked();
    return boxes;
}

void ConnectionBoxesGroup::setValue(const ConnectionBoxes& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) m_boxes[i]->setChecked(boxes[i]);
}

QPushButton* panelButton(QWidget* parent, const QString& text, int id) {
    auto* b = new QPushButton(text, parent);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // one of these instead of OK.
    b->setAutoDefault(false);
    b->setDefault(false);
    controls::setCtrlId(*b, id);
    return b;
}

// Call it once the text and font are final, as the width is measured only here. Text 20 pixels
// wide, a margin of 4 and a frame of 1 give 20 + 2 * (4 + 1) = 30.
void narrowToText(QPushButton* button) {
    const int margins = 2 * (button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                             button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + margins);
}

// The button should carry no text of its own, or it would show beside the label. The row has no
// owner until the caller adds it to a layout.
QBoxLayout* wrappedCaption(QAbstractButton* button, const QString& text) {
    auto* row = new QHBoxLayout;
    row->addWidget(button, 0, Qt::AlignTop);
    row->addWidget(new ButtonCaption(button, text), 1);
    return row;
}

QString captionOf(const QAbstractButton* button) {
    if (!button->text().isEmpty() || button->parentWidget() == nullptr) return button->text();
    // Direct children are enough, because wrappedCaption puts the label in the button's own
    // parent.
    for (const QLabel* label : button->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == button) return label->text();
    }
    return button->text();
}

// Call it after the panel is built: it reaches only layouts already attached, and it overwrites
// margins set earlier. Nested layouts get none, so that margins do not add up with depth.
void compactLayouts(QWidget& panel) {
    for (QLayout* layout : panel.findChildren<QLayout*>()) {
        const bool widgetsOwn = qobject_cast<QWidget*>(layout->parent()) != nullptr;
        layout->setContentsMargins(widgetsOwn ? QMargins(4, 2, 4, 2) : QMargins());
        layout->setSpacing(kPanelSpacing);
    }
}

FilteredLineEdit* textField(QWidget* parent, int chars, int id) {
    auto* e = new FilteredLineEdit(parent);
    e->SetLimitText(chars);
    controls::setCtrlId(*e, id);
    return e;
}

FilteredLineEdit* nameField(QWidget* parent, int id) {
    FilteredLineEdit* e = textField(parent, static_cast<int>(kNameFieldBytes), id);
    // The character limit alone does not bound the bytes: in UTF-8 an "é" takes two.
    e->SetLimitBytes(static_cast<int>(kNameFieldBytes));
    return e;
}

QGroupBox* colouredGroup(QWidget* parent, const QString& title, QColor colour, int id) {
    auto* g = new QGroupBox(title, parent);
    // The caption alone: a palette would colour the group's controls as well.
    g->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(colour.name()));
    if (id != 0) controls::setCtrlId(*g, id);
    return g;
}

FileChooser setFileChooser(FileChooser chooser) { return std::exchange(fileChooser(), std::move(chooser)); }

QString chooseFile(QWidget* parent, const QString& title, const QString& current, const QString& filter,
                   const std::string& folder) {
    if (fileChooser()) return fileChooser()(parent, title, current);
    // A bare name is looked for in the folder: "a.txt" with folder "/data" starts at
    // "/data/a.txt", while a name containing a slash is used as it is. Without a folder the next
    // line passes the current name unchanged.
    const QString start = current.isEmpty() || !current.contains(u'/') ? QString::fromStdString(folder) + u'/' + current : current;
    return QFileDialog::getOpenFileName(parent, title, folder.empty() ? current : start, filter);
}

// The limit is measured in UTF-8 bytes, and a path of exactly kNameFieldBytes still fits. One that
// is too long leaves the field untouched; an empty one passes and clears it.
bool takeBrowsedName(CParamPanel& panel, QLineEdit& field, const QString& path) {
    if (static_cast<std::size_t>(path.toUtf8().size()) > kNameFieldBytes) {
        panel.report({kMsgNameTooLong});
        return false;
    }
    field.setText(path);
    return true;
}

void showName(QLineEdit& field, const std::string& stored) {
    field.setText(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
    field.setProperty(kStoredBytes, QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
    // Read back from the field, not from the decoded string, because the field may have shortened
    // the text to its limit and nameIn compares with what it really shows.
    field.setProperty(kStoredShown, field.text());
}

// Bytes that are not valid UTF-8 show as replacement characters and would be lost if the text were
// encoded again. While the text still equals what showName displayed, the stored bytes are
// returned; after an edit, the new text in UTF-8.
std::string nameIn(const QLineEdit& field) {
    const QVariant shown = field.property(kStoredShown);
    if (shown.isValid() && shown.toString() == field.text()) return field.property(kStoredBytes).toByteArray().toStdString();
    return field.text().toUtf8().toStdString();
}

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Reverses latin1 exactly for text up to U+00FF; characters beyond that cannot be represented and
// are lost.
std::string fromLatin1(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace reruzoziz
