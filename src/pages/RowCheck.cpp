/*
 * Turns the text of an address field into a decision and then writes that decision into the row.
 * checkRow picks one of four branches (empty, keyword, resolved, failed) and builds the tooltip,
 * and of these only the last two call the resolver. CheckConnectionRow decides whether a check
 * runs at all, passes the record's own settings to checkRow and stores the result afterwards, so
 * record and state stay untouched while the name resolves. An optional left unset in the result
 * means that the stored value stays as it was.
 */
#include "pages/RowCheck.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/AddressHistory.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"
#include "core/Messages.h"
#include "platform/Caps.h"

namespace {

constexpr int kSctp = 3;

// "IPv6", "IPv4" or `other` for the automatic choice.
const char* versionName(int version, const char* other) {
    if (version == 1) return "IPv6";
    if (version == 0) return "IPv4";
    return other;
}

// The blank that ends the receiver's text shows in the tooltip, because checkRow appends this text
// unchanged.
const char* systemInterfaceText(Side side, bool ipv6Lists) {
    if (ipv6Lists) return "Interface chosen by the system (IPv4 and IPv6 available)";
    return side == Side::Receiver ? "Interface chosen by the system " : "Interface chosen by the system";
}

// The port field's integer value as atoi reads it (digits after an optional sign; else 0).
int portValue(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

bool RowResolver::resolve(const std::string& text, int port, int ipVersion, ResolvedAddress& result,
                          std::string& description) {
    return ResolveHostAddress(text.c_str(), port, true, &result, &description, ipVersion);
}

const char* rowKeyword(Side side) { return side == Side::Receiver ? "ANY_ADDRESS" : "NO_ADDRESS"; }

// The family selects how the stored bytes are read, and any family other than AF_INET6 is read as
// IPv4. An IPv6 address is multicast when its first byte is 0xFF, as in ff02::1, and never
// broadcast, since IPv6 has none.
AddressFlags flagsOfAddress(const ResolvedAddress& address) {
    AddressFlags f;
    if (address.family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(address.addr);
        f.isMulticast = a6.sin6_addr.s6_addr[0] == 0xFF ? 1 : 0;
        f.isBroadcast = 0;
        f.isIPv6 = 1;
        return f;
    }
    const auto& a4 = reinterpret_cast<const sockaddr_in&>(address.addr);
    // Host byte order puts the first octet in the top bits, which the shift and the masks below
    // rely on.
    const std::uint32_t host = ntohl(a4.sin_addr.s_addr);
    f.isMulticast = (host >> 28) == 0xE ? 1 : 0;
    const bool allOnes = host == 0xFFFFFFFFu;
    const bool hostPartOnes = (host & 0xFFu) == 0xFFu || (host & 0xFFFFu) == 0xFFFFu || (host & 0xFFFFFFu) == 0xFFFFFFu;
    f.isBroadcast = allOnes || hostPartOnes ? 1 : 0;
    f.isIPv6 = 0;
    return f;
}

RowCheckResult checkRow(Side side, int row, const std::string& fieldText, const std::string& portText,
                        int ipVersionMode, int protocol, const std::string& interfaceName, RowResolver& resolver) {
    return checkRow(side, row, fieldText, portText, ipVersionMode, protocol, interfaceName, resolver,
                    platform::Caps().ipv6InterfaceLists);
}

// The keyword comparison is exact and case-sensitive, so a keyword in other letter case goes to
// the resolver like a host name. The row is not range-checked here; it only numbers the tooltip.
RowCheckResult checkRow(Side side, int row, const std::string& fieldText, const std::string& portText,
                        int ipVersionMode, int protocol, const std::string& interfaceName, RowResolver& resolver,
                        bool ipv6InterfaceLists) {
    const bool receiver = side == Side::Receiver;
    const std::string keyword = rowKeyword(side);
    // Replaces the record's mode for the resolver and for the tooltip texts alike, so an SCTP row
    // set to IPv6 is still handled as IPv4.
    const int version = protocol == kSctp ? 0 : ipVersionMode;
    RowCheckResult r;
    r.fieldText = fieldText;
    std::string body;
    bool blankBeforeInterface = true;

    if (fieldText.empty()) {
        r.branch = RowBranch::Empty;
        // The keyword replaces the empty text in both places, so the record and the history
        // receive it instead of an empty string.
        r.fieldText = r.address = keyword;
        r.isIPv6 = 0;
        r.addressUnusable = 1;
        r.invalidShown = 0;
        r.firstAddressUsable = 1;
        body = std::string("IP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\nIP Version: ") +
               versionName(version, receiver ? "Unknown" : "Automatically");
        blankBeforeInterface = false;
    } else if (fieldText == keyword) {
        r.branch = RowBranch::Keyword;
        r.address = keyword;
        r.invalidShown = 0;
        r.firstAddressUsable = 1;
        if (receiver) {
            // Only an explicit IPv6 choice sets the flag; the automatic mode counts as IPv4, as
            // its tooltip says. The multicast and broadcast flags stay unset, so the record keeps
            // its own.
            r.isIPv6 = version == 1 ? 1 : 0;
            r.addressUnusable = 0;
            if (version == 1)
                body = "IP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: ::0 (IPv6)\nIP Version: IPv6";
            else if (version == 0)
                body = "IP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 (IPv4)\n"
                       "IP Version: IPv4";
            else
                body = "IP Address or Host Name: ANY_ADDRESS \nIP Address after resolution: 255.255.255.255 (IPv4)\n"
                       "IP Version: IPv4 automatically selected";
        } else {
            r.addressUnusable = 1;
            body = std::string("IP Address or Host Name: NO_ADDRESS\nIP Address after resolution: Unspecified\nIP Version: ") +
                   versionName(version, "Unknown");
            blankBeforeInterface = false;
        }
    } else {
        ResolvedAddress resolved;
        std::string description;
        // A port text without leading digits becomes port 0 and does not fail the check by itself.
        if (resolver.resolve(fieldText, portValue(portText), version, resolved, description)) {
            // invalidShown stays unset here, so a row that was red before keeps m_bInvalidShown at
            // 1; addressUnusable 0 is what marks it as good again. Code that asks whether a row is
            // red has to test both flags.
            r.branch = RowBranch::Resolved;
            r.address = fieldText;
            const AddressFlags f = flagsOfAddress(resolved);
            r.isMulticast = f.isMulticast;
            r.isBroadcast = f.isBroadcast;
            r.isIPv6 = f.isIPv6;
            r.addressUnusable = 0;
            r.firstAddressUsable = 1;
            body = "IP Address or Host Name: " + fieldText + "\n" + description;
        } else {
            // The typed text is still stored as the address, while the three address flags stay
            // unset and the record keeps those of the earlier check.
            r.branch = RowBranch::Failed;
            r.address = fieldText;
            r.addressUnusable = 1;
            r.invalidShown = 1;
            r.firstAddressUsable = 0;
            r.redraw = true;
            body = std::string("IP Address or Host Name: ") +
                   (receiver ? "Invalid Source IP Address or Host Name" : "Invalid IP Address or Host Name") +
                   "\nIP Address after resolution: Undefined\nIP Version: " + versionName(version, "Unknown");
        }
    }

    char head[32];
    // Rows count from 0 but are shown from 01: row 0 gives "Connection #01" and row 15 gives
    // "Connection #16".
    std::snprintf(head, sizeof head, "Connection #%2.2d\n", row + 1);
    r.toolTip = head + body + (blankBeforeInterface ? " \nSelected Interface: " : "\nSelected Interface: ") +
                (interfaceName == "Undefined" ? systemInterfaceText(side, ipv6InterfaceLists) : interfaceName);
    return r;
}

std::optional<RowCheckResult> CheckConnectionRow(Side side, int row, bool force, const std::string& fieldText,
                                                 const std::string& portText, ConnectionConfig& record,
                                                 AddressRowState& state, AddressHistory* history,
                                                 std::uint8_t* firstAddressUsable, RowResolver& resolver) {
    if (row < 0 || row > 15) return std::nullopt;
    // An unforced call with nothing pending ends before the resolver, which may block the calling
    // thread.
    if (!state.m_bCheckPending && !force) return std::nullopt;
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // not read past its end.
    const std::string interfaceName(record.interfaceName, strnlen(record.interfaceName, sizeof record.interfaceName));
    RowCheckResult r = checkRow(side, row, fieldText, portText, record.ipVersionMode, record.protocol, interfaceName,
                                resolver);

    std::memset(record.address, 0, sizeof record.address);
    // Copies at most one byte less than the array holds, so the last byte stays zero. A longer
    // text is cut in the record, but the returned result keeps it whole.
    std::strncpy(record.address, r.address.c_str(), sizeof record.address - 1);
    if (r.isMulticast) record.isMulticast = *r.isMulticast;
    if (r.isBroadcast) record.isBroadcast = *r.isBroadcast;
    if (r.isIPv6) record.isIPv6 = *r.isIPv6;
    state.m_bAddressUnusable = r.addressUnusable;
    if (r.invalidShown) state.m_bInvalidShown = *r.invalidShown;
    if (row == 0 && firstAddressUsable != nullptr) *firstAddressUsable = r.firstAddressUsable;
    state.setToolTipText(r.toolTip);
    state.m_bCheckPending = 0;
    // The history never holds a text twice, even when full (a full list took a duplicate).
    if (history != nullptr) history->add(QString::fromStdString(r.fieldText));
    return r;
}

// Message 213 serves as the printf format and must take exactly one int, the row number from 1. A
// prefix longer than 255 bytes is cut; the row's text is appended outside the buffer and stays
// whole.
std::string interfaceButtonToolTip(int row, const std::string& rowToolTip, bool withPrefix) {
    if (!withPrefix) return rowToolTip;
    char prefix[256];
    std::snprintf(prefix, sizeof prefix, MessageText(213), row + 1);
    return prefix + rowToolTip;
}
