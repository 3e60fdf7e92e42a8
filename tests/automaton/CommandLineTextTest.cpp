/*
 * Checks how scenario lines are turned into text, both as one plain string and as coloured runs
 * for drawing, along with the duration and title formatting they sit beside. Lines are built from
 * zeroed memory by small helpers, so a test sets only the fields it cares about and the others
 * read as empty. The large table pairs a line and its options with the exact expected string,
 * including doubled and trailing blanks. The run tests then cover what the drawn form does
 * differently from the plain one.
 */
#include "automaton/CommandLineText.h"
#include "automaton/ScenarioDocument.h"
#include "automaton/FormatDuration.h"
#include "automaton/StatisticNames.h"
#include "automation/AutomationCodes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <cstring>
#include <functional>
#include <string>

using namespace reruzoziz;

namespace {

// Zeroes the line first, which the other helpers rely on, and calls `fill` last. The comment is
// cut to one byte less than its field, so it stays terminated; a test that needs an unterminated
// one has to write it directly.
ScenarioLine lineOf(std::int32_t code, bool sender, const std::function<void(AutomationCommandParams&)>& fill = {},
                    const char* comment = "") {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = code;
    l.isSenderPart = sender ? 1 : 0;
    std::strncpy(l.comment, comment, sizeof l.comment - 1);
    if (fill) fill(l.command.params);
    return l;
}

// Copies no terminator. A shorter text ends at the zeros already in the field, so this works on a
// fresh line but would leave old characters behind in a used one. A text of N or more bytes fills
// the field completely.
template <std::size_t N>
void set(char (&field)[N], const char* text) {
    std::memcpy(field, text, std::min(std::strlen(text), N));
}

// Takes connection numbers as they are shown, from 1 to 16: {1, 3} sets flags[0] and flags[2] and
// prints as "#01 #03". A 0 or a 17 would write outside the array.
void select(std::int32_t (&flags)[16], std::initializer_list<int> numbers) {
    for (int n : numbers) flags[n - 1] = 1;
}

// A complete start command that cases use as it is or change through the returned reference. Two
// values do not print as stored: DSCP 46 appears in hexadecimal as 2E, and the duration 90000,
// which is 86400 + 3600 seconds, appears as 01:00:00 because the whole day is not shown.
StartConnectionsParams& startParams(AutomationCommandParams& p) {
    auto& s = p.startConnections;
    select(s.connection, {1, 3});
    set(s.host, "10.0.0.2");
    s.port = 5001;
    set(s.protocol, "UDP");
    s.meanThroughput = 1000;
    s.packetSize = 1400;
    s.interPacketDelay = 10;
    s.dscp = 46;
    s.volume = 10;
    set(s.volumeUnit, "MB");
    s.duration = 90000;
    return s;
}

// One row of the table; a row that gives no options gets the default ones, which print kb/s and
// UTC.
struct TextCase {
    const char* name;
    ScenarioLine line;
    const char* text;
    LineTextOptions options = {};
};

// Without this, GoogleTest would dump the bytes of the whole line when a case fails.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class LineText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LineText, PlainText) { EXPECT_EQ(GetLineText(GetParam().line, GetParam().options), GetParam().text); }

// The first flag selects local time over UTC, the second Kib/s over kb/s, as the expected texts
// show.
constexpr LineTextOptions kUtcBinary{false, true};
constexpr LineTextOptions kLocalDecimal{true, false};

// The expected strings are exact, so a change in spacing fails here. The last two rows put a code
// on the wrong side: a sender line with a receiver code reads "Error", while a receiver line with
// a sender code gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    Codes, LineText,
    ::testing::Values(
        TextCase{"s00_comment", lineOf(S_COMMENTS, true, {}, "hello"), "-- hello"},
        TextCase{"placeholder", lineOf(kPlaceholderCode, true, {}, "Double click here to insert a new command line"),
                 "-- Double click here to insert a new command line"},
        TextCase{"s01_end_repeat", lineOf(S_END_REPEAT, true), "END REPEAT"},
        TextCase{"s02_load_new", lineOf(S_LOAD_CONTEXT, true, [](auto& p) { p.loadContext.mode = 1; }),
                 "LOAD CONTEXT: NEW"},
        TextCase{"s02_load_path", lineOf(S_LOAD_CONTEXT, true, [](auto& p) { set(p.loadContext.path, "/c/x.Ctx"); }),
                 "LOAD CONTEXT:/c/x.Ctx"},
        TextCase{"s03_register",
                 lineOf(S_REGISTER_STATISTICS, true,
                        [](auto& p) {
                            auto& r = p.registerStatistics;
                            // Connections 1 and 2 are chosen by number, whereas the statistics
                            // below are set by index.
                            select(r.connection, {1, 2});
                            r.statistic[0] = r.statistic[10] = 1;
                            // Only a flag of exactly 1 selects a statistic: index 5 holds 2 and is
                            // missing from the text, while 0 and 10 give "Tx Throughput" and
                            // "RTT".
                            r.statistic[5] = 2;
                            set(r.file, "s.txt");
                            r.maxSizeMB = 5;
                        }),
                 "REGISTER STATISTICS FOR CONNECTION(S) #01 #02 DATA \"Tx Throughput\" \"RTT\" FILENAME s.txt "
                 "MAXSIZE(in MB) 5"},
        TextCase{"s04_repeat", lineOf(S_REPEAT, true, [](auto& p) { p.repeat.count = 5; }), "REPEAT 5 TIME(S)"},
        TextCase{"s05_columns",
                 lineOf(S_SELECT_COLUMNS, true,
                        [](auto& p) {
                            // 0, 4 and 12 have names; -1, 40 and -2 print nothing and do not end
                            // the list, so 12 is still found after the first -1. The two blanks
                            // between names are part of the expected text.
                            const std::int32_t c[7] = {0, 4, -1, 12, -1, 40, -2};
                            std::memcpy(p.selectColumns.column, c, sizeof c);
                        }),
                 "SELECT STATISTICS COLUMNS \"Tx Throughput\"  \"Rx Throughput\"  \"Seq. Num. Errors\" "},
        TextCase{"s06_interface",
                 lineOf(S_SELECT_INTERFACE, true,
                        [](auto& p) {
                            // The list ends in a blank of its own, which is why two blanks stand
                            // before IPVERSION.
                            select(p.selectInterface.connection, {1});
                            set(p.selectInterface.ipVersion, "IPv6");
                            set(p.selectInterface.localAddress, "fd00::2");
                        }),
                 "SELECT INTERFACE FOR CONNECTION(S)#01  IPVERSION IPv6 LOCAL IPADDRESS fd00::2"},
        TextCase{"s07_sampling", lineOf(S_SET_SPECIFIC_PARAMETERS, true, [](auto& p) { p.specific.samplingPeriod = 5; }),
                 "SET SPECIFIC PARAMETERS:THROUGHPUT SAMPLING PERIOD 5 second(s)"},
        TextCase{"s08_start", lineOf(S_SET_AND_START_CONNECTIONS, true, [](auto& p) { startParams(p); }),
                 "SET AND START CONNECTION(S)#01 #03 GOING TO 10.0.0.2 PORT 5001 PROTOCOL UDP MEAN THROUGHPUT 1000 "
                 "kb/s PACKET SIZE 1400 bytes INTERPACKETDELAY 10 ms DSCP 2E VOLUME 10 MB DURATION 01:00:00"},
        TextCase{"s08_start_icmp_adjust",
                 lineOf(S_SET_AND_START_CONNECTIONS, true,
                        [](auto& p) {
                            auto& s = startParams(p);
                            // Fills four bytes and overwrites the zero after "UDP", so the text
                            // must be read within the field's width.
                            std::memcpy(s.protocol, "ICMP", 4);
                            // With this flag set, the delay of 10 ms that startParams gives is no
                            // longer in the text.
                            s.adjustDataSize = 1;
                            // A DSCP of -1 and a duration of 0 mean "not given": keyword and value
                            // both disappear. The binary option changes only the throughput unit,
                            // since "MB" is text stored in the line.
                            s.dscp = -1;
                            s.duration = 0;
                        }),
                 "SET AND START CONNECTION(S)#01 #03 GOING TO 10.0.0.2 PORT 5001 PROTOCOL ICMP MEAN THROUGHPUT 1000 "
                 "Kib/s PACKET SIZE 1400 bytes VOLUME 10 MB",
                 kUtcBinary},
        TextCase{"s09_enable", lineOf(S_ENABLE_STATISTICS_EXPORT, true), "ENABLE STATISTICS EXPORT"},
        TextCase{"s10_stop_all", lineOf(S_STOP_ALL_CONNECTIONS, true), "STOP ALL CONNECTIONS"},
        TextCase{"s11_stop", lineOf(S_STOP_CONNECTIONS, true, [](auto& p) { select(p.stopConnections.connection, {1, 3}); }),
                 "STOP CONNECTION(S)#01 #03 "},
        TextCase{"s12_disable", lineOf(S_DISABLE_STATISTICS_EXPORT, true), "DISABLE STATISTICS EXPORT"},
        TextCase{"s13_stop_scenario", lineOf(S_STOP_SCENARIO, true), "STOP SCENARIO"},
        TextCase{"s14_wait_duration",
                 lineOf(S_WAIT, true,
                        [](auto& p) {
                            // Kind 16 prints the time alone, with no date and no time zone; the
                            // blank at the end belongs to it.
                            p.wait.kind = 16;
                            p.wait.minute = 1;
                            p.wait.second = 30;
                        }),
                 "WAIT 00:01:30 "},
        TextCase{"s14_wait_date",
                 lineOf(S_WAIT, true, [](auto& p) { p.wait = {28, 12, 2026, 25, 8, 30, 0}; }),
                 "WAIT 12/25/2026  08:30:00 (Local Time)", kLocalDecimal},
        TextCase{"s15_launch",
                 lineOf(S_LAUNCH_EXTERNAL_APPLICATION, true,
                        [](auto& p) { set(p.externalApplication.commandLine, "xterm -e top"); }),
                 "LAUNCH EXTERNAL APPLICATION USING COMMANDLINExterm -e top"},
        TextCase{"r16_comment", lineOf(R_COMMENTS, false, {}, "rc"), "-- rc"},
        TextCase{"r17_end_repeat", lineOf(R_END_REPEAT, false), "END REPEAT"},
        TextCase{"r18_load_other_mode", lineOf(R_LOAD_CONTEXT, false, [](auto& p) { p.loadContext.mode = 7; }),
                 "LOAD CONTEXT:"},
        TextCase{"r19_register_unquoted",
                 lineOf(R_REGISTER_STATISTICS, false,
                        [](auto& p) {
                            auto& r = p.registerStatistics;
                            select(r.connection, {3});
                            // On a receiver line the plain text gives the names without quotes,
                            // unlike the sender's line above and unlike the drawn form tested
                            // below.
                            r.statistic[2] = r.statistic[11] = 1;
                            set(r.file, "r.txt");
                            r.maxSizeMB = 1;
                        }),
                 "REGISTER STATISTICS FOR CONNECTION(S) #03 DATA Tx Volume Jitter FILENAME r.txt MAXSIZE(in MB) 1"},
        TextCase{"r20_repeat", lineOf(R_REPEAT, false, [](auto& p) { p.repeat.count = 12; }), "REPEAT 12 TIME(S)"},
        TextCase{"r21_columns",
                 lineOf(R_SELECT_COLUMNS, false,
                        [](auto& p) {
                            // 1 and 8 give the two names; the -1 between them is skipped, and the
                            // two 3s in the last places leave nothing in the text.
                            const std::int32_t c[7] = {1, -1, 8, -1, -1, 3, 3};
                            std::memcpy(p.selectColumns.column, c, sizeof c);
                        }),
                 "SELECT STATISTICS COLUMNS \"Tx Pkts Throughput\"  \"Data Not Echoed\" "},
        TextCase{"r22_interface", lineOf(R_SELECT_INTERFACE, false, [](auto& p) { set(p.selectInterface.ipVersion, "IPv4"); }),
                 "SELECT INTERFACE FOR CONNECTION(S) IPVERSION IPv4"},
        TextCase{"r23_set_generator",
                 lineOf(R_SET_CONNECTIONS, false,
                        [](auto& p) {
                            auto& s = p.setConnections;
                            select(s.connection, {2});
                            set(s.host, "ANY_ADDRESS");
                            s.port = 2009;
                            set(s.protocol, "TCP");
                            // Mode 4 prints as "Generator" and shows both the packet size and the
                            // delay.
                            s.workingMode = 4;
                            s.packetSize = 512;
                            s.interPacketDelay = 5;
                        }),
                 "SET CONNECTION(S)#02 COMING FROM ANY_ADDRESS PORT 2009 PROTOCOL TCP MODE Generator PACKET SIZE 512 "
                 "bytes INTERPACKETDELAY 5 ms"},
        TextCase{"r23_set_echoer_file",
                 lineOf(R_SET_CONNECTIONS, false,
                        [](auto& p) {
                            select(p.setConnections.connection, {2});
                            // Mode 3 prints as "Echoer File" and shows the file name, but not the
                            // delay, although it is set to 5. Host, port and protocol are left at
                            // zero and drop out together with their keywords.
                            p.setConnections.workingMode = 3;
                            p.setConnections.interPacketDelay = 5;
                            set(p.setConnections.file, "echo.bin");
                        }),
                 "SET CONNECTION(S)#02  MODE Echoer File FILENAME echo.bin"},
        TextCase{"r24_refresh", lineOf(R_SET_SPECIFIC_PARAMETERS, false, [](auto& p) { p.specific.refreshTime = 2; }),
                 "SET SPECIFIC PARAMETERS:REFRESH TIME 2 second(s)"},
        TextCase{"r25_start_with_comment", lineOf(R_START_RECEIVER, false, {}, "go"), "START RECEIVER-- go"},
        TextCase{"r26_enable", lineOf(R_ENABLE_STATISTICS_EXPORT, false), "ENABLE STATISTICS EXPORT"},
        TextCase{"r27_stop", lineOf(R_STOP_RECEIVER, false), "STOP RECEIVER"},
        TextCase{"r28_disable", lineOf(R_DISABLE_STATISTICS_EXPORT, false), "DISABLE STATISTICS EXPORT"},
        TextCase{"r29_stop_scenario", lineOf(R_STOP_SCENARIO, false), "STOP SCENARIO"},
        TextCase{"r30_wait_utc", lineOf(R_WAIT, false, [](auto& p) { p.wait = {30, 0, 0, 0, 10, 0, 0}; }),
                 "WAIT 10:00:00 (UTC Time)", kUtcBinary},
        TextCase{"r30_wait_days", lineOf(R_WAIT, false, [](auto& p) { p.wait = {29, 0, 0, 2, 1, 2, 3}; }),
                 "WAIT 2 Day(s) 01:02:03 "},
        TextCase{"r31_launch", lineOf(R_LAUNCH_EXTERNAL_APPLICATION, false), "LAUNCH EXTERNAL APPLICATION USING COMMANDLINE"},
        TextCase{"sender_line_receiver_code", lineOf(R_START_RECEIVER, true), "Error"},
        TextCase{"receiver_line_sender_code", lineOf(S_STOP_ALL_CONNECTIONS, false), ""}),
    [](const auto& info) { return std::string(info.param.name); });

