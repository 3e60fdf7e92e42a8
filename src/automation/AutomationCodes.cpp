/*
 * Maps a command code to its table row, and a row's arm to the byte counts of its parameter
 * struct. The table is indexed by the code itself, so a lookup checks the range and then takes the
 * row directly. Where there is no row, armOfCode falls back to the default arm, so its answer can
 * go straight into armSize or armWireSize for any code. All of it is constant data, with no state
 * and no required order of calls.
 */
#include "automation/AutomationCodes.h"

#include "automation/AutomationCommand.h"

namespace {

using A = CommandArm;
using E = CommandExecutor;

// Row n must hold code n, since commandInfo indexes by position and never compares the `code`
// field. A row too few would leave a zeroed one at the end, with null text pointers. The sender
// and receiver halves stop running in parallel after code 22: specific parameters are 7 for the
// sender but 24 for the receiver, so one side's code can't be had from the other's by adding 16.
constexpr CommandInfo kCommands[kCommandCodeCount] = {
    {S_COMMENTS, "S_COMMENTS", "Comments", "", A::Default, E::Tool},
    {S_END_REPEAT, "S_END_REPEAT", "End Repeat", "END REPEAT", A::Default, E::Tool},
    {S_LOAD_CONTEXT, "S_LOAD_CONTEXT", "Load Context", "LOAD CONTEXT:", A::LoadContext, E::Sender},
    {S_REGISTER_STATISTICS, "S_REGISTER_STATISTICS", "Register Statistics", "REGISTER STATISTICS",
     A::RegisterStatistics, E::Sender},
    {S_REPEAT, "S_REPEAT", "Repeat", "REPEAT", A::Repeat, E::Tool},
    {S_SELECT_COLUMNS, "S_SELECT_COLUMNS", "Select Columns", "SELECT STATISTICS COLUMNS", A::SelectColumns,
     E::Sender},
    {S_SELECT_INTERFACE, "S_SELECT_INTERFACE", "Select Interface", "SELECT INTERFACE FOR CONNECTION(S)",
     A::SelectInterface, E::Sender},
    {S_SET_SPECIFIC_PARAMETERS, "S_SET_SPECIFIC_PARAMETERS", "Set Specific Parameters",
     "SET SPECIFIC PARAMETERS:", A::Specific, E::Sender},
    {S_SET_AND_START_CONNECTIONS, "S_SET_AND_START_CONNECTIONS", "Set and Start Connection(s)",
     "SET AND START CONNECTION(S)", A::StartConnections, E::Sender},
    {S_ENABLE_STATISTICS_EXPORT, "S_ENABLE_STATISTICS_EXPORT", "Enable Statistics Export",
     "ENABLE STATISTICS EXPORT", A::Default, E::Sender},
    {S_STOP_ALL_CONNECTIONS, "S_STOP_ALL_CONNECTIONS", "Stop All Connections", "STOP ALL CONNECTIONS",
     A::Default, E::Sender},
    {S_STOP_CONNECTIONS, "S_STOP_CONNECTIONS", "Stop Connection(s)", "STOP CONNECTION(S)",
     A::StopConnections, E::Sender},
    {S_DISABLE_STATISTICS_EXPORT, "S_DISABLE_STATISTICS_EXPORT", "Disable Statistics Export",
     "DISABLE STATISTICS EXPORT", A::Default, E::Sender},
    {S_STOP_SCENARIO, "S_STOP_SCENARIO", "Stop Scenario", "STOP SCENARIO", A::Default, E::Tool},
    {S_WAIT, "S_WAIT", "Wait", "WAIT", A::Wait, E::Tool},
    {S_LAUNCH_EXTERNAL_APPLICATION, "S_LAUNCH_EXTERNAL_APPLICATION", "Launch External Application",
     "LAUNCH EXTERNAL APPLICATION", A::ExternalApplication, E::Tool},
    {R_COMMENTS, "R_COMMENTS", "Comments", "", A::Default, E::Tool},
    {R_END_REPEAT, "R_END_REPEAT", "End Repeat", "END REPEAT", A::Default, E::Tool},
    {R_LOAD_CONTEXT, "R_LOAD_CONTEXT", "Load Context", "LOAD CONTEXT:", A::LoadContext, E::Receiver},
    {R_REGISTER_STATISTICS, "R_REGISTER_STATISTICS", "Register Statistics", "REGISTER STATISTICS",
     A::RegisterStatistics, E::Receiver},
    {R_REPEAT, "R_REPEAT", "Repeat", "REPEAT", A::Repeat, E::Tool},
    {R_SELECT_COLUMNS, "R_SELECT_COLUMNS", "Select Columns", "SELECT STATISTICS COLUMNS", A::SelectColumns,
     E::Receiver},
    {R_SELECT_INTERFACE, "R_SELECT_INTERFACE", "Select Interface", "SELECT INTERFACE FOR CONNECTION(S)",
     A::SelectInterface, E::Receiver},
    {R_SET_CONNECTIONS, "R_SET_CONNECTIONS", "Set Connection(s)", "SET CONNECTION(S)", A::SetConnections,
     E::Receiver},
    {R_SET_SPECIFIC_PARAMETERS, "R_SET_SPECIFIC_PARAMETERS", "Set Specific Parameters",
     "SET SPECIFIC PARAMETERS:", A::Specific, E::Receiver},
    {R_START_RECEIVER, "R_START_RECEIVER", "Start Receiver", "START RECEIVER", A::Default, E::Receiver},
    {R_ENABLE_STATISTICS_EXPORT, "R_ENABLE_STATISTICS_EXPORT", "Enable Statistics Export",
     "ENABLE STATISTICS EXPORT", A::Default, E::Receiver},
    {R_STOP_RECEIVER, "R_STOP_RECEIVER", "Stop Receiver", "STOP RECEIVER", A::Default, E::Receiver},
    {R_DISABLE_STATISTICS_EXPORT, "R_DISABLE_STATISTICS_EXPORT", "Disable Statistics Export",
     "DISABLE STATISTICS EXPORT", A::Default, E::Receiver},
    {R_STOP_SCENARIO, "R_STOP_SCENARIO", "Stop Scenario", "STOP SCENARIO", A::Default, E::Tool},
    {R_WAIT, "R_WAIT", "Wait", "WAIT", A::Wait, E::Tool},
    {R_LAUNCH_EXTERNAL_APPLICATION, "R_LAUNCH_EXTERNAL_APPLICATION", "Launch External Application",
     "LAUNCH EXTERNAL APPLICATION", A::ExternalApplication, E::Tool},
};

}  // namespace

