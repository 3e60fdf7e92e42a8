#include "CaptionCheck.h"

#include "controls/SxGroupBox.h"
#include "widgets/ControlId.h"
#include "widgets/PlainGroupBox.h"

#include <QAbstractButton>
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

namespace gallery {

namespace {

QString nameOf(const QWidget* w) {
    const int id = controls::ctrlId(w);
    return QString::fromLatin1(w->metaObject()->className()) + (id != 0 ? QStringLiteral(" %1").arg(id) : QString());
}

// The widest line of `text` in `font`, in pixels; rich text is measured as laid out.
int textWidth(const QFont& font, const QString& text, Qt::TextFormat format = Qt::PlainText) {
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setDefaultFont(font);
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        return static_cast<int>(doc.idealWidth());
    }
    const QFontMetrics fm(font);
    int widest = 0;
    QString plain = text;
    plain.remove(QLatin1Char('&'));  // mnemonic markers are not drawn
    for (const QString& line : plain.split(u'\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The room a button's style gives its text, in pixels.
int buttonTextRoom(const QAbstractButton* b) {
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

}  // namespace

QStringList cutCaptions(const QWidget* root) {
    QStringList cut;
    auto check = [&](const QWidget* w, const QString& text, int need, int room) {
        if (need > room) cut << QStringLiteral("%1 \"%2\": %3 px in %4").arg(nameOf(w), text).arg(need).arg(room);
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow()) continue;
        const QWidget* parent = w->parentWidget();
        if (parent != nullptr && !parent->rect().contains(w->geometry()) && qobject_cast<const QLineEdit*>(w) == nullptr)
            cut << QStringLiteral("%1 sticks out of %2 at %3,%4 %5x%6")
                       .arg(nameOf(w), nameOf(parent))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b != nullptr && !b->text().isEmpty()) {
            if (b->style() != nullptr && (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b) ||
                                          b->inherits("QPushButton")))
                check(b, b->text(), textWidth(b->font(), b->text()), buttonTextRoom(b));
        } else if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && !l->text().isEmpty()) {
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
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
                check(pg, pg->title(), caption.right() + 3, pg->width() - 3);
                if (caption.left() < 3) cut << QStringLiteral("%1 \"%2\": starts on the frame").arg(nameOf(pg), pg->title());
            }
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w); g != nullptr && !g->title().isEmpty()) {
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.textAlignment = g->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            check(g, g->title(), textWidth(g->font(), g->title()), std::min(label.width(), g->width() - label.left()));
        } else if (const auto* sx = qobject_cast<const CSxGroupBox*>(w); sx != nullptr) {
            if (!sx->m_strCaption.isEmpty() && sx->m_bNoCaption == 0) {
                const int need = QFontMetrics(sx->m_pFont).horizontalAdvance(QStringLiteral(" %1 ").arg(sx->m_strCaption));
                check(sx, sx->m_strCaption, need, sx->m_rcFrame.width() - 2 * sx->m_nCaptionInset);
            }
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.subControls = QStyle::SC_All;
            const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
            for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i), textWidth(c->font(), c->itemText(i)), room);
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w); e != nullptr && e->isReadOnly() && !e->text().isEmpty()) {
            // A display field's text (a column header, a status) shows whole.
            const QMargins m = e->textMargins();
            const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
            const int room = e->contentsRect().width() - m.left() - m.right() - 2 * frame - 4;
            check(e, e->text(), textWidth(e->font(), e->text()), room);
        }
    }
    return cut;
}

}  // namespace gallery