using Runs = std::vector<TextRun>;
// Short names keep the expected runs below readable as text and colour pairs.
constexpr auto K = RunColour::Keyword;
constexpr auto V = RunColour::Value;

// The drawn line has no packet size, although startParams sets 1400 and the plain text of the same
// command prints it. Number and unit share one run, and the comment follows as a run of its own.
TEST(LineRuns, StartLineShowsWhatTheRegulatorUses) {
    const ScenarioLine l = lineOf(S_SET_AND_START_CONNECTIONS, true, [](auto& p) { startParams(p); }, "note");
    const Runs want{{"SET AND START CONNECTION(S)", K}, {"#01 #03 ", V},       {"GOING TO", K},
                    {"10.0.0.2", V},                    {"PORT", K},           {"5001", V},
                    {"PROTOCOL", K},                    {"UDP", V},            {"MEAN THROUGHPUT", K},
                    {"1000 kb/s", V},                   {"INTERPACKETDELAY", K}, {"10 ms", V},
                    {"DSCP", K},                        {"2E", V},             {"VOLUME", K},
                    {"10 MB", V},                       {"DURATION", K},       {"01:00:00", V},
                    {"-- note", RunColour::Comment}};
    EXPECT_EQ(CommandLineRuns(l, {}, false, {}), want);
}

