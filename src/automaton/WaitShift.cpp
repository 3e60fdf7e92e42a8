#include "automaton/WaitShift.h"

#include "automaton/SmallPanelForms.h"
#include "automation/AutomationCodes.h"

#include <cstdio>
#include <ctime>

namespace reruzoziz {

namespace {

void writeCalendar(WaitParams& w, std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    w.year = tm.tm_year + 1900;
    w.month = tm.tm_mon + 1;
    w.day = tm.tm_mday;
    w.hour = tm.tm_hour;
    w.minute = tm.tm_min;
    w.second = tm.tm_sec;
}

}  // namespace

std::int64_t calendarSeconds(int year, int month, int day, int hour, int minute, int second, bool local) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(local ? ::mktime(&tm) : ::timegm(&tm));
}

bool isAbsoluteWait(const ScenarioLine& line) {
    const std::int32_t code = line.command.code;
    return (code == S_WAIT || code == R_WAIT) && line.command.params.wait.kind == kWaitDateTime;
}

int FindFirstWait(const std::vector<ScenarioLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (isAbsoluteWait(lines[i])) return static_cast<int>(i);
    return -1;
}

std::string waitDateText(const ScenarioLine& line) {
    const WaitParams& w = line.command.params.wait;
    char text[64];
    std::snprintf(text, sizeof text, "%2.2d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", w.month, w.day, w.year, w.hour, w.minute,
                  w.second);
    return text;
}

std::int64_t waitCalendarSeconds(const ScenarioLine& line) {
    const WaitParams& w = line.command.params.wait;
    return calendarSeconds(w.year, w.month, w.day, w.hour, w.minute, w.second);
}

std::vector<int> shiftWaits(std::vector<ScenarioLine>& lines, const CalendarDateTime& target) {
    const int first = FindFirstWait(lines);
    if (first < 0) return {};
    const std::int64_t firstOld = waitCalendarSeconds(lines[static_cast<std::size_t>(first)]);
    const std::int64_t chosen =
        calendarSeconds(target.year, target.month, target.day, target.hour, target.minute, target.second);
    std::vector<int> changed;
    for (std::size_t i = static_cast<std::size_t>(first); i < lines.size(); ++i) {
        if (!isAbsoluteWait(lines[i])) continue;
        WaitParams& w = lines[i].command.params.wait;
        writeCalendar(w, chosen + (waitCalendarSeconds(lines[i]) - firstOld));
        changed.push_back(static_cast<int>(i));
    }
    return changed;
}

}  // namespace reruzoziz
