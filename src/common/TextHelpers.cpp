/*
 * Works on bytes, not characters: a text is first judged UTF-8 or not, and that answer decides
 * whether marks are sought as three-byte sequences or as single code page 1252 bytes.
 * plainTypography replaces marks throughout a text, while the length functions only measure one at
 * its start; withoutEnclosingQuotes uses that measure at both ends. ParseHexByte stands apart from
 * the rest.
 */
#include "common/TextHelpers.h"

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        if (c < 0x80) {
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are refused below.
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the text is refused before the read: E2 80 alone
            // fails at k = 2.
            if (i + k >= s.size()) return false;
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string plainTypography(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Judged once for the whole text: in UTF-8, 0x93 can be a continuation byte, and replacing it
    // would break its character.
    const bool utf8 = isUtf8(text);
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const TypographicMark& m : kTypographicMarks) {
            if (utf8 && text.substr(i, m.utf8.size()) == m.utf8) {
                out += m.plain;
                i += m.utf8.size();
                replaced = true;
                break;
            }
            if (!utf8 && text[i] == m.cp1252) {
                out += m.plain;
                ++i;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

namespace {

// Length of a mark of `plain` ('"' or '-') at the start of `s`, the ASCII character itself included.
std::size_t markLength(std::string_view s, bool utf8, char plain) {
    if (s.empty()) return 0;
    if (s.front() == plain) return 1;
    for (const TypographicMark& m : kTypographicMarks) {
        if (m.plain != plain) continue;
        if (utf8 && s.starts_with(m.utf8)) return m.utf8.size();
        if (!utf8 && s.front() == m.cp1252) return 1;
    }
    return 0;
}

}  // namespace

std::size_t quoteLength(std::string_view s, bool utf8) { return markLength(s, utf8, '"'); }

std::size_t dashLength(std::string_view s, bool utf8) { return markLength(s, utf8, '-'); }

std::string_view withoutEnclosingQuotes(std::string_view text) {
    const bool utf8 = isUtf8(text);
    const std::size_t open = quoteLength(text, utf8);
    if (open == 0) return text;
    const std::string_view inner = text.substr(open);
    // The closing quote is the last character: a UTF-8 mark is three bytes, the others one.
    for (const std::size_t n : {std::size_t{1}, std::size_t{3}}) {
        // The measured length must equal n, so the mark reaches exactly to the end. The last byte
        // of a UTF-8 quote matches nothing at n = 1 and is found at n = 3.
        if (inner.size() >= n && quoteLength(inner.substr(inner.size() - n), utf8) == n)
            return inner.substr(0, inner.size() - n);
    }
    return inner;
}

int ParseHexByte(std::string_view text) {
    if (text.empty() || text.size() > 2) return -1;
    int value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        // "1F" gives 1, then 1 * 16 + 15 = 31; two digits cannot exceed 255.
        value = value * 16 + digit;
    }
    return value;
}