// The names are quoted here, whereas the plain text of the same command leaves them bare. No
// connection, file or size is set, yet eight runs come back, so empty values do not shift the
// positions checked below.
TEST(LineRuns, ReceiverRegisterIsDrawnQuoted) {
    const ScenarioLine l = lineOf(R_REGISTER_STATISTICS, false, [](auto& p) {
        p.registerStatistics.statistic[2] = p.registerStatistics.statistic[11] = 1;
    });
    const Runs runs = DrawCommandParameters(l, {}, false, {});
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[3], (TextRun{"\"Tx Volume\" \"Jitter\" ", V}));
    EXPECT_EQ(runs[6], (TextRun{"MAXSIZE(in MB) ", K}));
}

// This keyword starts with a blank, unlike the one on the start line, and a delay of 0 is still
// drawn in mode 4.
TEST(LineRuns, SetConnectionsDelayKeywordKeepsItsBlank) {
    const ScenarioLine l = lineOf(R_SET_CONNECTIONS, false, [](auto& p) {
        p.setConnections.workingMode = 4;
        p.setConnections.interPacketDelay = 0;
    });
    const Runs runs = DrawCommandParameters(l, {}, false, {});
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1], (TextRun{"MODE", K}));
    EXPECT_EQ(runs[3], (TextRun{" INTERPACKETDELAY", K}));
}

