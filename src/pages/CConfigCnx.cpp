/*
 * Lets the user pick the local interface, IP version, address and source port of one connection,
 * and writes the choice back when OK is pressed. CConfigCnx builds its controls, then fills an
 * interface table of its own by enumeration and lists it in a combo box whose positions are the
 * table's indices. Handlers for the combo, the radio buttons and the port box read their state
 * back from the controls, so the controls must exist before any of them runs. CSelect_IPAddr edits
 * one entry of that table, which is why an address picked there still depends on the outer
 * dialog's OK. The installed hook joins a page's row number to the global record and row state
 * that the dialog edits.
 */
#include "pages/CConfigCnx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <climits>
#include <cstring>

#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "engine/interfaces/InterfaceLists.h"
#include "pages/DialogParts.h"
#include "pages/PageHooks.h"
#include "platform/Caps.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

using controls::findCtrl;
using controls::setCtrlId;

namespace {

// An id has meaning only together with its dialog: 1876, 1910 and 1911 each name one control in
// dialog 196 and a different one in dialog 202.
enum : int {
    kIPv4Only = 1872, kIPv6Only = 1873, kAutomatic = 1874, kInterfaces = 1875,
    kInterfaceFrame = 1876, kVersionFrame = 1877, kCurrentFrame = 1901,
    kHostName = 1903, kSourcePortLabel = 1904, kAddress = 1905, kInterface = 1906, kAddressFrame = 1907,
    kVersion = 1908, kSelectedLabel = 1909, kSelected = 1910, kSourcePort = 1911, kPortFrame = 1912,
    kInterfaceLabel = 1930, kDynamicPort = 3281, kAllowedLabel = 3282, kPortField = 3283,
    kSelectAddress = 3, kHelp = 4,
    // Dialog 202
    kAddresses = 1876, kAddressesFrame = 1910, kAddressesLabel = 1911,
};

// The texts for entry 0, the system's choice. The plain one is used where there are no IPv6
// interface lists; the other two depend on whether IPv6 is available.
constexpr const char* kSystemsChoice = "Default: Interface chosen by the system";
constexpr const char* kSystemsChoiceBoth = "Default: Interface chosen by the system (IPv4 and IPv6 available)";
constexpr const char* kSystemsChoiceIPv4 = "Default: Interface chosen by the system (IPv4)";
constexpr const char* kStackPort = "assigned by Windows TCP/IP stack";

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- Dialog 202 ----

CSelect_IPAddr::CSelect_IPAddr(InterfaceEntry& entry, bool ipv6, QWidget* parent)
    : QDialog(parent), m_pEntry(&entry), m_bIPv6(ipv6 ? 1 : 0) {
    setObjectName(QStringLiteral("202"));
    setModal(true);
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    // The units are built from the dialog's font, so setFont has to come first: the size of the
    // dialog and the place of each control go through du.
    const controls::DialogUnits du(font());
    setFixedSize(du.x(220), du.y(80));
    CSxGroupBox* frame = addFrame(*this, du, kAddressesFrame, m_bIPv6 ? "Select an IPv6 Address" : "Select an IPv4 Address",
                                  6, 4, 208, 44);
    frame->SetTextColors(controls::kNavy, 0, false);
    addLabel(*this, du, kAddressesLabel, m_bIPv6 ? "IPv6 Addresses:" : "IPv4 Addresses:", 12, 20, 60, 10);
    m_combo = new QComboBox(this);
    setCtrlId(*m_combo, kAddresses);
    du.place(*m_combo, 74, 18, 134, 14);
    auto* ok = addButton(*this, du, controls::kIdOk, "OK", 104, 58, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(addButton(*this, du, controls::kIdCancel, "Cancel", 160, 58, 50, 14), &QPushButton::clicked, this,
            &QDialog::reject);

    // OnInitDialog
    const InterfaceEntry& e = *m_pEntry;
    // Items are added in array order, so the combo's index is also the index into the entry's
    // address array. OnOK relies on this for IPv6.
    if (m_bIPv6) {
        setWindowTitle(QStringLiteral("Flowmill V2 - Select an IPv6 Address for this Multihomed Interface"));
        // The clamp keeps the loop inside the fixed array whatever the count says; a negative
        // count gives an empty list.
        const int count = std::clamp(e.ipv6Count, 0, kMaxIPv6Addresses);
        for (int k = 0; k < count; ++k) {
            m_combo->addItem(text(IPv6ToString(e.ipv6Addresses[k])));
            // Preselects the address now in use. If none matches, the first item stays selected,
            // since a combo box selects the first item added to an empty list.
            if (std::memcmp(e.ipv6Addresses[k], e.ipv6Address, 16) == 0) m_combo->setCurrentIndex(k);
        }
    } else {
        setWindowTitle(QStringLiteral("Flowmill V2 - Select an IPv4 Address for this Multihomed Interface"));
        const int count = std::clamp(e.ipv4Count, 0, kMaxIPv4Texts);
        for (int k = 0; k < count; ++k) {
            // strnlen stops at the end of the array, so a text that fills it without a terminating
            // zero is still read within bounds.
            const std::string t(e.ipv4Texts[k], strnlen(e.ipv4Texts[k], sizeof e.ipv4Texts[k]));
            m_combo->addItem(text(t));
            // Compares the binary addresses rather than the texts, because the entry holds its
            // chosen IPv4 address as a number.
            if (StringToIPv4(t.c_str()) == e.ipv4Address) m_combo->setCurrentIndex(k);
        }
    }
    if (m_combo->count() > 0 && m_combo->currentIndex() < 0) m_combo->setCurrentIndex(-1);
}

// Stores the choice in the caller's table entry: IPv6 is copied by index, IPv4 is parsed back from
// the item's text. With an empty list the index is -1 and the entry stays as it was, yet the
// dialog still ends as accepted.
void CSelect_IPAddr::OnOK() {
    const int k = m_combo->currentIndex();
    if (k >= 0) {
        if (m_bIPv6) std::memcpy(m_pEntry->ipv6Address, m_pEntry->ipv6Addresses[k], 16);
        else m_pEntry->ipv4Address = StringToIPv4(m_combo->itemText(k).toLatin1().constData());
    }
    accept();
}

// ---- Dialog 196 ----

CConfigCnx::CConfigCnx(int cnx, ConnectionConfig& record, AddressRowState& row, bool addressUnusable, QWidget* parent,
                       const InterfaceSource& source)
    : QDialog(parent),
      m_Cnx(cnx),
      m_bAddressUnusable(addressUnusable ? 1 : 0),
      m_pRecord(&record),
      m_pRowEdit(&row),
      m_Interfaces(std::make_unique<InterfaceTable>()) {
    // The order matters: OnInitDialog looks up by id the controls that build creates.
    build();
    OnInitDialog(source);
}

CConfigCnx::~CConfigCnx() = default;

// Creates the controls and connects them, without reading the record's settings into them;
// OnInitDialog does that afterwards. The font is set before the dialog units are derived from it.
void CConfigCnx::build() {
    setObjectName(QStringLiteral("196"));
    setModal(true);
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(kWidthDu), du.y(kHeightDu));
    auto frame = [&](int id, const char* caption, int l, int t, int w, int h) {
        addFrame(*this, du, id, caption, l, t, w, h)->SetTextColors(controls::kNavy, 0, false);
    };
    auto label = [&](int id, const char* caption, int l, int t, int w, int h) {
        return addLabel(*this, du, id, caption, l, t, w, h);
    };
    auto radio = [&](int id, const char* caption, int l) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), this);
        setCtrlId(*r, id);
        r->setAutoExclusive(false);  // the handlers set all three
        du.place(*r, l, 54, 90, 10);
        // clicked comes from the user's action and not from setChecked, so setVersion can set the
        // buttons inside the handler without calling it again.
        connect(r, &QRadioButton::clicked, this, [this, id] { OnVersionClicked(id); });
    };

    frame(kInterfaceFrame, "Local Network Interface", 6, 4, 288, 34);
    auto* combo = new QComboBox(this);
    setCtrlId(*combo, kInterfaces);
    du.place(*combo, 12, 16, 276, 14);
    // activated is sent only for a choice by the user. The setCurrentIndex calls in OnInitDialog
    // and OnSelectAddress therefore don't run OnInterfaceChanged.
    connect(combo, &QComboBox::activated, this, [this] { OnInterfaceChanged(); });

    frame(kVersionFrame, "IP Version", 6, 42, 288, 28);
    radio(kIPv4Only, "Use IPv4 only", 12);
    radio(kIPv6Only, "Use IPv6 only", 104);
    radio(kAutomatic, "Automatically selected", 196);

    frame(kAddressFrame, "IP Address of the Interface", 6, 74, 288, 30);
    label(kSelectedLabel, "IPv4 Address selected:", 12, 88, 90, 10);
    label(kSelected, " ", 104, 88, 110, 10);
    connect(addButton(*this, du, kSelectAddress, "Select IP Address", 218, 85, 70, 14), &QPushButton::clicked, this,
            [this] { OnSelectAddress(); });

    frame(kPortFrame, "Source Port", 6, 108, 288, 32);
    auto* dynamic = new QCheckBox(QStringLiteral("Dynamically assigned"), this);
    setCtrlId(*dynamic, kDynamicPort);
    QFont boxFont = controls::designFont(QStringLiteral("MS Sans Serif"), 9);
    boxFont.setPointSizeF(8.8);
    dynamic->setFont(boxFont);
    du.place(*dynamic, 12, 122, 92, 10);
    // The box has already changed when clicked arrives, so isChecked gives the new state. The
    // argument is inverted because the box says "dynamic" and the method takes "static".
    connect(dynamic, &QCheckBox::clicked, this, [this, dynamic] { SetStaticSourcePort(!dynamic->isChecked()); });
    auto* port = addIntegerEdit(*this, du, kPortField, 1, 65'535, 5, 110, 120, 40, 12);
    // Unlike clicked, textChanged also follows setText, so filling the field in OnInitDialog
    // updates the OK button too.
    connect(port, &QLineEdit::textChanged, this, [this] { updateOk(); });
    label(kAllowedLabel, "Allowed values: 1 to 65535", 156, 122, 130, 10);

    frame(kCurrentFrame, "Current Parameters of this Connection", 6, 144, 288, 92);
    label(0, "Host Name:", 12, 157, 70, 10);
    label(kHostName, "", 84, 157, 204, 10);
    label(0, "IP Address:", 12, 169, 70, 10);
    label(kAddress, "", 84, 169, 204, 10);
    label(0, "IP Version:", 12, 181, 70, 10);
    label(kVersion, "", 84, 181, 204, 10);
    label(kInterfaceLabel, "Interface:", 12, 194, 70, 10);
    auto* itf = new QLineEdit(this);
    setCtrlId(*itf, kInterface);
    itf->setReadOnly(true);
    du.place(*itf, 84, 192, 204, 12);
    label(kSourcePortLabel, "Source Port:", 12, 208, 70, 10);
    label(kSourcePort, "", 84, 208, 204, 10);

    m_ok = addButton(*this, du, controls::kIdOk, "OK", 124, 242, 50, 14);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(addButton(*this, du, controls::kIdCancel, "Cancel", 180, 242, 50, 14), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(*this, du, kHelp, "Help", 236, 242, 50, 14), &QPushButton::clicked, this,
            [this] { ShowHelpPage(isReceiver() ? "HELP-PARAMCNX-RECEIVER" : "HELP-PARAMCNX-SENDER"); });

    for (int id : {kHostName, kAddress, kInterface, kVersion, kSelected, kSourcePort, kInterfaceLabel, kDynamicPort})
        setTextColour(*findCtrl(this, id), controls::kNavy);
    QFont bold = font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::DemiBold);
    for (int id : {kHostName, kAddress, kVersion, kSelected, kSourcePort}) findCtrl(this, id)->setFont(bold);
    // An interface text is long (name and both addresses): in the dialog's font, so a usual one
    // shows whole; the tooltip always holds all of it.
}

