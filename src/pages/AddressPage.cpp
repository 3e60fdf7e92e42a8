/*
 * Runs the address rows of one side, sender or receiver: it checks edited addresses, copies one
 * row onto another by two clicks, and offers header menus that act on all rows. The side chosen at
 * construction decides which global configuration and row state record() and rowState() return,
 * and the other methods go through these two. Key and focus events of the address fields arrive in
 * eventFilter() and lead to a row check, while mouse events drive the copy selection and the
 * header highlight. Widgets are reached through accessors such as rowLabel() and addressField().
 */
#include "pages/AddressPage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>
#include <memory>
#include <mutex>

#include "controls/ACEdit.h"
#include "controls/ACListWnd.h"
#include "controls/CxSkinButton.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "controls/Arrow.h"
#include "core/IPv6PacketSize.h"
#include "engine/receiver/ReceiverContext.h"
#include "pages/HeaderField.h"
#include "pages/RowCopy.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"

namespace {

// A separator has no text, so id must be tested before text is used.
struct MenuItem {
    int id;  // 0: separator
    const char* text;
};

constexpr MenuItem kPortItems[] = {
    {editcmd::kIncreaseTcpPorts, "Increase TCP Ports only (from first TCP Connection)"},
    {editcmd::kDecreaseTcpPorts, "Decrease TCP Ports only (from first TCP Connection)"},
    {0, nullptr},
    {editcmd::kIncreaseUdpPorts, "Increase UDP Ports only (from first UDP Connection)"},
    {editcmd::kDecreaseUdpPorts, "Decrease UDP Ports only (from first UDP Connection)"},
    {0, nullptr},
    {editcmd::kIncreaseAllPorts, "Increase all Ports (from Connection #01)"},
    {editcmd::kDecreaseAllPorts, "Decrease all Ports (from Connection #01)"},
};
constexpr MenuItem kProtocolItems[] = {
    {editcmd::kSelectTcpForAll, "Select TCP for all Connections"},
    {editcmd::kSelectUdpForAll, "Select UDP for all Connections"},
};
constexpr MenuItem kAddressItems[] = {
    {editcmd::kCopyAddressToAll, "Copy the IP Address from Connection #01 to all Connections"},
};

// The command id travels in the action's data, where OnLButtonDown reads it back for
// OnEditCommand. N is deduced from the array, so a table can grow without a count to maintain.
template <std::size_t N>
void addPopup(QMenu* menu, const char* title, const MenuItem (&items)[N]) {
    QMenu* popup = menu->addMenu(QString::fromLatin1(title));
    for (const MenuItem& item : items) {
        if (item.id == 0) {
            popup->addSeparator();
            continue;
        }
        popup->addAction(QString::fromLatin1(item.text))->setData(item.id);
    }
}

// The cursors are drawn here: a pointer with a box (choose the source) and with a plus sign
// (copy onto this row).
QPixmap pointer() {
    // The transparent fill must come first, as a new pixmap has undefined content. The arrow's tip
    // is at (0, 0), which both cursors use as their hot spot.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16), QPoint(6, 10),
                          QPoint(11, 10)});
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    return pm;
}

QCursor selectCursor() {
    QPixmap pm = pointer();
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(13, 17, 16, 10);
    return QCursor(pm, 0, 0);
}

QCursor copyCursor() {
    QPixmap pm = pointer();
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(16, 16, 12, 12);
    p.drawLine(19, 22, 25, 22);
    p.drawLine(22, 19, 22, 25);
    return QCursor(pm, 0, 0);
}

// One resolver serves the pages of both sides. It is not owned here, so it must stay alive while
// it is set; null makes runRowCheck use its own RowResolver.
RowResolver* g_rowResolver = nullptr;

}  // namespace

// headerPopup picks a popup by its position, so the order of these calls must match the order of
// the header columns. The menu belongs to parent and is deleted with it.
QMenu* makeHeaderMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("157"));
    addPopup(menu, "Addresses", kAddressItems);
    addPopup(menu, "Port", kPortItems);
    addPopup(menu, "Protocol", kProtocolItems);
    return menu;
}

