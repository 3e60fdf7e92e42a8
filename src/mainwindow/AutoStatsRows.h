// What the two scenario-mode views show in one connection row, computed from plain data (the
// connection record, the row's address state, the receiver page's mode choice). Pure; any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct ConnectionConfig;

// The address record text as the views copy it: at most 89 bytes, up to the first zero.
std::string viewAddressText(const ConnectionConfig& c);
// "N/A" for an ICMP sender connection, else the record's port in decimal.
std::string senderViewPortText(const ConnectionConfig& c);
// "TCP", "UDP" or "ICMP" by the sender record's protocol; "" for another code.
std::string senderViewProtocolText(std::int32_t protocol);
// "Law", "Generator" or "File" by the generator type; nothing for another value (the field keeps
// what it shows).
std::optional<std::string> senderViewModeText(std::int32_t generatorType);
// The sender view draws row i's address red when the parameters page marked it invalid and
// either the record's address is not "NO_ADDRESS" or the row's second mark is set.
bool senderViewAddressRed(const ConnectionConfig& c, bool invalidShown, bool addressUnusable);
// "TCP" for 0, "UDP" for 1, "" otherwise (receiver side).
std::string receiverViewProtocolText(std::int32_t protocol);
// The receiver page's working-mode entry at `selection`; "" outside its six entries.
std::string receiverViewModeText(std::int32_t selection);
