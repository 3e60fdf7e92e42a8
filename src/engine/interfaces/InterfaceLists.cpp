/*
 * Builds tables of the local network interfaces and finds in them the interface that a
 * connection's configuration names. An InterfaceSource supplies the adapters; buildFull keeps both
 * address families, while buildIPv4 keeps IPv4 only and puts point-to-point links last. The match
 * functions then compare the configured text and the row's addresses with the entries, and may
 * update the configuration, the row and the entry itself. Matching therefore comes before the
 * table is copied to the caller's work area. ResolveConnectionInterface chooses between the two
 * lists by platform and then refreshes the row.
 */
#include "engine/interfaces/InterfaceLists.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/Trace.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"
#include "engine/base/EngineHost.h"
#include "engine/net/SocketIo.h"
#include "engine/stats/RuntimeRecords.h"
#include "platform/Caps.h"

// Updated by each EnumInterfaces call, even one whose listing then fails. The IPv4-only path
// leaves it alone.
std::atomic<std::uint8_t> g_IPv6Available{0};

namespace {

// Both the name of entry 0 and the stored text for no chosen interface, so the comparisons below
// depend on this exact spelling.
constexpr const char* kUndefined = "Undefined";


// The length is bounded because the field may be full without a terminating zero.
std::string configuredText(const ConnectionConfig& c) {
    return std::string(c.interfaceName, strnlen(c.interfaceName, sizeof c.interfaceName));
}

// Clearing first and copying one byte less than the size keeps the text zero-terminated; a longer
// text is cut. `text` must not point into the same field, which is emptied before the copy.
void setConfiguredText(ConnectionConfig& c, const char* text) {
    std::memset(c.interfaceName, 0, sizeof c.interfaceName);
    std::strncpy(c.interfaceName, text, sizeof c.interfaceName - 1);
}

std::string entryText(const InterfaceEntry& e) { return std::string(e.name, strnlen(e.name, sizeof e.name)); }

// The zeroed names matter: the first empty one marks the end of the list, so entries must be
// filled without gaps.
void startTable(InterfaceTable& t, bool ipv6) {
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.entry[0].name, kUndefined);
    t.entry[0].hasIPv4 = 1;
    t.entry[0].hasIPv6 = ipv6 ? 1 : 0;
}

// Counts entry 0 as well, so a table without adapters has length 1.
int listLength(const InterfaceTable& t) {
    int n = 0;
    while (n < kInterfaceEntries && t.entry[static_cast<std::size_t>(n)].name[0] != '\0') ++n;
    return n;
}

// Appends `a` to the IPv4 texts (while there is room).
void addIPv4Text(InterfaceEntry& e, in_addr a) {
    if (e.ipv4Count >= kMaxIPv4Texts) return;
    std::strncpy(e.ipv4Texts[e.ipv4Count++], IPv4ToString(a.s_addr), 15);
}

void addIPv6(InterfaceEntry& e, const in6_addr& a) {
    if (e.ipv6Count >= kMaxIPv6Addresses) return;
    std::memcpy(e.ipv6Addresses[e.ipv6Count++], a.s6_addr, 16);
    WriteTrace(TraceLevel::General, "Adding Unicast %d IPv6 address : %s", e.ipv6Count, IPv6ToString(a.s6_addr).c_str());
}

// The IPv4 part of an adapter; false when the adapter is left out.
bool takeIPv4(InterfaceEntry& e, const SystemInterface& s) {
    if (s.ipv4.empty()) return true;  // hasIPv4 stays 0
    e.ipv4Address = s.ipv4[0].s_addr;
    // A zero address rejects the whole adapter, even if it also has IPv6 addresses.
    if (e.ipv4Address == 0) return false;
    // In the full list a single address is kept in ipv4Address alone and ipv4Count stays 0;
    // matchIPv4 reads the texts only when multipleIPv4 is set.
    if (s.ipv4.size() > 1) {
        for (const in_addr& a : s.ipv4) {
            if (a.s_addr == 0) return false;
            addIPv4Text(e, a);
        }
        e.multipleIPv4 = 1;
    }
    e.hasIPv4 = 1;
    return true;
}

// The IPv6 part of an adapter; false when no address was found.
bool takeIPv6(InterfaceEntry& e, const SystemInterface& s) {
    // buildFull must have set hasIPv6 before this call.
    if (e.hasIPv6 == 0 || s.ipv6.empty()) return false;
    // The first address serves as the entry's address until a match replaces it, and it is taken
    // before the filter below runs.
    std::memcpy(e.ipv6Address, s.ipv6[0].s6_addr, 16);
    if (s.ipv6.size() == 1) {
        addIPv6(e, s.ipv6[0]);
    } else {
        for (const in6_addr& a : s.ipv6) {
            if (IsLinkLocalIPv6(a.s6_addr) || IsSiteLocalIPv6(a.s6_addr) || IsUsableAddressByte(a.s6_addr)) addIPv6(e, a);
            else WriteTrace(TraceLevel::General, "Excluded IPv6 address : %s", IPv6ToString(a.s6_addr).c_str());
        }
    }
    // Counts the addresses kept, not those found: three found and two kept give 1.
    e.multipleIPv6 = e.ipv6Count > 1 ? 1 : 0;
    return true;
}

