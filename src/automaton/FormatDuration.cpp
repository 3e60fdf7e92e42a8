#include "automaton/FormatDuration.h"

#include <cstdio>

namespace reruzoziz {

std::string FormatDuration(int milliseconds) {
    char text[32];
    if (milliseconds < 1000) {
        std::snprintf(text, sizeof text, "%1.0f ms", static_cast<double>(milliseconds));
        return text;
    }
    const int s = milliseconds / 1000;
    if (s <= 59)
        std::snprintf(text, sizeof text, "%d s", s);
    else if (s / 60 <= 59)
        std::snprintf(text, sizeof text, "%d mn %02d s", s / 60, s % 60);
    else if (s / 3600 <= 24)
        std::snprintf(text, sizeof text, "%d h %02d mn", s / 3600, (s / 60) % 60);
    else
        return ">24 h";
    return text;
}

}  // namespace reruzoziz
