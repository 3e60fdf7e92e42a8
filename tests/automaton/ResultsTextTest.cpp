/*
 * Checks how an execution result becomes a line of text, how the lines of both parts become a
 * results file, and how that file reaches the disk. resultEntryText joins a result with its
 * scenario line and repeat state, resultsFileText adds times and section headings to the stored
 * entries, and writeResultsFile replaces the target as a whole. The text tests compare complete
 * strings, since the exact bytes, line ends included, are the contract.
 */
#include "RunnerTestSupport.h"
#include "TempEnv.h"
#include "automaton/ResultsText.h"

#include <gtest/gtest.h>
#include <QDir>
#include <cerrno>
#include <fstream>
#include <sstream>

using namespace reruzoziz;
using namespace runtest;

namespace {

AutomationResult result(char status, const char* message) {
    AutomationResult r{};
    r.status[0] = status;
    // snprintf cuts a long message to the field and still terminates it.
    std::snprintf(r.message, sizeof r.message, "%s", message);
    return r;
}

// The repeat view reads as depth, current pass, total passes, so {1, 2, 3} prints "02/03" and
// depth 0 prints no prefix. The number after it is the execution state, and the final flag leaves
// the prefix out.
TEST(ResultEntryText, KeywordsPrefixesAndExecutedTexts) {
    const AutomationResult ok = result('0', "Command successful");
    const ScenarioLine load = line(S_LOAD_CONTEXT);
    const ScenarioLine start = line(S_SET_AND_START_CONNECTIONS);
    const ScenarioLine endRepeat = line(S_END_REPEAT);
    const ScenarioLine wait = runtest::wait({16, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(resultEntryText(ok, &load, {}, 2, false), "LOAD CONTEXT: Command successful");
    EXPECT_EQ(resultEntryText(ok, &start, {1, 2, 3}, 2, false), "(Repeat - 02/03) SET AND START CONNECTION(S): Command successful");
    // END REPEAT shows the pass that just ended.
    EXPECT_EQ(resultEntryText(ok, &endRepeat, {1, 2, 3}, 2, false), "(Repeat - 01/03) END REPEAT: Instruction executed");
    EXPECT_EQ(resultEntryText(ok, &endRepeat, {}, 2, false), "END REPEAT: Instruction executed");
    EXPECT_EQ(resultEntryText(ok, &start, {1, 2, 3}, 2, true), "SET AND START CONNECTION(S): Command successful");
    // In a normal run a successful WAIT gets the fixed text, while in step mode, state 4, the
    // result's own message is kept. A failed one keeps its message in a normal run too.
    EXPECT_EQ(resultEntryText(ok, &wait, {}, 2, false), "WAIT: Instruction executed");
    EXPECT_EQ(resultEntryText(ok, &wait, {}, 4, false), "WAIT: Command successful");
    EXPECT_EQ(resultEntryText(result('1', "Specified time is older than current time"), &wait, {}, 2, false),
              "WAIT: Specified time is older than current time");
    // Without a scenario line there is neither keyword nor prefix, even inside a loop.
    EXPECT_EQ(resultEntryText(result('0', "-- Starting scenario execution"), nullptr, {1, 1, 1}, 2, false),
              "-- Starting scenario execution");
    const std::string longText(400, 'x');
    // 400 characters come out as 254, with no mark to show the cut.
    EXPECT_EQ(resultEntryText(result('2', longText.c_str()), nullptr, {}, 2, false), std::string(254, 'x'));
}

std::vector<ResultEntry> entries(std::initializer_list<std::pair<std::int64_t, const char*>> items) {
    std::vector<ResultEntry> v;
    for (const auto& [ms, text] : items) v.push_back({ms, text, false, false});
    return v;
}

// Milliseconds are padded to two digits, not three: 5 prints as "05", 0 as "00" and 123 as it is.
TEST(ResultsFileText, BothPartsUtc) {
    const auto sender = entries({{utcMs(2026, 3, 5, 14, 7, 9, 5), "-- Starting scenario execution"},
                                 {utcMs(2026, 3, 5, 14, 7, 10, 123), "WAIT: Instruction executed"}});
    const auto receiver = entries({{utcMs(2026, 12, 31, 23, 59, 59, 0), "STOP RECEIVER: Command successful"}});
    EXPECT_EQ(resultsFileText(sender, receiver, true, true, false),
              "-- Sender Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "03/05/2026 14:07:09.05\t-- Starting scenario execution\r\n"
              "03/05/2026 14:07:10.123\tWAIT: Instruction executed\r\n"
              "\r\n\r\n"
              "-- Receiver Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "12/31/2026 23:59:59.00\tSTOP RECEIVER: Command successful\r\n");
    // One part asked: only its section.
    EXPECT_EQ(resultsFileText(sender, receiver, false, false, false),
              "-- Receiver Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "12/31/2026 23:59:59.00\tSTOP RECEIVER: Command successful\r\n");
    // An empty part writes no section, even with both parts asked.
    EXPECT_EQ(resultsFileText({}, receiver, true, true, false), resultsFileText(sender, receiver, false, false, false));
    EXPECT_EQ(resultsFileText({}, {}, true, true, false), "");
}

TEST(ResultsFileText, LocalHeadingAndTimes) {
    const char* old = std::getenv("TZ");
    // Saved as a copy before setenv, which may invalidate the pointer. Afterwards the pointer
    // itself only tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Paris", 1);
    ::tzset();
    // Paris is two hours ahead of UTC in July, so 22:30 on the 1st must print as 00:30 on the 2nd,
    // moving the date as well as the hour.
    const auto sender = entries({{utcMs(2026, 7, 1, 22, 30, 0, 7), "A"}});
    const std::string text = resultsFileText(sender, {}, true, true, true);
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    // With both parts asked, the blank lines after the sender section are written even though the
    // receiver has no entries to follow them.
    EXPECT_EQ(text,
              "-- Sender Part Execution Results\r\n\r\n"
              "Local Date\\Time\tResults\r\n"
              "07/02/2026 00:30:00.07\tA\r\n"
              "\r\n\r\n");
}

TEST(WriteResultsFile, ReplacesWholeAndLeavesNoTemporaryFile) {
    fmtest::TempEnv env;
    const std::string path = env.file("Test_Results.txt");
    ASSERT_TRUE(writeResultsFile(path, std::string(10000, 'a')));
    // Much shorter than the first text, so any bytes left from the 10000 would show up in the
    // comparison.
    ASSERT_TRUE(writeResultsFile(path, "short\r\n"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "short\r\n");
    EXPECT_EQ(QDir(QString::fromStdString(env.path())).entryList(QDir::Files).size(), 1);
    // Missing directories are not created, and the call reports failure through its return value.
    EXPECT_FALSE(writeResultsFile(env.file("missing/dir/x.txt"), "x"));
    EXPECT_FALSE(writeResultsFile("", "x"));
}

// A name whose last part leaves no room for a decorated temporary name is written all the same;
// a failure says why.
TEST(WriteResultsFile, LongNameIsWrittenAndAFailureGivesItsReason) {
    fmtest::TempEnv env;
    // 250 characters fit the usual limit of 255 bytes for a name, but leave only five for anything
    // added to it.
    const std::string path = env.file(std::string(250, 'r'));
    // Starts at -1 to prove that success sets the error to 0 instead of leaving it alone.
    int error = -1;
    ASSERT_TRUE(writeResultsFile(path, "results\r\n", &error));
    EXPECT_EQ(error, 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "results\r\n");
    // Hidden files are counted too, so a leftover temporary file whose name starts with a dot
    // would be noticed.
    EXPECT_EQ(QDir(QString::fromStdString(env.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(writeResultsFile(env.file("missing/x.txt"), "x", &error));
    EXPECT_EQ(error, ENOENT);
    // One byte over the limit, so the target name itself is impossible and the system's reason
    // must reach the caller.
    EXPECT_FALSE(writeResultsFile(env.file(std::string(256, 'r')), "x", &error));
    EXPECT_EQ(error, ENAMETOOLONG);
}

}  // namespace
