// Colour texts (names, "#RRGGBB", "r,g,b") to COLORREF for the HTML label. Pure; any thread.
#pragma once
#include <cstdint>
#include <QString>

class CXNamedColors {
public:
    CXNamedColors() = default;
    explicit CXNamedColors(const QString& text);

    // The COLORREF (0x00BBGGRR); a system colour entry gives GetSysColor of its index.
    std::uint32_t GetRGB() const;
    // The stored value: a COLORREF, or 0x80000000 | index for a system colour.
    std::uint32_t value() const { return m_value; }

    // GetRGB of a stored value.
    static std::uint32_t resolve(std::uint32_t value);

    static constexpr std::uint32_t kSysColorBit = 0x80000000u;
    // Number of named entries: 140 web colours and 39 system colour names.
    static constexpr int kTableSize = 179;

private:
    std::uint32_t m_value = 0;
};
