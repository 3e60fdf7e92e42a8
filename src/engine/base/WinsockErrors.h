// Socket error numbers as the program shows them: errno values map to the Winsock numbers of
// the design (ECONNREFUSED -> 10061, ...) with the Windows message texts. Pure; any thread.
#pragma once
#include <cstddef>
#include <string>

// Winsock number for an errno value; 0 for 0; an errno value without a Winsock twin is
// returned as it is (it shows as a number without text).
int WinsockError(int errnoValue);

// Winsock number of the calling thread's errno.
int LastWinsockError();

// The Windows message text for a Winsock number ("No connection could be made because the
// target machine actively refused it."), or nullptr when the number has none in the table.
const char* WinsockErrorText(int wsaError);

// "<text> (<number>)", or "Socket error <number>" when the number has no text.
std::string DescribeWinsockError(int wsaError);

// The reason a bind failure names (10022, 10048, 10049, 10050: the Windows text with its
// period), or nullptr for a number the bind reports give as a number.
const char* BindFailureReason(int wsa);

// A broken-connection report line for the numbers the design spells out (10050, 10051, 10053,
// 10054, 10057, 10060, 10061): `prefix`, the Windows text without its period (the reset text
// keeps it and runs into the bracket, as designed) and " (Cnx #NN)" with `cnx` (1-based). False
// for any other number (`out` untouched).
bool FormatConnectionLine(char* out, std::size_t size, const char* prefix, int wsa, int cnx);

// 10050, 10053, 10054 and 10057: the numbers that end a connection's traffic (dead network,
// aborted, reset, not connected).
bool IsBrokenConnection(int wsa);

// Winsock numbers used by name across the engine.
namespace Wsa {
constexpr int kInterrupted = 10004;       // WSAEINTR
constexpr int kInvalidArgument = 10022;   // WSAEINVAL
constexpr int kWouldBlock = 10035;        // WSAEWOULDBLOCK
constexpr int kMessageSize = 10040;       // WSAEMSGSIZE
constexpr int kAddressInUse = 10048;      // WSAEADDRINUSE
constexpr int kAddressNotAvailable = 10049;
constexpr int kNetworkDown = 10050;
constexpr int kNetworkUnreachable = 10051;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
constexpr int kNoBufferSpace = 10055;
constexpr int kNotConnected = 10057;
constexpr int kTimedOut = 10060;
constexpr int kConnectionRefused = 10061;
constexpr int kHostUnreachable = 10065;
constexpr int kIoPending = 997;           // WSA_IO_PENDING
}  // namespace Wsa
