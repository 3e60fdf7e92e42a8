// The row check of both sides: branch by branch, the record, the flags, the row state and the
// exact tooltip; then the glue on a record, a row state and a history.
#include "pages/RowCheck.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/AddressHistory.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"

namespace {

// Numeric addresses resolve (IPv4 only for version 0, IPv6 only for version 1); names fail.
class FakeResolver : public RowResolver {
public:
    // IPv4 is tried before IPv6, so with version 2 a text gets whichever family it parses as. When
    // nothing parses, result and description are left as they were and the caller has just the
    // false return to go by.
    bool resolve(const std::string& text, int port, int version, ResolvedAddress& result,
                 std::string& description) override {
        // Recorded before any parsing, so the tests can see what was asked for even when the
        // address fails.
        lastPort = port;
        lastVersion = version;
        ++calls;
        if (version != 1) {
            sockaddr_in a{};
            if (inet_pton(AF_INET, text.c_str(), &a.sin_addr) == 1) {
                a.sin_family = AF_INET;
                result.family = AF_INET;
                // The result holds storage for either family, so the whole socket address is
                // copied in and the family says how to read it back.
                std::memcpy(&result.addr, &a, sizeof a);
                description = "IP Address after resolution: " + text + " (IPv4)\nIP Version: IPv4";
                return true;
            }
        }
        if (version != 0) {
            sockaddr_in6 a{};
            if (inet_pton(AF_INET6, text.c_str(), &a.sin6_addr) == 1) {
                a.sin6_family = AF_INET6;
                result.family = AF_INET6;
                std::memcpy(&result.addr, &a, sizeof a);
                description = "IP Address after resolution: " + text + " (IPv6)\nIP Version: IPv6";
                return true;
            }
        }
        return false;
    }
    int lastPort = -1;
    int lastVersion = -1;
    int calls = 0;
};

constexpr int kUdp = 1;
constexpr int kSctp = 3;

// One call of checkRow and everything it should return: the inputs come first, then the branch
// taken, the texts, the flags and the tooltip.
struct RowCase {
    const char* name;
    Side side;
    const char* field;
    int version;
    int protocol;
    const char* interfaceName;
    bool ipv6Lists;
    RowBranch branch;
    const char* fieldAfter;
    const char* address;
    int multicast, broadcast, ipv6;  // -1: unchanged
    int unusable, invalidShown;      // invalidShown -1: kept
    int firstUsable;
    const char* toolTip;
};

class RowCheckTable : public ::testing::TestWithParam<RowCase> {};

// The row index is fixed at 2, which the tooltips show as Connection #03, and the port text is the
// same for all cases. Nothing but the returned result is compared, as checkRow is given no record
// or row state to write to.
TEST_P(RowCheckTable, Decides) {
    const RowCase& c = GetParam();
    FakeResolver resolver;
    const RowCheckResult r =
        checkRow(c.side, 2, c.field, "2009", c.version, c.protocol, c.interfaceName, resolver, c.ipv6Lists);
    EXPECT_EQ(r.branch, c.branch);
    EXPECT_EQ(r.fieldText, c.fieldAfter);
    EXPECT_EQ(r.address, c.address);
    // An absent value means that the caller should keep what it has. Mapping it to -1 keeps it
    // apart from a real 0, which would clear the flag.
    auto opt = [](const std::optional<std::uint8_t>& v) { return v ? static_cast<int>(*v) : -1; };
    EXPECT_EQ(opt(r.isMulticast), c.multicast);
    EXPECT_EQ(opt(r.isBroadcast), c.broadcast);
    EXPECT_EQ(opt(r.isIPv6), c.ipv6);
    EXPECT_EQ(r.addressUnusable, c.unusable);
    EXPECT_EQ(opt(r.invalidShown), c.invalidShown);
    EXPECT_EQ(r.firstAddressUsable, c.firstUsable);
    // A redraw is asked for on failure and on no other branch.
    EXPECT_EQ(r.redraw, c.branch == RowBranch::Failed);
    EXPECT_EQ(r.toolTip, c.toolTip);
}

constexpr const char* kSys = "Interface chosen by the system (IPv4 and IPv6 available)";
const Side R = Side::Receiver;
const Side S = Side::Sender;

INSTANTIATE_TEST_SUITE_P(Cases, RowCheckTable, ::testing::Values(
    RowCase{"empty_receiver_auto", R, "", 2, kUdp, "Undefined", true, RowBranch::Empty, "ANY_ADDRESS", "ANY_ADDRESS",
            -1, -1, 0, 1, 0, 1,
            "Connection #03\nIP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\n"
            "IP Version: Unknown\nSelected Interface: Interface chosen by the system (IPv4 and IPv6 available)"},
    RowCase{"empty_sender_auto_old_class", S, "", 2, kUdp, "Undefined", false, RowBranch::Empty, "NO_ADDRESS",
            "NO_ADDRESS", -1, -1, 0, 1, 0, 1,
            "Connection #03\nIP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\n"
            "IP Version: Automatically\nSelected Interface: Interface chosen by the system"},
    RowCase{"empty_receiver_old_class_blank", R, "", 1, kUdp, "Undefined", false, RowBranch::Empty, "ANY_ADDRESS",
            "ANY_ADDRESS", -1, -1, 0, 1, 0, 1,
            "Connection #03\nIP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\n"
            "IP Version: IPv6\nSelected Interface: Interface chosen by the system "},
    RowCase{"keyword_receiver_v6", R, "ANY_ADDRESS", 1, kUdp, "eth0 (IPv6 Address: fe80::1)", true,
            RowBranch::Keyword, "ANY_ADDRESS", "ANY_ADDRESS", -1, -1, 1, 0, 0, 1,
            "Connection #03\nIP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: ::0 (IPv6)\n"
            "IP Version: IPv6 \nSelected Interface: eth0 (IPv6 Address: fe80::1)"},
    RowCase{"keyword_receiver_v4", R, "ANY_ADDRESS", 0, kUdp, "Undefined", true, RowBranch::Keyword, "ANY_ADDRESS",
            "ANY_ADDRESS", -1, -1, 0, 0, 0, 1,
            "Connection #03\nIP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 "
            "(IPv4)\nIP Version: IPv4 \nSelected Interface: Interface chosen by the system (IPv4 and IPv6 available)"},
    RowCase{"keyword_receiver_auto", R, "ANY_ADDRESS", 2, kUdp, "Undefined", true, RowBranch::Keyword,
            "ANY_ADDRESS", "ANY_ADDRESS", -1, -1, 0, 0, 0, 1,
            "Connection #03\nIP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 "
            "(IPv4)\nIP Version: IPv4 automatically selected \nSelected Interface: Interface chosen by the system "
            "(IPv4 and IPv6 available)"},
    RowCase{"keyword_sender_unusable_not_red", S, "NO_ADDRESS", 2, kUdp, "Undefined", true, RowBranch::Keyword,
            "NO_ADDRESS", "NO_ADDRESS", -1, -1, -1, 1, 0, 1,
            "Connection #03\nIP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\n"
            "IP Version: Unknown\nSelected Interface: Interface chosen by the system (IPv4 and IPv6 available)"},
    RowCase{"lower_case_keyword_fails", R, "any_address", 0, kUdp, "Undefined", true, RowBranch::Failed,
            "any_address", "any_address", -1, -1, -1, 1, 1, 0,
            "Connection #03\nIP Address or Host Name: Invalid Source IP Address or Host Name\nIP Address after "
            "resolution: Undefined\nIP Version: IPv4 \nSelected Interface: Interface chosen by the system (IPv4 and "
            "IPv6 available)"},
    RowCase{"sender_keyword_on_receiver_fails", R, "NO_ADDRESS", 2, kUdp, "Undefined", true, RowBranch::Failed,
            "NO_ADDRESS", "NO_ADDRESS", -1, -1, -1, 1, 1, 0,
            "Connection #03\nIP Address or Host Name: Invalid Source IP Address or Host Name\nIP Address after "
            "resolution: Undefined\nIP Version: Unknown \nSelected Interface: Interface chosen by the system (IPv4 "
            "and IPv6 available)"},
    RowCase{"sender_failed_name", S, "no.such.host", 1, kUdp, "Undefined", true, RowBranch::Failed, "no.such.host",
            "no.such.host", -1, -1, -1, 1, 1, 0,
            "Connection #03\nIP Address or Host Name: Invalid IP Address or Host Name\nIP Address after resolution: "
            "Undefined\nIP Version: IPv6 \nSelected Interface: Interface chosen by the system (IPv4 and IPv6 "
            "available)"},
    RowCase{"multicast_and_broadcast", S, "239.255.255.255", 0, kUdp, "Undefined", true, RowBranch::Resolved,
            "239.255.255.255", "239.255.255.255", 1, 1, 0, 0, -1, 1,
            "Connection #03\nIP Address or Host Name: 239.255.255.255\nIP Address after resolution: 239.255.255.255 "
            "(IPv4)\nIP Version: IPv4 \nSelected Interface: Interface chosen by the system (IPv4 and IPv6 "
            "available)"},
    RowCase{"ipv6_multicast", R, "ff02::1", 1, kUdp, "Undefined", true, RowBranch::Resolved, "ff02::1", "ff02::1",
            1, 0, 1, 0, -1, 1,
            "Connection #03\nIP Address or Host Name: ff02::1\nIP Address after resolution: ff02::1 (IPv6)\n"
            "IP Version: IPv6 \nSelected Interface: Interface chosen by the system (IPv4 and IPv6 available)"},
    RowCase{"plain_unicast", S, "192.168.1.1", 2, kUdp, "lo (IPv4 Address: 127.0.0.1)", true, RowBranch::Resolved,
            "192.168.1.1", "192.168.1.1", 0, 0, 0, 0, -1, 1,
            "Connection #03\nIP Address or Host Name: 192.168.1.1\nIP Address after resolution: 192.168.1.1 (IPv4)\n"
            "IP Version: IPv4 \nSelected Interface: lo (IPv4 Address: 127.0.0.1)"},
    RowCase{"sctp_resolves_ipv4_only", S, "::1", 1, kSctp, "Undefined", true, RowBranch::Failed, "::1", "::1",
            -1, -1, -1, 1, 1, 0,
            "Connection #03\nIP Address or Host Name: Invalid IP Address or Host Name\nIP Address after resolution: "
            "Undefined\nIP Version: IPv4 \nSelected Interface: Interface chosen by the system (IPv4 and IPv6 "
            "available)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
    const char* address;
    int multicast, broadcast;
};
class AddressFlagsTable : public ::testing::TestWithParam<FlagCase> {};
TEST_P(AddressFlagsTable, FromTheResolvedAddress) {
    FakeResolver resolver;
    const RowCheckResult r = checkRow(Side::Sender, 0, GetParam().address, "1", 0, kUdp, "Undefined", resolver, true);
    // The three flags are optional and dereferenced below, so the test has to stop here if the
    // address did not resolve.
    ASSERT_EQ(r.branch, RowBranch::Resolved);
    EXPECT_EQ(*r.isMulticast, GetParam().multicast);
    EXPECT_EQ(*r.isBroadcast, GetParam().broadcast);
    EXPECT_EQ(*r.isIPv6, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, AddressFlagsTable, ::testing::Values(
    FlagCase{"192.168.1.255", 0, 1}, FlagCase{"10.255.255.255", 0, 1}, FlagCase{"172.16.255.255", 0, 1},
    FlagCase{"255.255.255.255", 0, 1}, FlagCase{"224.0.0.1", 1, 0}, FlagCase{"239.1.2.3", 1, 0},
    FlagCase{"223.255.255.254", 0, 0}, FlagCase{"240.0.0.1", 0, 0}, FlagCase{"192.168.1.1", 0, 0}));

TEST(RowCheck, PortTextAndVersionReachTheResolver) {
    FakeResolver resolver;
    // The port is read from the leading digits, so 4321x reaches the resolver as 4321 and the rest
    // is ignored.
    checkRow(Side::Sender, 0, "10.0.0.1", "4321x", 2, kUdp, "Undefined", resolver, true);
    EXPECT_EQ(resolver.lastPort, 4321);
    EXPECT_EQ(resolver.lastVersion, 2);
    // An empty port text becomes 0. Version 1 is asked for, but SCTP turns it into 0, so the
    // resolver is told to look for IPv4 only.
    checkRow(Side::Sender, 0, "10.0.0.1", "", 1, kSctp, "Undefined", resolver, true);
    EXPECT_EQ(resolver.lastPort, 0);
    EXPECT_EQ(resolver.lastVersion, 0);
    checkRow(Side::Sender, 0, "NO_ADDRESS", "1", 1, kUdp, "Undefined", resolver, true);
    checkRow(Side::Sender, 0, "", "1", 1, kUdp, "Undefined", resolver, true);
    EXPECT_EQ(resolver.calls, 2);  // neither the keyword nor the empty field is resolved
}

// Runs CheckConnectionRow, which applies the result of a check to a record, a row state, an
// address history and the flag for the first row. The four are members, so a test can make several
// calls in a row and see what carries over from one to the next.
class RowCheckGlue : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.interfaceName, "Undefined");
        record.ipVersionMode = 0;
        record.protocol = kUdp;
        // Both flags start at 1, so a check that clears them can be told from one that leaves them
        // alone.
        record.isMulticast = 1;
        record.isBroadcast = 1;
        state.reset();
    }
    ConnectionConfig record{};
    AddressRowState state;
    AddressHistory history;
    FakeResolver resolver;
    // 9 is a value the check never gives, as it writes 0 or 1, so finding it afterwards means the
    // flag was not touched.
    std::uint8_t firstUsable = 9;
};

TEST_F(RowCheckGlue, RunsOnlyWhenForcedOrPending) {
    // With neither the force argument nor the pending mark set, nothing is returned and the
    // resolver is not called, so asking for a check repeatedly costs no lookup.
    EXPECT_FALSE(CheckConnectionRow(Side::Sender, 0, false, "10.0.0.1", "1", record, state, &history, &firstUsable,
                                    resolver));
    EXPECT_EQ(resolver.calls, 0);
    // The pending mark starts one check and is cleared by it, so the next unforced call does
    // nothing until the mark is set again.
    state.m_bCheckPending = 1;
    ASSERT_TRUE(CheckConnectionRow(Side::Sender, 0, false, "10.0.0.1", "1", record, state, &history, &firstUsable,
                                   resolver));
    EXPECT_EQ(state.m_bCheckPending, 0);
    EXPECT_STREQ(record.address, "10.0.0.1");
    EXPECT_EQ(record.isMulticast, 0);
    EXPECT_EQ(record.isBroadcast, 0);
    EXPECT_EQ(firstUsable, 1);
    EXPECT_EQ(history.entries(), QStringList{"10.0.0.1"});
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the tooltip without fixing the rest. Index 0 appears as Connection #01.
    EXPECT_EQ(state.parts().m_ToolTipText.rfind("Connection #01\nIP Address or Host Name: 10.0.0.1\n", 0), 0u);
}

TEST_F(RowCheckGlue, FailedThenResolvedKeepsTheRedFlagUntilTyping) {
    CheckConnectionRow(Side::Receiver, 0, true, "bad name", "1", record, state, &history, &firstUsable, resolver);
    EXPECT_EQ(state.m_bAddressUnusable, 1);
    EXPECT_EQ(state.m_bInvalidShown, 1);
    EXPECT_EQ(firstUsable, 0);
    // The record takes the text even though it failed, so what the user typed is not lost.
    EXPECT_STREQ(record.address, "bad name");
    EXPECT_EQ(record.isMulticast, 1);  // flags unchanged by a failure
    // A good address makes the row usable at once, but the check leaves the invalid mark alone:
    // for a resolved row it returns no value for that mark, and the state keeps its 1.
    CheckConnectionRow(Side::Receiver, 0, true, "127.0.0.1", "1", record, state, &history, &firstUsable, resolver);
    EXPECT_EQ(state.m_bAddressUnusable, 0);
    EXPECT_EQ(state.m_bInvalidShown, 1);  // only typing clears it
    EXPECT_EQ(firstUsable, 1);
}

// Making an emptied row usable takes two passes. The first writes the keyword into the field and
// the record but leaves the row unusable. Checking that keyword as the field's text then takes the
// keyword branch and makes it usable.
TEST_F(RowCheckGlue, EmptyReceiverRowThenItsKeywordMakesItUsable) {
    auto r = CheckConnectionRow(Side::Receiver, 4, true, "", "1", record, state, &history, &firstUsable, resolver);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fieldText, "ANY_ADDRESS");
    EXPECT_STREQ(record.address, "ANY_ADDRESS");
    EXPECT_EQ(state.m_bAddressUnusable, 1);
    EXPECT_EQ(firstUsable, 9);  // only row #01 writes it
    // The text passed in belongs to the result that is being replaced. This works because the call
    // is complete before r is assigned.
    r = CheckConnectionRow(Side::Receiver, 4, true, r->fieldText, "1", record, state, &history, &firstUsable, resolver);
    EXPECT_EQ(r->branch, RowBranch::Keyword);
    EXPECT_EQ(state.m_bAddressUnusable, 0);
}