// The side comes from the record itself. It selects the window title, the help page and the
// wording for an unusable address, and it locks the source port controls on a receiver.
bool CConfigCnx::isReceiver() const { return m_pRecord->isReceiverRecord != 0; }

bool CConfigCnx::checked(int radioId) const { return findCtrl<QRadioButton>(this, radioId)->isChecked(); }

// Leaves exactly one of the three buttons checked. All three are set each time because automatic
// exclusion is switched off, so nothing else would clear the former choice.
void CConfigCnx::setVersion(int radioId) {
    for (int id : {kIPv4Only, kIPv6Only, kAutomatic}) findCtrl<QRadioButton>(this, id)->setChecked(id == radioId);
}

void CConfigCnx::enableVersions(bool on) {
    for (int id : {kIPv4Only, kIPv6Only, kAutomatic}) findCtrl(this, id)->setEnabled(on);
}

// Turns the combo's position into a table index. Entry 0 is the answer whenever there is no usable
// selection, including after a failed enumeration, so callers can index the table without a check.
int CConfigCnx::selectedEntry() const {
    if (m_enumFailed) return 0;
    const int k = findCtrl<QComboBox>(this, kInterfaces)->currentIndex();
    return k >= 0 && k < m_listed ? k : 0;
}

// Entry 0 gets a fixed text in place of the name in the table. The other entries use their stored
// name, read no further than its array.
std::string CConfigCnx::entryText(int entry) const {
    if (entry == 0) return platform::Caps().ipv6InterfaceLists ? m_DefaultInterfaceText : kSystemsChoice;
    const char* name = m_Interfaces->entry[entry].name;
    return std::string(name, strnlen(name, sizeof m_Interfaces->entry[entry].name));
}

