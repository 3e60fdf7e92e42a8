// Gallery pictures of the connection dialogs: the unitary generator parameters (139), the
// Automatic mode's parameters (140), the interface choice (196) on a fixed interface table, and
// the address choice of a multihomed interface (202). Each dialog is embedded in a stage of its size.
#include "Gallery.h"

#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "pages/CConfigCnx.h"
#include "pages/CParameterAutomatic.h"
#include "pages/CParameterUnitary.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

// Each pass starts from a fresh default context, so the ICMP picture cannot inherit anything from
// the UDP one. The address follows the ipv6 flag, and isIPv6 is written to match, so that the text
// 2001:db8::7 never stands beside an IPv4 setting.
void renderParameterUnitary(gallery::Shooter& s) {
    struct Shot {
        const char* state;
        TrafficProtocol protocol;
        bool ipv6;
    };
    for (const Shot& shot : {Shot{"udp", TrafficProtocol::Udp, false}, Shot{"icmp", TrafficProtocol::Icmp, false},
                             Shot{"ipv6", TrafficProtocol::Udp, true}}) {
        g_Context = MakeDefaultContext();
        ConnectionConfig& c = g_Context.sender[0];
        std::strcpy(c.address, shot.ipv6 ? "2001:db8::7" : "192.0.2.7");
        c.protocol = static_cast<std::int32_t>(shot.protocol);
        c.isIPv6 = shot.ipv6 ? 1 : 0;
        // The stage needs a size before the dialog that lives on it can exist, so a first dialog,
        // never shown, is built only to be measured. It is built after the context is filled, so
        // both dialogs start from the same values.
        CParameterUnitary probe(0, true);
        QWidget& stage = s.stage(probe.width(), probe.height());
        auto* d = new CParameterUnitary(0, true, &stage);
        // Plain widget flags make the dialog a part of the stage; as a window of its own it would
        // be absent from the grabbed picture. Changing the flags hides a widget, so show() has to
        // come after.
        d->setWindowFlags(Qt::Widget);
        d->show();
        s.shot(QString::fromUtf8(shot.state));
    }
    // Puts the defaults back, since the last pass leaves an IPv6 sender in the global context and
    // other entries are rendered after this one.
    g_Context = MakeDefaultContext();
}

void renderParameterAutomatic(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    CParameterAutomatic probe;
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* d = new CParameterAutomatic(&stage);
    d->setWindowFlags(Qt::Widget);
    d->show();
    s.shot(QStringLiteral("default"));
}

// A dual-stack and a multihomed IPv4 interface, the same on every machine.
class FixedInterfaces : public InterfaceSource {
public:
    // Replaces whatever the caller's vector held. eth0 gets one IPv4 and one IPv6 address, eth1
    // two IPv4 addresses and no IPv6.
    bool list(std::vector<SystemInterface>& out) const override {
        out.clear();
        SystemInterface eth0;
        eth0.name = "eth0";
        eth0.index = 2;
        eth0.ipv4.push_back(address4("192.0.2.2"));
        in6_addr a6{};
        inet_pton(AF_INET6, "2001:db8::2", &a6);
        eth0.ipv6.push_back(a6);
        out.push_back(eth0);
        SystemInterface eth1;
        eth1.name = "eth1";
        eth1.index = 3;
        eth1.ipv4 = {address4("198.51.100.1"), address4("198.51.100.2")};
        out.push_back(eth1);
        return true;
    }

private:
    static in_addr address4(const char* text) {
        in_addr a{};
        inet_pton(AF_INET, text, &a);
        return a;
    }
};

void renderConfigCnx(gallery::Shooter& s) {
    // Static, so the table outlives the dialogs given it: the last one stays on its stage after
    // this function has returned.
    static const FixedInterfaces interfaces;
    for (bool receiver : {false, true}) {
        g_Context = MakeDefaultContext();
        // A reference into the global context, so the lines below change the context itself:
        // sender 0 in the first pass, receiver 0 in the second.
        ConnectionConfig& c = receiver ? g_Context.receiver[0] : g_Context.sender[0];
        std::strcpy(c.address, receiver ? "ANY_ADDRESS" : "192.0.2.9");
        // The addresses in this text are those FixedInterfaces gives eth0; change them together.
        std::strcpy(c.interfaceName, "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: 2001:db8::2)");
        c.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        c.staticSourcePort = receiver ? 0 : 1;
        c.sourcePort = 40'000;
        AddressRowState row;
        CConfigCnx probe(0, c, row, false, nullptr, interfaces);
        QWidget& stage = s.stage(probe.width(), probe.height());
        auto* d = new CConfigCnx(0, c, row, false, &stage, interfaces);
        d->setWindowFlags(Qt::Widget);
        d->show();
        s.shot(receiver ? QStringLiteral("receiver") : QStringLiteral("sender"));
    }
    g_Context = MakeDefaultContext();
}

void renderSelectIPAddr(gallery::Shooter& s) {
    static InterfaceEntry entry{};
    // The entry is static and so keeps its content between calls; clearing it first makes each
    // call start from the same state.
    entry = InterfaceEntry{};
    std::strcpy(entry.name, "eth1 (IPv4 Address: 198.51.100.2)");
    entry.hasIPv4 = 1;
    entry.multipleIPv4 = 1;
    // The count must equal the number of texts filled below, indexes 0 to 2. The address in the
    // name and in ipv4Address is the one at index 1, the middle of the three.
    entry.ipv4Count = 3;
    std::strcpy(entry.ipv4Texts[0], "198.51.100.1");
    std::strcpy(entry.ipv4Texts[1], "198.51.100.2");
    std::strcpy(entry.ipv4Texts[2], "198.51.100.3");
    entry.ipv4Address = StringToIPv4("198.51.100.2");
    CSelect_IPAddr probe(entry, false);
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* d = new CSelect_IPAddr(entry, false, &stage);
    d->setWindowFlags(Qt::Widget);
    d->show();
    s.shot(QStringLiteral("ipv4"));
}

// The four names also stand in isPageOrDialog() in Gallery.cpp, which is what brings these
// pictures into the caption check; a name changed here must be changed there.
const bool kUnitary = gallery::registerControl("parameterunitary", renderParameterUnitary);
const bool kAutomatic = gallery::registerControl("parameterautomatic", renderParameterAutomatic);
const bool kConfigCnx = gallery::registerControl("configcnx", renderConfigCnx);
const bool kSelectIPAddr = gallery::registerControl("selectipaddr", renderSelectIPAddr);

}  // namespace
