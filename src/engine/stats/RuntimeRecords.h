// The 16 live sender and receiver runtime records, their display snapshots, and the run
// generation of each row (which run a post from a worker belongs to). Static storage.
#pragma once
#include "core/ContextBlock.h"
#include "engine/stats/ReceiverRuntimeRecord.h"
#include "engine/base/RelaxedAtomic.h"
#include "engine/stats/SenderRuntimeRecord.h"

#include <array>
#include <cstdint>

extern std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecords;
extern std::array<SenderRuntimeRecord, kConnectionCount> g_SenderRecordsShown;
extern std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecords;
extern std::array<ReceiverRuntimeRecord, kConnectionCount> g_ReceiverRecordsShown;

// Copies the 16 live records of each side into their snapshots. Interface thread.
void TakeRuntimeSnapshots();

// Run generations: the page bumps a row's number when it starts the row; the worker reads it
// once at entry and passes it with every EngineHost call, so a late call from an earlier run of
// a restarted row can be recognised and dropped. Any thread.
std::uint32_t BeginSenderRun(int n);
std::uint32_t BeginReceiverRun(int n);
std::uint32_t SenderRunGeneration(int n);
std::uint32_t ReceiverRunGeneration(int n);

// A stop the user asked for (a row's Stop, Stop All, the stop of all traffic, the close) marks
// sender n's current run: the failures it meets from then on (its peer, perhaps this instance's
// own receiver, went first) are the stop's doing and are not exported as errors. The next run
// of the row starts unmarked. Any thread.
void MarkSenderStopAsked(int n);
bool SenderStopAsked(int n);

// Some sender row still moves traffic: running and neither failed, waiting for its echoes nor
// reset (a connecting row counts for SCTP only); in the Automatic mode any row whose thread is
// active. Any thread; the answer may be one update behind.
bool IsAnySenderCnxTransmitting();