// Fills the dialog in a fixed order: version buttons, enumeration, combo, address part, then
// source port. The later steps read the earlier controls, for example selectedEntry needs the
// combo and m_listed.
void CConfigCnx::OnInitDialog(const InterfaceSource& source) {
    m_DefaultInterfaceText = kSystemsChoiceBoth;
    // The enumeration matches the record's interface and may rewrite it: it runs on copies, so
    // that Cancel leaves the record and the row as they were.
    ConnectionConfig work = *m_pRecord;
    // The scratch row takes over only the address parts of the real row, and is dropped when this
    // method returns.
    AddressRowState row;
    row.setParts(m_pRowEdit->parts());
    int result;
    if (platform::Caps().ipv6InterfaceLists) {
        // Mode 1 is IPv6 only, 0 is IPv4 only, and any other value shows as automatic. OnOK writes
        // the same coding back, with 2 for automatic.
        setVersion(m_pRecord->ipVersionMode == 1 ? kIPv6Only : m_pRecord->ipVersionMode == 0 ? kIPv4Only : kAutomatic);
        result = EnumInterfaces(&work, &row, 0, m_Interfaces.get(), source);
        // Has to be settled before the combo is filled, because entryText(0) returns this string
        // for the first item.
        m_DefaultInterfaceText = g_IPv6Available.load() != 0 ? kSystemsChoiceBoth : kSystemsChoiceIPv4;
    } else {
        // Without IPv6 interface lists there is no version to choose here, so the buttons show
        // automatic and are disabled, and the IPv4 enumeration is used.
        setVersion(kAutomatic);
        enableVersions(false);
        result = EnumInterfacesIPv4(&work, &row, 0, m_Interfaces.get(), source);
    }

    auto* combo = findCtrl<QComboBox>(this, kInterfaces);
    // After a failure nothing is added to the combo and m_listed stays 0, which leads to the
    // disabled state below.
    if (result == -1) {
        m_enumFailed = true;
        *m_Interfaces = InterfaceTable{};
        std::strcpy(m_Interfaces->entry[0].name, "Undefined");
    } else {
        // The list ends at the first empty name or at the table's end. No entry is skipped, so
        // position k in the combo stays entry k of the table.
        for (int k = 0; k < kInterfaceEntries && m_Interfaces->entry[k].name[0] != '\0'; ++k) {
            combo->addItem(text(entryText(k)));
            ++m_listed;
        }
    }
    int selection = result;
    // One listed entry is only the system's choice, so there is nothing to select and -1 disables
    // the combo. Otherwise an index outside the list falls back to entry 0: with 4 entries listed,
    // a result of 5 becomes 0 and a result of 3 is kept.
    if (m_listed <= 1) selection = -1;
    else if (selection >= m_listed || selection < 0) selection = 0;
    if (selection == -1) {
        if (m_listed > 0) combo->setCurrentIndex(0);
        combo->setEnabled(false);
        findCtrl(this, kInterfaceFrame)->setEnabled(false);
        setVersion(kAutomatic);
        enableVersions(false);
    } else {
        combo->setCurrentIndex(selection);
    }

    setWindowTitle(QString::asprintf(isReceiver() ? "Flowmill V2 - Local IP Address and IP Version selection for connection #%2.2d"
                                                  : "Flowmill V2 - Source IP Address and IP Version selection for connection #%2.2d",
                                     m_Cnx + 1));
    // Enables the address part for any entry but 0 for now. UpdateAddressSelection below narrows
    // this to interfaces with several addresses of the version in question.
    ShowAddressSelection(true, selectedEntry());
    m_resolved = false;
    RefreshCurrentParameters();
    // Has the last word on the version buttons: it sets and enables them by what the selected
    // entry supports.
    UpdateAddressSelection();

    auto* port = findCtrl<CMyEdit>(this, kPortField);
    // For ICMP all the port controls are disabled, but the stored number and the dynamic choice
    // are still shown. A disabled port field doesn't hold back OK.
    if (m_pRecord->protocol == static_cast<std::int32_t>(TrafficProtocol::Icmp)) {
        EnableSourcePort(false);
        findCtrl<QCheckBox>(this, kDynamicPort)->setChecked(m_pRecord->staticSourcePort == 0);
        port->setText(QString::number(m_pRecord->sourcePort));
    } else {
        port->setText(QString::number(m_pRecord->sourcePort));
        // EnableSourcePort(true) enables the port field without regard to the dynamic box, so
        // SetStaticSourcePort must follow to disable it again for a dynamic port. On a receiver
        // the last call then disables the whole group and clears the displayed port.
        EnableSourcePort(true);
        SetStaticSourcePort(m_pRecord->staticSourcePort != 0);
        if (isReceiver()) EnableSourcePort(false);
    }
    updateOk();
}