bool buildFull(const InterfaceSource& source, InterfaceTable& t, bool ipv6) {
    startTable(t, ipv6);
    std::vector<SystemInterface> list;
    if (!source.list(list)) {
        WriteTrace(TraceLevel::General, "Can't read the network interfaces.");
        return false;
    }
    int i = 1;
    for (const SystemInterface& s : list) {
        if (i >= kInterfaceEntries) break;
        InterfaceEntry& e = t.entry[static_cast<std::size_t>(i)];
        e.hasIPv6 = ipv6 && !s.ipv6.empty() ? 1 : 0;
        // takeIPv4 comes first because it sets the hasIPv4 tested later. An adapter with IPv4 only
        // passes without takeIPv6, and one with neither family fails there and is dropped.
        const bool keep = takeIPv4(e, s) && !s.loopback && ((e.hasIPv6 == 0 && e.hasIPv4 == 1) || takeIPv6(e, s));
        if (!keep) {
            // The steps above may have filled part of the entry. It is wiped because the next
            // adapter reuses the same slot, and because a leftover would otherwise stay behind the
            // last entry.
            e = InterfaceEntry{};
            continue;
        }
        BuildInterfaceName(e, s.name);
        if (e.hasIPv6 != 0) {
            // Scope levels 1 and 2 both take the adapter's index. Entries without IPv6 keep 0 here
            // and in interfaceIndex.
            e.zoneIndices[1] = e.zoneIndices[2] = s.index;
            e.interfaceIndex = s.index;
        }
        ++i;
    }
    return true;
}

void buildIPv4(const InterfaceSource& source, InterfaceTable& t, bool& ok) {
    startTable(t, false);
    std::vector<SystemInterface> list;
    ok = source.list(list);
    if (!ok) {
        WriteTrace(TraceLevel::General, "Can't read the network interfaces.");
        return;
    }
    int i = 1;
    // Fills slot `i` and advances only on success, so a rejected adapter leaves no gap. With two
    // addresses, the first becomes the entry's address and the second sets multipleIPv4; a zero
    // among them drops the adapter.
    auto add = [&](const SystemInterface& s, bool ras) {
        if (i >= kInterfaceEntries) return;
        InterfaceEntry& e = t.entry[static_cast<std::size_t>(i)];
        for (std::size_t k = 0; k < s.ipv4.size(); ++k) {
            if (s.ipv4[k].s_addr == 0) {
                e = InterfaceEntry{};
                return;
            }
            if (k == 0) e.ipv4Address = s.ipv4[0].s_addr;
            if (k == 1) e.multipleIPv4 = 1;
            addIPv4Text(e, s.ipv4[k]);
        }
        e.hasIPv4 = 1;
        e.isRasConnection = ras ? 1 : 0;
        BuildInterfaceName(e, s.name);
        ++i;
    };
    // Ordinary adapters go first, so point-to-point links follow them in the list and are the
    // first to be left out when the table is full.
    for (const SystemInterface& s : list)
        if (!s.loopback && !s.pointToPoint) add(s, false);
    int m = 0;
    for (const SystemInterface& s : list) {
        // Skipping links without IPv4 also guarantees the ipv4[0] read below.
        if (!s.pointToPoint || s.ipv4.empty()) continue;
        WriteTrace(TraceLevel::Automation, "RAS Connection #%d-> Description : %s", m, s.name.c_str());
        WriteTrace(TraceLevel::Automation, "RAS Connection #%d-> Adresse IP : %s", m, IPv4ToString(s.ipv4[0].s_addr));
        // Works on a copy cut to one address, so a dial-up entry never has multipleIPv4 set.
        SystemInterface ras = s;
        ras.ipv4.resize(1);
        add(ras, true);
        ++m;
    }
}

// With several IPv4 texts: the first equal to `want` becomes the entry's address.
bool matchIPv4(InterfaceEntry& e, std::uint32_t want) {
    if (e.multipleIPv4 != 0) {
        for (int k = 0; k < e.ipv4Count; ++k) {
            if (StringToIPv4(e.ipv4Texts[k]) == want) {
                // The entry itself changes, so a name built afterwards can show the matched
                // address.
                e.ipv4Address = want;
                return true;
            }
        }
        return false;
    }
    // An entry without an address never matches, not even when `want` is 0.
    return e.ipv4Address != 0 && e.ipv4Address == want;
}

