/*
 * Checks the editing forms for scenario commands and the two operations on command lists, without
 * any window. A form's check returns message ids, fill writes its values into a command's
 * parameter block, and load reads a line back into the form. Most form tests go through filled,
 * which starts from an all-zero line, so a field the form leaves alone can be told from one it
 * writes. The later tests cover inserting and modifying lines, then moving absolute waits to a new
 * start date while keeping the intervals between them.
 */
#include "automaton/CommandEdit.h"
#include "automaton/ConnectionPanelForms.h"
#include "automaton/SmallPanelForms.h"
#include "automaton/StatisticsPanelForms.h"
#include "automaton/WaitShift.h"
#include "automation/AutomationCodes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace reruzoziz;

namespace {

// Clearing the whole object, padding included, is what lets the tests compare complete lines with
// memcmp.
ScenarioLine zeroLine(std::int32_t code = 0) {
    ScenarioLine line;
    std::memset(&line, 0, sizeof line);
    line.command.code = code;
    return line;
}

// Only fill is called here, not check, so a test that wants valid input has to call check itself.
template <class Form>
ScenarioLine filled(const Form& form, std::int32_t code) {
    ScenarioLine line = zeroLine(code);
    form.fill(line.command.params);
    return line;
}

// Connection numbers start at 1 and array positions at 0, so only({3}) sets boxes[2]. A 0 would
// turn into a huge index, so it must not be passed.
ConnectionBoxes only(std::initializer_list<int> numbers) {
    ConnectionBoxes boxes{};
    for (const int n : numbers) boxes[static_cast<std::size_t>(n - 1)] = true;
    return boxes;
}

// The comparison covers the complete line, so any stray write by fill fails the test. Apart from
// the ticked connection and the code, only dscp and interPacketDelay differ from zero: left empty,
// they are stored as -1, because 0 is a real value for both.
TEST(StartCnxForm, ConnectionThreeAloneKeepsEverythingElse) {
    StartCnxForm form;
    form.connections = only({3});
    EXPECT_TRUE(form.check().empty());
    const ScenarioLine line = filled(form, S_SET_AND_START_CONNECTIONS);
    const StartConnectionsParams& p = line.command.params.startConnections;
    ScenarioLine expected = zeroLine(S_SET_AND_START_CONNECTIONS);
    expected.command.params.startConnections.connection[2] = 1;
    expected.command.params.startConnections.dscp = -1;
    expected.command.params.startConnections.interPacketDelay = -1;
    EXPECT_EQ(std::memcmp(&line, &expected, sizeof line), 0);
    EXPECT_EQ(p.dscp, -1);
}

// Volume, port and throughput are filled in on purpose: check still passes, and fill drops them
// for ICMP by writing zeros. The name is compared as four bytes, without relying on a terminating
// zero after it.
TEST(StartCnxForm, IcmpFillsTheFourProtocolBytesAndDropsVolumePortThroughput) {
    StartCnxForm form;
    form.connections = only({1});
    form.protocol = kProtocolIcmp;
    form.port = "80";
    form.volumeOn = true;
    form.volume = "50";
    form.throughputOn = true;
    form.throughput = "100";
    EXPECT_TRUE(form.check().empty());
    // Binding the reference to a member of the returned temporary keeps the whole line alive until
    // the end of the scope, so p stays valid. The same pattern is used throughout these tests.
    const StartConnectionsParams& p = filled(form, 8).command.params.startConnections;
    EXPECT_EQ(std::memcmp(p.protocol, "ICMP", 4), 0);
    EXPECT_EQ(p.volume, 0);
    EXPECT_EQ(p.port, 0);
    EXPECT_EQ(p.meanThroughput, 0);
    EXPECT_EQ(p.volumeUnit[0], '\0');
}

TEST(StartCnxForm, ValuesAsWritten) {
    struct Case {
        const char* what;
        std::function<void(StartCnxForm&)> set;
        std::function<void(const StartConnectionsParams&)> expect;
    };
    // The DSCP text is hexadecimal in either letter case: "2e" is 2 * 16 + 14 = 46. Text that is
    // not hexadecimal, such as "1G", raises no message and is stored as -1, the same as an empty
    // field. A delay of "0" is stored as 0 and so stays distinct from an empty one.
    const Case cases[] = {
        {"dscp 2E", [](StartCnxForm& f) { f.dscp = "2e"; }, [](auto& p) { EXPECT_EQ(p.dscp, 46); }},
        {"dscp 00", [](StartCnxForm& f) { f.dscp = "00"; }, [](auto& p) { EXPECT_EQ(p.dscp, 0); }},
        {"dscp bad", [](StartCnxForm& f) { f.dscp = "1G"; }, [](auto& p) { EXPECT_EQ(p.dscp, -1); }},
        {"MiB writes MB",
         [](StartCnxForm& f) {
             f.volumeOn = true;
             f.volume = "5";
             f.unit = 2;
         },
         [](auto& p) {
             EXPECT_STREQ(p.volumeUnit, "MB");
             EXPECT_EQ(p.volume, 5);
         }},
        {"duration 01:30:00",
         [](StartCnxForm& f) {
             f.durationOn = true;
             f.durationSeconds = 5400;
         },
         [](auto& p) { EXPECT_EQ(p.duration, 5400); }},
        {"TCP with its zero", [](StartCnxForm& f) { f.protocol = 1; },
         [](auto& p) { EXPECT_EQ(std::memcmp(p.protocol, "TCP", 4), 0); }},
        {"throughput, delay adjustable",
         [](StartCnxForm& f) {
             f.throughputOn = true;
             f.throughput = "64";
             f.adjustDataSize = false;
             f.delay = "0";
         },
         [](auto& p) {
             EXPECT_EQ(p.meanThroughput, 64);
             EXPECT_EQ(p.adjustDataSize, 0);
             EXPECT_EQ(p.interPacketDelay, 0);
         }},
    };
    // A fresh form per case keeps settings from leaking into the next one, and the ticked
    // connection is there so that check can pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartCnxForm form;
        form.connections = only({2});
        c.set(form);
        EXPECT_TRUE(form.check().empty());
        c.expect(filled(form, 8).command.params.startConnections);
    }
}

