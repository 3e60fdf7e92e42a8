/*
 * Walks the visible controls below a root widget and returns one line of text for each fault of
 * layout it finds: a caption wider or taller than its room, a control sticking out of its parent,
 * or a caption that another control's frame runs through. cutCaptions does the fit tests,
 * comparing what a text needs with the room the style or the control's geometry gives it, and then
 * appends the findings of crossedCaptions. That function first gathers captions and frame lines in
 * root coordinates and then tests them in pairs, with paintedOver settling which was drawn later.
 * Sizes and positions must be final before the call.
 */
#include "CaptionCheck.h"

#include "controls/SxGroupBox.h"
#include "widgets/ControlId.h"
#include "widgets/PlainGroupBox.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace gallery {

namespace {

QString nameOf(const QWidget* w) {
    // An id of 0 counts as having none, so a label reads "QLabel 1003" with an id and "QLabel"
    // without.
    const int id = controls::ctrlId(w);
    return QString::fromLatin1(w->metaObject()->className()) + (id != 0 ? QStringLiteral(" %1").arg(id) : QString());
}

// The widest line of `text` in `font`, in pixels; rich text is measured as laid out.
int textWidth(const QFont& font, const QString& text, Qt::TextFormat format = Qt::PlainText) {
    // Auto text is resolved with the test QLabel itself uses, so that markup is laid out and not
    // counted as letters.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        // A text document has a margin of its own by default, which would be added to the measured
        // width.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        return static_cast<int>(doc.idealWidth());
    }
    const QFontMetrics fm(font);
    int widest = 0;
    QString plain = text;
    plain.remove(QLatin1Char('&'));  // mnemonic markers are not drawn
    // Lines are measured separately because a line break starts a new line on screen; the widest
    // one decides. An empty text gives 0.
    for (const QString& line : plain.split(u'\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The room a button's style gives its text, in pixels.
int buttonTextRoom(const QAbstractButton* b) {
    QStyleOptionButton opt;
    // initFrom copies the button's rectangle, state and font metrics, so the style answers for the
    // button at its present size.
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    // For check boxes and radio buttons the contents exclude the indicator, so the room is smaller
    // than the button's width. Other buttons are measured as push buttons.
    const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(b) != nullptr      ? QStyle::SE_CheckBoxContents
                                        : qobject_cast<const QRadioButton*>(b) != nullptr ? QStyle::SE_RadioButtonContents
                                                                                         : QStyle::SE_PushButtonContents;
    return b->style()->subElementRect(contents, &opt, b).width();
}

// The rectangle of a part of a style-drawn group box, in its own coordinates.
QRect groupBoxPart(const QGroupBox* g, QStyle::SubControl part) {
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.textAlignment = g->alignment();
    // The style places frame and label in relation to each other, so both are requested whichever
    // part the caller wants.
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, part, g);
}

// A caption's letters in root coordinates: the text's extent across, from the top of its capitals
// to the bottom of its descenders down; `opaque` when its control paints the page's colour under
// it, hiding the frames drawn before it.
struct CaptionInk {
    // Borrowed pointers: the records live only within one check, during which the widgets must not
    // be deleted.
    const QWidget* owner;
    QString text;
    QRect ink;
    bool opaque;
};

// One line of a frame in root coordinates, two pixels thick (the etched dark and light lines).
struct FrameLine {
    const QWidget* owner;
    QRect band;
};

// Font metrics leave space above the capitals, and a line passing there touches no letter. With an
// ascent of 12 and a capital height of 9 the top moves down by 3. The lower bound of 0 keeps a
// font with capitals taller than its ascent from enlarging the rectangle.
QRect inkOf(const QFontMetrics& fm, const QRect& textRect) {
    return textRect.adjusted(0, std::max(0, fm.ascent() - fm.capHeight()), 0, 0);
}

// The frame of a control whose edges are lines of their own (group frames), or of a framed control
// (a box, a list, a field, a button), as lines; `gap` is the stretch of the top line a caption
// interrupts, in the control's coordinates.
void addFrame(std::vector<FrameLine>& lines, const QWidget* w, const QWidget* root, QRect frame, int top,
              std::pair<int, int> gap = {0, -1}) {
    const QPoint o = w->mapTo(root, QPoint(0, 0));
    auto add = [&](QRect band) { lines.push_back({w, band.translated(o)}); };
    const int l = frame.left();
    const int r = frame.right();
    const int b = frame.bottom();
    // The default gap {0, -1} ends before it starts and means an unbroken top line. Otherwise up
    // to two pieces remain: with edges 0 and 99 and a gap of {10, 60} they run from 0 to 10 and
    // from 60 to 99. A gap that reaches an edge leaves no piece on that side.
    if (gap.second < gap.first) {
        add(QRect(QPoint(l, top), QPoint(r, top + 1)));
    } else {
        if (gap.first > l) add(QRect(QPoint(l, top), QPoint(gap.first, top + 1)));
        if (gap.second < r) add(QRect(QPoint(gap.second, top), QPoint(r, top + 1)));
    }
    // QRect's right and bottom are the last pixels inside, so b - 1 to b is two rows. The side
    // lines start at `top`, not at the frame's own top, because a group box draws its upper line
    // partway down its caption.
    add(QRect(QPoint(l, b - 1), QPoint(r, b)));
    add(QRect(QPoint(l, top), QPoint(l + 1, b)));
    add(QRect(QPoint(r - 1, top), QPoint(r, b)));
}

// Whether `a` is painted after (over) `b`: a child over its ancestors, a later sibling over an
// earlier one, each control with its descendants.
bool paintedOver(const QWidget* a, const QWidget* b) {
    std::vector<const QWidget*> chainA;
    for (const QWidget* w = a; w != nullptr; w = w->parentWidget()) chainA.push_back(w);
    std::vector<const QWidget*> chainB;
    for (const QWidget* w = b; w != nullptr; w = w->parentWidget()) chainB.push_back(w);
    // The chains run from the widget upwards, so walking them in reverse starts at the topmost
    // ancestor and moves down while both share it. The first difference is the pair of siblings
    // that decides the order.
    auto ia = chainA.rbegin();
    auto ib = chainB.rbegin();
    while (ia != chainA.rend() && ib != chainB.rend() && *ia == *ib) {
        ++ia;
        ++ib;
    }
    if (ia == chainA.rend()) return false;  // a is b or one of its ancestors
    if (ib == chainB.rend()) return true;   // b is one of a's ancestors
    // Qt keeps children in stacking order, the later ones on top. The parent exists only if both
    // widgets share an ancestor, which holds for controls found under one root.
    const QObjectList& siblings = (*ia)->parentWidget()->children();
    return siblings.indexOf(const_cast<QWidget*>(*ia)) > siblings.indexOf(const_cast<QWidget*>(*ib));
}

// Captions whose letters a frame line of another control runs through, where that line shows:
// drawn over the caption, or under a caption that does not hide what lies beneath it.
QStringList crossedCaptions(const QWidget* root) {
    std::vector<CaptionInk> captions;
    std::vector<FrameLine> lines;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // Visibility is judged relative to the root, so the check also works while the root itself
        // is not shown. Child windows are skipped because they are not drawn within it.
        if (!w->isVisibleTo(root) || w->isWindow()) continue;
        const QPoint o = w->mapTo(root, QPoint(0, 0));
        const QFontMetrics fm(w->font());
        // The first matching branch wins, so specific kinds come before general ones: a label is
        // also a QFrame and must be handled as a label while it has text. A label without text
        // falls through to the QFrame branch and adds just its frame, if it has one.
        if (const auto* pg = qobject_cast<const controls::PlainGroupBox*>(w)) {
            const QRect caption = pg->captionRect();
            // The upper line is taken at half the font height, so a font 16 pixels high puts it at
            // 8, level with the middle of the caption.
            const int top = fm.height() / 2;
            if (caption.isEmpty()) {
                addFrame(lines, w, root, w->rect(), top);
            } else {
                captions.push_back({w, pg->title(), inkOf(fm, caption).translated(o), true});
                // The gap is slightly wider than the caption: one from 10 to 59 interrupts the
                // line from 9 to 61.
                addFrame(lines, w, root, w->rect(), top, {caption.left() - 1, caption.right() + 2});
            }
        } else if (const auto* sx = qobject_cast<const CSxGroupBox*>(w)) {
            const QFontMetrics cfm(sx->m_pFont);
            // The blanks on both sides count towards the width, so the line stops short of the
            // first and last letters.
            const QString text = QStringLiteral(" %1 ").arg(sx->m_strCaption);
            const int h = fm.height();
            // The line's position comes from the control's own font and the caption's size from
            // m_pFont, and the two may differ. A frame starting at 0 with a font height of 16 puts
            // the line at 7.
            const int top = sx->m_rcFrame.top() + h / 2 - 1;
            const int width = sx->m_strCaption.isEmpty() ? 0 : cfm.horizontalAdvance(text);
            int x0 = sx->m_rcFrame.left() + sx->m_nCaptionInset;
            // A right-aligned caption is placed from the far edge: a frame from 0 with width 300,
            // inset 10 and caption width 80 gives 300 - 10 - 80 = 210.
            if (sx->m_nAlignment == CSxGroupBox::kAlignRight)
                x0 = sx->m_rcFrame.left() + sx->m_rcFrame.width() - sx->m_nCaptionInset - width;
            else if (sx->m_nAlignment == CSxGroupBox::kAlignCenter)
                x0 = (sx->m_rcFrame.width() - width) / 2;
            const bool shown = width > 0 && sx->m_bNoCaption == 0;
            if (shown) {
                // The text is centred on the upper line and then lifted by m_nCaptionRaise.
                const QRect text(x0, top - sx->m_nCaptionRaise - cfm.height() / 2, width, cfm.height());
                captions.push_back({w, sx->m_strCaption, inkOf(cfm, text).translated(o), sx->m_nBkMode != 1});
            }
            // The gap depends on the width alone, so a caption that is set but switched off by
            // m_bNoCaption still interrupts the line.
            addFrame(lines, w, root, sx->m_rcFrame, top, width > 0 ? std::pair{x0, x0 + width} : std::pair{0, -1});
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            const QRect frame = groupBoxPart(g, QStyle::SC_GroupBoxFrame);
            const QRect label = groupBoxPart(g, QStyle::SC_GroupBoxLabel);
            // The title counts as not opaque, so a foreign line beneath it is reported as well as
            // one above it.
            if (!g->title().isEmpty()) captions.push_back({w, g->title(), inkOf(fm, label).translated(o), false});
            addFrame(lines, w, root, frame, frame.top(),
                     g->title().isEmpty() ? std::pair{0, -1} : std::pair{label.left(), label.right()});
        } else if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && !l->text().isEmpty()) {
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            const bool plain = !l->wordWrap() && l->textFormat() != Qt::RichText &&
                               !(l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            // A plain single line gets its exact place from the alignment. Wrapped or rich text
            // has no such simple box, so the whole room stands for it, which may take in blank
            // space around the letters.
            const QRect text = plain ? l->style()->itemTextRect(fm, room, l->alignment(), l->isEnabled(), l->text()) : room;
            // Text beyond the label's room is clipped and cannot be crossed there, hence the
            // intersection. Only a label that fills its background hides what lies below.
            captions.push_back({w, l->text(), inkOf(fm, text.intersected(room)).translated(o), l->autoFillBackground()});
            if (l->frameShape() != QFrame::NoFrame && l->frameWidth() > 0) addFrame(lines, w, root, w->rect(), 0);
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w);
                   b != nullptr && (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))) {
            // Check boxes and radio buttons contribute a caption but no frame lines; their
            // indicator is left out.
            if (!b->text().isEmpty()) {
                QStyleOptionButton opt;
                opt.initFrom(b);
                opt.text = b->text();
                const QStyle::SubElement contents =
                    qobject_cast<const QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
                const QRect room = b->style()->subElementRect(contents, &opt, b);
                const QRect text = b->style()->itemTextRect(fm, room, Qt::AlignLeft | Qt::AlignVCenter, true, b->text());
                captions.push_back({w, b->text(), inkOf(fm, text.intersected(room)).translated(o), b->autoFillBackground()});
            }
        } else if (const auto* f = qobject_cast<const QFrame*>(w); f != nullptr && f->frameShape() != QFrame::NoFrame &&
                                                                   f->frameWidth() > 0) {
            addFrame(lines, w, root, w->rect(), 0);
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w); e != nullptr && e->hasFrame()) {
            addFrame(lines, w, root, w->rect(), 0);
        } else if (qobject_cast<const QComboBox*>(w) != nullptr || w->inherits("QPushButton")) {
            addFrame(lines, w, root, w->rect(), 0);
        }
    }
    QStringList crossed;
    for (const CaptionInk& c : captions) {
        for (const FrameLine& line : lines) {
            // A control's own frame is exempt, since a group box's title sits on its upper line by
            // design.
            if (line.owner == c.owner || !line.band.intersects(c.ink)) continue;
            if (c.opaque && paintedOver(c.owner, line.owner)) continue;  // the caption hides it
            crossed << QStringLiteral("%1 \"%2\": crossed by the frame of %3 at %4,%5")
                           .arg(nameOf(c.owner), c.text, nameOf(line.owner))
                           .arg(line.band.intersected(c.ink).x())
                           .arg(line.band.intersected(c.ink).y());
            // One report per caption is enough, even when several lines cross it.
            break;
        }
    }
    return crossed;
}

}  // namespace

