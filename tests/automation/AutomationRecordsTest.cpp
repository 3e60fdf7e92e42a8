/*
 * Pins the byte layout of the command and result records, the size of each command's parameter
 * block and the rows of the command table. Two lists of cases feed parameterised tests: one
 * compares real offsets with fixed numbers, the other maps a code to its block and checks the size
 * in memory and on the wire. A last test walks the command table by code. A changed field type or
 * order shows up as a failed row named after the field.
 */
#include "automation/AutomationCodes.h"
#include "automation/AutomationCommand.h"
#include "automation/AutomationResult.h"

#include <gtest/gtest.h>
#include <ostream>
#include <cstddef>
#include <string>

namespace {

// Both numbers are plain values, so a row can hold a size as well as an offset: the last rows
// check the result record and two sizeof values.
struct OffsetCase {
    const char* name;
    std::size_t actual;
    std::size_t golden;  // offset in the 604-byte command record
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

// Counts from the start of the whole command, code included: a field that opens its parameter
// block gives 4, and the load path, behind a 4-byte mode, gives 8.
#define AC_OFFSET(member) offsetof(AutomationCommand, params.member)

class CommandLayout : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(CommandLayout, FieldSitsAtItsGoldenOffset) {
    EXPECT_EQ(GetParam().actual, GetParam().golden);
}

// Fields of the same name can sit at different places: startConnections has volume and duration
// before packetSize (340), setConnections has not (332). The set file starts at 349, right behind
// the flag at 348, so no padding may come between them. The command's 604 bytes are the 4-byte
// code plus the largest block, 600 bytes for set; the result's 515 are 3 of status and 512 from
// the message on.
INSTANTIATE_TEST_SUITE_P(
    Fields, CommandLayout,
    ::testing::Values(
        OffsetCase{"code", offsetof(AutomationCommand, code), 0},
        OffsetCase{"params", offsetof(AutomationCommand, params), 4},
        OffsetCase{"load_mode", AC_OFFSET(loadContext.mode), 4},
        OffsetCase{"load_path", AC_OFFSET(loadContext.path), 8},
        OffsetCase{"reg_statistic", AC_OFFSET(registerStatistics.statistic), 4},
        OffsetCase{"reg_connection", AC_OFFSET(registerStatistics.connection), 56},
        OffsetCase{"reg_file", AC_OFFSET(registerStatistics.file), 120},
        OffsetCase{"reg_maxSizeMB", AC_OFFSET(registerStatistics.maxSizeMB), 376},
        OffsetCase{"repeat_count", AC_OFFSET(repeat.count), 4},
        OffsetCase{"columns", AC_OFFSET(selectColumns.column), 4},
        OffsetCase{"iface_connection", AC_OFFSET(selectInterface.connection), 4},
        OffsetCase{"iface_ipVersion", AC_OFFSET(selectInterface.ipVersion), 68},
        OffsetCase{"iface_localAddress", AC_OFFSET(selectInterface.localAddress), 73},
        OffsetCase{"specific_refresh", AC_OFFSET(specific.refreshTime), 4},
        OffsetCase{"specific_sampling", AC_OFFSET(specific.samplingPeriod), 8},
        OffsetCase{"start_host", AC_OFFSET(startConnections.host), 68},
        OffsetCase{"start_port", AC_OFFSET(startConnections.port), 324},
        OffsetCase{"start_protocol", AC_OFFSET(startConnections.protocol), 328},
        OffsetCase{"start_volume", AC_OFFSET(startConnections.volume), 332},
        OffsetCase{"start_duration", AC_OFFSET(startConnections.duration), 336},
        OffsetCase{"start_packetSize", AC_OFFSET(startConnections.packetSize), 340},
        OffsetCase{"start_delay", AC_OFFSET(startConnections.interPacketDelay), 344},
        OffsetCase{"start_throughput", AC_OFFSET(startConnections.meanThroughput), 348},
        OffsetCase{"start_adjust", AC_OFFSET(startConnections.adjustDataSize), 352},
        OffsetCase{"start_dscp", AC_OFFSET(startConnections.dscp), 354},
        OffsetCase{"start_volumeUnit", AC_OFFSET(startConnections.volumeUnit), 356},
        OffsetCase{"set_host", AC_OFFSET(setConnections.host), 68},
        OffsetCase{"set_port", AC_OFFSET(setConnections.port), 324},
        OffsetCase{"set_protocol", AC_OFFSET(setConnections.protocol), 328},
        OffsetCase{"set_packetSize", AC_OFFSET(setConnections.packetSize), 332},
        OffsetCase{"set_delay", AC_OFFSET(setConnections.interPacketDelay), 336},
        OffsetCase{"set_throughput", AC_OFFSET(setConnections.meanThroughput), 340},
        OffsetCase{"set_workingMode", AC_OFFSET(setConnections.workingMode), 344},
        OffsetCase{"set_adjust", AC_OFFSET(setConnections.adjustDataSize), 348},
        OffsetCase{"set_file", AC_OFFSET(setConnections.file), 349},
        OffsetCase{"stop_connection", AC_OFFSET(stopConnections.connection), 4},
        OffsetCase{"wait_kind", AC_OFFSET(wait.kind), 4},
        OffsetCase{"wait_second", AC_OFFSET(wait.second), 28},
        OffsetCase{"external_commandLine", AC_OFFSET(externalApplication.commandLine), 4},
        OffsetCase{"result_message", offsetof(AutomationResult, message), 3},
        OffsetCase{"result_size", sizeof(AutomationResult), 515},
        OffsetCase{"command_size", sizeof(AutomationCommand), 604}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArmCase {
    const char* name;
    std::int32_t code;
    std::size_t size;
    // Bytes of the block that are sent. For load this is 259 of 260, so the size in memory cannot
    // stand in for it.
    std::size_t wire;
};

void PrintTo(const ArmCase& c, std::ostream* os) { *os << c.name; }

class ArmOfCode : public ::testing::TestWithParam<ArmCase> {};

TEST_P(ArmOfCode, SizeAndWireBytes) {
    const ArmCase& c = GetParam();
    EXPECT_EQ(armSize(armOfCode(c.code)), c.size);
    EXPECT_EQ(armWireSize(armOfCode(c.code)), c.wire);
}

// Codes 2 and 18 share a block, as do 3 and 19, yet adding 16 is no general rule: 8 is start and
// 24 is specific. Codes 9 and 25, the unknown 77 and the negative -1 all get the 4-byte default.
INSTANTIATE_TEST_SUITE_P(
    Codes, ArmOfCode,
    ::testing::Values(ArmCase{"load_sender", 2, 260, 259}, ArmCase{"load_receiver", 18, 260, 259},
                      ArmCase{"register", 3, 376, 376}, ArmCase{"register_receiver", 19, 376, 376},
                      ArmCase{"repeat", 20, 4, 4}, ArmCase{"columns", 21, 28, 28},
                      ArmCase{"interface", 22, 324, 324}, ArmCase{"specific_receiver", 24, 8, 8},
                      ArmCase{"start", 8, 356, 356}, ArmCase{"set", 23, 600, 600}, ArmCase{"stop", 11, 64, 64},
                      ArmCase{"wait", 30, 28, 28}, ArmCase{"external", 15, 255, 255},
                      ArmCase{"enable_export_default", 9, 4, 4}, ArmCase{"start_receiver_default", 25, 4, 4},
                      ArmCase{"unknown_default", 77, 4, 4}, ArmCase{"negative_default", -1, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandTable, EveryCodeHasItsRowAndSidesMirror) {
    for (std::int32_t code = 0; code < kCommandCodeCount; ++code) {
        const CommandInfo* info = commandInfo(code);
        // Stops the test on a null row, since the next lines read through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->code, code);
        // Code 15 is the last whose name starts with S, 16 the first with R.
        EXPECT_EQ(info->name[0], code < 16 ? 'S' : 'R') << info->name;
    }
    // Code 32 lies outside the table and must give null, not a row beyond its end.
    EXPECT_EQ(commandInfo(32), nullptr);
    EXPECT_STREQ(commandInfo(S_SET_AND_START_CONNECTIONS)->keyword, "SET AND START CONNECTION(S)");
    EXPECT_STREQ(commandInfo(R_SET_CONNECTIONS)->keyword, "SET CONNECTION(S)");
    EXPECT_STREQ(commandInfo(R_COMMENTS)->keyword, "");
    // The first letter of a code does not settle who runs it: S_WAIT belongs to the tool.
    EXPECT_EQ(commandInfo(S_WAIT)->executor, CommandExecutor::Tool);
    EXPECT_EQ(commandInfo(R_START_RECEIVER)->executor, CommandExecutor::Receiver);
}

}  // namespace
