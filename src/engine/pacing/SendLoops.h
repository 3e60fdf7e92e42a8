// The three send routines (law volume, packets generator, file), one algorithm for the sender
// and for a receiver in Generator mode. Run on the connection's own thread.
#pragma once
#include <cstddef>
#include <cstdint>

class SendSide;

inline constexpr std::size_t kSendBufferBytes = 65536;
// Datagrams that leave back to back go out in batches of at most this many (one system call).
inline constexpr unsigned kSendBatchDatagrams = 32;

enum class SendRoutine { Law, Generator, File };

// How a routine ended: Failed after an error (the file routine also when it was stopped).
enum class RoutineEnd { Failed = 0, Completed = 1 };

// Runs one routine to its end. `automaticMode` sends law volumes without RTT header.
RoutineEnd RunSendRoutine(SendRoutine routine, SendSide& side, bool automaticMode);
