// The connection row check of the receiver page and the sender parameters page: what the
// address field's text makes of the row's record (address and multicast, broadcast and IPv6
// flags), of its state (usable, shown red) and of its tooltip. checkRow decides and is pure
// but for the resolver; CheckConnectionRow applies a decision to the record, the row's
// AddressRowState and the page's history (never a widget). GUI thread for the glue.
#pragma once
#include "engine/base/Side.h"

#include <cstdint>
#include <optional>
#include <string>

class AddressHistory;
class AddressRowState;
struct ConnectionConfig;
struct ResolvedAddress;

// Resolves a row's address text (ResolveHostAddress with the stream flag set); tests fake it.
class RowResolver {
public:
    virtual ~RowResolver() = default;
    // True with `result` and `description` (the address after resolution and the IP version)
    // filled, false when the text does not resolve. May block in the system resolver.
    virtual bool resolve(const std::string& text, int port, int ipVersion, ResolvedAddress& result,
                         std::string& description);
};

enum class RowBranch { Empty, Keyword, Resolved, Failed };

struct RowCheckResult {
    RowBranch branch = RowBranch::Empty;
    std::string fieldText;                 // the field's text after the check
    std::string address;                   // the record's new `address`
    std::optional<std::uint8_t> isMulticast;  // unset: the record keeps its value
    std::optional<std::uint8_t> isBroadcast;
    std::optional<std::uint8_t> isIPv6;
    std::uint8_t addressUnusable = 0;         // m_bAddressUnusable
    std::optional<std::uint8_t> invalidShown; // m_bInvalidShown; unset: kept
    std::uint8_t firstAddressUsable = 0;      // m_bFirstAddressUsable when this is row #01
    bool redraw = false;                      // the field is drawn again (red)
    std::string toolTip;                      // m_ToolTipText
};

// The keyword of the side: "ANY_ADDRESS" (receiver) or "NO_ADDRESS" (sender).
const char* rowKeyword(Side side);

// Decides the check of row `row` (0..15) of `side`: the field's and the port field's texts and
// the record's IP version mode, protocol and interface name. An SCTP row resolves IPv4 only.
// `ipv6InterfaceLists`: the capability that the "classes 4 to 7" texts stand for.
RowCheckResult checkRow(Side side, int row, const std::string& fieldText, const std::string& portText,
                        int ipVersionMode, int protocol, const std::string& interfaceName, RowResolver& resolver,
                        bool ipv6InterfaceLists);
RowCheckResult checkRow(Side side, int row, const std::string& fieldText, const std::string& portText,
                        int ipVersionMode, int protocol, const std::string& interfaceName, RowResolver& resolver);

// The flags of a resolved address: {isMulticast, isBroadcast, isIPv6}.
struct AddressFlags {
    std::uint8_t isMulticast = 0;
    std::uint8_t isBroadcast = 0;
    std::uint8_t isIPv6 = 0;
};
AddressFlags flagsOfAddress(const ResolvedAddress& address);

// Runs the check of row `row` when `force` is set or the row's check is pending: decides, writes
// `record` and `state`, sets `*firstAddressUsable` for row #01 (when given) and adds the field's
// text to `history` (null: the side's history switch is off). Returns the decision, or nothing
// when the check did not run. GUI thread.
std::optional<RowCheckResult> CheckConnectionRow(Side side, int row, bool force, const std::string& fieldText,
                                                 const std::string& portText, ConnectionConfig& record,
                                                 AddressRowState& state, AddressHistory* history,
                                                 std::uint8_t* firstAddressUsable, RowResolver& resolver);

// The interface button's tooltip: the row's text alone, or string 213 for row + 1 before it.
std::string interfaceButtonToolTip(int row, const std::string& rowToolTip, bool withPrefix);
