/*
 * Checks the status and message that FillAutomationResult writes for a result code and the
 * connection states given with it. One table runs many codes over the same inputs, so each listed
 * number shows which state the message picked out. Separate tests cover the singular wording, a
 * list of all sixteen connections and the two stored error texts. Codes 4 and 5 stay out of the
 * table because filling them changes the inputs: a text is emptied once reported.
 */
#include "automation/AutomationResultText.h"

#include <gtest/gtest.h>
#include <ostream>
#include <cstring>
#include <string>

namespace {

struct ResultCase {
    const char* name;
    std::int32_t code;
    // Text, not a number: "1" goes with the warnings and "2" with the errors.
    const char* status;
    const char* message;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

// Inputs shared by every row: sender states 1 on #01 and #05, 2 on #03, 3 on #02 and #11;
// receiver flags on #16.
AutomationResultInputs sampleInputs() {
    AutomationResultInputs in;
    // Index n stands for connection n + 1, so entry 4 is printed as #05.
    in.senderState[0] = 1;
    in.senderState[4] = 1;
    in.senderState[2] = 2;
    in.senderState[1] = 3;
    in.senderState[10] = 3;
    in.receiverFlag[15] = 1;
    return in;
}

class ResultText : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultText, StatusAndMessage) {
    const ResultCase& c = GetParam();
    AutomationResultInputs in = sampleInputs();
    AutomationResult r;
    // Filled with x so that an unwritten field or a missing terminator shows up as stray
    // characters in the comparison.
    std::memset(&r, 'x', sizeof r);
    FillAutomationResult(r, c.code, in);
    EXPECT_STREQ(r.status, c.status);
    EXPECT_STREQ(r.message, c.message);
}

// With the shared inputs, codes 20 and 32 list state 1 (#01 #05), 27 and 28 state 2 (#03), 30
// state 3 (#02 #11), and 23 and 24 the receiver flags (#16). Codes 21 and 22 share their text and
// differ in being an error or a warning. A code without a text, such as 3 or 99, counts as an
// error with an empty message.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResultText,
    ::testing::Values(
        ResultCase{"c01", 1, "2", "Error: The Local IPv4 address you specified was not found"},
        ResultCase{"c02", 2, "2", "Error: The Local IPv6 address you specified was not found"},
        ResultCase{"c06", 6, "2", "Error: can't set the export statistics parameters for the Sender part (at least one connection is running)."},
        ResultCase{"c07", 7, "2", "Error: can't set the export statistics parameters for the Receiver part (the Receiver is running)."},
        ResultCase{"c08", 8, "1", "Warning: The statistics export is already activated."},
        ResultCase{"c10", 10, "1", "Warning: The export process for statistics is already stopped."},
        ResultCase{"c15", 15, "1", "Warning: The export process for statistics is already stopped."},
        ResultCase{"c16", 16, "2", "Error: can't create/open the Sender statistics file."},
        ResultCase{"c17", 17, "2", "Error: can't create/open the Receiver statistics file."},
        ResultCase{"c18", 18, "2", "Error: the maximal size of the Sender statistics file has been reached."},
        ResultCase{"c19", 19, "2", "Error: the maximal size of the Receiver statistics file has been reached."},
        ResultCase{"c20", 20, "1", "Warning: Connection(s) #01 #05: invalid IP Address"},
        ResultCase{"c21", 21, "2", "Error: Can't execute this command. The Receiver part is still running"},
        ResultCase{"c22", 22, "1", "Warning: Can't execute this command. The Receiver part is still running"},
        ResultCase{"c23", 23, "1", "Warning: Connection(s) #16: invalid IP Address"},
        ResultCase{"c24", 24, "1", "Warning: Connection(s) #16: not started. For more information, please see the Receiver Tab of the FlowmillV2 software."},
        ResultCase{"c25", 25, "2", "Error: no connection can be launched."},
        ResultCase{"c26", 26, "1", "Warning: Connections are already stopped"},
        ResultCase{"c27", 27, "1", "Warning: Connection #03: can't be started."},
        ResultCase{"c28", 28, "2", "Error: Connection #03: no resource available to start the connection."},
        ResultCase{"c29", 29, "2", "Error: can't load the context file (at least one connection is running)."},
        ResultCase{"c30", 30, "1", "Warning on the connection(s) #02 #11: (connection(s) already active)."},
        ResultCase{"c32_plural", 32, "1", "Warning: Connection(s) #01 #05 are already stopped"},
        ResultCase{"c34", 34, "1", "Warning: The receiver is already stopped."},
        ResultCase{"c35", 35, "2", "Error: Receiver must be stopped to disable the statistics export."},
        ResultCase{"c38", 38, "2", "Error: All connections must be stopped to disable the statistics export."},
        ResultCase{"unlisted_is_error", 3, "2", ""},
        ResultCase{"out_of_table_is_error", 99, "2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultTextList, Code32WithOneConnectionIsSingular) {
    AutomationResultInputs in;
    // A single connection changes the verb to "is", while the "(s)" stays.
    in.senderState[6] = 1;
    AutomationResult r{};
    FillAutomationResult(r, 32, in);
    EXPECT_STREQ(r.message, "Warning: Connection(s) #07 is already stopped");
}

TEST(ResultTextList, SixteenEntriesFitTheMessage) {
    AutomationResultInputs in;
    // The longest list: 16 entries of four characters, such as " #01", add 64 characters to the
    // fixed words.
    in.receiverFlag.fill(1);
    AutomationResult r{};
    FillAutomationResult(r, 24, in);
    const std::string msg = r.message;
    EXPECT_NE(msg.find(" #01 #02"), std::string::npos);
    EXPECT_NE(msg.find(" #16: not started."), std::string::npos);
    // Strictly less, which leaves a byte for the terminator.
    EXPECT_LT(msg.size(), sizeof r.message);
}

TEST(ResultTextLastError, ReturnedOnceThenEmptied) {
    char sender[255] = "Can't open the context file";
    char receiver[255] = "Receiver failed";
    AutomationResultInputs in;
    // The inputs point at these buffers, and FillAutomationResult writes to them when it empties a
    // text, so they must be writable and outlive the call.
    in.senderError = sender;
    in.receiverError = receiver;
    AutomationResult r{};
    FillAutomationResult(r, 4, in);
    EXPECT_STREQ(r.status, "2");
    EXPECT_STREQ(r.message, "Can't open the context file");
    EXPECT_STREQ(sender, "");
    // Code 4 touches only the sender's text; the receiver's waits for code 5.
    EXPECT_STREQ(receiver, "Receiver failed");
    FillAutomationResult(r, 4, in);
    EXPECT_STREQ(r.message, "");
    FillAutomationResult(r, 5, in);
    EXPECT_STREQ(r.message, "Receiver failed");
    EXPECT_STREQ(receiver, "");
}

TEST(ResultTextLastError, UnterminatedTextIsReadNoFurtherThanItsField) {
    char sender[255];
    // None of the 255 bytes is zero, so the reader has to stop at the field's length instead of
    // looking for a terminator.
    std::memset(sender, 'e', sizeof sender);
    AutomationResultInputs in;
    in.senderError = sender;
    AutomationResult r{};
    FillAutomationResult(r, 4, in);
    EXPECT_EQ(std::strlen(r.message), sizeof sender);
}

}  // namespace