TEST(StartCnxForm, ChecksStopAtTheFirstFailure) {
    struct Case {
        std::function<void(StartCnxForm&)> set;
        int id;
    };
    // The rows follow the order of the checks: connection, port, volume, duration, throughput,
    // packet size, delay. Rows with two faults prove the order. With port "70000" and a volume
    // switched on but empty, only the port message comes back. An optional value that is switched
    // on must be present and above zero.
    const Case cases[] = {
        {[](StartCnxForm& f) { f.connections = {}; f.port = "0"; }, kMsgSelectConnection},
        {[](StartCnxForm& f) { f.port = "70000"; f.volumeOn = true; }, kMsgPort},
        {[](StartCnxForm& f) { f.volumeOn = true; }, kMsgVolumeMissing},
        {[](StartCnxForm& f) { f.volumeOn = true; f.volume = "0"; }, kMsgVolumeZero},
        {[](StartCnxForm& f) { f.durationOn = true; }, kMsgDurationZero},
        {[](StartCnxForm& f) { f.throughputOn = true; }, kMsgThroughputMissing},
        {[](StartCnxForm& f) { f.throughputOn = true; f.throughput = "0"; }, kMsgThroughputZero},
        {[](StartCnxForm& f) { f.dataSize = "65536"; f.delay = "-1"; }, kMsgPacketSize},
        {[](StartCnxForm& f) { f.delay = "-1"; }, kMsgInterPacketDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        StartCnxForm form;
        form.connections = only({1});
        c.set(form);
        EXPECT_EQ(form.check(), std::vector<int>{c.id});
    }
}

// Connections 1 and 16 are the two ends of the range, so an index that is off by one would show up
// in the round trip.
TEST(StartCnxForm, LoadsWhatItWroteAndOnlyCodeEight) {
    StartCnxForm form;
    form.connections = only({1, 16});
    form.host = "example.test";
    form.port = "5001";
    form.protocol = 2;
    form.dscp = "2E";
    form.volumeOn = true;
    form.volume = "12";
    form.unit = 4;
    form.dataSize = "1400";
    form.delay = "10";
    ScenarioLine line = filled(form, S_SET_AND_START_CONNECTIONS);
    StartCnxForm back;
    back.load(line);
    EXPECT_EQ(back.connections, form.connections);
    EXPECT_EQ(back.host, "example.test");
    EXPECT_EQ(back.port, "5001");
    EXPECT_EQ(back.protocol, 2);
    EXPECT_EQ(back.dscp, "2E");
    EXPECT_TRUE(back.volumeOn);
    EXPECT_EQ(back.unit, 4);
    EXPECT_EQ(back.delay, "10");

    // With the volume cleared and a duration present, load switches the duration on. The form
    // holds a time of day, so whole days drop out: 90,000 - 86,400 = 3,600.
    line.command.params.startConnections.volume = 0;
    line.command.params.startConnections.duration = 90000;
    StartCnxForm wrapped;
    wrapped.load(line);
    EXPECT_TRUE(wrapped.durationOn);
    EXPECT_EQ(wrapped.durationSeconds, 3600);  // 90,000 s shows 01:00:00

    // The parameters still hold a host and connections, but the code now belongs to another
    // command, so load has to leave the form at its defaults instead of reading the block as its
    // own.
    line.command.code = S_STOP_CONNECTIONS;
    StartCnxForm untouched;
    untouched.load(line);
    EXPECT_EQ(untouched.host, "");
    EXPECT_FALSE(anyChecked(untouched.connections));
}

TEST(SetCnxForm, WritesByMode) {
    struct Case {
        int mode;
        const char* delay;
        std::int32_t workingMode, interPacketDelay;
        const char* file;
    };
    // The stored working mode is the list position minus one, so position 0 is stored as -1. Only
    // the row for position 5 turns an empty delay into -1; the other rows store 0, even where "7"
    // was typed. The file path is set in every row but written only for position 4.
    const Case cases[] = {
        {1, "", 0, 0, ""},              // Absorber writes delay 0
        {5, "", 4, -1, ""},             // Generator with an empty delay
        {3, "", 2, 0, ""},              // Echoer
        {4, "7", 3, 0, "/tmp/echo"},    // Echoer File
        {0, "7", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetCnxForm form;
        form.connections = only({1});
        form.mode = c.mode;
        form.delay = c.delay;
        form.file = "/tmp/echo";
        // At position 0 nothing else in the form would count as a setting, so a host is given to
        // keep check from reporting an empty command.
        form.host = c.mode == 0 ? "h" : "";
        EXPECT_TRUE(form.check().empty());
        const SetConnectionsParams& p = filled(form, R_SET_CONNECTIONS).command.params.setConnections;
        EXPECT_EQ(p.workingMode, c.workingMode);
        EXPECT_EQ(p.interPacketDelay, c.interPacketDelay);
        EXPECT_STREQ(p.file, c.file);
        EXPECT_EQ(p.connection[0], 1);
    }
}

// Unlike the start form, this one gathers several messages in a single call. The second form shows
// that a missing connection does not hide the message for an empty command: with connection 1
// ticked only the latter is returned, with none ticked both are, in that order.
TEST(SetCnxForm, ChecksOneToThreeAllRunThenTheFirstOfTheRest) {
    SetCnxForm form;
    form.port = "0";
    form.throughputOn = true;  // hidden in "Absorber", still checked
    form.dataSize = "0";
    EXPECT_EQ(form.check(), (std::vector<int>{kMsgSelectConnection, kMsgPort, kMsgThroughputMissing}));
    SetCnxForm empty;
    empty.connections = only({1});
    EXPECT_EQ(empty.check(), std::vector<int>{kMsgSetConnectionsEmpty});
    empty.connections = {};
    EXPECT_EQ(empty.check(), (std::vector<int>{kMsgSelectConnection, kMsgSetConnectionsEmpty}));
}

// The line holds values this form cannot show. ICMP and working mode 9 both fall back to position
// 0, and a connection byte of 2 does not count as ticked, since only 1 does. Filling from the
// loaded form then writes the fallback values, so the original ones do not survive a load and
// save.
TEST(SetCnxForm, LoadedIcmpShowsNoneAndModeOutOfRangeShowsCurrent) {
    ScenarioLine line = zeroLine(R_SET_CONNECTIONS);
    std::memcpy(line.command.params.setConnections.protocol, "ICMP", 4);
    line.command.params.setConnections.workingMode = 9;
    line.command.params.setConnections.connection[1] = 2;
    SetCnxForm form;
    form.load(line);
    EXPECT_EQ(form.protocol, 0);
    EXPECT_EQ(form.mode, 0);
    EXPECT_FALSE(form.connections[1]);
    form.host = "x";
    const SetConnectionsParams& p = filled(form, R_SET_CONNECTIONS).command.params.setConnections;
    EXPECT_EQ(p.protocol[0], '\0');
    EXPECT_EQ(p.connection[1], 0);
}

// Connection n is stored at position n - 1, so 16 lands at 15 and 5 at 4.
TEST(SelectionForms, StopAndInterface) {
    StopCnxForm stop;
    EXPECT_EQ(stop.check(), std::vector<int>{kMsgSelectConnection});
    stop.connections = only({1, 16});
    const StopConnectionsParams& s = filled(stop, S_STOP_CONNECTIONS).command.params.stopConnections;
    EXPECT_EQ(s.connection[0], 1);
    EXPECT_EQ(s.connection[15], 1);
    EXPECT_EQ(s.connection[7], 0);

    SelectInterfaceForm iface;
    iface.ipv6 = true;
    iface.connections = only({5});
    const ScenarioLine line = filled(iface, S_SELECT_INTERFACE);
    EXPECT_STREQ(line.command.params.selectInterface.ipVersion, "IPv6");
    EXPECT_STREQ(line.command.params.selectInterface.localAddress, "");
    EXPECT_EQ(line.command.params.selectInterface.connection[4], 1);
    SelectInterfaceForm loaded;
    loaded.load(zeroLine(S_SELECT_INTERFACE));  // empty version shows IPv6
    EXPECT_TRUE(loaded.ipv6);
}

// Statistics are addressed by their position directly, while connection 2 is stored at position 1.
TEST(RegStatsForm, ReceiverLineAndChecks) {
    RegStatsForm form;
    form.statistics[12] = true;
    form.connections = only({2});
    form.file = "stats.log";
    form.maxSize = "10";
    EXPECT_TRUE(form.check().empty());
    const RegisterStatisticsParams& p = filled(form, R_REGISTER_STATISTICS).command.params.registerStatistics;
    EXPECT_EQ(p.statistic[12], 1);
    EXPECT_EQ(p.connection[1], 1);
    EXPECT_EQ(p.maxSizeMB, 10);
    // An empty size breaks two rules at once: the command is incomplete and the text is not an
    // integer. With the size valid again but no statistic chosen, only the first message remains.
    form.maxSize.clear();
    EXPECT_EQ(form.check(), (std::vector<int>{kMsgRegisterIncomplete, kMsgMaxSizeInteger}));
    form.maxSize = "5";
    form.statistics = {};
    EXPECT_EQ(form.check(), std::vector<int>{kMsgRegisterIncomplete});
}

TEST(SelectColumnsForm, ChosenColumnsLimitsAndLoad) {
    SelectColumnsForm receiver(false);
    // Positions in the available list change as columns are taken out, so the position is looked
    // up again for each name. A name that is not listed gives the position just past the end.
    const auto addByName = [](SelectColumnsForm& f, const std::string& name) {
        const auto& a = f.available();
        return f.add(static_cast<int>(std::find(a.begin(), a.end(), name) - a.begin()));
    };
    EXPECT_EQ(receiver.check(), std::vector<int>{kMsgSelectColumn});
    ASSERT_TRUE(addByName(receiver, "Rx Throughput"));
    ASSERT_TRUE(addByName(receiver, "Jitter"));
    const SelectColumnsParams& p = filled(receiver, R_SELECT_COLUMNS).command.params.selectColumns;
    // Columns are stored by code in the order they were chosen, and the unused slots of the seven
    // hold -1.
    const std::int32_t expected[7] = {4, 11, -1, -1, -1, -1, -1};
    EXPECT_EQ(std::memcmp(p.column, expected, sizeof expected), 0);

    SelectColumnsForm sender(true);
    // Adding an eighth column is allowed; the limit is reported by overLimit and check rather than
    // enforced by add. After position 7 is removed, 0 and 6 are the first and last entries, so
    // neither can move further outward.
    for (int i = 0; i < 8; ++i) sender.add(0);
    EXPECT_TRUE(sender.overLimit());
    EXPECT_EQ(sender.check(), std::vector<int>{kMsgMaxSevenItems});
    EXPECT_TRUE(sender.remove(7));
    EXPECT_FALSE(sender.overLimit());
    EXPECT_FALSE(sender.moveUp(0));
    EXPECT_FALSE(sender.moveDown(6));
    // A removed column has to return to its sorted place, not to the end of the list; the order
    // ignores letter case.
    EXPECT_TRUE(std::is_sorted(sender.available().begin(), sender.available().end(),
                               [](auto& a, auto& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }));

    ScenarioLine line = zeroLine(S_SELECT_COLUMNS);
    // Load keeps the stored order, so code 10 comes before code 0. The -1 in the middle is skipped
    // without ending the list, and 13 names no sender column and is dropped. Two chosen and 11
    // available make 13 columns, which fits codes 0 to 12.
    const std::int32_t columns[7] = {10, 0, -1, 13, -1, -1, -1};
    std::memcpy(line.command.params.selectColumns.column, columns, sizeof columns);
    // zeroLine leaves this flag at 0, the value receiver lines carry, so a sender line has to set
    // it.
    line.isSenderPart = 1;
    SelectColumnsForm loaded(true);
    loaded.load(line);
    EXPECT_EQ(loaded.chosen(), (std::vector<std::string>{"RTT", "Tx Throughput"}));
    EXPECT_EQ(std::count(loaded.available().begin(), loaded.available().end(), "RTT"), 0);
    EXPECT_EQ(loaded.available().size(), 11u);
}

// The helper lambdas run while the table is being built, so each row already holds the result of
// check and the loop only compares.
TEST(SmallForms, ChecksAsTheirTables) {
    struct Case {
        const char* what;
        std::vector<int> got;
        std::vector<int> expected;
    };
    const auto context = [](bool fresh, const char* path) {
        LoadContextForm f;
        f.newContext = fresh;
        f.path = path;
        return f.check();
    };
    const auto repeat = [](const char* c) {
        RepeatForm f;
        f.counter = c;
        return f.check();
    };
    const auto delay = [](bool sampling, const char* r, const char* s) {
        SetDelayForm f;
        f.samplingOn = sampling;
        f.refresh = r;
        f.sampling = s;
        return f.check();
    };
    // A fixed search path keeps the outcome independent of the PATH of whoever runs the tests.
    const auto launch = [](const char* line) {
        IPExtraForm f;
        f.commandLine = line;
        f.searchPath = "/usr/bin:/bin";
        return f.check();
    };
    // The context extension is case-sensitive in part: ".Ctx" passes and ".CTX" does not. It must
    // belong to the file name, so the dot in "/x.ctx/a" does not count. For a launch, only the
    // first word is looked up, so "-x" is no obstacle, and "/bin" is refused although it exists
    // because it is a folder.
    const Case cases[] = {
        {"new context", context(true, ""), {}},
        {"no file", context(false, ""), {kMsgContextFileName}},
        {".CTX", context(false, "/x/a.CTX"), {kMsgContextExtension}},
        {".Ctx", context(false, "/x/a.Ctx"), {}},
        {"dot in folder", context(false, "/x.ctx/a"), {kMsgContextExtension}},
        {"empty counter", repeat(""), {kMsgCounter}},
        {"counter 9999", repeat("9999"), {}},
        {"refresh 61", delay(false, "61", "0"), {kMsgRefreshTime}},
        {"sampling 15", delay(true, "", "15"), {}},
        {"sampling empty", delay(true, "5", ""), {kMsgSamplingPeriod}},
        {"/bin/true -x", launch("/bin/true -x"), {}},
        {"true on PATH", launch("true"), {}},
        {"missing", launch("/nonexistent/x"), {kMsgExternalExecutable}},
        {"a folder", launch("/bin"), {kMsgExternalExecutable}},
        {"empty alone", launch(""), {kMsgCommandLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

// An untouched context form stands for a new context, stored as mode 1 with an empty path. A
// refresh time that was never entered is stored as 0.
TEST(SmallForms, ArmsWritten) {
    LoadContextForm fresh;
    const LoadContextParams& c = filled(fresh, S_LOAD_CONTEXT).command.params.loadContext;
    EXPECT_EQ(c.mode, 1);
    EXPECT_STREQ(c.path, "");
    SetDelayForm delay;
    delay.samplingOn = true;
    delay.sampling = "15";
    const SpecificParams& s = filled(delay, S_SET_SPECIFIC_PARAMETERS).command.params.specific;
    EXPECT_EQ(s.samplingPeriod, 15);
    EXPECT_EQ(s.refreshTime, 0);
}

TEST(WaitForm, KindsWritten) {
    struct Case {
        WaitForm::Choice choice;
        bool timeOnly;
        WaitParams expected;
    };
    // In these initializers the month comes before the year. Time-only changes just the kind and
    // still stores the date. A period of 3 days and 3,600 s becomes day 3, hour 1, and a duration
    // of 45 s fills only the seconds.
    const Case cases[] = {
        {WaitForm::Choice::DateTime, false, {kWaitDateTime, 6, 2024, 15, 7, 30, 0}},
        {WaitForm::Choice::DateTime, true, {kWaitTimeOfDay, 6, 2024, 15, 7, 30, 0}},
        {WaitForm::Choice::Period, false, {kWaitPeriod, 0, 0, 3, 1, 0, 0}},
        {WaitForm::Choice::Duration, false, {kWaitDuration, 0, 0, 0, 0, 0, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.expected.kind));  // a packed field: copied, not bound
        // The second argument is seconds since midnight: 7 * 3600 + 30 * 60 = 27,000, or 07:30:00.
        WaitForm form = WaitForm::defaults({2024, 6, 15}, 7 * 3600 + 30 * 60);
        form.choice = c.choice;
        form.timeOnly = c.timeOnly;
        form.days = "3";
        form.periodTime = 3600;
        form.durationTime = 45;
        const ScenarioLine line = filled(form, S_WAIT);
        EXPECT_EQ(std::memcmp(&line.command.params.wait, &c.expected, sizeof c.expected), 0);
        // These defaults differ from the ones used above, so a matching choice and timeOnly must
        // come from load.
        WaitForm back = WaitForm::defaults({2000, 1, 1}, 0);
        back.load(line, {2030, 2, 2});
        EXPECT_EQ(back.choice, c.choice);
        EXPECT_EQ(back.timeOnly, c.timeOnly);
        const ScenarioLine again = filled(back, S_WAIT);
        EXPECT_EQ(static_cast<int>(again.command.params.wait.kind), static_cast<int>(c.expected.kind));
    }
    ScenarioLine bad = zeroLine(S_WAIT);
    // Month 13 is not a date, so load keeps the date and time the form already had.
    bad.command.params.wait = {kWaitDateTime, 13, 2024, 1, 0, 0, 0};
    WaitForm kept = WaitForm::defaults({2024, 6, 15}, 100);
    kept.load(bad, {2030, 2, 2});
    EXPECT_EQ(kept.date.year, 2024);
    EXPECT_EQ(kept.time, 100);
}

// The first argument picks the sender or receiver list, and the same number means different
// commands in each: 8 starts connections for the sender but sets delays for the receiver.
TEST(CommandEdit, PanelsAndCodes) {
    EXPECT_EQ(panelFor(true, 8), PanelKind::StartCnx);
    EXPECT_EQ(panelFor(false, 7), PanelKind::SetCnx);
    EXPECT_EQ(panelFor(false, 8), PanelKind::SetDelay);
    EXPECT_EQ(panelFor(false, 11), PanelKind::NoParameters);
    EXPECT_EQ(panelFor(true, 10), PanelKind::NoParameters);
    EXPECT_EQ(codeOfIndex(false, 11), R_STOP_RECEIVER);
    EXPECT_STREQ(commandListName(false, 7), "Set Connection(s)");
    EXPECT_STREQ(commandListName(true, 8), "Set and Start Connection(s)");
}

TEST(CommandEdit, InsertModifyAndRefusal) {
    std::vector<ScenarioLine> lines;
    int index = 0;
    // Inserting before position 0 has to work in an empty list too. A null callback is accepted
    // for commands without parameters.
    ASSERT_TRUE(applyCommandEdit(lines, index, EditAction::InsertBefore, true, 10, "first", nullptr));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].command.code, S_STOP_ALL_CONNECTIONS);
    EXPECT_STREQ(lines[0].comment, "first");

    index = 0;
    // A callback that returns false cancels the edit: the position stays at 0, and the size of 2
    // after the next insertion shows that no line was left behind.
    const auto refuse = [](ScenarioLine&) { return false; };
    EXPECT_FALSE(applyCommandEdit(lines, index, EditAction::InsertAfter, true, 4, "", refuse));
    EXPECT_EQ(index, 0);
    const auto repeat3 = [](ScenarioLine& l) {
        l.command.params.repeat.count = 3;
        return true;
    };
    // After a successful insertion the index points at the new line, so the Modify below acts on
    // the REPEAT line.
    ASSERT_TRUE(applyCommandEdit(lines, index, EditAction::InsertAfter, true, 4, "", repeat3));
    EXPECT_EQ(index, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].command.code, S_REPEAT);

    lines[1].indent = 2;
    const std::vector<ScenarioLine> before = lines;
    const auto repeat9 = [](ScenarioLine& l) {
        l.command.params.repeat.count = 9;
        return true;
    };
    // Modify is given command position 0 here, yet the line stays a REPEAT: the code and the
    // indent are kept, and only the parameters and the comment are replaced.
    ASSERT_TRUE(applyCommandEdit(lines, index, EditAction::Modify, true, 0, "nine", repeat9));
    EXPECT_EQ(lines[1].command.code, S_REPEAT);
    EXPECT_EQ(lines[1].indent, 2);
    EXPECT_EQ(lines[1].command.params.repeat.count, 9);
    EXPECT_STREQ(lines[1].comment, "nine");
    EXPECT_EQ(std::memcmp(&lines[0], &before[0], sizeof lines[0]), 0);

    std::vector<ScenarioLine> receiver;
    int r = 0;
    // Of 300 characters 254 are kept, and the cut text still ends with a zero, which strlen
    // depends on.
    ASSERT_TRUE(applyCommandEdit(receiver, r, EditAction::InsertBefore, false, 11, std::string(300, 'c'), nullptr));
    EXPECT_EQ(receiver[0].command.code, R_STOP_RECEIVER);
    EXPECT_EQ(receiver[0].isSenderPart, 0);
    EXPECT_EQ(std::strlen(receiver[0].comment), 254u);
}

// The parameters run year, month, day for easy reading, while the structure stores the month
// before the year, so the initializer swaps them.
ScenarioLine waitAt(int kind, int y, int mo, int d, int h, int mi, int s, std::int32_t code = S_WAIT) {
    ScenarioLine line = zeroLine(code);
    line.command.params.wait = {kind, mo, y, d, h, mi, s};
    return line;
}

// Copying the fields into vectors avoids binding references to packed members and makes a failure
// print all six values.
void expectWait(const ScenarioLine& line, int y, int mo, int d, int h, int mi, int s) {
    const WaitParams& w = line.command.params.wait;
    EXPECT_EQ(std::vector<int>({w.year, w.month, w.day, w.hour, w.minute, w.second}),
              std::vector<int>({y, mo, d, h, mi, s}));
}

void checkShift() {
    std::vector<ScenarioLine> lines = {
        waitAt(kWaitDuration, 0, 0, 0, 0, 0, 5),
        waitAt(kWaitDateTime, 2023, 12, 31, 10, 0, 0),
        waitAt(kWaitTimeOfDay, 2023, 1, 1, 9, 0, 0),
        waitAt(kWaitDateTime, 2024, 1, 1, 9, 0, 0, R_WAIT),
        waitAt(kWaitDateTime, 2023, 12, 30, 10, 0, 0),
        waitAt(kWaitDateTime, 2024, 3, 31, 1, 30, 0),
    };
    EXPECT_EQ(FindFirstWait(lines), 1);
    EXPECT_EQ(waitDateText(lines[1]), "12/31/2023 10:00:00");
    const std::vector<ScenarioLine> before = lines;
    EXPECT_EQ(shiftWaits(lines, {2024, 6, 15, 8, 0, 0}), (std::vector<int>{1, 3, 4, 5}));
    expectWait(lines[1], 2024, 6, 15, 8, 0, 0);
    expectWait(lines[3], 2024, 6, 16, 7, 0, 0);
    expectWait(lines[4], 2024, 6, 14, 8, 0, 0);    // negative interval kept
    expectWait(lines[5], 2024, 9, 13, 23, 30, 0);  // across the spring change: no hour lost
    EXPECT_EQ(std::memcmp(&lines[0], &before[0], sizeof lines[0]), 0);
    EXPECT_EQ(std::memcmp(&lines[2], &before[2], sizeof lines[2]), 0);
}

TEST(WaitShift, CalendarOffsetsKeptWithoutZone) { checkShift(); }

// The expected values are the same as in the test without a zone, so the arithmetic must not
// depend on the local time zone.
TEST(WaitShift, SameAcrossParisDaylightSaving) {
    const char* old = std::getenv("TZ");
    // The text is copied before setenv, which may invalidate the pointer from getenv. The null
    // check is kept in old, so that a variable that was unset can be unset again at the end.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Paris", 1);
    ::tzset();
    checkShift();
    old ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
}

// The changed field lists the line positions that shiftWaits should report, in ascending order; an
// empty list means that nothing may move.
struct ExtremeShiftCase {
    const char* name;
    std::vector<ScenarioLine> lines;
    CalendarDateTime target;
    std::vector<int> changed;
};

// Dates the runner refuses (or shifts that would leave its years) change nothing: no overflow of
// the year or month arithmetic, and no 00/00/1900 written from a failed conversion.
TEST(WaitShift, LinesTheRunnerRefusesAreLeftAlone) {
    const ScenarioLine good = waitAt(kWaitDateTime, 2023, 12, 31, 10, 0, 0);
    // An invalid anchor or target stops the whole shift, so even the good line stays. An invalid
    // later line is skipped alone, and the lines after it still move. Results must stay within the
    // years 1970 to 9999: a line two days after an anchor moved to 31 December 9999 would land in
    // year 10000, so only the anchor changes.
    const std::vector<ExtremeShiftCase> cases = {
        {"first_year_max", {waitAt(kWaitDateTime, INT_MAX, 12, 31, 23, 59, 59), good}, {2024, 1, 1, 0, 0, 0}, {}},
        {"first_year_min", {waitAt(kWaitDateTime, INT_MIN, INT_MIN, 1, 0, 0, 0), good}, {2024, 1, 1, 0, 0, 0}, {}},
        {"first_hour_25", {waitAt(kWaitDateTime, 2023, 1, 1, 25, 0, 0), good}, {2024, 1, 1, 0, 0, 0}, {}},
        {"target_month_13", {good}, {2024, 13, 1, 0, 0, 0}, {}},
        {"target_year_min", {good}, {INT_MIN, 1, 1, 0, 0, 0}, {}},
        {"later_year_min",
         {good, waitAt(kWaitDateTime, INT_MIN, 1, 1, 0, 0, 0), waitAt(kWaitDateTime, 2024, 1, 1, 10, 0, 0)},
         {2024, 1, 1, 0, 0, 0},
         {0, 2}},
        {"later_month_max", {good, waitAt(kWaitDateTime, 2024, INT_MAX, INT_MAX, 0, 0, 0)}, {2024, 1, 1, 0, 0, 0}, {0}},
        {"shifted_past_9999", {good, waitAt(kWaitDateTime, 2024, 1, 2, 10, 0, 0)}, {9999, 12, 31, 0, 0, 0}, {0}},
        {"shifted_before_1970", {good, waitAt(kWaitDateTime, 2023, 12, 30, 10, 0, 0)}, {1970, 1, 1, 0, 0, 0}, {0}},
    };
    for (const ExtremeShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScenarioLine> lines = c.lines;
        EXPECT_EQ(shiftWaits(lines, c.target), c.changed);
        // The returned list must match the data: reported lines hold a valid date, and the others
        // are still identical to the input down to the byte.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (std::find(c.changed.begin(), c.changed.end(), static_cast<int>(i)) != c.changed.end()) {
                EXPECT_TRUE(validWaitDateTime(lines[i].command.params.wait)) << i;
                continue;
            }
            EXPECT_EQ(std::memcmp(&lines[i], &c.lines[i], sizeof lines[i]), 0) << i;
        }
    }
    // The upper limit itself is allowed: the second line is one day after the first and lands on
    // 31 December 9999 at 10:00.
    std::vector<ScenarioLine> lines = {good, waitAt(kWaitDateTime, 2024, 1, 1, 10, 0, 0)};
    EXPECT_EQ(shiftWaits(lines, {9999, 12, 30, 10, 0, 0}), (std::vector<int>{0, 1}));
    expectWait(lines[1], 9999, 12, 31, 10, 0, 0);
    // Out-of-range parts must neither overflow nor be rejected here. Months carry into the year,
    // so month 13 of 1970 equals January 1971 and month 0 equals December 1969.
    EXPECT_EQ(calendarSeconds(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN) < 0, true);
    EXPECT_EQ(calendarSeconds(1970, 13, 1, 0, 0, 0), calendarSeconds(1971, 1, 1, 0, 0, 0));
    EXPECT_EQ(calendarSeconds(1970, 0, 1, 0, 0, 0), calendarSeconds(1969, 12, 1, 0, 0, 0));
}

// A period has no calendar date to serve as anchor, so the search gives -1 and the shift reports
// no changed lines.
TEST(WaitShift, NothingWithoutAnAbsoluteWait) {
    std::vector<ScenarioLine> lines = {waitAt(kWaitPeriod, 0, 0, 1, 0, 0, 0)};
    EXPECT_TRUE(shiftWaits(lines, {2024, 1, 1, 0, 0, 0}).empty());
    EXPECT_EQ(FindFirstWait(lines), -1);
}

}  // namespace
