// The interface text of a connection row as the send and receive threads read it.
#include "engine/interfaces/RowInterface.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One input text with the expected parse result. A null address means that the matching has-flag
// must be false.
struct RowCase {
    const char* name;
    const char* text;
    bool named;
    const char* itfName;
    const char* ipv4;  // nullptr: none
    const char* ipv6;  // nullptr: none
    bool hasIndex;     // the name is a local interface (lo)
};
// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowInterfaceText : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowInterfaceText, ReadsNameAddressesAndIndex) {
    const RowCase& c = GetParam();
    const RowInterface r = ParseRowInterface(c.text);
    EXPECT_EQ(r.named, c.named);
    EXPECT_EQ(r.name, c.itfName);
    EXPECT_EQ(r.hasV4, c.ipv4 != nullptr);
    if (c.ipv4 != nullptr) {
        char text[INET_ADDRSTRLEN];
        // Converting back to text compares the address without depending on byte order.
        EXPECT_STREQ(::inet_ntop(AF_INET, &r.v4, text, sizeof text), c.ipv4);
    }
    EXPECT_EQ(r.hasV6, c.ipv6 != nullptr);
    if (c.ipv6 != nullptr) {
        char text[INET6_ADDRSTRLEN];
        EXPECT_STREQ(::inet_ntop(AF_INET6, &r.v6, text, sizeof text), c.ipv6);
    }
    // Only zero or non-zero is compared, because the index number itself differs between machines.
    EXPECT_EQ(r.index != 0, c.hasIndex);
}

// A malformed address drops only that address: the name and index are still read. A zone such as
// %lo is cut off before the IPv6 address is parsed. The cases expect lo to exist on the machine,
// and eth9, x and nosuchif0 not to.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowInterfaceText,
    ::testing::Values(
        RowCase{"undefined", "Undefined", false, "", nullptr, nullptr, false},
        RowCase{"empty", "", false, "", nullptr, nullptr, false},
        RowCase{"ipv4", "lo (IPv4 Address: 127.0.0.1)", true, "lo", "127.0.0.1", nullptr, true},
        RowCase{"both", "eth9 (IPv4 Address: 10.0.0.5 - IPv6 Address: fe80::7)", true, "eth9", "10.0.0.5", "fe80::7",
                false},
        RowCase{"ipv6_with_zone", "lo (IPv6 Address: fe80::1%lo)", true, "lo", nullptr, "fe80::1", true},
        RowCase{"ipv6_only", "lo (IPv6 Address: ::1)", true, "lo", nullptr, "::1", true},
        RowCase{"bad_ipv6", "lo (IPv6 Address: zz::1)", true, "lo", nullptr, nullptr, true},
        RowCase{"bad_ipv4", "lo (IPv4 Address: 300.1.1.1)", true, "lo", nullptr, nullptr, true},
        RowCase{"cut_short", "x (IPv4 Address:", true, "x", nullptr, nullptr, false},
        RowCase{"name_only", "nosuchif0", true, "nosuchif0", nullptr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The record's field holds 502 characters without a terminating zero when it is full.
TEST(RowInterfaceText, ReadsNoFurtherThanTheField) {
    // One byte longer than the field and without a terminating zero: indexes 0 to 501 hold 'a' and
    // index 502 holds 'Z'. A parser that read one character too many would take the 'Z' into the
    // name.
    char field[503];
    std::memset(field, 'a', sizeof field);
    field[502] = 'Z';
    const RowInterface r = ParseRowInterface(field);
    EXPECT_EQ(r.name, std::string(502, 'a'));
}

}  // namespace
