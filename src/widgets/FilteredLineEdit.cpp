/*
 * Catches the user's insertions in the event handlers and puts them to one test, acceptsInto,
 * which asks acceptsChar about each character and then checks the byte limit. Typed keys,
 * input-method commits and drops are judged here and, when accepted, left to QLineEdit to carry
 * out. Pastes are carried out here by insertFiltered, which can cut them to the typing limit.
 * Subclasses change the rules by overriding acceptsChar, swallowsKey and blocksClipboardKeys.
 */
#include "widgets/FilteredLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <climits>
#include <functional>

FilteredLineEdit::FilteredLineEdit(QWidget* parent) : QLineEdit(parent) {}

// A dialog's destructor hides it once its derived part is gone; the focus leaves the field then.
bool FilteredLineEdit::windowGoingAway() const { return window()->isHidden(); }

bool FilteredLineEdit::acceptsChar(QChar, const QString&) const { return true; }

bool FilteredLineEdit::swallowsKey(const QKeyEvent&) const { return false; }

// `base` is a working copy that grows with each accepted character, so a filter allowing one dot
// refuses "1.2.3" at the second. Characters are added at its end, wherever the cursor is, so a
// filter cannot judge by position.
bool FilteredLineEdit::acceptsInto(const QString& s, QString base) const {
    for (const QChar c : s) {
        if (!acceptsChar(c, base)) {
            return false;
        }
        base.append(c);
    }
    // Bytes, not characters: with a limit of 10 and 9 bytes held, "e" fits but "é", two bytes in
    // UTF-8, does not.
    return m_limitBytes == 0 || base.toUtf8().size() <= m_limitBytes;
}

bool FilteredLineEdit::acceptsInsert(const QString& s) const {
    QString base = text();
    if (hasSelectedText()) {
        base.remove(selectionStart(), selectedText().size());
    }
    return acceptsInto(s, base);
}

int FilteredLineEdit::roomLeft() const {
    if (m_limitText == 0) {
        return INT_MAX;
    }
    // Selected characters count as free: limit 10, 8 characters, 3 of them selected leaves 10 - 5
    // = 5. The result is held at 0 because a text set by the program may exceed the limit.
    const int kept = static_cast<int>(text().size() - selectedText().size());
    return std::max(0, m_limitText - kept);
}

bool FilteredLineEdit::insertFiltered(const QString& s) {
    // The filter sees the uncut text, so a refused character beyond the limit still stops the
    // whole insertion.
    if (isReadOnly() || s.isEmpty() || !acceptsInsert(s)) {
        return false;
    }
    const QString fitted = s.left(roomLeft());
    if (fitted.isEmpty()) {
        return false;
    }
    insert(fitted);
    return true;
}

void FilteredLineEdit::filteredPaste() {
    insertFiltered(QApplication::clipboard()->text(QClipboard::Clipboard));
}

QMenu* FilteredLineEdit::createFilteredContextMenu() {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            menu->removeAction(action);  // the Unicode control-character inserter
        } else if (action->objectName() == QLatin1String("edit-paste") ||
                   action->text().startsWith(QLineEdit::tr("&Paste"))) {
            action->setObjectName(QStringLiteral("edit-paste"));
            // Without this, Qt's own paste would run beside the filtered one.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &FilteredLineEdit::filteredPaste);
        }
    }
    return menu;
}

void FilteredLineEdit::keyPressEvent(QKeyEvent* e) {
    if (swallowsKey(*e)) {
        e->accept();
        return;
    }
    // Consumed even when blocked or refused, since QLineEdit would otherwise paste past the
    // filter.
    if (e->matches(QKeySequence::Paste)) {
        if (!blocksClipboardKeys()) {
            filteredPaste();
        }
        e->accept();
        return;
    }
    if (blocksClipboardKeys() && (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut))) {
        e->accept();
        return;
    }
    // What QLineEdit would insert: printable text not typed with Ctrl or Ctrl+Shift.
    const QString typed = e->text();
    // Without the keypad flag, Ctrl with a keypad key still compares equal to plain Ctrl.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool inserts = !typed.isEmpty() && typed.at(0).isPrint() && mods != Qt::ControlModifier &&
                         mods != (Qt::ControlModifier | Qt::ShiftModifier);
    if (inserts) {
        // A refused key is accepted as an event so that it does not travel on to the parent.
        // Backspace, arrows and other keys without printable text skip this test.
        if (!acceptsInsert(typed) || roomLeft() < typed.size()) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void FilteredLineEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Text still being composed passes; the filter judges only what is committed.
    const QString commit = e->commitString();
    if (!commit.isEmpty() && (!acceptsInsert(commit) || roomLeft() < commit.size())) {
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void FilteredLineEdit::mouseReleaseEvent(QMouseEvent* e) {
    QClipboard* clipboard = QApplication::clipboard();
    if (e->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // The selection paste goes through the filter, at the cursor, like Qt's own.
        if (!isReadOnly()) {
            // insert() replaces a selection, so clearing it first keeps the marked text.
            deselect();
            insertFiltered(clipboard->text(QClipboard::Selection));
        }
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void FilteredLineEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createFilteredContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

#if QT_CONFIG(draganddrop)
namespace {
// A drag within the field moves its selection, so that text is taken out before measuring. With
// limit 10 and 8 characters, moving 3 of them gives 5 + 3 = 8 and passes, while 3 from elsewhere
// give 11. Too long a drop is refused rather than cut, because QLineEdit does the inserting.
bool dropAllowed(const FilteredLineEdit& edit, const QMimeData* mime, bool fromSelf,
                 const std::function<bool(const QString&, QString)>& accepts) {
    if (edit.isReadOnly() || mime == nullptr || !mime->hasText()) {
        return false;
    }
    QString base = edit.text();
    if (fromSelf && edit.hasSelectedText()) {
        base.remove(edit.selectionStart(), edit.selectedText().size());
    }
    const QString dropped = mime->text();
    if (edit.GetLimitText() != 0 && base.size() + dropped.size() > edit.GetLimitText()) {
        return false;
    }
    return accepts(dropped, base);
}
}  // namespace

void FilteredLineEdit::dragEnterEvent(QDragEnterEvent* e) {
    if (!dropAllowed(*this, e->mimeData(), e->source() == this,
                     [this](const QString& s, QString b) { return acceptsInto(s, std::move(b)); })) {
        e->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(e);
}

void FilteredLineEdit::dragMoveEvent(QDragMoveEvent* e) {
    if (!dropAllowed(*this, e->mimeData(), e->source() == this,
                     [this](const QString& s, QString b) { return acceptsInto(s, std::move(b)); })) {
        e->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(e);
}

// Judged again here, because this is the step that changes the text.
void FilteredLineEdit::dropEvent(QDropEvent* e) {
    if (!dropAllowed(*this, e->mimeData(), e->source() == this,
                     [this](const QString& s, QString b) { return acceptsInto(s, std::move(b)); })) {
        e->ignore();
        return;
    }
    QLineEdit::dropEvent(e);
}
#endif