// A fixed version is named as chosen, whatever the host resolved to. Only the automatic choice
// depends on the resolution, and it reads "Unknown" until that succeeds.
std::string CConfigCnx::versionText() const {
    if (checked(kIPv6Only)) return "IPv6";
    if (checked(kIPv4Only)) return "IPv4";
    if (m_resolved) return m_Resolved.family == AF_INET6 ? "IPv6 automatically selected" : "IPv4 automatically selected";
    return "Unknown";
}

// Rewrites the lower frame from the record's address, the version buttons and the selected entry.
// The words NO_ADDRESS and ANY_ADDRESS are handled without a lookup; any other address may be
// resolved here, within the call.
void CConfigCnx::RefreshCurrentParameters() {
    const std::string address(m_pRecord->address, strnlen(m_pRecord->address, sizeof m_pRecord->address));
    auto show = [this](int id, const std::string& s) { findCtrl<QLabel>(this, id)->setText(text(s)); };
    if (address == "NO_ADDRESS") {
        show(kAddress, "Unspecified");
        show(kVersion, versionText());
        show(kHostName, address);
    } else {
        if (address == "ANY_ADDRESS") {
            if (checked(kIPv6Only)) {
                show(kVersion, "IPv6");
                show(kAddress, "::0 (IPv6)");
            } else if (checked(kIPv4Only)) {
                show(kVersion, "IPv4");
                show(kAddress, "255.255.255.255 (IPv4)");
            } else {
                show(kAddress, "255.255.255.255 (IPv4)");
                show(kVersion, "IPv4 automatically selected");
            }
        } else {
            // The first answer stays until the dialog ends; a host that did not resolve is
            // tried again at every refresh.
            if (!m_resolved) {
                // Uses the coding of ipVersionMode (1 IPv6, 0 IPv4, 2 automatic), but takes it
                // from the buttons, since the record isn't updated before OK.
                const int mode = checked(kIPv6Only) ? 1 : checked(kIPv4Only) ? 0 : 2;
                const bool stream = m_pRecord->protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp);
                m_resolved = ResolveHostAddress(address.c_str(), 2009, stream, &m_Resolved, nullptr, mode);
            }
            std::string shown = "Unspecified";
            // A row marked unusable shows "Unspecified" even if the lookup succeeded. The lookup
            // is still made, because versionText uses its family.
            if (!m_bAddressUnusable && m_resolved) {
                // The family decides which socket address type the stored bytes are read as; the
                // two types keep the address at different offsets.
                if (m_Resolved.family == AF_INET6) {
                    const auto& a = reinterpret_cast<const sockaddr_in6&>(m_Resolved.addr);
                    shown = IPv6ToString(a.sin6_addr.s6_addr);
                } else {
                    const auto& a = reinterpret_cast<const sockaddr_in&>(m_Resolved.addr);
                    shown = IPv4ToString(a.sin_addr.s_addr);
                }
            }
            show(kAddress, shown);
            show(kVersion, versionText());
        }
        if (m_bAddressUnusable)
            show(kHostName, isReceiver() ? "Invalid Source IP Address or Host Name" : "Invalid IP Address or Host Name");
        else
            show(kHostName, address);
    }
    auto* itf = findCtrl<QLineEdit>(this, kInterface);
    itf->setText(text(entryText(selectedEntry())));
    itf->setCursorPosition(0);  // the name first, not the end of the address
    itf->setToolTip(itf->text());
}

