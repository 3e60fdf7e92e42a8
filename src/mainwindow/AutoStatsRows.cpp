/*
 * Turns the codes and the fixed-size address of a connection record into the texts and the red
 * mark of a view row. Each function depends on its arguments alone. Unknown codes give an empty
 * text, except for the generator type, where an empty optional tells the caller to leave the field
 * as it is.
 */
#include "mainwindow/AutoStatsRows.h"

#include "core/ContextBlock.h"

#include <cstring>

namespace {
constexpr std::size_t kAddressCopy = 89;
}  // namespace

std::string viewAddressText(const ConnectionConfig& c) {
    // strnlen stops at the limit, so an address that fills the copied length needs no terminating
    // zero.
    return std::string(c.address, strnlen(c.address, kAddressCopy));
}

std::string senderViewPortText(const ConnectionConfig& c) {
    if (c.protocol == static_cast<std::int32_t>(TrafficProtocol::Icmp)) return "N/A";
    return std::to_string(c.port);
}

std::string senderViewProtocolText(std::int32_t protocol) {
    switch (static_cast<TrafficProtocol>(protocol)) {
    case TrafficProtocol::Tcp: return "TCP";
    case TrafficProtocol::Udp: return "UDP";
    case TrafficProtocol::Icmp: return "ICMP";
    default: return "";
    }
}

std::optional<std::string> senderViewModeText(std::int32_t generatorType) {
    switch (generatorType) {
    case 0: return "Law";
    case 1: return "Generator";
    case 2: return "File";
    default: return std::nullopt;
    }
}

bool senderViewAddressRed(const ConnectionConfig& c, bool invalidShown, bool addressUnusable) {
    // With invalidShown set, "NO_ADDRESS" alone is not red; it turns red once addressUnusable is
    // set as well.
    return invalidShown && (viewAddressText(c) != "NO_ADDRESS" || addressUnusable);
}

std::string receiverViewProtocolText(std::int32_t protocol) {
    if (protocol == 0) return "TCP";
    if (protocol == 1) return "UDP";
    return "";
}

std::string receiverViewModeText(std::int32_t selection) {
    static constexpr const char* kModes[] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator", "Disable"};
    // The range is tested before the index is used: 5 gives "Disable", while -1 and 6 give an
    // empty text.
    if (selection < 0 || selection >= static_cast<std::int32_t>(std::size(kModes))) return "";
    return kModes[selection];
}
