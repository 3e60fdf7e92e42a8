// The interface text of an entry and its name part.
#include <cstring>

#include "core/AddressText.h"
#include "engine/interfaces/InterfaceLists.h"

std::string InterfaceNamePart(const char* text) {
    const char* at = std::strstr(text, " (IP");
    return at == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(at - text));
}

void BuildInterfaceName(InterfaceEntry& entry, const std::string& namePart) {
    std::string suffix;
    const std::string v4 = IPv4ToString(entry.ipv4Address);
    const std::string v6 = IPv6ToString(entry.ipv6Address);
    if (entry.hasIPv6 == 0 && entry.hasIPv4 == 1) suffix = " (IPv4 Address: " + v4 + ")";
    else if (entry.hasIPv6 == 1 && entry.hasIPv4 == 0) suffix = " (IPv6 Address: " + v6 + ")";
    else suffix = " (IPv4 Address: " + v4 + " - IPv6 Address: " + v6 + ")";
    // A long name loses its end, never the suffix, so the address stays readable.
    const std::size_t room = sizeof entry.name - 1 - suffix.size();
    const std::string text = namePart.substr(0, room) + suffix;
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, text.data(), text.size());
}
