// The three send routines (law volume, packets generator, file), one algorithm for the sender
// and for a receiver in Generator mode. Run on the connection's own thread.
#pragma once
#include <cstddef>
#include <cstdint>

class SendSide;

inline constexpr std::size_t kSendBufferBytes = 65536;

enum class SendRoutine { Law, Generator, File };

// Runs one routine to its end; 1 when it ended normally, 0 after an error (the file routine
// also gives 0 when it was stopped). `automaticMode` sends law volumes without RTT header.
int RunSendRoutine(SendRoutine routine, SendSide& side, bool automaticMode);
