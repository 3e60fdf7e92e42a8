// The receive path of one receiver connection: takes what the socket holds, filters UDP
// sources, queues the Echoer modes' data, checks RTT headers (sequence, jitter), writes the file
// modes' data and counts the volume; EchoSend sends the queue back. Runs on the connection's
// receive thread only (the slot's owner); no lock and no allocation per packet.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/Side.h"

struct RttHeader;
struct ReceiverContext;
struct sockaddr_in6;

// How one receive on the connection's socket ended.
enum class ReceiveOutcome {
    Taken,     // data (or an empty datagram) was processed
    Filtered,  // UDP: every datagram came from a source other than the row's Coming From address
    Nothing,   // the socket held nothing (a later wake-up brings the data)
    Closed,    // TCP: the peer ended the stream, or it broke
};

// Takes one receive: TCP one read of at most the first descriptor's length; UDP one batch of up
// to 10 datagrams (each counted as one packet). `more` (may be null) is set when the socket may
// hold further data (a full batch or a full read).
ReceiveOutcome ReceiveOnce(int n, bool* more = nullptr);

// The design's entry: 1 when data was taken and processed, 0 for a connection outside 0..15 or
// when every datagram was dropped by the Coming From filter (also 0 for a closed stream).
int RecvCb(int n);

// Sends the queued echo data back: TCP one gathered send, UDP each queued datagram to its source.
// 1 when sent (or the 500 ms wait for send room ran out), 0 on a send failure; a peer that is
// gone also clears the slot's `inUse`.
int EchoSend(int n);

// Parsers over the data at the start of the first receive buffer. `generatorWait` is 1 from the
// Generator mode's receive wait (data go to an open destination file whatever the mode).
void ParseUdpRttHeader(int n, std::uint32_t bytes, int generatorWait);
void ParseTcpRttStream(int n, std::uint32_t bytes, int generatorWait);
// The same over one read of `bytes` at `data`, parsed where it lies (counted as one packet).
void ParseTcpRttStreamAt(int n, const std::uint8_t* data, std::uint32_t bytes, int generatorWait);

// True when a datagram from `source` passes the row's Coming From filter: the row has no resolved
// address, joined a multicast group, or `source` holds that address.
bool PassesComingFrom(const ReceiverContext& ctx, const sockaddr_in6& source);

// One jitter sample from a received header (none for the first header of a run).
void AddTransitSample(int n, const RttHeader& header);

// Appends `length` bytes to the destination file of receiver connection n; nothing when no file
// is open or `length` is 0. A failed write is traced and closes the file (later writes skipped).
void WriteDestFile(int n, const void* buffer, std::size_t length);
