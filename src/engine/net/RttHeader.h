// The 14-byte header in front of each payload when a connection's RTT option is on. Pure; any thread.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t RTT_MAGIC_SENDER = 0x41548754u;
inline constexpr std::uint32_t RTT_MAGIC_GENERATOR = 0x41548897u;

#pragma pack(push, 1)
struct RttHeader {
    std::uint32_t magic;
    std::uint32_t sequence;   // packet number of the run, from 0
    std::uint32_t sendTime;   // millisecond clock when the packet was built
    std::uint16_t length;     // data bytes behind the header (low 16 bits)
};
#pragma pack(pop)
static_assert(sizeof(RttHeader) == 14);
static_assert(offsetof(RttHeader, magic) == 0);
static_assert(offsetof(RttHeader, sequence) == 4);
static_assert(offsetof(RttHeader, sendTime) == 8);
static_assert(offsetof(RttHeader, length) == 12);

inline constexpr std::size_t kRttHeaderBytes = sizeof(RttHeader);

// True when the four bytes at `p` hold either magic (little-endian on the wire).
bool HasRttMagic(const std::uint8_t* p);

// Writes `h` little-endian into the 14 bytes at `dst`.
void WriteRttHeader(std::uint8_t* dst, const RttHeader& h);

// Reads the 14 bytes at `src` (any byte order of the host).
RttHeader ReadRttHeader(const std::uint8_t* src);
