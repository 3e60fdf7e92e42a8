// Every caption of every parameter panel is readable in full within the panel's fixed size.
#include "automaton/CommandEdit.h"
#include "automaton/ToolSettings.h"
#include "reruzoziz/EditCommand.h"
#include "reruzoziz/ParamPanel.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace reruzoziz;

namespace {

// Identifies a widget in failure messages by class name and control id; the id is left out when it
// is 0.
QString nameOf(const QWidget* w) {
    const int id = controls::ctrlId(w);
    return QString::fromLatin1(w->metaObject()->className()) + (id != 0 ? QStringLiteral(" %1").arg(id) : QString());
}

// The widest line of `text` in `w`'s font, in pixels.
int textWidth(const QWidget* w, const QString& text) {
    // Line breaks in a caption are honoured, so the need is that of the longest single line, not
    // of the whole text.
    int widest = 0;
    for (const QString& line : text.split(u'\n')) widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The room a button's style gives its text, in pixels.
int buttonTextRoom(const QAbstractButton* b) {
    // The indicator, spacing and frame take part of a button's width, so the style is asked for
    // the contents rectangle. The option is filled from the live button because the answer depends
    // on its size, state and icon. Anything that is neither a check box nor a radio button is
    // measured as a push button.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(b) != nullptr      ? QStyle::SE_CheckBoxContents
                                        : qobject_cast<const QRadioButton*>(b) != nullptr ? QStyle::SE_RadioButtonContents
                                                                                         : QStyle::SE_PushButtonContents;
    return b->style()->subElementRect(contents, &opt, b).width();
}

// The captions of `panel`'s shown widgets that do not fit, and shown widgets the panel cuts.
QStringList cutCaptions(const QWidget* panel) {
    // Each entry describes one problem, so an empty list means the panel passes. A text exactly as
    // wide as its room is accepted.
    QStringList cut;
    auto check = [&](const QWidget* w, const QString& text, int room) {
        const int need = textWidth(w, text);
        if (need > room) cut << QStringLiteral("%1 \"%2\": %3 px in %4").arg(nameOf(w), text).arg(need).arg(room);
    };
    for (const QWidget* w : panel->findChildren<QWidget*>()) {
        // Visibility is judged relative to the panel: groups hidden for the current mode are
        // skipped, whether or not the panel itself is on screen.
        if (!w->isVisibleTo(panel)) continue;
        // Nested widgets have positions relative to their own parent, so they are mapped to the
        // panel before the comparison. The whole rectangle must lie inside.
        const QRect onPanel(w->mapTo(panel, QPoint(0, 0)), w->size());
        if (!panel->rect().contains(onPanel))
            cut << QStringLiteral("%1 outside the panel at %2,%3 %4x%5")
                       .arg(nameOf(w))
                       .arg(onPanel.x())
                       .arg(onPanel.y())
                       .arg(onPanel.width())
                       .arg(onPanel.height());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b != nullptr && !b->text().isEmpty()) {
            check(b, b->text(), buttonTextRoom(b));
        } else if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && !l->text().isEmpty()) {
            // The label's margin is taken off each side, since text is not drawn there.
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (!l->wordWrap()) {
                check(l, l->text(), room.width());
            } else if (l->heightForWidth(l->contentsRect().width()) > l->contentsRect().height()) {
                // A wrapped label can always break its text to the width, so height is what runs
                // out: the lines needed at the present width must fit in the present height.
                cut << QStringLiteral("%1 \"%2\": its lines need %3 px of height in %4")
                           .arg(nameOf(l), l->text())
                           .arg(l->heightForWidth(l->contentsRect().width()))
                           .arg(l->contentsRect().height());
            }
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w); g != nullptr && !g->title().isEmpty()) {
            // The title's room is the smaller of the style's label rectangle and the distance from
            // its left edge to the box's right edge. With a label 200 px wide starting at 8 in a
            // box of 150, the room is 142.
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.textAlignment = g->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            check(g, g->title(), std::min(label.width(), g->width() - label.left()));
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            // The edit field leaves out the arrow and frame. Every item is measured, not just the
            // current one, because any of them may be selected later.
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.subControls = QStyle::SC_All;
            const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
            for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i), room);
        }
    }
    return cut;
}

// One panel to measure: which kind, for which part, under which unit setting, and in which state.
struct PanelCase {
    std::string name;
    PanelKind kind;
    bool senderPart;
    bool binaryUnits;
    std::function<void(CParamPanel*)> state;  // brings the panel to the state looked at; may be empty
};

// Returns a step that selects an entry in a combo box. The id and index are captured by value,
// since the step runs long after this call has returned.
std::function<void(CParamPanel*)> pick(int comboId, int index) {
    return [comboId, index](CParamPanel* panel) { controls::findCtrl<QComboBox>(panel, comboId)->setCurrentIndex(index); };
}

