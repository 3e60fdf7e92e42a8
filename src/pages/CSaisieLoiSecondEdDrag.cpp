// Reordering the law editor's list by dragging a row: the editor's own drag, with the row's
// picture following the pointer and the "no" cursor outside the list. GUI thread.
#include "pages/CSaisieLoiSecondEd.h"

#include "controls/gxListCtrl.h"
#include "pages/LawPictures.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The drag image: the drag picture, then the row's name.
QPixmap dragImage(const QString& name, const QFont& font) {
    const QPixmap icon = lawPicture(kDragPicture);
    const QFontMetrics fm(font);
    // The width is icon, a gap of 4 and the text: a 16 pixel icon and a 60 pixel name give 80,
    // with the text starting at 20. The taller of icon and font sets the height, and both are
    // centred in it.
    QPixmap pm(icon.width() + 4 + fm.horizontalAdvance(name), std::max(icon.height(), fm.height()));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.drawPixmap(0, (pm.height() - icon.height()) / 2, icon);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(icon.width() + 4, 0, pm.width(), pm.height()), Qt::AlignVCenter, name);
    return pm;
}

}  // namespace

// Turns the viewport's mouse events into OnBeginDrag(), OnDragMove() and OnDragEnd(). Returning
// true keeps an event from the tree; presses are passed on, so a plain click still selects its
// row.
bool CSaisieLoiSecondEd::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_List->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            QTreeWidgetItem* item = m_List->itemAt(e->position().toPoint());
            m_nPressRow = item ? m_List->indexOfTopLevelItem(item) : -1;
            m_PressPos = e->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (m_bDragging) {
            OnDragMove(e->globalPosition().toPoint());
            return true;
        }
        // A drag needs a press on a row other than 0 and enough movement, measured as horizontal
        // plus vertical distance. With a start distance of 10, a move of (6, 4) is enough.
        if ((e->buttons() & Qt::LeftButton) && m_nPressRow > 0 &&
            (e->position().toPoint() - m_PressPos).manhattanLength() >= QApplication::startDragDistance()) {
            OnBeginDrag(m_nPressRow);
            OnDragMove(e->globalPosition().toPoint());
            return true;
        }
        // Moving with the button down never drags the selection along.
        return (e->buttons() & Qt::LeftButton) != 0;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Cleared on release of any button, so a later move cannot start a drag from an old press.
        m_nPressRow = -1;
        if (m_bDragging && e->button() == Qt::LeftButton) {
            OnDragEnd(e->globalPosition().toPoint());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool CSaisieLoiSecondEd::OnBeginDrag(int row) {
    // Row 0 cannot be dragged, and neither can anything while the pages are locked or another drag
    // is running.
    if (m_bDragging || m_bPagesLocked || row <= 0 || row >= m_Laws.count()) return false;
    m_nDragIndex = row;
    m_nDropIndex = -1;
    m_bDragging = true;
    m_pDragImage = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    // The picture moves close to the pointer and must not take mouse events meant for the list.
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setAttribute(Qt::WA_TranslucentBackground);
    m_pDragImage->setPixmap(dragImage(m_Laws.names().value(row), m_List->font()));
    m_pDragImage->adjustSize();
    // With the mouse grabbed, moves and the release still reach the filter when the pointer is
    // outside the list. OnDragEnd() gives it back.
    m_List->viewport()->grabMouse();
    return true;
}

void CSaisieLoiSecondEd::OnDragMove(const QPoint& globalPos) {
    if (!m_bDragging) return;
    if (m_pDragImage) {
        m_pDragImage->move(globalPos + QPoint(8, 8));
        m_pDragImage->show();
    }
    QWidget* viewport = m_List->viewport();
    const QPoint local = viewport->mapFromGlobal(globalPos);
    if (!viewport->rect().contains(local)) {
        viewport->setCursor(Qt::ForbiddenCursor);
        // m_nDropIndex keeps the last row found inside the list; OnDragEnd() checks the release
        // position itself, so that row is not used for a drop outside.
        return;
    }
    viewport->setCursor(Qt::ArrowCursor);
    QTreeWidgetItem* item = m_List->itemAt(local);
    m_nDropIndex = item ? m_List->indexOfTopLevelItem(item) : -1;
    // Row 0 is no drop target: it gets no highlight here, and OnDragEnd() refuses it.
    setDropHighlight(m_nDropIndex > 0 ? m_nDropIndex : -1);
}

void CSaisieLoiSecondEd::OnDragEnd(const QPoint& globalPos) {
    if (!m_bDragging) return;
    QWidget* viewport = m_List->viewport();
    viewport->releaseMouse();
    viewport->unsetCursor();
    m_bDragging = false;
    if (m_pDragImage) {
        m_pDragImage->hide();
        m_pDragImage->deleteLater();
        m_pDragImage = nullptr;
    }
    setDropHighlight(-1);
    const bool overList = viewport->rect().contains(viewport->mapFromGlobal(globalPos));
    // Reached only after the grab, cursor, picture and highlight are cleared, so a refused drop
    // leaves no drag state on screen.
    if (!overList || m_nDropIndex <= 0) return;
    const int moved = m_Laws.moveLaw(m_nDragIndex, m_nDropIndex);
    if (moved < 0) return;
    // The tree items stay where they are and just get new texts from the reordered model. Row 0 is
    // left out because the default law takes no part in dragging.
    for (int row = 1; row < m_Laws.count(); ++row) writeRow(row);
    // The moved law is selected afresh even when it lands on the selected row.
    m_nSelected = -1;
    selectRow(moved);
    // selectRow() gives no signal if the tree already has this row selected. The direct call
    // covers that case, and the -1 set above gets it past the same-row test in OnItemSelected().
    if (m_nSelected != moved) OnItemSelected(moved);
    UpdateButtons();
}

// Marks the row with item colours instead of selecting it, so m_nSelected is untouched during the
// drag. Passing -1 matches no row and resets them all, since an empty brush restores the default
// look.
void CSaisieLoiSecondEd::setDropHighlight(int row) {
    const QBrush highlight = m_List->palette().brush(QPalette::Highlight);
    const QBrush highlightText = m_List->palette().brush(QPalette::HighlightedText);
    for (int i = 0; i < m_List->count(); ++i) {
        QTreeWidgetItem* item = m_List->topLevelItem(i);
        for (int c = 0; c < m_List->columnCount(); ++c) {
            item->setBackground(c, i == row ? highlight : QBrush());
            item->setForeground(c, i == row ? highlightText : QBrush());
        }
    }
}
