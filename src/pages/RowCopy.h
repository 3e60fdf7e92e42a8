// The row copy of the two address pages: which row may be a copy source or target, and what a
// copy carries from the source row's record and row state into the target row's. Pure on its
// arguments; the caller owns the records and rows (GUI thread in the program).
#pragma once
#include "core/AddressRowState.h"
#include "core/ContextBlock.h"

// A row may be chosen as copy source unless it is shown red (a name that did not resolve) or
// its port is invalid.
bool canBeCopySource(const ConnectionConfig& record, const AddressRowState& row);

// A sender row may receive a copy unless its connection runs or has finished sending (status 4).
bool canBeSenderCopyTarget(bool running, std::int32_t status);

// Receiver rows: port, address, IP version, interface, protocol, working mode, source port,
// isIPv6, isBroadcast, the generator block only from a source in Generator mode, file name,
// On/Off and multicast destination (never isMulticast, portInvalid, isReceiverRecord).
void copyReceiverRecord(const ConnectionConfig& from, ConnectionConfig& to);

// Sender rows: address, IP version, interface, port, protocol, file name, source port, the
// generator block, the three address flags, On/Off, working mode and multicast destination.
void copySenderRecord(const ConnectionConfig& from, ConnectionConfig& to);

// Both sides: the source row's whole interface choice (index with its addresses and zones) and
// tooltip; the target becomes usable and not red.
void copyRowState(const AddressRowState& from, AddressRowState& to);
