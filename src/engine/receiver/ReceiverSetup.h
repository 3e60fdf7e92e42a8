// Set-up steps shared by the receive threads (UDP, TCP listener, TCP call): the row's address,
// socket buffers, bind texts, type of service, hop limit, error lines and the export state at
// the end of a run. Called on the receive thread that owns the row's work.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "platform/UniqueFd.h"

struct ConnectionConfig;

// True when the row's address is "ANY_ADDRESS" (no Coming From filter).
bool IsAnyAddress(const ConnectionConfig& cfg);

// The row's address as resolved when its thread starts; family 0 for "ANY_ADDRESS" or a failure.
struct RowAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = 0;
};

// Resolves the row's address (nothing for "ANY_ADDRESS", IPv6 then when the row's IP version
// choice is IPv6 only). Returns whether the socket is to be IPv6. Writes nothing into the
// record. May block in the resolver.
bool ResolveReceiverAddress(const ConnectionConfig& cfg, RowAddress& out, bool stream);

// An error line of receiver n: a level-1 trace and an "ERROR" line of the receiver export.
void ReportReceiverError(int n, const char* line);
void ReportReceiverErrorF(int n, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "<head> cause : <reason>" for the four bind errors with a text, else "<head> cause <wsa> ".
void FormatBindFailure(char* out, std::size_t size, const char* head, int wsa);

enum class ReceiverKind { Udp, Tcp };

// SO_SNDBUF, SO_RCVBUF (the context's sizes) and SO_REUSEADDR with the kind's texts;
// false after an error line.
bool ApplyReceiverBuffers(int n, int fd, bool v6, ReceiverKind kind);

// Type of service: traced as unavailable on IPv6; on IPv4 read, and set to dscp x 4 for a
// Generator-mode row. Failures are reported, never fatal.
void ApplyReceiverTypeOfService(int n, int fd, bool v6, const ConnectionConfig& cfg);

// The row's hop limit when it is not 0 (multicast or unicast option). Failures are reported.
void ApplyReceiverHopLimit(int n, int fd, bool v6, bool multicast, std::int32_t ttl);

// Closes the file held in `fd` (if any) and traces `closedTrace` (a format taking n) at `level`.
void CloseReceiverFile(platform::UniqueFd& fd, int level, const char* closedTrace, int n);

// At the end of a run of row n: when no exported receiver row still serves a call and the
// receiver export is enabled, the page shows "Export is enabled" again.
void UpdateReceiverExportState(int n, std::uint32_t generation);

// Closes a TCP socket so that the peer sees a reset (linger 0).
void ResetAndClose(platform::UniqueFd fd);

// The text of a socket address and its port (host order).
void DescribeAddress(const sockaddr* address, char* out, std::size_t size, int* port);
