// Whether a sender or receiver connection can start, whether any can, and whether traffic still
// flows. Read the connection records of g_Context, the live runtime records, the rows' plain
// address state and the pages' plain copies; never a widget. Any thread (the pages, the
// automation server, the scheduler, the send threads); a result may be one update behind.
#pragma once
#include "engine/stats/RuntimeRecords.h"  // IsAnySenderCnxTransmitting

// Receiver reasons written by IsReceiverCnxStartable (shown by the receiver table).
namespace ReceiverReason {
constexpr int kNone = 0;
constexpr int kDisabled = 1;
constexpr int kFileTransferPort = 3;
constexpr int kPortOutOfRange = 4;
constexpr int kNoAddress = 5;
constexpr int kUnusableAddress = 6;
constexpr int kNoFileName = 7;
constexpr int kSctpMode = 15;
constexpr int kSctpIPv6 = 17;
constexpr int kSctpOnSender = 18;
}  // namespace ReceiverReason

// Sender connection n (0..15). A refusal with a reason sets its text as the main dialog's status
// text and the record's, and sets `errorFlag`; a start clears `errorFlag`.
bool IsSenderCnxStartable(int n);
// Receiver connection n (0..15); `*reason` gets a ReceiverReason. False without touching `reason`
// when the receiver page does not exist or `reason` is null.
bool IsReceiverCnxStartable(int n, int* reason);

bool CanStartAnySenderCnx();
bool IsAnySenderCnxActive();
bool CanStartAnyReceiverCnx();
bool IsSctpFreeOnSenderSide();
bool IsSctpFreeOnReceiverSide();
int CountActiveSenderCnx();
int CountStartableIdleSenderCnx();