// Decides which address list the current choice concerns, whether that interface has several such
// addresses, and which versions it supports. A fixed version decides first; under the automatic
// choice the family of the resolved host does.
void CConfigCnx::UpdateAddressSelection() {
    RefreshCurrentParameters();
    const int k = selectedEntry();
    const InterfaceEntry& e = m_Interfaces->entry[k];
    bool several;
    const char* caption = "IPv4 Address selected:";
    if (checked(kIPv6Only)) {
        caption = "IPv6 Address selected:";
        several = e.multipleIPv6 != 0;
    } else if (checked(kIPv4Only)) {
        several = e.multipleIPv4 != 0;
    } else if (m_resolved && m_Resolved.family == AF_INET6) {
        caption = "IPv6 Address selected:";
        several = e.multipleIPv6 != 0;
    } else {
        // Nothing resolved yet, or IPv4: the button offers the IPv4 list.
        several = e.multipleIPv4 != 0;
    }
    findCtrl<QLabel>(this, kSelectedLabel)->setText(QString::fromUtf8(caption));
    ShowAddressSelection(several, k);
    // An interface without IPv6 forces IPv4 only, and one without IPv4 forces IPv6 only, with the
    // buttons disabled in both cases. An entry with neither ends as IPv4, since that test comes
    // first. Only an entry with both gets the buttons enabled and keeps the user's choice.
    if (e.hasIPv6 == 0) {
        setVersion(kIPv4Only);
        enableVersions(false);
    } else if (e.hasIPv4 == 0) {
        setVersion(kIPv6Only);
        enableVersions(false);
    } else {
        enableVersions(true);
    }
}

