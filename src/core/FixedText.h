// Text in a fixed-width field of a stored record.
#pragma once

#include <cstddef>
#include <cstring>

// Cut to fit and zero-filled after its end, so the stored bytes never carry an older text.
template <std::size_t N>
void SetFixedText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}
