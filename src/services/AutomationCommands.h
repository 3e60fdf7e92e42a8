// The two command procedures of the automation server and the operations they share. Each runs
// on a server call thread, possibly at the same time as the other side's, and reaches the pages
// only through the page operations.
#pragma once
#include "automation/AutomationCommand.h"
#include "automation/AutomationResult.h"
#include "services/AutomationPageOps.h"

#include <cstdint>
#include <span>
#include <string>

// Procedure 0: one line of the sender part. Returns the AutomationResultCode; `result` holds
// status "0" and an empty message for 0, else the code's status and text.
std::int32_t ExecuteSenderCommand(SenderPageOps& ops, AutomationData& data, const AutomationCommand& command,
                                  AutomationResult& result);
// Procedure 1: one line of the receiver part.
std::int32_t ExecuteReceiverCommand(ReceiverPageOps& ops, AutomationData& data, const AutomationCommand& command,
                                    AutomationResult& result);

// Writes status and message of a nonzero `code` from the two tables; codes 4 and 5 take
// `errorText` (the side's last error, already emptied).
void FillCommandResult(AutomationResult& result, std::int32_t code, const AutomationData& data,
                       const std::string& errorText = {});

// ---- Operations both handlers use (side: true sender, false receiver) ----

// The side's context command; 0, or 4 (sender) / 5 (receiver) with the error text in `errorText`.
std::int32_t LoadContext(SidePageOps& ops, const char* path, std::int32_t mode, bool senderSide,
                         std::string& errorText);
// Copies 7 (sender) or 5 (receiver) column values and rebuilds the tables. 0.
std::int32_t SelectStatisticsColumns(SidePageOps& ops, AutomationData& data, bool senderSide,
                                     const std::int32_t (&column)[7]);
// Values above 0 replace the refresh period and the averaging window, at most 60 s each. 0.
std::int32_t SetSpecificParameters(AutomationData& data, std::int32_t refreshTime, std::int32_t samplingPeriod);
// Starts the side's export: 8 when it is already on, else the Start button's result.
std::int32_t StartExport(SidePageOps& ops, ExportSettings& side);
// Export registration of one side: 0; sender 6 / 16, receiver 7 / 17. The caller checked that
// the side may change its export (6 / 7).
std::int32_t RegisterStatistics(SidePageOps& ops, AutomationData& data, bool senderSide,
                                const RegisterStatisticsParams& params);
// The local interface of one connection from its address text: 0, 1 (IPv4 address not found)
// or 2 (IPv6 address not found or not an address).
std::int32_t SetInterface(SidePageOps& ops, AutomationData& data, bool senderSide, int cnx, const char (&ipVersion)[5],
                          const char (&localAddress)[255]);

// The generator values of a Set command: size, delay and kbit/s limit by the rules of the
// adjusted quantity.
void ApplyGeneratorValues(GeneratorParameters& g, std::int32_t packetSize, std::int32_t interPacketDelay,
                          bool adjustDataSize, std::int32_t meanThroughput);

// Opens `path` for writing as the export does (created when absent, a regular file only, never
// blocking on a FIFO) and closes it again. True when it could.
bool TestCreateExportFile(const char* path);

// A text field of a record: up to its width, without the terminating zero.
std::string FieldText(std::span<const char> field);
// True when `field` holds exactly `text` (compared within the field's width).
bool FieldIs(std::span<const char> field, const char* text);
