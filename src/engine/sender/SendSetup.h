// Socket set-up steps of a sender connection: creation, options, bind, connect, multicast and
// hop limit. Called by SendThread on its own thread; each reports its own failures.
#pragma once
#include <sys/socket.h>

#include <cstdint>

#include "engine/net/MulticastAddress.h"
#include "platform/UniqueFd.h"

struct ConnectionConfig;
struct SenderContext;
struct RowInterface;

enum class SetupStep { Ok, Failed };

// Creates the non-blocking socket of the resolved family for the connection's protocol
// (IPV6_V6ONLY on IPv6); none with `error` set when it cannot.
platform::UniqueFd CreateSenderSocket(int family, int protocol, bool multicast, int& error);

// Steps 9 to 11 (no-delay, reuse before bind, bind, buffer sizes); Failed after reporting.
SetupStep ApplySocketOptionsAndBind(int n, SenderContext& ctx, const ConnectionConfig& cfg,
                                    const RowInterface& itf, bool multicast);

// Steps 12 to 15: type of service, broadcast, multicast interface, destination port.
void ApplySendOptions(int n, SenderContext& ctx, const ConnectionConfig& cfg, const RowInterface& itf,
                      bool multicast);

// Steps 20 and 21: group membership and hop limit.
void JoinGroupAndSetHops(SenderContext& ctx, const ConnectionConfig& cfg, const RowInterface& itf, bool multicast);

// Drops the group membership at clean-up.
void DropGroup(SenderContext& ctx);

// The destination of the run (IPv4 or IPv6) and its length.
const sockaddr* DestinationOf(const SenderContext& ctx, socklen_t& len);
