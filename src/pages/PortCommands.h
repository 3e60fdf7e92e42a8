// The port commands of the Edit menu and of the port header's menu on the two address pages:
// ports counted up or down from a first row, for all rows or for the rows of one protocol.
// Pure; any thread.
#pragma once
#include <array>
#include <cstdint>

#include "core/ContextBlock.h"

enum class PortCommand {
    IncreaseAll,  // row n (1..15) gets the port of row 0 + n
    DecreaseAll,  // row n gets the port of row 0 - n
    IncreaseUdp,  // the k-th UDP row after the first gets p + k
    DecreaseUdp,  // a later UDP row n gets p - n (n its row number, not its rank)
    IncreaseTcp,
    DecreaseTcp,
};

// Applies `command` to the 16 records' `port` fields, every result clamped to 1..65535.
// Returns which rows it set (their port fields run their range check).
std::array<bool, kConnectionCount> applyPortCommand(PortCommand command, ConnectionConfig* records);

// `protocol` = TCP (0) or UDP (1) in all 16 records.
void selectProtocolForAll(TrafficProtocol protocol, ConnectionConfig* records);