TEST(PanelCaptions, EveryCaptionFitsInTheFixedPanel) {
    // The list grows to 35 cases: these 2, then 13 kinds for both parts (26), then 7 working
    // modes.
    std::vector<PanelCase> cases = {
        {"start, ICMP", PanelKind::StartCnx, true, false, pick(1070, 3)},
        {"start, binary units", PanelKind::StartCnx, true, true, {}},
    };
    for (const PanelKind kind :
         {PanelKind::NoParameters, PanelKind::LoadContext, PanelKind::RegStatsSender, PanelKind::RegStatsReceiver,
          PanelKind::Repeat, PanelKind::SelectColumns, PanelKind::SelectInterface, PanelKind::SetDelay,
          PanelKind::StartCnx, PanelKind::SetCnx, PanelKind::StopCnx, PanelKind::Wait, PanelKind::IPExtra}) {
        for (const bool sender : {true, false}) cases.push_back({"default", kind, sender, false, {}});
    }
    // Each working mode shows its own groups: the generator's or the file's.
    for (int mode = 0; mode < 7; ++mode) cases.push_back({"set, mode " + std::to_string(mode), PanelKind::SetCnx, false, false, pick(1006, mode)});

    // The unit setting is global, so it is saved here and put back after the loop. The loop uses
    // EXPECT, which carries on after a failure, so every case is reported and the restore is still
    // reached.
    const bool binaryUnits = g_BinaryUnits;
    for (const PanelCase& c : cases) {
        // Set before the panel is created, so that captions chosen during construction see it.
        g_BinaryUnits = c.binaryUnits;
        const std::unique_ptr<CParamPanel> panel(createPanel(c.kind, nullptr, c.senderPart));
        // The state is applied before the panel is shown, and pending events are then processed,
        // so the measurement sees the settled layout.
        if (c.state) c.state(panel.get());
        panel->show();
        QApplication::processEvents();
        const QStringList cut = cutCaptions(panel.get());
        EXPECT_TRUE(cut.isEmpty()) << c.name << " (" << static_cast<int>(c.kind) << (c.senderPart ? ", sender" : ", receiver")
                                   << "):\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
    }
    g_BinaryUnits = binaryUnits;
}

// Finds the label that carries a button's caption through its buddy link. Only direct children of
// the button's parent are searched, so a label in another group is not found; null means the
// button has none.
QLabel* captionLabel(const QAbstractButton* button) {
    for (QLabel* label : button->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == button) return label;
    }
    return nullptr;
}

// Follows one panel through a chain of states: the throughput box enables the delay choices, and
// the protocol combo can disable the box itself. At each step the caption label must be enabled or
// disabled along with its button.
TEST(PanelCaptions, AWrappedCaptionActsForItsButton) {
    const std::unique_ptr<CParamPanel> panel(createPanel(PanelKind::StartCnx, nullptr, true));
    panel->show();
    QApplication::processEvents();
    auto* throughputOn = controls::findCtrl<QCheckBox>(panel.get(), 1007);
    auto* adjustDelay = controls::findCtrl<QRadioButton>(panel.get(), 1765);
    ASSERT_NE(throughputOn, nullptr);
    ASSERT_NE(adjustDelay, nullptr);
    QLabel* caption = captionLabel(throughputOn);
    QLabel* delayCaption = captionLabel(adjustDelay);
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(delayCaption, nullptr);
    EXPECT_EQ(captionOf(throughputOn), QStringLiteral("Mean throughput per connection (in kb/s, min. is 8 kb/s)"));
    EXPECT_EQ(captionOf(adjustDelay), QStringLiteral("Inter packet delay adjustable"));
    EXPECT_TRUE(caption->wordWrap());
    EXPECT_FALSE(delayCaption->isEnabled());  // the choices wait for the throughput box

    // A click on the caption is a click on the box: the panel's own handler runs.
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(throughputOn->isChecked());
    // The box's state alone would not prove that the handler ran; the enabling of control 1766 and
    // of the delay caption does.
    EXPECT_TRUE(controls::findCtrl<QWidget>(panel.get(), 1766)->isEnabled());
    EXPECT_TRUE(delayCaption->isEnabled());
    QTest::mouseClick(delayCaption, Qt::LeftButton);
    EXPECT_TRUE(adjustDelay->isChecked());
    // Choosing the adjustable delay turns control 1074 off, so this click too reached the panel's
    // logic.
    EXPECT_FALSE(controls::findCtrl<QWidget>(panel.get(), 1074)->isEnabled());

    // ICMP disables the box, and its caption with it; a disabled caption clicks nothing.
    controls::findCtrl<QComboBox>(panel.get(), 1070)->setCurrentIndex(3);
    EXPECT_FALSE(caption->isEnabled());
    QTest::mouseClick(caption, Qt::LeftButton);
    // The box was ticked before ICMP was chosen and keeps its tick while disabled. Had the click
    // got through, it would have been cleared.
    EXPECT_TRUE(throughputOn->isChecked());
    // Another protocol makes the caption usable again, so the disabling is not permanent.
    controls::findCtrl<QComboBox>(panel.get(), 1070)->setCurrentIndex(1);
    EXPECT_TRUE(caption->isEnabled());
}

}  // namespace