TEST_F(RowCheckGlue, HistoryDropsTheOldestAndNeverHoldsATextTwice) {
    for (int i = 0; i < 30; ++i)
        CheckConnectionRow(Side::Sender, 1, true, "10.0.0." + std::to_string(i + 1), "1", record, state, &history,
                           nullptr, resolver);
    ASSERT_EQ(history.size(), 30);
    CheckConnectionRow(Side::Sender, 1, true, "10.0.1.1", "1", record, state, &history, nullptr, resolver);
    EXPECT_EQ(history.size(), 30);
    EXPECT_EQ(history.entries().front(), "10.0.0.2");
    EXPECT_EQ(history.entries().back(), "10.0.1.1");
    // This text is already in the list, so it is not held a second time and nothing is pushed out
    // for it.
    CheckConnectionRow(Side::Sender, 1, true, "10.0.0.5", "1", record, state, &history, nullptr, resolver);
    EXPECT_EQ(history.size(), 30);
    EXPECT_EQ(history.entries().count("10.0.0.5"), 1);
    CheckConnectionRow(Side::Sender, 1, true, "10.0.0.7", "1", record, state, nullptr, nullptr, resolver);
    EXPECT_EQ(history.entries().back(), "10.0.1.1");  // the switch off: nothing added
}

TEST_F(RowCheckGlue, LongInterfaceNameIsCutOnACharacter) {
    // The tail is three characters of two bytes each, so cutting it after an odd number of bytes
    // would split one. The name is 440 + 6 = 446 bytes long, and strcpy needs one more in the
    // field for the terminating zero.
    std::string name = std::string(440, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9";
    std::strcpy(record.interfaceName, name.c_str());
    CheckConnectionRow(Side::Sender, 0, true, "", "1", record, state, nullptr, nullptr, resolver);
    const std::string tip = state.parts().m_ToolTipText;
    EXPECT_LE(tip.size(), AddressRowState::kToolTipMax);
    // In UTF-8 a byte whose two top bits are set starts a character of several bytes. Ending on C3
    // would fail here, while ending on A9 passes, since A9 masked with C0 is 80.
    EXPECT_NE(static_cast<unsigned char>(tip.back()) & 0xC0u, 0xC0u);  // no lead byte left alone
    // Decoding replaces broken bytes with a substitute character, so the text comes back unchanged
    // only if it was valid UTF-8 throughout.
    EXPECT_TRUE(QString::fromUtf8(tip.c_str()).toUtf8().toStdString() == tip);
}

// Without the flag the text passes through unchanged. With it, an instruction and a line of 66
// underscores go in front, and row index 8 is shown as connection #09.
TEST(RowCheck, InterfaceButtonToolTipPrefix) {
    EXPECT_EQ(interfaceButtonToolTip(8, "T", false), "T");
    EXPECT_EQ(interfaceButtonToolTip(8, "T", true),
              "Click to select the network interface and IP Version to use with the connection #09\n" +
                  std::string(66, '_') + "\nT");
}

}  // namespace
