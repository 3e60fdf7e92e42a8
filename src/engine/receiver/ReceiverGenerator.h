// The Generator mode of a receiver connection: traffic sent back to the peer that reached the
// receiver, with the send loops of the sender, and the receiver's waits between its packets.
// Runs on the connection's receive thread.
#pragma once
#include <cstdint>

class GeneratorLink;

// Runs one whole generator pass for the link's receiver row (law, packets generator or file by
// the row's generator type) and stores whether it failed. The second form runs with `row`, the
// receive thread's copy of the record taken when its run started; the first reads g_Context.
void RunReceiverGenerator(GeneratorLink& link);
struct ConnectionConfig;
void RunReceiverGenerator(GeneratorLink& link, const ConnectionConfig& row);

// Collects the pending socket events without waiting; always 1.
int EnumNetworkEvents(GeneratorLink& link, std::uint32_t* events);

// Waits `delayMs` less the carried overrun, taking in what the peer sends meanwhile. False ends
// the calling send routine (peer gone, silent too long, a foreign source, a receive failure).
bool RecvBis(GeneratorLink& link, std::int32_t delayMs, std::uint32_t events);
