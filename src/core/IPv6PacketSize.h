// The offer to lower 1,460-byte packets to 1,440 bytes when a connection becomes IPv6 (1,460 is
// the largest unfragmented payload on IPv4 Ethernet, and is fragmented on IPv6). The prompt itself
// is a dialog that the program installs; the decision and the change are here. Interface thread.
#pragma once
#include <cstdint>
#include <functional>

struct ConnectionConfig;

// Answers of the prompts, as the dialog's button ids.
enum class PacketSizeAnswer : std::int32_t { Yes = 6, No = 7, YesAll = 8, NoAll = 9 };

// Shows the single prompt (Yes/No; `singlePrompt` true) or the series prompt (dialog 268) for
// connection n (0..15) and returns the answer.
using PacketSizePrompt = std::function<PacketSizeAnswer(bool singlePrompt, int n)>;
// Installs the prompt (empty: none; every prompt then answers No). Interface thread.
void SetPacketSizePrompt(PacketSizePrompt prompt);

// The connection number the series prompt shows, and the series' "all" answers; the pages clear
// the answers after a series.
extern std::int32_t g_PacketSizeCnx;
extern std::uint8_t g_bPacketSizeYesAll;
extern std::uint8_t g_bPacketSizeNoAll;

// True when `record` qualifies (a sender record, or a receiver in Generator mode, with the user's
// data sizes) and its size generator has a field of 1,460 bytes or more. Pure.
bool HasOversizedIPv6Packet(const ConnectionConfig& record);
// Lowers the over-sized field of the size generator to 1,440 (in the alternated mode only value1,
// or else value2); a random or ramp lower bound left at or above it comes down below it. Pure.
void LowerPacketSizeForIPv6(ConnectionConfig& record);

// Asks for connection n and makes the change on Yes (and Yes All, which also sets
// g_bPacketSizeYesAll; No All sets g_bPacketSizeNoAll). In a series (`singlePrompt` false) a
// Yes All already given changes without asking and a No All changes nothing.
void CheckIPv6PacketSize(ConnectionConfig& record, bool singlePrompt, int n);
