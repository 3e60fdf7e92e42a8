// Ping connections: ICMP and ICMPv6 echo requests on the raw socket of a sender connection,
// their replies, round-trip times and lost replies. Run on the connection's send thread.
#pragma once
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// Bytes of an echo message for a data size: header, 4 zero bytes, stamp and size - 2 fill bytes.
constexpr std::size_t IcmpMessageBytes(std::int32_t size) { return static_cast<std::size_t>(size) + 14; }
// Largest data size a request may carry: the IPv4 datagram (65,535 bytes with its 20-byte
// header) and the ICMPv6 checksum area (40-byte pseudo-header, message, one pad byte) must fit.
inline constexpr std::int32_t kMaxIcmpDataSize = 65'535 - 20 - 14;
inline constexpr std::int32_t kMaxIcmp6DataSize = 65'535 - 40 - 1 - 14;

// The ping routine of sender connection n on `socket`: requests until the packet count is reached
// or `running` is cleared, each followed by a wait for its reply of at most the inter-packet
// delay (datagrams already queued are still read after it, so a zero delay takes replies too); a
// reply not taken counts as a sequence error. Always 1. The first form reads the row's settings from g_Context; the send thread gives
// its run's own.
int SendWithICMP(int socket, int n);
struct SendLoopSettings;
int SendWithICMP(int socket, int n, SendLoopSettings& settings);

// One request of the connection's family to its destination; bytes sent, or -1 (size 0 or
// beyond the family's limit, or a failed send). Stores the request's sequence in `icmpState`
// and its identifier in `icmpIdentifier`.
int SendIcmpEchoRequest(int socket, int n);
int SendIcmp6EchoRequest(int socket, int n);

// Receives one datagram; true with the reply's stamp when it is an echo reply carrying the
// connection's last identifier and sequence. `ttl` (may be null) gets the IPv4 TTL.
bool RecvIcmpEchoReply(int socket, sockaddr_storage* from, int* ttl, int n, std::uint32_t* stamp);
bool RecvIcmp6EchoReply(int socket, sockaddr_storage* from, int n, std::uint32_t* stamp);

// Waits at most `ms` for `socket` to become readable: 1 readable, 0 time-out, -1 error.
// `*start` gets the clock before the wait.
int WaitIcmpReply(int socket, std::int32_t ms, std::uint32_t* start);

// Checks one received datagram (IPv4: with its IP header, whose length is taken from the packet;
// IPv6: the bare message): true with the stamp and TTL when it is an echo reply (type 0 or 129)
// with `identifier` and `sequence`. Pure.
bool ParseIcmpEchoReply(const std::uint8_t* data, std::size_t length, bool ipv4, std::uint16_t identifier,
                        std::uint16_t sequence, std::uint32_t* stamp, int* ttl);

// Internet checksum (RFC 1071) of `length` bytes, words in memory order. Pure.
std::uint16_t IcmpChecksum(const std::uint8_t* data, std::size_t length);
std::uint16_t Icmp6Checksum(const std::uint8_t* data, std::size_t length);
// Checksum of an ICMPv6 message with its pseudo-header (source, destination, length, next
// header 58). Pure.
std::uint16_t Icmp6PseudoHeaderChecksum(const std::uint8_t* source, const std::uint8_t* destination,
                                        const std::uint8_t* message, std::size_t length);

// Reports, for sender n, that the system refused the raw socket (neither root nor CAP_NET_RAW).
void ReportIcmpSocketRefused(int n);
