/*
 * Moves a scenario's absolute waits by one common offset, so that the first lands on a chosen
 * moment and the distances between them are kept. shiftWaits() converts the dates to seconds, adds
 * the offset and has writeCalendar() turn each result back into fields. Relative order is
 * therefore preserved among the moved lines, while waits with invalid fields, or whose new year is
 * out of range, stay as they were.
 */
#include "automaton/WaitShift.h"

#include "automaton/SmallPanelForms.h"
#include "automation/AutomationCodes.h"

#include <climits>
#include <cstdio>
#include <ctime>

namespace reruzoziz {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, month 1-12.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are lowered first: year -1 must fall in
    // era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Days since 1 March: March gives 2 / 5 = 0 and April gives 155 / 5 = 31, before the day is
    // added.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 gives 584388 and doe is 135080; their sum is 719468, so the result is
    // 0.
    return era * 146097 + doe - 719468;
}

// The date and time of `seconds` since 1970 when it falls in the years the runner accepts.
bool writeCalendar(WaitParams& w, std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Borrows a day for times before 1970: -1 second becomes day -1 with 86399 seconds left, which
    // is 23:59:59.
    if (rest < 0) rest += 86400, --days;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last term keeps the final day of an era
    // in year 399: 146096 gives 145999 / 365, where 146000 would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Tested before the first assignment, so a refused date leaves the wait untouched.
    if (year < kWaitFirstYear || year > kWaitLastYear) return false;
    w.year = static_cast<int>(year);
    w.month = static_cast<int>(month);
    w.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    w.hour = static_cast<int>(rest / 3600);
    w.minute = static_cast<int>(rest / 60 % 60);
    w.second = static_cast<int>(rest % 60);
    return true;
}

}  // namespace

bool validTimeOfDay(const WaitParams& w) {
    return w.hour >= 0 && w.hour <= 23 && w.minute >= 0 && w.minute <= 59 && w.second >= 0 && w.second <= 59;
}

bool validDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays below.
    if (year < kWaitFirstYear || year > kWaitLastYear || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Plain 64-bit arithmetic, normalising out-of-range fields as timegm does, so no field value
// overflows; mktime only sees fields that fit its structure.
std::int64_t calendarSeconds(int year, int month, int day, int hour, int minute, int second, bool local) {
    const std::int64_t months = std::int64_t{month} - 1;
    // Rounds down for months below 1: month 0 gives offset -1 and becomes December of the year
    // before, while month 14 becomes February of the next.
    const std::int64_t yearOffset = months >= 0 ? months / 12 : (months - 11) / 12;
    const std::int64_t y = std::int64_t{year} + yearOffset;
    const std::int64_t m = months - yearOffset * 12 + 1;
    const std::int64_t plain = daysFromCivil(y, m, 1) * 86400 + (std::int64_t{day} - 1) * 86400 +
                               std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    // A year that does not fit tm_year yields the plain result even when local time was asked for.
    if (!local || y - 1900 < INT_MIN || y - 1900 > INT_MAX) return plain;
    std::tm tm{};
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = static_cast<int>(m - 1);
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime() decide whether daylight saving time applies to the date.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(::mktime(&tm));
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

bool validWaitDateTime(const WaitParams& w) { return validDate(w.year, w.month, w.day) && validTimeOfDay(w); }

std::vector<int> shiftWaits(std::vector<ScenarioLine>& lines, const CalendarDateTime& target) {
    const int first = FindFirstWait(lines);
    if (first < 0) return {};
    // Lines the runner would refuse are left as they are; without a valid first one or a valid
    // target there is nothing to measure from.
    const WaitParams chosenFields{kWaitDateTime, target.month, target.year, target.day,
                                  target.hour,   target.minute, target.second};
    if (!validWaitDateTime(lines[static_cast<std::size_t>(first)].command.params.wait) ||
        !validWaitDateTime(chosenFields))
        return {};
    // Read before the loop, which rewrites this very line first; reading it later would measure
    // from the new time.
    const std::int64_t firstOld = waitCalendarSeconds(lines[static_cast<std::size_t>(first)]);
    const std::int64_t chosen =
        calendarSeconds(target.year, target.month, target.day, target.hour, target.minute, target.second);
    std::vector<int> changed;
    for (std::size_t i = static_cast<std::size_t>(first); i < lines.size(); ++i) {
        if (!isAbsoluteWait(lines[i])) continue;
        WaitParams& w = lines[i].command.params.wait;
        if (!validWaitDateTime(w)) continue;
        // With waits at 10:00 and 10:30 and a target of 12:00, the second becomes 12:30. Rewritten
        // lines are listed even when the offset is zero.
        if (writeCalendar(w, chosen + (waitCalendarSeconds(lines[i]) - firstOld))) changed.push_back(static_cast<int>(i));
    }
    return changed;
}

}  // namespace reruzoziz