TEST(LineRuns, WaitProgressOnlyOnTheHighlightedExecutingLine) {
    // 1 minute 30 is 90000 ms, which matches the 5000 elapsed plus 85000 remaining in the progress
    // below; the latter prints as "1 mn 25 s".
    const ScenarioLine l = lineOf(S_WAIT, true, [](auto& p) { p.wait = {16, 0, 0, 0, 0, 1, 30}; });
    const WaitProgress wait{true, 5000, 85000};
    EXPECT_EQ(DrawCommandParameters(l, {}, true, wait), (Runs{{"00:01:30 (Elapsed: 5 s / Remaining: 1 mn 25 s)", V}}));
    // Taking away either condition, the highlight here or the running wait in the next check,
    // brings back the plain duration.
    EXPECT_EQ(DrawCommandParameters(l, {}, false, wait), (Runs{{"00:01:30 ", V}}));
    EXPECT_EQ(DrawCommandParameters(l, {}, true, {}), (Runs{{"00:01:30 ", V}}));
    // The fields after the kind are month, year, day, hour, minute and second, so 1, 2027, 2
    // becomes 01/02/2027. A dated wait shows no progress, even when highlighted and running.
    const ScenarioLine dated = lineOf(S_WAIT, true, [](auto& p) { p.wait = {28, 1, 2027, 2, 3, 4, 5}; });
    EXPECT_EQ(DrawCommandParameters(dated, {}, true, wait), (Runs{{"01/02/2027 ", V}, {"03:04:05 (UTC Time)", V}}));
    EXPECT_EQ(DrawCommandParameters(dated, kLocalDecimal, true, wait),
              (Runs{{"01/02/2027 ", V}, {"03:04:05 (Local Time)", V}}));
}

