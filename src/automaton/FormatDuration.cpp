/*
 * Turns a millisecond count into a short text whose unit grows with the value, cutting smaller
 * units off instead of rounding them.
 */
#include "automaton/FormatDuration.h"

#include <cstdio>

namespace reruzoziz {

std::string FormatDuration(std::int64_t milliseconds) {
    char text[32];
    if (milliseconds < 1000) {
        std::snprintf(text, sizeof text, "%1.0f ms", static_cast<double>(milliseconds));
        return text;
    }
    // Integer division drops the part below a second: 61,999 ms gives s = 61 and the text "1 mn 01
    // s".
    const std::int64_t s = milliseconds / 1000;
    // Each text below holds at most 24 hours, so its numbers fit an int.
    if (s <= 59)
        std::snprintf(text, sizeof text, "%d s", static_cast<int>(s));
    else if (s / 60 <= 59)
        std::snprintf(text, sizeof text, "%d mn %02d s", static_cast<int>(s / 60), static_cast<int>(s % 60));
    else if (s / 3600 <= 24)
        std::snprintf(text, sizeof text, "%d h %02d mn", static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60));
    else
        return ">24 h";
    return text;
}

}  // namespace reruzoziz