const CommandInfo* commandInfo(std::int32_t code) {
    // The code is signed, so both ends are tested: -1 would index before the table and 32 just
    // past it.
    if (code < 0 || code >= kCommandCodeCount) return nullptr;
    return &kCommands[code];
}

// Rows can name the default arm themselves, as S_STOP_SCENARIO does, so this result can't tell an
// unknown code from a command without parameters; commandInfo can.
CommandArm armOfCode(std::int32_t code) {
    const CommandInfo* info = commandInfo(code);
    return info ? info->arm : CommandArm::Default;
}

// The sizes come from the packed structs and so follow the record's layout: 8 bytes for Specific,
// 600 for SetConnections, which fills the whole union.
std::size_t armSize(CommandArm arm) {
    switch (arm) {
    case A::LoadContext: return sizeof(LoadContextParams);
    case A::RegisterStatistics: return sizeof(RegisterStatisticsParams);
    case A::Repeat: return sizeof(RepeatParams);
    case A::SelectColumns: return sizeof(SelectColumnsParams);
    case A::SelectInterface: return sizeof(SelectInterfaceParams);
    case A::Specific: return sizeof(SpecificParams);
    case A::StartConnections: return sizeof(StartConnectionsParams);
    case A::SetConnections: return sizeof(SetConnectionsParams);
    case A::StopConnections: return sizeof(StopConnectionsParams);
    case A::Wait: return sizeof(WaitParams);
    case A::ExternalApplication: return sizeof(ExternalApplicationParams);
    case A::Default: break;
    }
    // The default arm counts as one 32-bit integer, not as nothing, so a command without
    // parameters still has 4 bytes of arm.
    return sizeof(std::int32_t);
}

std::size_t armWireSize(CommandArm arm) {
    // Load Context takes 260 bytes in the record and 259 here, with all 255 bytes of `path` kept.
    // Pads of the other arms lie between fields and stay counted.
    return arm == A::LoadContext ? armSize(arm) - 1 : armSize(arm);
}
