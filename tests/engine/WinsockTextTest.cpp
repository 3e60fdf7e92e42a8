// The designed report lines built from the one Winsock text table, spelled out as the
// reports have always written them.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/WinsockErrors.h"
#include "engine/sender/SenderTexts.h"

namespace {

struct LineCase {
    const char* name;
    // Goes into the line exactly as given, including trailing spaces: "Fmill:" and "Fmill: " lead
    // to different lines.
    const char* prefix;
    int wsa;
    const char* line;  // nullptr: the number is not spelled out
};
// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ConnectionLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConnectionLine, SpellsTheDesignedText) {
    const LineCase& c = GetParam();
    // Known text in the buffer lets the test see that a number without a line returns false and
    // leaves the buffer as it was.
    char out[512] = "untouched";
    // The connection number is printed as passed, padded to two digits: 7 becomes #07.
    EXPECT_EQ(FormatConnectionLine(out, sizeof out, c.prefix, c.wsa, 7), c.line != nullptr);
    EXPECT_EQ(std::string(out), c.line != nullptr ? c.line : "untouched");
}

// The texts are compared to the character. The reset line ends in a period with no space before
// the bracket, unlike the others, so a shared format must not even this out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionLine,
    ::testing::Values(
        LineCase{"dead_network", "Fmill: ", 10050, "Fmill: A socket operation encountered a dead network (Cnx #07)"},
        LineCase{"aborted", "Fmill:SndRecvTh ", 10053,
                 "Fmill:SndRecvTh An established connection was aborted by the software in your host machine (Cnx #07)"},
        LineCase{"reset_keeps_its_period", "Fmill:RecvBis - ", 10054,
                 "Fmill:RecvBis - An existing connection was forcibly closed by the remote host.(Cnx #07)"},
        LineCase{"not_connected", "Fmill: ", 10057,
                 "Fmill: A request to send or receive data was disallowed because the socket is not connected and "
                 "(when sending on a datagram socket using a sendto call) no address was supplied (Cnx #07)"},
        LineCase{"refused", "Fmill:", 10061,
                 "Fmill:No connection could be made because the target machine actively refused it (Cnx #07)"},
        LineCase{"no_buffers_not_spelled", "Fmill: ", 10055, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConnectCase {
    const char* name;
    int wsa;
    const char* line;
};
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectFailure : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectFailure, LineOfTheFailedConnect) {
    char out[512];
    // Takes a zero-based row, unlike FormatConnectionLine: 2 is printed as #03. Mixing up the two
    // conventions would name the wrong connection.
    ConnectFailureLine(out, sizeof out, GetParam().wsa, 2);
    EXPECT_EQ(std::string(out), GetParam().line);
}

// A number without a text of its own here still yields a line, with the number in it. 10054 is
// such a case, although FormatConnectionLine does spell it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailure,
    ::testing::Values(
        ConnectCase{"dead_network", 10050, "Fmill:A socket operation encountered a dead network (Cnx #03)"},
        ConnectCase{"unreachable", 10051, "Fmill:A socket operation was attempted to an unreachable network (Cnx #03)"},
        ConnectCase{"timed_out", 10060,
                    "Fmill: A connection attempt failed because the connected party did not properly respond after a "
                    "period of time, or established connection failed because connected host has failed to respond "
                    "(Cnx #03)"},
        ConnectCase{"refused", 10061,
                    "Fmill:No connection could be made because the target machine actively refused it (Cnx #03)"},
        ConnectCase{"other_as_number", 10054, "Fmill:connect TCP failed cause 10054 (Cnx #03)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BindFailureReason, NamesFourNumbers) {
    EXPECT_STREQ(BindFailureReason(10048),
                 "Only one usage of each socket address (protocol/network address/port) is normally permitted.");
    EXPECT_STREQ(BindFailureReason(10022), "An invalid argument was supplied.");
    // A number can have a connection text and still have no bind reason, as 10061 does. The result
    // is then null, so a caller must check it before using it as a string.
    EXPECT_EQ(BindFailureReason(10061), nullptr);
}

}  // namespace
