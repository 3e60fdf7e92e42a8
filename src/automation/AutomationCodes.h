// Command codes of the automation interface, their names and keywords, and the parameter arm
// each one carries. Pure tables; any thread.
#pragma once
#include <cstddef>
#include <cstdint>

// Codes 0 to 15 belong to the sender part of a scenario, 16 to 31 to the receiver part.
enum AutomationCommandCode : std::int32_t {
    S_COMMENTS = 0,
    S_END_REPEAT = 1,
    S_LOAD_CONTEXT = 2,
    S_REGISTER_STATISTICS = 3,
    S_REPEAT = 4,
    S_SELECT_COLUMNS = 5,
    S_SELECT_INTERFACE = 6,
    S_SET_SPECIFIC_PARAMETERS = 7,
    S_SET_AND_START_CONNECTIONS = 8,
    S_ENABLE_STATISTICS_EXPORT = 9,
    S_STOP_ALL_CONNECTIONS = 10,
    S_STOP_CONNECTIONS = 11,
    S_DISABLE_STATISTICS_EXPORT = 12,
    S_STOP_SCENARIO = 13,
    S_WAIT = 14,
    S_LAUNCH_EXTERNAL_APPLICATION = 15,
    R_COMMENTS = 16,
    R_END_REPEAT = 17,
    R_LOAD_CONTEXT = 18,
    R_REGISTER_STATISTICS = 19,
    R_REPEAT = 20,
    R_SELECT_COLUMNS = 21,
    R_SELECT_INTERFACE = 22,
    R_SET_CONNECTIONS = 23,
    R_SET_SPECIFIC_PARAMETERS = 24,
    R_START_RECEIVER = 25,
    R_ENABLE_STATISTICS_EXPORT = 26,
    R_STOP_RECEIVER = 27,
    R_DISABLE_STATISTICS_EXPORT = 28,
    R_STOP_SCENARIO = 29,
    R_WAIT = 30,
    R_LAUNCH_EXTERNAL_APPLICATION = 31,
};

// The member of AutomationCommandParams that a code selects.
enum class CommandArm {
    Default,
    LoadContext,
    RegisterStatistics,
    Repeat,
    SelectColumns,
    SelectInterface,
    Specific,
    StartConnections,
    SetConnections,
    StopConnections,
    Wait,
    ExternalApplication,
};

// Who acts on a command: the tool runs its own codes locally and never sends them.
enum class CommandExecutor { Tool, Sender, Receiver };

struct CommandInfo {
    AutomationCommandCode code;
    const char* name;     // "S_LOAD_CONTEXT"
    const char* command;  // name in the tool's command list, "Load Context"
    const char* keyword;  // text a scenario line begins with; "" for comments
    CommandArm arm;
    CommandExecutor executor;
};

constexpr std::int32_t kCommandCodeCount = 32;

// The row of `code`, or nullptr outside 0 to 31.
const CommandInfo* commandInfo(std::int32_t code);

// The arm of `code`; the default arm for any code without one (including unknown codes).
CommandArm armOfCode(std::int32_t code);

// Bytes of the arm in the record.
std::size_t armSize(CommandArm arm);

// Bytes of the arm that travel: the Load Context arm's trailing pad byte does not.
std::size_t armWireSize(CommandArm arm);