// With `multipleOnly` set, an adapter with a single IPv6 address never matches by address.
// matchFull passes true and FormatInterfaceAddress false.
bool matchIPv6(InterfaceEntry& e, const std::array<std::uint8_t, 16>& want, bool multipleOnly) {
    if (e.multipleIPv6 != 0) {
        for (int k = 0; k < e.ipv6Count; ++k) {
            if (std::memcmp(e.ipv6Addresses[k], want.data(), 16) == 0) {
                std::memcpy(e.ipv6Address, want.data(), 16);
                return true;
            }
        }
        return false;
    }
    return !multipleOnly && std::memcmp(e.ipv6Address, want.data(), 16) == 0;
}

// Mode 0 stands for IPv4 and 1 for IPv6. An entry with both families leaves the mode as it was.
void modeForFamilies(const InterfaceEntry& e, ConnectionConfig& c) {
    if (e.hasIPv4 != 0 && e.hasIPv6 == 0) c.ipVersionMode = 0;
    else if (e.hasIPv4 == 0 && e.hasIPv6 != 0) c.ipVersionMode = 1;
}

std::array<std::uint32_t, 16> zonesOf(const InterfaceEntry& e) {
    std::array<std::uint32_t, 16> z{};
    std::memcpy(z.data(), e.zoneIndices, sizeof e.zoneIndices);
    return z;
}

std::array<std::uint8_t, 16> bytes16(const std::uint8_t* a) {
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), a, 16);
    return out;
}

// Looks for the exact text first, then for the same name part with an address the row already
// holds, entry by entry. Returns the entry's index, or 0 after resetting the configuration to
// "Undefined".
int matchFull(InterfaceTable& t, ConnectionConfig& c, AddressRowState* row) {
    const std::string wanted = configuredText(c);
    const AddressParts parts = row != nullptr ? row->parts() : AddressParts{};
    for (int j = 1; !wanted.empty() && wanted != kUndefined && j < kInterfaceEntries; ++j) {
        InterfaceEntry& e = t.entry[static_cast<std::size_t>(j)];
        if (e.name[0] == '\0') break;
        const std::string text = entryText(e);
        // With an identical text the table is the authority: the row takes its index, addresses
        // and zones from the entry.
        if (wanted == text) {
            if (row != nullptr) row->setInterface(e.interfaceIndex, e.ipv4Address, bytes16(e.ipv6Address), zonesOf(e));
            setConfiguredText(c, e.name);
            return j;
        }
        const std::string part = InterfaceNamePart(text.c_str());
        if (part != InterfaceNamePart(wanted.c_str())) continue;
        const bool v4 = e.hasIPv4 != 0 && matchIPv4(e, parts.m_InterfaceIPv4);
        const bool v6 = e.hasIPv6 != 0 && matchIPv6(e, parts.m_InterfaceIPv6, true);
        // isIPv6 decides which family's match counts, so an IPv4 hit does not satisfy a connection
        // set to IPv6.
        if ((v4 && c.isIPv6 == 0) || (v6 && c.isIPv6 != 0)) {
            // Renames the table entry after the matched address; the copy for the work area is
            // made later and carries the new name.
            BuildInterfaceName(e, part);
            modeForFamilies(e, c);
            // Here the row keeps its own addresses and zones, and only the interface index comes
            // from the table.
            if (row != nullptr)
                row->setInterface(e.interfaceIndex, parts.m_InterfaceIPv4, parts.m_InterfaceIPv6, parts.m_ZoneIndices);
            return j;
        }
    }
    c.ipVersionMode = 2;
    setConfiguredText(c, kUndefined);
    return 0;
}

int matchIPv4Only(InterfaceTable& t, ConnectionConfig& c, AddressRowState* row) {
    const std::string wanted = configuredText(c);
    if (wanted == kUndefined) return 0;
    const AddressParts parts = row != nullptr ? row->parts() : AddressParts{};
    const int count = listLength(t);
    for (int j = 0; !wanted.empty() && j < count; ++j) {
        InterfaceEntry& e = t.entry[static_cast<std::size_t>(j)];
        const std::string part = InterfaceNamePart(e.name);
        if (part != InterfaceNamePart(wanted.c_str())) continue;
        if (matchIPv4(e, parts.m_InterfaceIPv4)) {
            BuildInterfaceName(e, part);
            return j;
        }
        if (row != nullptr) row->setInterface(parts.m_InterfaceIndex, e.ipv4Address, parts.m_InterfaceIPv6, parts.m_ZoneIndices);
        setConfiguredText(c, e.name);
        c.ipVersionMode = 0;
        return j;
    }
    // Reached when no name part fits or the configured text is empty. Only the row's IPv4 address
    // is cleared; its index, IPv6 address and zones stay.
    if (row != nullptr) row->setInterface(parts.m_InterfaceIndex, 0, parts.m_InterfaceIPv6, parts.m_ZoneIndices);
    c.ipVersionMode = 0;
    setConfiguredText(c, kUndefined);
    return 0;
}

}  // namespace

