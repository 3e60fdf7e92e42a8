// Small text helpers both windowed programs use: typographic marks on command lines, UTF-8
// detection and hexadecimal bytes. Pure; any thread.
#pragma once
#include <array>
#include <string>
#include <string_view>

// A typographic mark of a command line: its UTF-8 form, its code page 1252 byte and the plain
// character it stands for.
struct TypographicMark {
    std::string_view utf8;
    char cp1252;
    char plain;
};

// Left and right double quotes (U+201C, U+201D), en and em dashes (U+2013, U+2014).
inline constexpr std::array<TypographicMark, 4> kTypographicMarks = {{
    {"\xE2\x80\x9C", '\x93', '"'},
    {"\xE2\x80\x9D", '\x94', '"'},
    {"\xE2\x80\x93", '\x96', '-'},
    {"\xE2\x80\x94", '\x97', '-'},
}};

// True when `s` is well-formed UTF-8 (plain ASCII is).
bool isUtf8(std::string_view s);

// `text` with typographic double quotes as '"' and en and em dashes as '-'; in text that is
// not UTF-8 the same marks of code page 1252 (0x93, 0x94, 0x96, 0x97) are replaced instead.
std::string plainTypography(std::string_view text);

// Length in bytes of a double quote, plain or typographic, at the start of `s` (the UTF-8 marks
// when `utf8`, else those of code page 1252); 0 when none.
std::size_t quoteLength(std::string_view s, bool utf8);
// The same for a hyphen or a typographic dash.
std::size_t dashLength(std::string_view s, bool utf8);

// `text` without one pair of enclosing double quotes, plain or typographic (an opening quote
// that is never closed is dropped alone); anything inside is kept as it is.
std::string_view withoutEnclosingQuotes(std::string_view text);

// 0..255 from one or two hexadecimal digits; -1 for an empty text, three or more characters or
// any other character.
int ParseHexByte(std::string_view text);
