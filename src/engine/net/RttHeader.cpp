/*
 * Converts the header to and from its wire bytes with shifts instead of copying the struct, so
 * neither the host's byte order nor the buffer's alignment matters. Buffer lengths are the
 * caller's duty, and reading does not test the magic.
 */
#include "engine/net/RttHeader.h"

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t get32(const std::uint8_t* p) {
    // Widened before the shift, as a byte from 0x80 up would not fit an int at << 24.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

bool HasRttMagic(const std::uint8_t* p) {
    const std::uint32_t m = get32(p);
    return m == RTT_MAGIC_SENDER || m == RTT_MAGIC_GENERATOR;
}

void WriteRttHeader(std::uint8_t* dst, const RttHeader& h) {
    put32(dst, h.magic);
    put32(dst + 4, h.sequence);
    put32(dst + 8, h.sendTime);
    dst[12] = static_cast<std::uint8_t>(h.length);
    dst[13] = static_cast<std::uint8_t>(h.length >> 8);
}

RttHeader ReadRttHeader(const std::uint8_t* src) {
    RttHeader h{};
    h.magic = get32(src);
    h.sequence = get32(src + 4);
    h.sendTime = get32(src + 8);
    h.length = static_cast<std::uint16_t>(src[12] | src[13] << 8);
    return h;
}