AddressPage::AddressPage(QWidget* parent, bool receiverSide)
    : QWidget(parent), m_hCopyCursor(copyCursor()), m_hSelectCursor(selectCursor()), m_receiverSide(receiverSide) {
    // Without tracking, Qt sends move events only while a button is held, and neither the cursors
    // nor the header highlight would follow the mouse.
    setMouseTracking(true);
    m_headerMenu = makeHeaderMenu(this);
}

AddressPage::~AddressPage() = default;

// Returns a reference into the global context, so writes through it change the live configuration
// even from a const method. n is not checked and must be a valid connection number.
ConnectionConfig& AddressPage::record(int n) const {
    auto& side = m_receiverSide ? g_Context.receiver : g_Context.sender;
    return side[static_cast<std::size_t>(n)];
}

AddressRowState& AddressPage::rowState(int n) const {
    auto& rows = m_receiverSide ? g_ReceiverAddressRows : g_SenderAddressRows;
    return rows[static_cast<std::size_t>(n)];
}

void AddressPage::OnEditCommand(int id) {
    switch (id) {
    case editcmd::kCopyAddressToAll: CopyAddressToAll(); break;
    case editcmd::kIncreaseAllPorts: IncreaseAllPorts(); break;
    case editcmd::kDecreaseAllPorts: DecreaseAllPorts(); break;
    case editcmd::kIncreaseUdpPorts: IncreaseUdpPorts(); break;
    case editcmd::kDecreaseUdpPorts: DecreaseUdpPorts(); break;
    case editcmd::kIncreaseTcpPorts: IncreaseTcpPorts(); break;
    case editcmd::kDecreaseTcpPorts: DecreaseTcpPorts(); break;
    case editcmd::kSelectUdpForAll: SelectUdpForAll(); break;
    case editcmd::kSelectTcpForAll: SelectTcpForAll(); break;
    default: break;
    }
}

// Null means that no menu may open now: the header tools are off, or the address column is asked
// for while the first address, the source of its copy command, is not usable.
QMenu* AddressPage::headerPopup(Header header) const {
    if (!headerToolsActive()) return nullptr;
    if (header == kHeaderAddress && !m_bFirstAddressUsable) return nullptr;
    const auto actions = m_headerMenu->actions();
    // value() yields null for an index outside the list, so the unchecked access after it is
    // reached only for an existing action.
    return actions.value(static_cast<int>(header)) != nullptr ? actions[header]->menu() : nullptr;
}

void AddressPage::setRowResolver(RowResolver* resolver) { g_rowResolver = resolver; }

// Returns nothing when the row number is out of range, when no check is pending and none is
// forced, or when CheckConnectionRow itself gives no result. Otherwise the result has already been
// applied to the live record, the field and the tool tip.
std::optional<RowCheckResult> AddressPage::runRowCheck(int row, bool force, AddressHistory* history,
                                                       CxSkinButton* interfaceButton, bool tipPrefix) {
    if (row < 0 || row >= kConnectionCount) return std::nullopt;
    CACEdit* field = addressField(row);
    // The list is closed before the pending test, so it goes away even when no check follows.
    field->ShowDropDown(false);
    if (field->m_DropList != nullptr) field->m_DropList->hide();
    if (rowState(row).m_bCheckPending == 0 && !force) return std::nullopt;
    QApplication::setOverrideCursor(Qt::WaitCursor);  // a name may take the resolver a while
    RowResolver systemResolver;
    const std::string portText = portFieldText(row);
    // The check works on a copy: the receiver's TCP listener and call threads read the row under
    // g_RxSlotLock, so its new address is written there whole, never while being rewritten.
    ConnectionConfig& live = record(row);
    auto checked = std::make_unique<ConnectionConfig>(live);
    std::optional<RowCheckResult> r =
        CheckConnectionRow(m_receiverSide ? Side::Receiver : Side::Sender, row, force, field->text().toStdString(),
                           portText, *checked, rowState(row), history, &m_bFirstAddressUsable,
                           g_rowResolver != nullptr ? *g_rowResolver : systemResolver);
    if (r) {
        // The lock object starts empty and takes the mutex only on the receiver side. It is taken
        // after the check, so the other threads never wait for a name to be resolved, and is
        // released at the end of this block.
        std::unique_lock<std::mutex> rowLock;
        if (m_receiverSide) rowLock = std::unique_lock<std::mutex>(g_RxSlotLock);
        // Only these four members go back to the live record; any other change made to the copy is
        // lost. A further member the check is to set must be added here.
        std::memcpy(live.address, checked->address, sizeof live.address);
        live.isMulticast = checked->isMulticast;
        live.isBroadcast = checked->isBroadcast;
        live.isIPv6 = checked->isIPv6;
    }
    // Override cursors stack up, so this must run before the early return below, or the wait
    // cursor would stay.
    QApplication::restoreOverrideCursor();
    if (!r) return r;
    // Text is set only when the check changed it, which leaves an unchanged field untouched.
    if (field->text().toStdString() != r->fieldText) field->SetProgramText(QString::fromStdString(r->fieldText));
    if (field->m_DropList != nullptr) field->m_DropList->hide();
    if (r->redraw) field->update();
    if (interfaceButton != nullptr)
        interfaceButton->setToolTip(
            QString::fromStdString(interfaceButtonToolTip(row, rowState(row).parts().m_ToolTipText, tipPrefix)));
    // After a forced check that shows no invalid address, the focus moves on so that the user can
    // start at once.
    if (force && rowState(row).m_bInvalidShown == 0 && g_pMainWindow != nullptr) g_pMainWindow->focusStartSenderAndReceiver();
    return r;
}

