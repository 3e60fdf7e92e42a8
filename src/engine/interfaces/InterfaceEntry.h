// One entry of the local interface table, and the table of 300 entries (entry 0 "Undefined"
// stands for the system's choice; the first entry with an empty name ends the list). Plain data.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int kInterfaceEntries = 300;
inline constexpr int kMaxIPv4Texts = 50;
inline constexpr int kMaxIPv6Addresses = 16;
inline constexpr int kInterfaceNameBytes = 255;  // the text with its suffix, zero-terminated

struct InterfaceEntry {
    char ipv4Texts[kMaxIPv4Texts][16];    // dotted texts when the interface has several IPv4 addresses
    std::uint8_t ipv6Addresses[kMaxIPv6Addresses][16];
    std::int32_t ipv6Count;
    std::int32_t ipv4Count;
    std::uint32_t ipv4Address;            // network byte order; 0: none
    std::uint8_t ipv6Address[16];
    std::uint8_t multicastIPv6[16];
    std::uint8_t hasIPv6;
    std::uint8_t hasIPv4;
    std::uint32_t zoneIndices[16];        // by scope level (1 interface, 2 link)
    char name[kInterfaceNameBytes];       // "name (IPv4 Address: a.b.c.d)" and the other forms
    std::uint8_t multipleIPv4;
    std::uint8_t multipleIPv6;
    std::uint8_t isRasConnection;         // a dial-up (ppp) connection of the IPv4 list
    std::uint32_t interfaceIndex;         // IPv6 interface index; 0 without IPv6
};

struct InterfaceTable {
    std::array<InterfaceEntry, kInterfaceEntries> entry;
};
