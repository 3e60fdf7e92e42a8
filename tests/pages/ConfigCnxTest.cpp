// Dialog 196 offscreen on a fake interface table: the version radios an entry forces, what OK
// stores for the system's choice and for a renamed multihomed entry, the current-parameter texts,
// the source-port rules; then one real UDP run whose datagrams leave from the static port chosen.
#include "FakeInterfaces.h"
#include "PageFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "controls/MyEdit.h"
#include "core/Help.h"
#include "pages/CConfigCnx.h"
#include "pages/PageHooks.h"
#include "widgets/ControlId.h"

namespace {

using fmtest::itf;
using fmtest::v4;
using fmtest::v6;
using FakeSource = fmtest::FakeInterfaces;

// Entries: 1 dual-stack eth0, 2 IPv4-only eth1, 3 IPv6-only wlan0, 4 multihomed eth2.
FakeSource machine() {
    // The order of the pushes fixes the entry numbers: entry 0 stands for the system's choice and
    // is not in the table, so the first interface pushed is entry 1. The second argument is the
    // interface index, a different number: entry 1 has index 2.
    FakeSource f;
    f.interfaces.push_back(itf("eth0", 2, {v4("192.0.2.2")}, {v6("2001:db8::2")}));
    f.interfaces.push_back(itf("eth1", 3, {v4("10.0.0.1")}, {}));
    f.interfaces.push_back(itf("wlan0", 4, {}, {v6("2001:db8::9")}));
    f.interfaces.push_back(itf("eth2", 5, {v4("198.51.100.1"), v4("198.51.100.2")}, {}));
    return f;
}

// Control ids of the three version radios and the interface combo. The radio ids are also the
// values that OnVersionClicked takes.
enum : int { kIPv4Only = 1872, kIPv6Only = 1873, kAutomatic = 1874, kCombo = 1875 };

// Each test fills a record, opens the dialog on it, drives the controls by id, then compares the
// record and the address row with what OK or Cancel should leave there.
class ConfigCnx : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without IPv6
        // reports this message instead of a string of wrong radio states.
        ASSERT_TRUE(IsIPv6Available()) << "the machine lists no IPv6";
        m_block = std::make_unique<ContextBlock>(MakeDefaultContext());
        m_row.reset();
    }
    // Index 3 is the connection that the window titles call #04.
    ConnectionConfig& sender() { return m_block->sender[3]; }
    ConnectionConfig& receiver() { return m_block->receiver[3]; }

    // Builds a new dialog in place of the previous one, so a test can call it once per case. The
    // dialog is never shown here; the tests call its handlers and click its buttons directly.
    CConfigCnx& open(ConnectionConfig& record, bool unusable = false) {
        m_dialog = std::make_unique<CConfigCnx>(3, record, m_row, unusable, nullptr, m_source);
        return *m_dialog;
    }
    // The helpers below use the returned pointer without a check, so the id must belong to a
    // control of the open dialog.
    template <class T = QWidget>
    T* ctrl(int id) const { return controls::findCtrl<T>(m_dialog.get(), id); }
    QString label(int id) const { return ctrl<QLabel>(id)->text(); }
    bool radio(int id) const { return ctrl<QRadioButton>(id)->isChecked(); }
    bool radiosEnabled() const {
        return ctrl(kIPv4Only)->isEnabled() && ctrl(kIPv6Only)->isEnabled() && ctrl(kAutomatic)->isEnabled();
    }
    // Setting the index from code and then calling the handler runs the full entry change,
    // whichever combo signal the dialog listens to.
    void choose(int entry) {
        ctrl<QComboBox>(kCombo)->setCurrentIndex(entry);
        m_dialog->OnInterfaceChanged();
    }
    // A failed assertion here leaves only this helper, and the calling test goes on to its next
    // line.
    void accept() {
        m_dialog->okButton()->click();
        ASSERT_EQ(m_dialog->result(), QDialog::Accepted);
    }

    FakeSource m_source = machine();
    std::unique_ptr<ContextBlock> m_block;
    AddressRowState m_row;
    // Declared last so that it is destroyed first, before the source, the block and the row that
    // it was opened with.
    std::unique_ptr<CConfigCnx> m_dialog;
};