bool AddressPage::canBeSource(int n) const { return canBeCopySource(record(n), rowState(n)); }

// Label geometry is relative to the label's parent, so p must be in the same coordinates. The
// first match wins, and -1 means no label.
int AddressPage::labelAt(QPoint p) const {
    for (int n = 0; n < kConnectionCount; ++n) {
        const QLabel* l = rowLabel(n);
        if (l != nullptr && l->geometry().contains(p)) return n;
    }
    return -1;
}

// A header and its arrow count as one target, and either may be absent.
int AddressPage::headerAt(QPoint p) const {
    for (int h = 0; h < 3; ++h) {
        const auto hh = static_cast<std::size_t>(h);
        if ((m_headers[hh] != nullptr && m_headers[hh]->geometry().contains(p)) ||
            (m_arrows[hh] != nullptr && m_arrows[hh]->geometry().contains(p)))
            return h;
    }
    return -1;
}

void AddressPage::OnMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pagePoint) {
    // The rectangles are read anew at every move: the page may have been moved or resized.
    const int n = rowCopyActive() ? labelAt(pagePoint) : -1;
    if (n >= 0) {
        // Three cases over a label: no source chosen yet shows the select cursor, another row than
        // the source shows the copy cursor, and the source itself the normal one, as a click there
        // only cancels.
        if (m_DragSourceLabel < 0) setCursor(m_hSelectCursor);
        else if (m_DragSourceLabel != labelId(n)) setCursor(m_hCopyCursor);
        else unsetCursor();
    } else {
        unsetCursor();
    }
    // At most one entry is set, to its own index. An address header without a usable first address
    // stays cold, matching headerPopup, which offers no menu for it.
    std::array<std::int32_t, 3> hot{-1, -1, -1};
    if (headerToolsActive()) {
        const int h = headerAt(pagePoint);
        if (h >= 0 && (h != kHeaderAddress || m_bFirstAddressUsable)) hot[static_cast<std::size_t>(h)] = h;
    }
    // Repaints only when the highlight changes, not at every mouse move.
    if (hot != m_HotHeader) {
        m_HotHeader = hot;
        applyHeaderColors();
    }
}

