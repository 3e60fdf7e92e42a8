/*
 * Runs the functions that list network interfaces and tie a connection record to one of them,
 * against a made-up set of adapters. A test sets the record's interface text and the addresses
 * held in its row, makes the call, and then looks at three places: the table that was filled, the
 * record's text and IP version mode, and the row's addresses. The fixture rebuilds record, row and
 * table before each test, but calls inside one test build on what the earlier ones left. The last
 * test leaves the fakes aside and compares the real machine with the `ip` command.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>

#include "FakeInterfaces.h"
#include "RecordingEngineHost.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "engine/interfaces/InterfaceLists.h"

namespace {

using fmtest::itf;
using fmtest::v4;
using fmtest::v6;
using FakeSource = fmtest::FakeInterfaces;

// Gives an IPv6 address as the std::array that the row takes and returns, so that expected and
// actual values can be compared with EXPECT_EQ, which in6_addr does not offer.
std::array<std::uint8_t, 16> v6bytes(const char* text) {
    std::array<std::uint8_t, 16> out{};
    const in6_addr a = v6(text);
    std::memcpy(out.data(), a.s6_addr, 16);
    return out;
}

// lo, a dual-stack eth0 with a unique local address, IPv4-only eth1, IPv6-only wlan0, multihomed
// eth2, an addressless dummy0 and a dial-up ppp0.
FakeSource machine() {
    // The order of the pushes fixes the entry numbers used throughout the tests. Entry 0 is
    // "Undefined" and the loopback is left out, so eth0 is entry 1, eth1 2, wlan0 3 and eth2 4 in
    // both kinds of table.
    FakeSource f;
    SystemInterface lo = itf("lo", 1, {v4("127.0.0.1")}, {v6("::1")});
    lo.loopback = true;
    f.interfaces.push_back(lo);
    // The unique local address stands between the other two on purpose of the count check: once it
    // is dropped, fe80::1 moves from the third place to ipv6Addresses[1].
    f.interfaces.push_back(itf("eth0", 2, {v4("192.0.2.2")}, {v6("2001:db8::2"), v6("fd00::5"), v6("fe80::1")}));
    f.interfaces.push_back(itf("eth1", 3, {v4("10.0.0.1")}, {}));
    f.interfaces.push_back(itf("wlan0", 4, {}, {v6("2001:db8::9")}));
    f.interfaces.push_back(itf("eth2", 5, {v4("198.51.100.1"), v4("198.51.100.2")}, {}));
    f.interfaces.push_back(itf("dummy0", 6, {}, {}));
    SystemInterface ppp = itf("ppp0", 7, {v4("203.0.113.5")}, {});
    ppp.pointToPoint = true;
    f.interfaces.push_back(ppp);
    return f;
}

const InterfaceEntry& at(const InterfaceTable& t, int i) { return t.entry[static_cast<std::size_t>(i)]; }

// An empty name ends the list. A completely filled table has no such end mark, and then the loop
// stops at the array's last entry.
std::vector<std::string> names(const InterfaceTable& t) {
    std::vector<std::string> out;
    for (const InterfaceEntry& e : t.entry) {
        if (e.name[0] == '\0') break;
        out.emplace_back(e.name);
    }
    return out;
}

class InterfaceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_config = MakeDefaultContext().sender[0];
        m_row.reset();
    }
    // Leaving out the second argument sets isIPv6 back to 0, so a later call in the same test does
    // not keep the family of an earlier one. The text is copied without a length check and must
    // fit interfaceName.
    void configure(const char* text, std::uint8_t ipv6 = 0) {
        std::strcpy(m_config.interfaceName, text);
        m_config.isIPv6 = ipv6;
    }
    // Puts the addresses in the row that a match can be tried with when the record's text fits no
    // entry. Left out, the IPv6 address is all zero.
    void rowAddresses(const char* a4, const char* a6 = "::") {
        m_row.setInterface(0, v4(a4).s_addr, v6bytes(a6), {});
    }

    FakeSource m_source = machine();
    ConnectionConfig m_config{};
    AddressRowState m_row;
    std::unique_ptr<InterfaceTable> m_table = std::make_unique<InterfaceTable>();
};

TEST_F(InterfaceListTest, FullTableListsAdaptersWithTheirTexts) {
    // The expected texts contain IPv6 parts, so on a machine without IPv6 the comparisons below
    // would say nothing about the listing itself.
    ASSERT_TRUE(IsIPv6Available()) << "the machine lists no IPv6";
    configure("Undefined");
    EXPECT_EQ(EnumInterfaces(&m_config, &m_row, 0, m_table.get(), m_source), 0);
    // An adapter shows only its first address of each family. dummy0 has no address and gets no
    // entry here, which makes ppp0 entry 5.
    EXPECT_EQ(names(*m_table), (std::vector<std::string>{
                                   "Undefined",
                                   "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: 2001:db8::2)",
                                   "eth1 (IPv4 Address: 10.0.0.1)",
                                   "wlan0 (IPv6 Address: 2001:db8::9)",
                                   "eth2 (IPv4 Address: 198.51.100.1)",
                                   "ppp0 (IPv4 Address: 203.0.113.5)",
                               }));
    const InterfaceEntry& eth0 = at(*m_table, 1);
    EXPECT_EQ(eth0.ipv6Count, 2);  // the unique local address is excluded, the link-local one kept
    EXPECT_EQ(std::memcmp(eth0.ipv6Addresses[1], v6("fe80::1").s6_addr, 16), 0);
    EXPECT_EQ(eth0.multipleIPv6, 1);
    EXPECT_EQ(eth0.interfaceIndex, 2u);
    // The subscript is a place in zoneIndices and the value is the adapter's index; that both are
    // 2 is a coincidence of the test data.
    EXPECT_EQ(eth0.zoneIndices[2], 2u);
    EXPECT_EQ(at(*m_table, 2).interfaceIndex, 0u);  // no IPv6
    EXPECT_EQ(at(*m_table, 4).multipleIPv4, 1);
    EXPECT_STREQ(at(*m_table, 4).ipv4Texts[1], "198.51.100.2");
    EXPECT_EQ(at(*m_table, 0).hasIPv6, 1);
    EXPECT_EQ(g_IPv6Available.load(), 1);
    // Taking "Undefined" from the full table sets the mode to 2, unlike the IPv4 table, where it
    // leaves the mode alone.
    EXPECT_EQ(m_config.ipVersionMode, 2);
}

// One configured text with the row addresses beside it, and what the call must leave behind. A
// modeAfter of 5 means that the call did not touch the mode, since the test puts 5 there first.
struct MatchCase {
    const char* name;
    const char* configured;
    std::uint8_t isIPv6;
    const char* rowV4;
    const char* rowV6;
    int result;
    const char* interfaceAfter;  // the record's text afterwards
    const char* entryAfter;      // the matched entry's text afterwards ("" when none)
    std::int32_t modeAfter;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class FullMatch : public InterfaceListTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(FullMatch, MatchesOrFallsBack) {
    const MatchCase& c = GetParam();
    configure(c.configured, c.isIPv6);
    m_config.ipVersionMode = 5;  // shows whether the match set it
    rowAddresses(c.rowV4, c.rowV6);
    EXPECT_EQ(EnumInterfaces(&m_config, &m_row, 0, m_table.get(), m_source), c.result);
    EXPECT_STREQ(m_config.interfaceName, c.interfaceAfter);
    EXPECT_EQ(m_config.ipVersionMode, c.modeAfter);
    // Result 0 is the "Undefined" entry and a negative result is no table index, so only a
    // positive one has a matched entry to look at.
    if (c.result > 0) {
        EXPECT_STREQ(at(*m_table, c.result).name, c.entryAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullMatch, ::testing::Values(
    MatchCase{"undefined", "Undefined", 0, "0.0.0.0", "::", 0, "Undefined", "", 2},
    MatchCase{"empty", "", 0, "0.0.0.0", "::", 0, "Undefined", "", 2},
    MatchCase{"exact_text", "eth1 (IPv4 Address: 10.0.0.1)", 0, "0.0.0.0", "::", 2,
              "eth1 (IPv4 Address: 10.0.0.1)", "eth1 (IPv4 Address: 10.0.0.1)", 5},
    MatchCase{"changed_address_falls_back", "eth1 (IPv4 Address: 10.0.0.7)", 0, "10.0.0.7", "::", 0, "Undefined", "", 2},
    MatchCase{"multihomed_second_address", "eth2 (IPv4 Address: 198.51.100.2)", 0, "198.51.100.2", "::", 4,
              "eth2 (IPv4 Address: 198.51.100.2)", "eth2 (IPv4 Address: 198.51.100.2)", 0},
    MatchCase{"link_local_kept", "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: fe80::1)", 1, "192.0.2.2", "fe80::1",
              1, "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: fe80::1)",
              "eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: fe80::1)", 5},
    MatchCase{"ipv4_address_on_ipv6_record", "eth2 (IPv4 Address: 198.51.100.2)", 1, "198.51.100.2", "::", 0,
              "Undefined", "", 2},
    MatchCase{"gone", "eth9 (IPv4 Address: 192.0.2.99)", 0, "192.0.2.99", "::", 0, "Undefined", "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterfaceListTest, ExactMatchTakesTheEntryIntoTheRow) {
    configure("eth0 (IPv4 Address: 192.0.2.2 - IPv6 Address: 2001:db8::2)");
    // Without a table from the caller the match still works: the return value is the entry number
    // and the result goes into the row.
    EXPECT_EQ(EnumInterfaces(&m_config, &m_row, 0, nullptr, m_source), 1);
    const AddressParts p = m_row.parts();
    EXPECT_EQ(p.m_InterfaceIPv4, v4("192.0.2.2").s_addr);
    EXPECT_EQ(p.m_InterfaceIPv6, v6bytes("2001:db8::2"));
    EXPECT_EQ(p.m_InterfaceIndex, 2u);
    EXPECT_EQ(p.m_ZoneIndices[2], 2u);
}

TEST_F(InterfaceListTest, Ipv4TableAndItsMatching) {
    configure("Undefined");
    // A mode other than the 0 and 2 seen after matches and resets, so that an unwanted write would
    // show.
    m_config.ipVersionMode = 1;
    EXPECT_EQ(EnumInterfacesIPv4(&m_config, &m_row, 0, m_table.get(), m_source), 0);
    EXPECT_EQ(m_config.ipVersionMode, 1);  // "Undefined" changes nothing
    // Adapters without an IPv4 address stay in this table as 0.0.0.0. dummy0 therefore takes entry
    // 5 and ppp0 moves to 6, so entry numbers must not be carried over from the full table.
    EXPECT_EQ(names(*m_table), (std::vector<std::string>{
                                   "Undefined",
                                   "eth0 (IPv4 Address: 192.0.2.2)",
                                   "eth1 (IPv4 Address: 10.0.0.1)",
                                   "wlan0 (IPv4 Address: 0.0.0.0)",
                                   "eth2 (IPv4 Address: 198.51.100.1)",
                                   "dummy0 (IPv4 Address: 0.0.0.0)",
                                   "ppp0 (IPv4 Address: 203.0.113.5)",
                               }));
    EXPECT_EQ(at(*m_table, 6).isRasConnection, 1);
    EXPECT_EQ(at(*m_table, 1).isRasConnection, 0);

    // The same adapter with a new address: taken with that address.
    configure("eth1 (IPv4 Address: 10.0.0.7)");
    rowAddresses("10.0.0.7");
    EXPECT_EQ(EnumInterfacesIPv4(&m_config, &m_row, 0, nullptr, m_source), 2);
    EXPECT_STREQ(m_config.interfaceName, "eth1 (IPv4 Address: 10.0.0.1)");
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, v4("10.0.0.1").s_addr);
    EXPECT_EQ(m_config.ipVersionMode, 0);

    // A text without an address part takes entry 0, as the reset does.
    configure("something");
    EXPECT_EQ(EnumInterfacesIPv4(&m_config, &m_row, 0, nullptr, m_source), 0);
    EXPECT_STREQ(m_config.interfaceName, "Undefined");
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, 0u);

    // Gone: the reset.
    configure("eth9 (IPv4 Address: 10.9.9.9)");
    rowAddresses("10.9.9.9");
    EXPECT_EQ(EnumInterfacesIPv4(&m_config, &m_row, 0, nullptr, m_source), 0);
    EXPECT_STREQ(m_config.interfaceName, "Undefined");
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, 0u);

    configure("eth1 (IPv4 Address: 10.0.0.1)");
    // With the third argument at 1 the table is filled and the record stays as it is. The result
    // is -1 even though the lists were read, so in this mode -1 does not mean failure.
    EXPECT_EQ(EnumInterfacesIPv4(&m_config, &m_row, 1, m_table.get(), m_source), -1);  // list only
    EXPECT_STREQ(m_config.interfaceName, "eth1 (IPv4 Address: 10.0.0.1)");
}

TEST_F(InterfaceListTest, UnreadableListsLeaveTheConnectionUndefined) {
    m_source.fails = true;
    configure("eth1 (IPv4 Address: 10.0.0.1)");
    rowAddresses("10.0.0.1");
    // A failed read returns -1, whereas a missing adapter returns 0; both put "Undefined" in the
    // record and clear the row's address.
    EXPECT_EQ(EnumInterfaces(&m_config, &m_row, 0, nullptr, m_source), -1);
    EXPECT_STREQ(m_config.interfaceName, "Undefined");
    EXPECT_EQ(m_config.ipVersionMode, 0);
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, 0u);

    configure("eth1 (IPv4 Address: 10.0.0.1)");
    EXPECT_EQ(EnumInterfacesIPv4(&m_config, &m_row, 0, nullptr, m_source), -1);
    // The two functions differ after a failed read: the mode was 0 after the first call and is 2
    // after this one.
    EXPECT_EQ(m_config.ipVersionMode, 2);
}

TEST_F(InterfaceListTest, FormatInterfaceAddressFindsTheProbe) {
    configure("Undefined");
    // The probes below are looked up in this table, so it has to be filled first.
    ASSERT_EQ(EnumInterfaces(&m_config, &m_row, 0, m_table.get(), m_source), 0);
    AddressRowState probe;
    probe.setInterface(0, v4("198.51.100.2").s_addr, {}, {});
    m_config.ipVersionMode = 0;
    EXPECT_EQ(FormatInterfaceAddress(m_table.get(), &m_config, probe), 4);
    EXPECT_STREQ(at(*m_table, 4).name, "eth2 (IPv4 Address: 198.51.100.2)");
    EXPECT_EQ(m_config.ipVersionMode, 0);

    probe.setInterface(0, 0, v6bytes("2001:db8::9"), {});
    m_config.ipVersionMode = 1;
    EXPECT_EQ(FormatInterfaceAddress(m_table.get(), &m_config, probe), 3);

    probe.setInterface(0, v4("192.0.2.77").s_addr, {}, {});
    m_config.ipVersionMode = 0;
    // An address that no adapter has gives -1, not entry 0, and the caller has to tell the two
    // apart.
    EXPECT_EQ(FormatInterfaceAddress(m_table.get(), &m_config, probe), -1);
}

TEST_F(InterfaceListTest, LimitsCutTheListsWithoutOverflow) {
    FakeSource big;
    for (int i = 0; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "eth%d", i);
        big.interfaces.push_back(itf(name, static_cast<unsigned>(i + 2), {v4("10.1.0.1")}, {}));
    }
    // The index 900 stays clear of the indices 2 to 401 given to the other adapters.
    SystemInterface wide = itf(std::string(300, 'n').c_str(), 900, {}, {});
    for (int i = 0; i < 60; ++i) wide.ipv4.push_back(v4(("10.2.0." + std::to_string(i + 1)).c_str()));
    for (int i = 0; i < 20; ++i) wide.ipv6.push_back(v6(("2001:db8::" + std::to_string(i + 1)).c_str()));
    // Placed in front, the wide adapter becomes entry 1; at the end it would fall behind the cut
    // and could not be checked.
    big.interfaces.insert(big.interfaces.begin(), wide);
    configure("Undefined");
    EXPECT_EQ(EnumInterfaces(&m_config, &m_row, 0, m_table.get(), big), 0);
    // Of 401 adapters 299 fit, because "Undefined" takes one of the 300 entries.
    EXPECT_EQ(names(*m_table).size(), 300u);
    const InterfaceEntry& w = at(*m_table, 1);
    EXPECT_EQ(w.ipv4Count, 50);
    EXPECT_EQ(w.ipv6Count, 16);
    const std::string text = w.name;
    // The name gives way, not the addresses: the suffix has 53 characters, so 254 - 53 = 201 of
    // the 300 letters remain and the address part can still be read back.
    EXPECT_EQ(text.size(), 254u);
    const std::string suffix = " (IPv4 Address: 10.2.0.1 - IPv6 Address: 2001:db8::1)";
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    EXPECT_EQ(InterfaceNamePart(w.name), std::string(254 - suffix.size(), 'n'));
}

TEST_F(InterfaceListTest, ResolveAsksThePageToCheckTheRowAgain) {
    // The host is not passed to the calls below, but it must exist before them to record what they
    // ask for.
    RecordingEngineHost host;
    configure("Undefined");
    ResolveConnectionInterface(&m_config, &m_row, 3, m_source);
    EXPECT_TRUE(host.calls().empty());
    configure("eth1 (IPv4 Address: 10.0.0.1)");
    // This flag decides the text of the request, "receiver"; the 3 passed to the call comes back
    // as its target.
    m_config.isReceiverRecord = 1;
    ResolveConnectionInterface(&m_config, &m_row, 3, m_source);
    const auto calls = host.callsOf("refreshConnectionRow");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, 3);
    EXPECT_EQ(calls[0].text, "receiver");
    EXPECT_EQ(m_row.parts().m_InterfaceIPv4, v4("10.0.0.1").s_addr);
}

// The machine's own lists against `ip -o addr`: every non-loopback IPv4 address is listed under
// its interface, and the loopback interface is not.
TEST(InterfaceListsOnThisMachine, AgreeWithIpAddr) {
    // If `ip` is missing, the shell still starts and the pipe is valid, so that case shows up as
    // empty output and ends in the skip below.
    std::unique_ptr<FILE, int (*)(FILE*)> ip(::popen("ip -o -4 addr show 2>/dev/null", "r"), ::pclose);
    ASSERT_NE(ip, nullptr);
    std::vector<std::pair<std::string, std::string>> expected;
    char line[512];
    while (std::fgets(line, sizeof line, ip.get()) != nullptr) {
        std::istringstream in(line);
        std::string index, name, family, address;
        in >> index >> name >> family >> address;
        if (family != "inet" || name == "lo") continue;
        expected.emplace_back(name, address.substr(0, address.find('/')));
    }
    if (expected.empty()) GTEST_SKIP() << "`ip -o -4 addr` lists no interface besides the loopback";
    auto table = std::make_unique<InterfaceTable>();
    ConnectionConfig config = MakeDefaultContext().sender[0];
    // List-only mode normally ends with -1, and it needs no row.
    ASSERT_GE(EnumInterfacesIPv4(&config, nullptr, 1, table.get()), -1);
    for (const auto& [name, address] : expected) {
        bool found = false;
        for (const InterfaceEntry& e : table->entry) {
            // The text after the name is part of the comparison so that eth1 does not also match
            // eth10.
            if (std::string(e.name).rfind(name + " (IPv4 Address: ", 0) != 0) continue;
            found = std::string(IPv4ToString(e.ipv4Address)) == address;
            // The entry's own text shows one address; further ones on the same adapter are found
            // only in ipv4Texts.
            for (int k = 0; k < e.ipv4Count; ++k) found = found || address == e.ipv4Texts[k];
        }
        EXPECT_TRUE(found) << name << " " << address;
    }
    ASSERT_EQ(EnumInterfaces(&config, nullptr, 0, table.get()), 0);
    // The blank after "lo" keeps other interfaces whose names merely begin with these letters from
    // failing the check.
    for (const std::string& n : names(*table)) EXPECT_NE(n.rfind("lo ", 0), 0u) << n;
}

}  // namespace
