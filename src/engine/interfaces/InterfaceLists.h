// The local interface table and the matching of a connection's configured interface text
// ("Undefined", or "name (IPv4 Address: a.b.c.d)", "name (IPv6 Address: x)",
// "name (IPv4 Address: a.b.c.d - IPv6 Address: x)") against it. Tables are built anew on each
// call in the caller's or the call's own storage. Any thread (pages, connection starts, the
// automation server).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/interfaces/InterfaceEntry.h"
#include "engine/interfaces/InterfaceSource.h"

struct ConnectionConfig;
class AddressRowState;

// Set by each EnumInterfaces to IsIPv6Available().
extern std::atomic<std::uint8_t> g_IPv6Available;

// Builds the IPv4 and IPv6 table and matches `config`'s interfaceName (updating `row` and
// `config`; both may be null to build only). The matched index (1..299); 0 when nothing matched
// (the record falls back to "Undefined", ipVersionMode 2); -1 when the system's lists cannot be
// read. `workArea` (may be null) receives the table (not on -1). `listOnly` has no effect.
int EnumInterfaces(ConnectionConfig* config, AddressRowState* row, std::uint8_t listOnly, InterfaceTable* workArea,
                   const InterfaceSource& source = SystemInterfaces());

// The same for the IPv4-only table, with the dial-up (ppp) connections. With `listOnly` 1 it
// only builds the table (copied to `workArea`) and returns -1.
int EnumInterfacesIPv4(ConnectionConfig* config, AddressRowState* row, std::uint8_t listOnly,
                       InterfaceTable* workArea, const InterfaceSource& source = SystemInterfaces());

// Matches a configured interface again (nothing for "Undefined") with the builder the platform
// lists with, then asks the page to check row `rowNumber` again.
void ResolveConnectionInterface(ConnectionConfig* config, AddressRowState* row, int rowNumber,
                                const InterfaceSource& source = SystemInterfaces());

// The entry of `table` (from EnumInterfaces) that holds the address of `probe` of the family
// config->ipVersionMode names (0 IPv4, 1 IPv6); its name is rebuilt with that address and the
// mode set for a single-family entry. The index, or -1.
int FormatInterfaceAddress(InterfaceTable* table, ConnectionConfig* config, const AddressRowState& probe);

// The name part of an interface text: the text before its first " (IP" ("" without one).
std::string InterfaceNamePart(const char* text);
// Writes entry's name: `namePart` (cut so the whole text fits) and the suffix for its flags.
void BuildInterfaceName(InterfaceEntry& entry, const std::string& namePart);