// `on` tells whether there is more than one address to pick from. An interface with a single
// address has the part greyed but still shows that address; entry 0 is always greyed and blank, as
// the system chooses the address.
void CConfigCnx::ShowAddressSelection(bool on, int entry) {
    auto* value = findCtrl<QLabel>(this, kSelected);
    const bool enable = entry != 0 && on;
    for (int id : {kAddressFrame, kSelectAddress, kSelectedLabel, kSelected}) findCtrl(this, id)->setEnabled(enable);
    if (entry == 0) {
        value->setText(QStringLiteral(" "));
        return;
    }
    const InterfaceEntry& e = m_Interfaces->entry[entry];
    if (checked(kIPv6Only) || m_pRecord->isIPv6 != 0) value->setText(text(IPv6ToString(e.ipv6Address)));
    else value->setText(QString::fromLatin1(IPv4ToString(e.ipv4Address)));
}

// Keeps the box, the field, the hint and the displayed port in step. updateOk comes last because
// its test depends on whether the field is enabled: with 70000 typed, ticking "Dynamically
// assigned" enables OK and clearing the box disables it again.
void CConfigCnx::SetStaticSourcePort(bool on) {
    findCtrl<QCheckBox>(this, kDynamicPort)->setChecked(!on);
    findCtrl(this, kPortField)->setEnabled(on);
    findCtrl(this, kAllowedLabel)->setEnabled(on);
    findCtrl<QLabel>(this, kSourcePort)->setText(on ? findCtrl<CMyEdit>(this, kPortField)->text() : QString::fromUtf8(kStackPort));
    updateOk();
}

