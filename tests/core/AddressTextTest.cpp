/*
 * Checks the conversion between addresses and text, and the resolving of a host name to one socket
 * address with a description. The text tests convert in both directions, using inet_pton as the
 * independent measure. The resolve tests pass a mode, where 0 asks for IPv4, 1 for IPv6 and 2 for
 * an automatic choice, then compare family, port and wording. The automatic choice is also tested
 * alone on hand-made answer lists, since what a real resolver returns depends on the machine.
 */
#include "core/AddressText.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>
#include <cerrno>
#include <array>
#include <thread>

namespace {

TEST(IPv4Text, StoredFormHasFirstOctetLowest) {
    // The first octet sits in the low byte: 192 unshifted, 20 in the top eight bits.
    const unsigned stored = 192u | (168u << 8) | (1u << 16) | (20u << 24);
    EXPECT_STREQ(IPv4ToString(stored), "192.168.1.20");
    EXPECT_EQ(StringToIPv4("10.0.0.1"), 10u | (1u << 24));
    in_addr a{};
    ASSERT_EQ(inet_pton(AF_INET, "172.16.5.9", &a), 1);
    // s_addr keeps the octets in network order in memory, which a little-endian machine reads as
    // the same number.
    EXPECT_EQ(StringToIPv4("172.16.5.9"), a.s_addr);
}

struct DottedCase {
    const char* name;
    const char* text;
    const char* want;
};
class StringToIPv4Case : public ::testing::TestWithParam<DottedCase> {};
TEST_P(StringToIPv4Case, KeepsLowBytes) {
    EXPECT_STREQ(IPv4ToString(StringToIPv4(GetParam().text)), GetParam().want);
}
// Each part keeps its low eight bits, so 300 becomes 300 - 256 = 44. Missing, empty or non-numeric
// parts count as 0, and a number too long to convert ends as 255.
INSTANTIATE_TEST_SUITE_P(Cases, StringToIPv4Case, ::testing::Values(
    DottedCase{"plain", "10.1.2.3", "10.1.2.3"},
    DottedCase{"part_over_255", "300.1.2.3", "44.1.2.3"},
    DottedCase{"two_parts", "10.1", "10.1.0.0"},
    DottedCase{"empty_parts", "..5.", "0.0.5.0"},
    DottedCase{"letters", "a.b.c.d", "0.0.0.0"},
    DottedCase{"empty", "", "0.0.0.0"},
    DottedCase{"long_digits", "99999999999999999999.1.1.1", "255.1.1.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IPv4Text, EachThreadHasItsOwnText) {
    const char* mine = IPv4ToString(StringToIPv4("1.2.3.4"));
    // join() makes sure the other thread's conversion is finished before the first text is read
    // again, so a shared buffer would be noticed.
    std::thread([] { IPv4ToString(StringToIPv4("9.9.9.9")); }).join();
    EXPECT_STREQ(mine, "1.2.3.4");
}

struct V6Case {
    const char* name;
    const char* address;
    const char* want;
};
class IPv6Text : public ::testing::TestWithParam<V6Case> {};
TEST_P(IPv6Text, ShortensOneRun) {
    in6_addr a{};
    ASSERT_EQ(inet_pton(AF_INET6, GetParam().address, &a), 1);
    const std::string text = IPv6ToString(a.s6_addr);
    EXPECT_EQ(text, GetParam().want);
    in6_addr back{};
    ASSERT_EQ(inet_pton(AF_INET6, text.c_str(), &back), 1) << "not a valid IPv6 text";
    // Parsing the text back must give the same 16 bytes, so the shortening can't have lost or
    // moved a group.
    EXPECT_EQ(0, memcmp(&a, &back, sizeof a));
}
// Only the first run of zero groups is shortened, and a single zero group is left as it is. A run
// at either end keeps one written zero, as in "0::1" and "1::0", where inet_ntop would write "::1"
// and "1::". A run that covers just the last two groups is written out.
INSTANTIATE_TEST_SUITE_P(Cases, IPv6Text, ::testing::Values(
    V6Case{"link_local", "fe80::21a:2bff:fe3c:4d5e", "fe80::21a:2bff:fe3c:4d5e"},
    V6Case{"first_run_only", "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
    V6Case{"loopback", "::1", "0::1"},
    V6Case{"trailing_zeros", "1::", "1::0"},
    V6Case{"prefix_only", "2001:db8::", "2001:db8::0"},
    V6Case{"all_zero", "::", "0::0"},
    V6Case{"run_at_group_six", "1:2:3:4:5:6::", "1:2:3:4:5:6:0:0"},
    V6Case{"single_zero", "1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
    V6Case{"high_byte_padding", "1234:a0b:c:d00:e:f:10:100", "1234:a0b:c:d00:e:f:10:100"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsableAddressByte, Bounds) {
    // Both bounds belong to the range: 0x10 and 0xEF are accepted, their outer neighbours are not.
    const std::array<unsigned char, 4> bytes = {0x0F, 0x10, 0xEF, 0xF0};
    EXPECT_FALSE(IsUsableAddressByte(&bytes[0]));
    EXPECT_TRUE(IsUsableAddressByte(&bytes[1]));
    EXPECT_TRUE(IsUsableAddressByte(&bytes[2]));
    EXPECT_FALSE(IsUsableAddressByte(&bytes[3]));
}

constexpr const char* kUnspecified = "IP Protocol: Unspecified / IP Address: Unspecified";

struct ResolveCase {
    const char* name;
    const char* host;
    bool stream;
    int mode;
    int family;
    const char* description;
};
class Resolve : public ::testing::TestWithParam<ResolveCase> {};
TEST_P(Resolve, Numeric) {
    const ResolveCase& c = GetParam();
    ResolvedAddress r;
    std::string text;
    // The hosts are numeric, so the outcome doesn't depend on a name server.
    ASSERT_TRUE(ResolveHostAddress(c.host, 2009, c.stream, &r, &text, c.mode));
    EXPECT_EQ(r.family, c.family);
    EXPECT_EQ(r.socktype, c.stream ? SOCK_STREAM : SOCK_DGRAM);
    EXPECT_EQ(text, c.description);
    if (c.family == AF_INET) {
        ASSERT_EQ(r.addrLen, sizeof(sockaddr_in));
        // The port is stored in network byte order and must be turned back before comparing.
        EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(&r.addr)->sin_port), 2009);
    } else {
        ASSERT_EQ(r.addrLen, sizeof(sockaddr_in6));
        EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6*>(&r.addr)->sin6_port), 2009);
    }
}
// The description names the version and adds "automatically selected" in mode 2. Its address comes
// in the same form as IPv6ToString gives, "0::1" for the loopback.
INSTANTIATE_TEST_SUITE_P(Cases, Resolve, ::testing::Values(
    ResolveCase{"v4_only", "127.0.0.1", true, 0, AF_INET,
                "IP Address after resolution: 127.0.0.1 (IPv4)\nIP Version: IPv4"},
    ResolveCase{"v4_automatic", "10.1.2.3", false, 2, AF_INET,
                "IP Address after resolution: 10.1.2.3 (IPv4)\nIP Version: IPv4 automatically selected"},
    ResolveCase{"v6_only", "::1", true, 1, AF_INET6,
                "IP Address after resolution: 0::1 (IPv6)\nIP Version: IPv6"},
    ResolveCase{"v6_automatic_single_answer", "2001:db8::5", false, 2, AF_INET6,
                "IP Address after resolution: 2001:db8::5 (IPv6)\nIP Version: IPv6 automatically selected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveZone, NumericLinkLocalKeepsItsScope) {
    ResolvedAddress r;
    ASSERT_TRUE(ResolveHostAddress("fe80::1%lo", 80, true, &r, nullptr, 1));
    ASSERT_EQ(r.family, AF_INET6);
    // The "%lo" suffix must survive as the interface number, as a link-local address is ambiguous
    // without it. The null description pointer shows that the text is optional.
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&r.addr)->sin6_scope_id, if_nametoindex("lo"));
}

TEST(ResolveFailure, WrongFamilyLeavesResultAndDescription) {
    ResolvedAddress r;
    // A marker that no lookup would return, so a write to the result on failure would be seen.
    r.family = 12345;
    std::string text = "old";
    EXPECT_FALSE(ResolveHostAddress("127.0.0.1", 2009, true, &r, &text, 1));
    EXPECT_EQ(r.family, 12345);
    // Unlike the result, the description is replaced on failure, so the old text must be gone.
    EXPECT_EQ(text, kUnspecified);
    EXPECT_FALSE(ResolveHostAddress("::1", 2009, true, &r, &text, 0));
    EXPECT_EQ(text, kUnspecified);
}

TEST(ResolveFailure, UnknownNameFails) {
    std::string text;
    // The top-level name "invalid" is reserved and never resolves. The result pointer may be null
    // here.
    EXPECT_FALSE(ResolveHostAddress("no-such-host.invalid", 2009, true, nullptr, &text, 2));
    EXPECT_EQ(text, kUnspecified);
}

TEST(ResolveName, LocalhostInAutomaticModePrefersASecondAnswer) {
    ResolvedAddress r;
    std::string text;
    ASSERT_TRUE(ResolveHostAddress("localhost", 2009, true, &r, &text, 2));
    // The family chosen for localhost depends on the machine's resolver, so the expected ending
    // follows from the family returned.
    const bool v6 = r.family == AF_INET6;
    EXPECT_EQ(text.ends_with(v6 ? "\nIP Version: IPv6 automatically selected"
                                : "\nIP Version: IPv4 automatically selected"), true)
        << text;
    // The IPv4 loopback is found whether the resolver lists ::1 before it or not at all.
    if (!v6) {
        // rfind with position 0 matches at the start alone, so this tests for a prefix.
        EXPECT_EQ(text.rfind("IP Address after resolution: 127.0.0.1 (IPv4)", 0), 0u) << text;
    }
    ResolvedAddress v4;
    ASSERT_TRUE(ResolveHostAddress("localhost", 2009, false, &v4, nullptr, 0));
    EXPECT_EQ(v4.family, AF_INET);
}

struct ChoiceCase {
    const char* name;
    int mode;
    int first;
    int second;  // AF_UNSPEC: a single answer
    int wantIndex;
};
class AnswerChoice : public ::testing::TestWithParam<ChoiceCase> {};
TEST_P(AnswerChoice, PicksByMode) {
    const ChoiceCase& c = GetParam();
    addrinfo second{};
    second.ai_family = c.second;
    addrinfo first{};
    first.ai_family = c.first;
    // The list is linked by hand, and AF_UNSPEC as second family leaves it with one entry.
    first.ai_next = c.second == AF_UNSPEC ? nullptr : &second;
    EXPECT_EQ(chooseResolvedAnswer(&first, c.mode), c.wantIndex == 0 ? &first : &second);
}
// In automatic mode an IPv6 answer followed by another gives way to the second; a leading IPv4
// answer or a lone IPv6 one is kept. Mode 7 behaves like 2, while mode 1 stays with the first.
INSTANTIATE_TEST_SUITE_P(Cases, AnswerChoice, ::testing::Values(
    ChoiceCase{"automatic_v6_then_v4", 2, AF_INET6, AF_INET, 1},
    ChoiceCase{"automatic_v4_first", 2, AF_INET, AF_INET6, 0},
    ChoiceCase{"automatic_v6_alone", 2, AF_INET6, AF_UNSPEC, 0},
    ChoiceCase{"other_mode_is_automatic", 7, AF_INET6, AF_INET, 1},
    ChoiceCase{"v6_only_keeps_first", 1, AF_INET6, AF_INET6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IPv6Availability, MatchesSocketCreation) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    // Only EAFNOSUPPORT means that IPv6 is absent; a socket that fails for another reason, such as
    // too many open files, still counts as available. This is worked out before close(), which may
    // change errno.
    const bool expected = fd >= 0 || errno != EAFNOSUPPORT;
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(IsIPv6Available(), expected);
}

}  // namespace