TEST_F(ConfigCnx, EntriesForceTheirVersionAndOkStoresTheChoice) {
    std::strcpy(sender().address, "127.0.0.1");
    std::strcpy(sender().interfaceName, "eth1 (IPv4 Address: 10.0.0.1)");
    // Mode 2 is neither 0 (IPv4) nor 1 (IPv6), so the checked IPv4 radio below has to come from
    // the IPv4-only entry and not from the record.
    sender().ipVersionMode = 2;
    open(sender());
    EXPECT_EQ(m_dialog->windowTitle(), "Flowmill V2 - Source IP Address and IP Version selection for connection #04");
    // The stored interface text selects the entry: it equals the text built for eth1, the second
    // interface pushed.
    EXPECT_EQ(m_dialog->selectedEntry(), 2);
    EXPECT_TRUE(radio(kIPv4Only));
    EXPECT_FALSE(radiosEnabled());

    choose(3);  // IPv6 only
    EXPECT_TRUE(radio(kIPv6Only));
    EXPECT_FALSE(radiosEnabled());
    // Entry 3 has just forced IPv6. A dual-stack entry forces nothing, so that radio stays checked
    // and is stored as mode 1.
    choose(1);  // both: enabled, the choice kept
    EXPECT_TRUE(radio(kIPv6Only));
    EXPECT_TRUE(radiosEnabled());
    EXPECT_EQ(label(1910), "2001:db8::2");
    accept();
    EXPECT_EQ(std::string(sender().interfaceName), "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: 2001:db8::2)");
    EXPECT_EQ(sender().ipVersionMode, 1);
    // OK also fills the address row: index 2 belongs to eth0 although its entry number is 1, and
    // both addresses are kept in network byte order.
    const AddressParts p = m_row.parts();
    EXPECT_EQ(p.m_InterfaceIndex, 2u);
    EXPECT_EQ(p.m_InterfaceIPv4, v4("192.0.2.2").s_addr);
    EXPECT_EQ(std::memcmp(p.m_InterfaceIPv6.data(), v6("2001:db8::2").s6_addr, 16), 0);
}

TEST_F(ConfigCnx, SystemsChoiceStoresUndefinedAndClearsTheIPv4Address) {
    std::strcpy(sender().interfaceName, "eth1 (IPv4 Address: 10.0.0.1)");
    // The row starts with eth1's address, so the zero checked at the end shows that OK cleared it.
    m_row.setInterface(3, v4("10.0.0.1").s_addr, {}, {});
    open(sender());
    choose(0);
    // eth1 forced the IPv4 radio when the dialog opened; moving to entry 0 leaves it checked, and
    // OK stores it as mode 0.
    EXPECT_TRUE(radio(kIPv4Only));
    EXPECT_EQ(ctrl<QLineEdit>(1906)->text(), "Default: Interface chosen by the system (IPv4 and IPv6 available)");
    // Control 3 is the way to the address selection. It is off here, while the multihomed entry in
    // the next test enables it.
    EXPECT_FALSE(ctrl(3)->isEnabled());
    // The label holds one space, not an empty text.
    EXPECT_EQ(label(1910), " ");
    accept();
    EXPECT_EQ(std::string(sender().interfaceName), "Undefined");
    EXPECT_EQ(sender().ipVersionMode, 0);
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, 0u);
}

TEST_F(ConfigCnx, MultihomedRenameIsShownAndStoredByOk) {
    std::strcpy(sender().interfaceName, "eth2 (IPv4 Address: 198.51.100.1)");
    sender().ipVersionMode = 0;
    open(sender());
    ASSERT_EQ(m_dialog->selectedEntry(), 4);
    ASSERT_TRUE(ctrl(3)->isEnabled());
    // The address dialog is modal: pick its second address once it is up.
    QString title;
    // The timer has to be queued before OnSelectAddress, because that call blocks in the address
    // dialog's own event loop, and this lambda runs inside that loop.
    QTimer::singleShot(0, [&] {
        auto* select = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(select, nullptr);
        title = select->windowTitle();
        controls::findCtrl<QComboBox>(select, 1876)->setCurrentIndex(1);
        controls::findCtrl<QPushButton>(select, 1)->click();
    });
    m_dialog->OnSelectAddress();
    EXPECT_EQ(title, "Flowmill V2 - Select an IPv4 Address for this Multihomed Interface");
    // The pick renames entry 4 in the combo and refreshes the address label at once; OK then
    // carries the new name to the record and the new address to the row.
    EXPECT_EQ(ctrl<QComboBox>(kCombo)->itemText(4), "eth2 (IPv4 Address: 198.51.100.2)");
    EXPECT_EQ(label(1910), "198.51.100.2");
    accept();
    EXPECT_EQ(std::string(sender().interfaceName), "eth2 (IPv4 Address: 198.51.100.2)");
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, v4("198.51.100.2").s_addr);
}