// Copying takes two clicks, not a drag: the first picks the source if the row qualifies, the
// second copies onto the row clicked and ends the selection. Clicking row 2 and then row 5 copies
// 2 onto 5; clicking row 2 twice changes nothing.
void AddressPage::OnLButtonDown(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pagePoint) {
    const int n = labelAt(pagePoint);
    if (n >= 0 && rowCopyActive()) {
        if (m_DragSourceLabel < 0) {
            if (canBeSource(n)) m_DragSourceLabel = labelId(n);
        } else if (m_DragSourceLabel == labelId(n)) {
            m_DragSourceLabel = -1;
        } else {
            // The selection holds a label id, not a row number, so the row is looked up again. If
            // no row has the id, the selection is just dropped.
            int from = -1;
            for (int k = 0; k < kConnectionCount; ++k)
                if (labelId(k) == m_DragSourceLabel) from = k;
            if (from >= 0) copyRow(from, n);
            m_DragSourceLabel = -1;
        }
        applyLabelColors();
        return;
    }
    const int h = headerAt(pagePoint);
    if (h >= 0) {
        if (QMenu* popup = headerPopup(static_cast<Header>(h))) {
            // Taking the focus from an address field that is being edited lets eventFilter queue
            // its check before a command is chosen.
            if (rowLabel(0) != nullptr) rowLabel(0)->setFocus();
            // exec() waits for the choice and returns null when the menu is dismissed.
            if (const QAction* chosen = popup->exec(mapToGlobal(pagePoint))) OnEditCommand(chosen->data().toInt());
        }
        return;
    }
    update();
}

void AddressPage::mouseMoveEvent(QMouseEvent* e) {
    OnMouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

void AddressPage::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonDown(e->buttons(), e->modifiers(), e->position().toPoint());
    QWidget::mousePressEvent(e);
}

void AddressPage::cancelCopySelection() {
    m_DragSourceLabel = -1;
    applyLabelColors();
}

// Restores the colours of all the labels at once, so it must follow each change of
// m_DragSourceLabel. With -1 stored, no label is meant to match.
void AddressPage::applyLabelColors() {
    for (int n = 0; n < kConnectionCount; ++n) {
        QLabel* l = rowLabel(n);
        if (l == nullptr) continue;
        const bool source = m_DragSourceLabel == labelId(n);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, source ? QColor(Qt::white) : controls::fromColorRef(controls::kNavy));
        p.setColor(QPalette::Window, source ? controls::fromColorRef(controls::kNavy)
                                            : palette().color(QPalette::Button));
        l->setPalette(p);
        // A label does not paint its Window colour by itself; without this the navy background
        // would not show behind the white text.
        l->setAutoFillBackground(true);
    }
}

void AddressPage::applyHeaderColors() {
    for (std::size_t h = 0; h < 3; ++h) {
        const bool hot = m_HotHeader[h] >= 0;
        // The cast gives null for an absent header and for one of another class, and both are
        // skipped.
        if (auto* field = qobject_cast<HeaderField*>(m_headers[h])) {
            field->m_bHot = hot;
            field->update();
        }
        if (m_arrows[h] != nullptr) {
            m_arrows[h]->m_bHighlight = hot ? 1 : 0;
            m_arrows[h]->update();
        }
    }
}

void AddressPage::onAddressEnter(int n) {
    checkRow(n, true);
    // The check comes first because it may change both isIPv6 and the unusable mark that this test
    // reads.
    if (record(n).isIPv6 == 1 && rowState(n).m_bAddressUnusable == 0) CheckIPv6PacketSize(record(n), true, n);
}

void AddressPage::onAddressFocusLoss(int n) {
    // Read before checkRow, because the check may reset the mark. Leaving a field that had no
    // check pending thus does not repeat the packet size check.
    const bool pending = rowState(n).m_bCheckPending != 0;
    checkRow(n, false);
    if (record(n).isIPv6 == 1 && pending && rowState(n).m_bAddressUnusable == 0) CheckIPv6PacketSize(record(n), true, n);
}

// Acts only on the address fields; other objects and events go to the base class. The focus-loss
// work is queued with n captured by value, since the loop is over when it runs, and with this page
// as its context, so Qt drops the call if the page is destroyed first.
bool AddressPage::eventFilter(QObject* watched, QEvent* event) {
    for (int n = 0; n < kConnectionCount; ++n) {
        if (watched != addressField(n)) continue;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // With the drop-down list open the key only closes the list: the field takes it.
                if (addressField(n)->dropDownOpen()) return false;
                onAddressEnter(n);
                // Returning true keeps the Enter key from reaching the field after the check has
                // run.
                return true;  // consumed
            }
        } else if (event->type() == QEvent::FocusOut) {
            // After the field's own focus-loss work (its drop-down list closes first).
            QMetaObject::invokeMethod(this, [this, n] { onAddressFocusLoss(n); }, Qt::QueuedConnection);
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}
