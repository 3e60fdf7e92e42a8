// Moving a part's absolute WAIT lines to another day: the first one to a chosen date and time,
// every later one by the same amount, on plain calendar values (no time zone). Pure; any thread.
#pragma once
#include "automaton/ScenarioLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reruzoziz {

// The years a WAIT date may name.
constexpr int kWaitFirstYear = 1970;
constexpr int kWaitLastYear = 9999;

// The checks the runner makes before it waits for a date: a real date in those years, and
// hours, minutes and seconds of a day.
bool validDate(int year, int month, int day);
bool validTimeOfDay(const WaitParams& w);
bool validWaitDateTime(const WaitParams& w);

// Seconds since 1970 of calendar fields: timegm on the plain fields, or mktime in the machine's
// zone (its daylight-saving rule decided by the date) when `local`.
std::int64_t calendarSeconds(int year, int month, int day, int hour, int minute, int second, bool local = false);

// True for a WAIT line (code 14 or 30) of kind 28 (absolute date and time).
bool isAbsoluteWait(const ScenarioLine& line);
// Index of the first absolute WAIT line; -1 when there is none.
int FindFirstWait(const std::vector<ScenarioLine>& lines);
// "MM/DD/YYYY hh:mm:ss" of a WAIT line's date and time.
std::string waitDateText(const ScenarioLine& line);

// The date and time fields as calendar seconds since 1970 (timegm on the plain fields).
std::int64_t waitCalendarSeconds(const ScenarioLine& line);

struct CalendarDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Shifts the first absolute WAIT to `target` and every later absolute WAIT by the same amount;
// other lines, and WAIT lines the runner would refuse or that would leave its years, are left
// alone. Nothing changes when the first absolute WAIT or `target` is not a valid date. Returns the indexes changed (the first one first); empty when the
// part holds no absolute WAIT.
std::vector<int> shiftWaits(std::vector<ScenarioLine>& lines, const CalendarDateTime& target);

}  // namespace reruzoziz