QStringList cutCaptions(const QWidget* root) {
    QStringList cut;
    // An exact fit passes: 80 pixels in 80 are accepted, 81 are reported.
    auto check = [&](const QWidget* w, const QString& text, int need, int room) {
        if (need > room) cut << QStringLiteral("%1 \"%2\": %3 px in %4").arg(nameOf(w), text).arg(need).arg(room);
    };
    // The search covers descendants at any depth but not the root, whose own caption is not
    // tested.
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow()) continue;
        const QWidget* parent = w->parentWidget();
        // A widget's geometry is in its parent's coordinates, so it is compared with the parent's
        // rectangle at its origin. Line edits are exempt from this test.
        if (parent != nullptr && !parent->rect().contains(w->geometry()) && qobject_cast<const QLineEdit*>(w) == nullptr)
            cut << QStringLiteral("%1 sticks out of %2 at %3,%4 %5x%6")
                       .arg(nameOf(w), nameOf(parent))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b != nullptr && !b->text().isEmpty()) {
            // Buttons of other classes, such as tool buttons, are not measured, because
            // buttonTextRoom would treat them as push buttons.
            if (b->style() != nullptr && (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b) ||
                                          b->inherits("QPushButton")))
                check(b, b->text(), textWidth(b->font(), b->text()), buttonTextRoom(b));
        } else if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && !l->text().isEmpty()) {
            // The label's margin lies inside its contents rectangle and is taken off on each side:
            // 100 pixels with a margin of 4 leave 92.
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            // A label without word wrap is judged by its width. A wrapping one breaks its lines to
            // fit, so its height at the present width is compared instead, with one pixel of
            // tolerance.
            if (!l->wordWrap()) {
                check(l, l->text(), textWidth(l->font(), l->text(), l->textFormat()), room.width());
            } else if (l->heightForWidth(l->contentsRect().width()) > l->contentsRect().height() + 1) {
                cut << QStringLiteral("%1 \"%2\": its lines need %3 px of height in %4")
                           .arg(nameOf(l), l->text())
                           .arg(l->heightForWidth(l->contentsRect().width()))
                           .arg(l->contentsRect().height());
            }
        } else if (const auto* pg = qobject_cast<const controls::PlainGroupBox*>(w); pg != nullptr) {
            if (!pg->title().isEmpty()) {
                const QRect caption = pg->captionRect();
                // Keeps the caption's end clear of the right-hand frame: in a box 200 wide a
                // caption ending at 194 passes, 197 against 197, and one ending at 195 is
                // reported.
                check(pg, pg->title(), caption.right() + 3, pg->width() - 3);
                if (caption.left() < 3) cut << QStringLiteral("%1 \"%2\": starts on the frame").arg(nameOf(pg), pg->title());
            }
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w); g != nullptr && !g->title().isEmpty()) {
            const QRect label = groupBoxPart(g, QStyle::SC_GroupBoxLabel);
            // The style may shorten the label to fit or let it run past the box, so the smaller of
            // its width and the distance to the right edge is the room.
            check(g, g->title(), textWidth(g->font(), g->title()), std::min(label.width(), g->width() - label.left()));
        } else if (const auto* sx = qobject_cast<const CSxGroupBox*>(w); sx != nullptr) {
            if (!sx->m_strCaption.isEmpty() && sx->m_bNoCaption == 0) {
                // The blanks are measured with the caption, in its own font, and the inset is kept
                // free at both ends: a frame 200 wide with an inset of 10 offers 180.
                const int need = QFontMetrics(sx->m_pFont).horizontalAdvance(QStringLiteral(" %1 ").arg(sx->m_strCaption));
                check(sx, sx->m_strCaption, need, sx->m_rcFrame.width() - 2 * sx->m_nCaptionInset);
            }
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.subControls = QStyle::SC_All;
            // The edit field's rectangle leaves out the arrow and the frame, so it is the space
            // the chosen text is shown in.
            const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
            // Each entry is measured, not just the current one, since a later choice may be
            // longer. An empty box yields no finding.
            for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i), textWidth(c->font(), c->itemText(i)), room);
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w); e != nullptr && e->isReadOnly() && !e->text().isEmpty()) {
            // A display field's text (a column header, a status) shows whole.
            const QMargins m = e->textMargins();
            const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
            // With a contents width of 100, no text margins and a frame of 2, the room is 100 - 4
            // - 4 = 92.
            const int room = e->contentsRect().width() - m.left() - m.right() - 2 * frame - 4;
            check(e, e->text(), textWidth(e->font(), e->text()), room);
        }
    }
    // Crossings are appended last, so the result lists the fit findings first and is empty when
    // neither check found anything.
    cut << crossedCaptions(root);
    return cut;
}

}  // namespace gallery
