// What the receiver page and the sender parameters page share: the 16 row labels with the row
// copy by clicks, the three column headers with their arrows and menu 157, the drawn cursors,
// the Edit commands by id, and the Enter key and focus loss of the address fields. GUI thread.
#pragma once
#include "controls/RowMouseSink.h"
#include "core/AddressRowState.h"
#include "core/ContextBlock.h"

#include "pages/RowCheck.h"

#include <QCursor>
#include <QWidget>
#include <array>
#include <cstdint>

class CArrow;
class CACEdit;
class CMyEdit;
class QLabel;
class QMenu;

// Commands of the Edit menu and of menu 157.
namespace editcmd {
constexpr int kCopyAddressToAll = 32782;
constexpr int kIncreaseAllPorts = 158;
constexpr int kDecreaseAllPorts = 159;
constexpr int kIncreaseUdpPorts = 160;
constexpr int kDecreaseUdpPorts = 161;
constexpr int kSelectTcpForAll = 162;
constexpr int kSelectUdpForAll = 163;
constexpr int kIncreaseTcpPorts = 32801;
constexpr int kDecreaseTcpPorts = 32802;
}  // namespace editcmd

// Menu 157: the popups "Addresses", "Port" and "Protocol"; each action's data is its command.
QMenu* makeHeaderMenu(QWidget* parent);

class AddressHistory;
class CxSkinButton;

class AddressPage : public QWidget, public RowMouseSink {
    Q_OBJECT
public:
    enum Header { kHeaderAddress = 0, kHeaderPort = 1, kHeaderProtocol = 2 };

    AddressPage(QWidget* parent, bool receiverSide);
    ~AddressPage() override;

    // The Edit commands (the main window's Edit menu and menu 157 by command id).
    void OnEditCommand(int id);
    virtual void CopyAddressToAll() = 0;
    virtual void IncreaseAllPorts() = 0;
    virtual void DecreaseAllPorts() = 0;
    virtual void IncreaseUdpPorts() = 0;
    virtual void DecreaseUdpPorts() = 0;
    virtual void IncreaseTcpPorts() = 0;
    virtual void DecreaseTcpPorts() = 0;
    virtual void SelectUdpForAll() = 0;
    virtual void SelectTcpForAll() = 0;

    // The row check of Part "connection row checks", implemented by each page.
    virtual void checkRow(int row, bool force) = 0;

    // RowMouseSink: points in this page's coordinates.
    QWidget* sinkPage() override { return this; }
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pagePoint) override;
    void OnLButtonDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pagePoint) override;

    std::int32_t m_DragSourceLabel = -1;        // control id of the copy source label, -1 none
    std::array<std::int32_t, 3> m_HotHeader{-1, -1, -1};
    std::uint8_t m_bSkipRowChecks = 0;
    std::uint8_t m_bFirstAddressUsable = 0;
    QCursor m_hCopyCursor;
    QCursor m_hSelectCursor;

    QLabel* rowLabel(int n) const { return m_lblConnection[static_cast<std::size_t>(n)]; }
    CACEdit* addressField(int n) const { return m_edtAddress[static_cast<std::size_t>(n)]; }
    QMenu* headerMenu() const { return m_headerMenu; }
    // The header's popup menu as the click opens it (tests); nullptr while it is not offered.
    QMenu* headerPopup(Header header) const;

    // The resolver of the row checks of both pages (nullptr: the system's). Tests fake it.
    static void setRowResolver(RowResolver* resolver);

    // The side's records and row states.
    ConnectionConfig& record(int n) const;
    AddressRowState& rowState(int n) const;

protected:
    // Whether the row copy by clicks and the header menus and hover work now.
    virtual bool rowCopyActive() const = 0;
    virtual bool headerToolsActive() const = 0;
    // A row may be the copy source unless it is shown red or its port is invalid.
    bool canBeSource(int n) const;
    // The copy of row `from` into row `to` (the page's rules and refreshes); the selection ends
    // afterwards in any case.
    virtual void copyRow(int from, int to) = 0;
    // The text of row n's port field.
    virtual std::string portFieldText(int n) const = 0;
    // The control id of row n's label.
    virtual int labelId(int n) const = 0;

    // The steps the two pages share of the row check: the drop-down list closed, the decision
    // applied to the record, the row state, the history (null: not fed) and the field's text,
    // the interface button's tooltip (prefixed with string 213 when `tipPrefix`), the focus on
    // the main Start button after a forced check that is not red. Nothing when the check did
    // not run.
    std::optional<RowCheckResult> runRowCheck(int row, bool force, AddressHistory* history, CxSkinButton* interfaceButton,
                                              bool tipPrefix);

    // Enter and focus loss in an address field (the IPv6 packet-size prompt follows a check).
    void onAddressEnter(int n);
    void onAddressFocusLoss(int n);
    // Colours of the labels by the copy source and of the headers by m_HotHeader.
    void applyLabelColors();
    void applyHeaderColors();
    // The copy source ends (Esc on the receiver page).
    void cancelCopySelection();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    std::array<QLabel*, kConnectionCount> m_lblConnection{};
    std::array<CACEdit*, kConnectionCount> m_edtAddress{};
    std::array<CMyEdit*, 3> m_headers{};
    std::array<CArrow*, 3> m_arrows{};

private:
    int labelAt(QPoint p) const;
    int headerAt(QPoint p) const;

    bool m_receiverSide;
    QMenu* m_headerMenu = nullptr;
};
