// Pieces shared by the plain text and the drawn runs of a command line. Internal to the automaton
// library; pure.
#pragma once
#include "automaton/CommandLineText.h"
#include "automaton/StatisticNames.h"
#include "automation/AutomationCodes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace reruzoziz {

namespace linetext {

inline constexpr const char* kModeNames[6] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator", "Disable"};

// A stored text field, read no further than its width (outside input may lack the zero).
template <std::size_t N>
std::string text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
    char buf[600];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// "#%2.2d " for each connection whose flag is exactly 1.
inline std::string connections(const std::int32_t (&flags)[16]) {
    std::string out;
    for (int i = 0; i < 16; ++i)
        if (flags[i] == 1) out += format("#%2.2d ", i + 1);
    return out;
}

inline std::string throughput(std::int32_t kbps, const LineTextOptions& o) {
    return format(o.binaryUnits ? "%d Kib/s" : "%d kb/s", static_cast<int>(kbps));
}

// Whole days are not shown: the time of day reached `seconds` after midnight.
inline std::string durationClock(std::int32_t seconds) {
    return format("%2.2d:%2.2d:%2.2d", (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
}

inline std::string waitTime(const WaitParams& w, const LineTextOptions& o) {
    return format(o.useLocalTime ? "%2.2d:%2.2d:%2.2d (Local Time)" : "%2.2d:%2.2d:%2.2d (UTC Time)", w.hour, w.minute,
                  w.second);
}

// A statistic title of a stored index; nothing for an index outside the table.
inline const char* title(const char* const (&names)[kStatisticCount], std::int32_t index) {
    return index >= 0 && index < kStatisticCount ? names[index] : nullptr;
}

inline std::string columns(const SelectColumnsParams& c, bool sender) {
    std::string out;
    for (int i = 0; i < (sender ? 7 : 5); ++i) {
        const std::int32_t index = c.column[i];
        if (sender ? index < 0 : index == -1) continue;
        if (const char* t = title(sender ? SenderStatisticNames : ReceiverStatisticNames, index))
            out += format(" \"%s\" ", GetSingleLineTitle(t).c_str());
    }
    return out;
}

inline bool isCommentLine(std::int32_t code) { return code == S_COMMENTS || code == R_COMMENTS || code == kPlaceholderCode; }

inline const char* keywordOf(const ScenarioLine& line) {
    return line.isSenderPart ? GetSenderKeyword(line.command.code) : GetReceiverKeyword(line.command.code);
}

}  // namespace linetext

}  // namespace reruzoziz