// Returns the matched index, 0 for no match or a null `config`, and -1 when the adapters can't be
// listed. In that last case the work area is left untouched.
int EnumInterfaces(ConnectionConfig* config, AddressRowState* row, std::uint8_t, InterfaceTable* workArea,
                   const InterfaceSource& source) {
    const bool ipv6 = IsIPv6Available();
    g_IPv6Available.store(ipv6 ? 1 : 0);
    // On the heap because 300 entries of roughly 1.4 kB make a table of about 430 kB, a heavy load
    // for a thread's stack.
    auto table = std::make_unique<InterfaceTable>();
    if (!buildFull(source, *table, ipv6)) {
        if (row != nullptr) {
            const AddressParts p = row->parts();
            row->setInterface(0, 0, p.m_InterfaceIPv6, p.m_ZoneIndices);
        }
        if (config != nullptr) {
            config->ipVersionMode = 0;
            setConfiguredText(*config, kUndefined);
        }
        return -1;
    }
    const int result = config != nullptr ? matchFull(*table, *config, row) : 0;
    if (workArea != nullptr) *workArea = *table;
    return result;
}

int EnumInterfacesIPv4(ConnectionConfig* config, AddressRowState* row, std::uint8_t listOnly, InterfaceTable* workArea,
                       const InterfaceSource& source) {
    auto table = std::make_unique<InterfaceTable>();
    bool ok = false;
    buildIPv4(source, *table, ok);
    if (!ok) {
        if (row != nullptr) {
            const AddressParts p = row->parts();
            row->setInterface(p.m_InterfaceIndex, 0, p.m_InterfaceIPv6, p.m_ZoneIndices);
        }
        if (config != nullptr) {
            config->ipVersionMode = 2;
            setConfiguredText(*config, kUndefined);
        }
        return -1;
    }
    // Stays -1 when only the list is wanted or `config` is null, although the work area is filled.
    // A caller can't take -1 alone as a failed listing.
    int result = -1;
    if (listOnly == 0 && config != nullptr) result = matchIPv4Only(*table, *config, row);
    if (workArea != nullptr) *workArea = *table;
    return result;
}

void ResolveConnectionInterface(ConnectionConfig* config, AddressRowState* row, int rowNumber,
                                const InterfaceSource& source) {
    // "Undefined" has nothing to resolve, so the row is not refreshed either.
    if (config == nullptr || configuredText(*config) == kUndefined) return;
    if (platform::Caps().ipv6InterfaceLists) EnumInterfaces(config, row, 0, nullptr, source);
    else EnumInterfacesIPv4(config, row, 0, nullptr, source);
    const Side side = config->isReceiverRecord != 0 ? Side::Receiver : Side::Sender;
    // Read after the lookup, from the counter of the side the configuration belongs to, and passed
    // along with the refresh.
    const std::uint32_t generation =
        side == Side::Receiver ? ReceiverRunGeneration(rowNumber) : SenderRunGeneration(rowNumber);
    Host().refreshConnectionRow(side, rowNumber, rowNumber, generation);
}

// Searches by the probe's address instead of the configured text, in the family that ipVersionMode
// selects. Modes other than 0 and 1 find nothing and give -1. A hit modifies the caller's table.
int FormatInterfaceAddress(InterfaceTable* table, ConnectionConfig* config, const AddressRowState& probe) {
    if (table == nullptr || config == nullptr) return -1;
    const AddressParts p = probe.parts();
    for (int j = 1; j < kInterfaceEntries && table->entry[static_cast<std::size_t>(j)].name[0] != '\0'; ++j) {
        InterfaceEntry& e = table->entry[static_cast<std::size_t>(j)];
        const bool hit = (config->ipVersionMode == 0 && e.hasIPv4 != 0 && matchIPv4(e, p.m_InterfaceIPv4)) ||
                         (config->ipVersionMode == 1 && e.hasIPv6 != 0 && matchIPv6(e, p.m_InterfaceIPv6, false));
        if (!hit) continue;
        // The match may have switched the entry to another of its addresses, so its name is built
        // again.
        BuildInterfaceName(e, InterfaceNamePart(e.name));
        modeForFamilies(e, *config);
        return j;
    }
    return -1;
}