TEST(LineRuns, CommentLinesAndErrorKeyword) {
    EXPECT_EQ(CommandLineRuns(lineOf(R_COMMENTS, false, {}, "x"), {}, false, {}),
              (Runs{{"-- x", RunColour::Comment}}));
    // The wrong-side code gives a single run in the keyword colour, so an error looks like a
    // command and not like a comment.
    EXPECT_EQ(CommandLineRuns(lineOf(R_STOP_RECEIVER, true), {}, false, {}), (Runs{{"Error", K}}));
    EXPECT_EQ(lineTextX(3), 170);
}

// Both texts begin the same way; the longer one adds the hint about the edit menu.
TEST(LineText, PlaceholderInvitesByPartContent) {
    EXPECT_EQ(GetLineText(makePlaceholderLine(true, false), {}), "-- Double click here to insert a new command line");
    EXPECT_EQ(GetLineText(makePlaceholderLine(false, true), {}),
              "-- Double click here to insert a new command line or right-click on the command line to access the "
              "edit menu");
}

// Comments change from green to white when the second argument is true.
TEST(LineRuns, Colours) {
    EXPECT_EQ(runRgb(K, false), (Rgb{0, 0, 128}));
    EXPECT_EQ(runRgb(V, false), (Rgb{0, 0, 0}));
    EXPECT_EQ(runRgb(RunColour::Comment, false), (Rgb{0, 192, 0}));
    EXPECT_EQ(runRgb(RunColour::Comment, true), (Rgb{255, 255, 255}));
}