// Switches the whole source port group as one. Switching it on leaves the displayed port text to
// SetStaticSourcePort.
void CConfigCnx::EnableSourcePort(bool on) {
    for (int id : {kPortField, kDynamicPort, kAllowedLabel, kSourcePortLabel, kSourcePort, kPortFrame})
        findCtrl(this, id)->setEnabled(on);
    if (!on) findCtrl<QLabel>(this, kSourcePort)->clear();
    updateOk();
}

void CConfigCnx::updateOk() {
    // The OK button is created near the end of build, after the port field's signal is connected,
    // so an earlier call has no button to update.
    if (m_ok == nullptr) return;
    // A static port outside 1..65535 would be cut to 16 bits at bind: OK waits for a valid one.
    const auto* port = findCtrl<CMyEdit>(this, kPortField);
    const std::int64_t v = leadingInteger(port->text());
    // The range counts only while the field can be edited. With the field enabled, an empty text,
    // 0 and 65536 disable OK, while 1 and 65535 enable it.
    m_ok->setEnabled(!port->isEnabled() || (!port->text().isEmpty() && v >= 1 && v <= 65'535));
}

void CConfigCnx::OnInterfaceChanged() {
    // Only the first two classes of the design kept the IP-version choice for the system's
    // interface; every later one, Linux included, sets IPv4.
    if (selectedEntry() == 0 && platform::kOsClass != 4 && platform::kOsClass != 5) setVersion(kIPv4Only);
    RefreshCurrentParameters();
    UpdateAddressSelection();
}

// The buttons are set first because UpdateAddressSelection reads them to choose the address list.
void CConfigCnx::OnVersionClicked(int radioId) {
    setVersion(radioId);
    UpdateAddressSelection();
}

// Runs dialog 202 on the selected entry of this dialog's own table. Entry 0 has no address of its
// own to choose, so its result is ignored.
void CConfigCnx::OnSelectAddress() {
    const int k = selectedEntry();
    InterfaceEntry& e = m_Interfaces->entry[k];
    CSelect_IPAddr select(e, checked(kIPv6Only), this);
    if (select.exec() == QDialog::Accepted && k != 0) {
        // The entry's name contains its addresses, so it is rebuilt from its name part after a new
        // choice. The combo holds its own copy of the text and has to be given the new one.
        BuildInterfaceName(e, InterfaceNamePart(e.name));
        auto* combo = findCtrl<QComboBox>(this, kInterfaces);
        combo->setItemText(k, text(entryText(k)));
        combo->setCurrentIndex(k);
        ShowAddressSelection(true, k);
    }
    RefreshCurrentParameters();
}

// Checks the port before the first write, so a refused OK leaves the record and the row untouched.
// After that it writes the version, the row's interface choice, the interface name and the source
// port, in that order.
void CConfigCnx::OnOK() {
    updateOk();
    if (!m_ok->isEnabled()) return;
    ConnectionConfig& c = *m_pRecord;
    c.ipVersionMode = checked(kIPv6Only) ? 1 : checked(kIPv4Only) ? 0 : 2;
    const int k = selectedEntry();
    const InterfaceEntry& e = m_Interfaces->entry[k];
    // Starts from the row's present parts, so a value not replaced below is handed back as it was.
    // For example, an interface without IPv6 leaves the row's IPv6 address and zone indices
    // unchanged.
    AddressParts parts = m_pRowEdit->parts();
    parts.m_InterfaceIndex = e.interfaceIndex;
    if (k != 0) {
        if (e.hasIPv4) parts.m_InterfaceIPv4 = e.ipv4Address;
        if (e.hasIPv6) {
            std::copy(std::begin(e.zoneIndices), std::end(e.zoneIndices), parts.m_ZoneIndices.begin());
            std::copy(std::begin(e.ipv6Address), std::end(e.ipv6Address), parts.m_InterfaceIPv6.begin());
        }
    } else {
        parts.m_InterfaceIPv4 = 0;
    }
    m_pRowEdit->setInterface(parts.m_InterfaceIndex, parts.m_InterfaceIPv4, parts.m_InterfaceIPv6, parts.m_ZoneIndices);
    // "Undefined" in the record stands for the system's choice; the descriptive text shown in the
    // combo isn't stored.
    const std::string name = k != 0 ? std::string(e.name, strnlen(e.name, sizeof e.name)) : std::string("Undefined");
    // Clearing the whole field and copying at most its size less one byte keeps the name
    // terminated and leaves no rest of a longer former name. A name that is too long is cut.
    std::memset(c.interfaceName, 0, sizeof c.interfaceName);
    std::memcpy(c.interfaceName, name.data(), std::min(name.size(), sizeof c.interfaceName - 1));
    // A dynamic port leaves the stored number alone, so the field shows it again when the dialog
    // is next opened.
    if (findCtrl<QCheckBox>(this, kDynamicPort)->isChecked()) {
        c.staticSourcePort = 0;
    } else {
        c.staticSourcePort = 1;
        const std::int64_t v = leadingInteger(findCtrl<CMyEdit>(this, kPortField)->text());
        // The range test in updateOk doesn't cover a disabled field, such as a receiver's. The
        // clamp keeps the conversion from 64 to 32 bits within range for any value.
        c.sourcePort = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
    accept();
}

void installInterfaceDialog() {
    // Returns true only when the user pressed OK and the settings were written. A row outside the
    // table returns false without opening a dialog.
    pagehooks::setInterfaceDialog([](QWidget* parent, bool receiverSide, int row) {
        if (row < 0 || row >= kConnectionCount) return false;
        ConnectionConfig& record = receiverSide ? g_Context.receiver[row] : g_Context.sender[row];
        AddressRowState& state = receiverSide ? g_ReceiverAddressRows[row] : g_SenderAddressRows[row];
        // The flag is read once here, so the dialog keeps the value from its opening even if the
        // row's state changes meanwhile.
        CConfigCnx dialog(row, record, state, state.m_bAddressUnusable.load() != 0, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}