TEST_F(ConfigCnx, CurrentParameterTexts) {
    // One row of the table: the record and the radio to use, then the texts expected in labels
    // 1903, 1905 and 1908.
    struct Case {
        bool receiverRecord;
        const char* address;
        int version;  // radio chosen after opening
        bool unusable;
        const char* host;
        const char* shown;
        const char* ipVersion;
    };
    const Case cases[] = {
        {false, "NO_ADDRESS", kAutomatic, false, "NO_ADDRESS", "Unspecified", "Unknown"},
        {false, "NO_ADDRESS", kIPv6Only, false, "NO_ADDRESS", "Unspecified", "IPv6"},
        {true, "ANY_ADDRESS", kAutomatic, false, "ANY_ADDRESS", "255.255.255.255 (IPv4)", "IPv4 automatically selected"},
        {true, "ANY_ADDRESS", kIPv6Only, false, "ANY_ADDRESS", "::0 (IPv6)", "IPv6"},
        {true, "ANY_ADDRESS", kIPv4Only, true, "Invalid Source IP Address or Host Name", "255.255.255.255 (IPv4)", "IPv4"},
        {false, "127.0.0.1", kAutomatic, false, "127.0.0.1", "127.0.0.1", "IPv4 automatically selected"},
        {false, "::1", kAutomatic, false, "::1", "0::1", "IPv6 automatically selected"},  // a leading zero group stays
        {false, "::1", kAutomatic, true, "Invalid IP Address or Host Name", "Unspecified", "IPv6 automatically selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.version));
        ConnectionConfig& record = c.receiverRecord ? receiver() : sender();
        std::strcpy(record.address, c.address);
        // A dual-stack entry forces no version, so each case is free to choose its own radio.
        std::strcpy(record.interfaceName, "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: 2001:db8::2)");
        record.ipVersionMode = 2;
        open(record, c.unusable);
        // The labels must follow the radio immediately; no case presses OK.
        m_dialog->OnVersionClicked(c.version);
        EXPECT_EQ(label(1903), c.host);
        EXPECT_EQ(label(1905), c.shown);
        EXPECT_EQ(label(1908), c.ipVersion);
    }
}

TEST_F(ConfigCnx, SourcePortRules) {
    // A sender on UDP: a static port must lie in 1..65535 while its field is enabled.
    sender().protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    // The box is the inverse of this field: 0 opens with the box checked, meaning the system
    // assigns the port, and unchecking it stores 1.
    sender().staticSourcePort = 0;
    sender().sourcePort = 0;
    open(sender());
    auto* box = ctrl<QCheckBox>(3281);
    auto* port = ctrl<CMyEdit>(3283);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(label(1911), "assigned by Windows TCP/IP stack");
    EXPECT_TRUE(m_dialog->okButton()->isEnabled());
    box->click();
    EXPECT_TRUE(port->isEnabled());
    // 0 and 65536 are the nearest values outside the range. An empty field is refused as well, and
    // each one turns OK off.
    for (const char* bad : {"0", "65536", ""}) {
        port->setText(QString::fromUtf8(bad));
        EXPECT_FALSE(m_dialog->okButton()->isEnabled()) << bad;
    }
    port->setText(QStringLiteral("5001"));
    accept();
    EXPECT_EQ(sender().staticSourcePort, 1);
    EXPECT_EQ(sender().sourcePort, 5001);

    // ICMP and receiver records: the controls are off, and OK still stores the box.
    for (bool receiverRecord : {false, true}) {
        ConnectionConfig& record = receiverRecord ? receiver() : sender();
        // The sender case is off because of ICMP. The receiver case keeps UDP, which shows that
        // the side alone is enough to turn the controls off.
        record.protocol = static_cast<std::int32_t>(receiverRecord ? TrafficProtocol::Udp : TrafficProtocol::Icmp);
        record.staticSourcePort = 1;
        // 70,000 is above 65535, but the range check applies only to an enabled field, so OK stays
        // usable and the value comes back unchanged.
        record.sourcePort = 70'000;  // out of range, but not editable here
        open(record);
        EXPECT_FALSE(ctrl(3283)->isEnabled());
        EXPECT_FALSE(ctrl(3281)->isEnabled());
        EXPECT_TRUE(label(1911).isEmpty());
        accept();
        EXPECT_EQ(record.staticSourcePort, 1);
        EXPECT_EQ(record.sourcePort, 70'000);
    }
}

TEST_F(ConfigCnx, FailedEnumerationOffersOnlyTheSystemsChoice) {
    // Must be set before the dialog opens, since the entries are listed from this source.
    m_source.fails = true;
    std::strcpy(sender().interfaceName, "eth1 (IPv4 Address: 10.0.0.1)");
    m_row.setInterface(3, v4("10.0.0.1").s_addr, {}, {});
    open(sender());
    EXPECT_FALSE(ctrl(kCombo)->isEnabled());
    // The combo is empty, yet the selected entry is 0: the system's choice is the fallback and
    // needs no item in the list.
    EXPECT_EQ(ctrl<QComboBox>(kCombo)->count(), 0);
    EXPECT_EQ(m_dialog->selectedEntry(), 0);
    EXPECT_TRUE(radio(kIPv4Only));
    EXPECT_FALSE(radiosEnabled());
    accept();
    // The record named eth1, but without a list that name matches nothing, so OK replaces it and
    // clears the row's address.
    EXPECT_EQ(std::string(sender().interfaceName), "Undefined");
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, 0u);
}

TEST_F(ConfigCnx, CancelWritesNothingAndHelpNamesTheSide) {
    std::strcpy(receiver().interfaceName, "gone0 (IPv4 Address: 10.9.9.9)");  // no longer listed
    m_row.setInterface(9, v4("10.9.9.9").s_addr, {}, {});
    // A copy of the whole record, compared byte by byte at the end, so a change to any field would
    // show.
    const ConnectionConfig before = receiver();
    std::vector<std::string> keys;
    // The hook holds a reference to the local list, so the previous hook has to be put back before
    // the test returns.
    const HelpHook previous = SetHelpHook([&](const char* key) { keys.emplace_back(key); });
    open(receiver());
    EXPECT_EQ(m_dialog->windowTitle(), "Flowmill V2 - Local IP Address and IP Version selection for connection #04");
    controls::findCtrl<QPushButton>(m_dialog.get(), 4)->click();
    // Changes a radio before Cancel, so there is a pending choice to discard.
    m_dialog->OnVersionClicked(kIPv6Only);
    controls::findCtrl<QPushButton>(m_dialog.get(), 2)->click();
    SetHelpHook(previous);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(std::memcmp(&before, &receiver(), sizeof before), 0);
    // The row keeps index 9 although no listed interface has it.
    EXPECT_EQ(m_row.parts().m_InterfaceIndex, 9u);
    EXPECT_EQ(keys, std::vector<std::string>{"HELP-PARAMCNX-RECEIVER"});
}

// ---- One real run ----

using ConfigCnxRun = PageFixture;

TEST_F(ConfigCnxRun, StaticSourcePortIsTheSocketsLocalPort) {
    const std::uint16_t port = fmtest::freePort();
    const std::uint16_t source = fmtest::freePort();
    ASSERT_NE(port, 0);
    ASSERT_NE(source, 0);
    int sink = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The receiving socket is bound before the connection starts, so the first datagram already
    // has a socket to land in.
    ASSERT_EQ(::bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    udpRow(0, port);

    installInterfaceDialog();
    // Queued first because runInterfaceDialog blocks until the dialog closes; the lambda then acts
    // as the user inside that modal loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CConfigCnx*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selectedEntry(), 0);  // the system's interface
        // Unchecks the box, which switches from a system-assigned port to the static one typed
        // next.
        controls::findCtrl<QCheckBox>(dialog, 3281)->click();
        controls::findCtrl<CMyEdit>(dialog, 3283)->setText(QString::number(source));
        dialog->okButton()->click();
    });
    ASSERT_TRUE(pagehooks::runInterfaceDialog(nullptr, false, 0));
    // The hook is global, so it is removed before the checks and later tests start without it.
    pagehooks::setInterfaceDialog(nullptr);
    EXPECT_EQ(g_Context.sender[0].staticSourcePort, 1);
    EXPECT_EQ(g_Context.sender[0].sourcePort, source);

    CSenderStatistics& page = makePage();
    // The same call starts an idle connection and stops a running one, as its second use below
    // shows.
    ASSERT_EQ(page.StartStopConnection(0), 0);
    pollfd p{sink, POLLIN, 0};
    // Waits up to five seconds for a datagram; a timeout returns 0 and fails the assertion before
    // recvfrom could block.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ASSERT_GT(::recvfrom(sink, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len), 0);
    // The sender's address as seen by the receiver is the real proof: its port is the local port
    // of the sending socket, in network byte order until ntohs.
    EXPECT_EQ(ntohs(from.sin_port), source);
    ASSERT_EQ(page.StartStopConnection(0), 0);
    // The send thread ends some time after the stop call, so the test pumps events until it has
    // gone and only then closes the receiving socket.
    EXPECT_TRUE(pumpUntil([&] { return !IsSendThreadAlive(0); }));
    ::close(sink);
}

}  // namespace