// Neither field contains a zero byte, so a reader that looked for a terminator would run on into
// the memory behind it. The lengths of 255 and 256 in the expected text are the full widths of the
// two fields.
TEST(LineText, UnterminatedFieldsAreReadWithinTheirWidth) {
    ScenarioLine l = lineOf(S_LAUNCH_EXTERNAL_APPLICATION, true);
    std::memset(l.command.params.externalApplication.commandLine, 'c', 255);
    std::memset(l.comment, 'm', sizeof l.comment);
    const std::string t = GetLineText(l, {});
    EXPECT_EQ(t, "LAUNCH EXTERNAL APPLICATION USING COMMANDLINE" + std::string(255, 'c') + "-- " + std::string(256, 'm'));
}

// The milliseconds are 64 bits wide because some cases do not fit into 32.
struct DurationCase {
    const char* name;
    std::int64_t ms;
    const char* text;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class Duration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Duration, Text) { EXPECT_EQ(FormatDuration(GetParam().ms), GetParam().text); }

// Values are cut, not rounded: 59999 ms gives "59 s". From one hour on the seconds are dropped,
// exactly 24 h is still written out, and 25 h gives ">24 h". 4294968296 is 2^32 + 1000, so a
// conversion to 32 bits would wrongly read "1 s"; 2147483648 would turn negative in a signed one.
INSTANTIATE_TEST_SUITE_P(Values, Duration,
                         ::testing::Values(DurationCase{"zero", 0, "0 ms"}, DurationCase{"under_second", 999, "999 ms"},
                                           DurationCase{"one_second", 1000, "1 s"}, DurationCase{"s59", 59999, "59 s"},
                                           DurationCase{"minute", 60000, "1 mn 00 s"},
                                           DurationCase{"minute_one", 61000, "1 mn 01 s"},
                                           DurationCase{"under_hour", 3599999, "59 mn 59 s"},
                                           DurationCase{"hour", 3600000, "1 h 00 mn"},
                                           DurationCase{"hour_half", 5400000, "1 h 30 mn"},
                                           DurationCase{"day", 86400000, "24 h 00 mn"},
                                           DurationCase{"beyond", 90000000, ">24 h"},
                                           DurationCase{"int_limit", 2147483647, ">24 h"},
                                           DurationCase{"past_int_limit", 2147483648, ">24 h"},
                                           DurationCase{"past_uint_limit", 4294968296, ">24 h"},
                                           DurationCase{"longest_line", 193404524732467001, ">24 h"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line break between words becomes one blank, while a leading one vanishes without leaving a
// blank; a title with no break is unchanged.
TEST(SingleLineTitle, LineBreaks) {
    EXPECT_EQ(GetSingleLineTitle("Tx\nVolume"), "Tx Volume");
    EXPECT_EQ(GetSingleLineTitle("\nRTT"), "RTT");
    EXPECT_EQ(GetSingleLineTitle("Tx Throughput"), "Tx Throughput");
    EXPECT_EQ(GetSingleLineTitle(ReceiverStatisticNames[10]), "Volume To Send");
}

}  // namespace
