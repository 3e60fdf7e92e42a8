// A byte image written at absolute little-endian offsets: the tests' own picture of a file,
// built from the layout tables without the program's structs.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fmtest {

class ByteImage {
public:
    explicit ByteImage(std::size_t size, unsigned char fill = 0) : m_bytes(size, fill) {}

    void u8(std::size_t at, std::uint8_t v) { m_bytes.at(at) = v; }
    void i32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }
    void u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
    }
    void f64(std::size_t at, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) m_bytes.at(at + i) = static_cast<unsigned char>(bits >> (8 * i));
    }
    // The text and its zero, then zeros up to `width`.
    void text(std::size_t at, std::size_t width, const std::string& s) {
        for (std::size_t i = 0; i < width; ++i) m_bytes.at(at + i) = i < s.size() ? s[i] : 0;
    }
    void fill(std::size_t at, std::size_t n, unsigned char v) {
        for (std::size_t i = 0; i < n; ++i) m_bytes.at(at + i) = v;
    }
    void copy(std::size_t at, const ByteImage& from, std::size_t fromAt, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) m_bytes.at(at + i) = from.m_bytes.at(fromAt + i);
    }

    std::int32_t readI32(std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_bytes.at(at + i)) << (8 * i);
        return static_cast<std::int32_t>(v);
    }

    const std::vector<unsigned char>& bytes() const { return m_bytes; }
    std::vector<unsigned char>& bytes() { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
};

// Index of the first byte where the two differ, or -1.
inline long firstDifference(const std::vector<unsigned char>& a, const void* b, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(b);
    if (a.size() != n) return 0;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != p[i]) return static_cast<long>(i);
    return -1;
}

}  // namespace fmtest
