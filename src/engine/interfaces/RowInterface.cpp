/*
 * Splits an interface text into its name and address literals, then asks the running system for
 * the index of that name. The parts are read independently, so a text with one address, or none,
 * still gives the rest.
 */
#include "engine/interfaces/RowInterface.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>

namespace {

// The address text behind `label` up to a space, ")" or " - ".
std::string addressAfter(const std::string& text, const char* label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return {};
    const auto from = at + std::strlen(label);
    const auto end = text.find_first_of(" )", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

RowInterface ParseRowInterface(const char* interfaceText) {
    RowInterface r;
    const std::string text(interfaceText, ::strnlen(interfaceText, 502));
    if (text.empty() || text == "Undefined") return r;
    r.named = true;
    const auto paren = text.find(" (");
    // Without " (" the position is npos and the whole text becomes the name.
    r.name = text.substr(0, paren);
    const std::string v4 = addressAfter(text, "IPv4 Address: ");
    r.hasV4 = !v4.empty() && ::inet_pton(AF_INET, v4.c_str(), &r.v4) == 1;
    std::string v6 = addressAfter(text, "IPv6 Address: ");
    // inet_pton takes no zone suffix, so "fe80::1%eth0" is cut to "fe80::1".
    if (const auto pct = v6.find('%'); pct != std::string::npos) v6.resize(pct);
    r.hasV6 = !v6.empty() && ::inet_pton(AF_INET6, v6.c_str(), &r.v6) == 1;
    r.index = ::if_nametoindex(r.name.c_str());
    return r;
}
