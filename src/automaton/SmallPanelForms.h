// The fields of the small parameter panels (Load Context, Repeat, Set Specific Parameters,
// Launch External Application, Wait), their checks and their parameter arms, without widgets.
// Pure; any thread, except that the external application's check reads the file system.
#pragma once
#include "automaton/PanelMessages.h"
#include "automaton/ScenarioLine.h"

#include <string>
#include <vector>

namespace reruzoziz {

// The extension of a path's last component (after the last '/' or '\\'), from its last dot on;
// "" when it has none.
std::string pathExtension(std::string_view path);

// "Load Context" (codes 2 and 18).
struct LoadContextForm {
    bool newContext = true;  // "Load a new context", else "Load a context file"
    std::string path;
    // Both checks run.
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// "Repeat" (codes 4 and 20).
struct RepeatForm {
    std::string counter = "1";
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// "Set Specific Parameters" (sender code 7, receiver code 24).
struct SetDelayForm {
    bool samplingOn = false;  // "Throughput sampling period", else "Refresh time"
    std::string refresh, sampling;
    // Both checks run.
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// True when the first word of `commandLine` (split as the runner splits it) names an executable
// regular file: by its path when it holds a '/', else on the folders of `searchPath` (a PATH
// value).
bool isExecutableCommand(const std::string& commandLine, const std::string& searchPath);

// "Launch External Application" (codes 15 and 31).
struct IPExtraForm {
    std::string commandLine;
    std::string searchPath;  // PATH for the check; the process's own when the panel is made
    // An empty line fails alone; otherwise its program must be executable.
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// Kinds of WaitParams.
enum WaitKind : std::int32_t { kWaitDuration = 16, kWaitDateTime = 28, kWaitPeriod = 29, kWaitTimeOfDay = 30 };

struct CalendarDate {
    int year = 1970, month = 1, day = 1;
};

// "Wait" (codes 14 and 30). Times are seconds since midnight.
struct WaitForm {
    enum class Choice { DateTime, Period, Duration };
    Choice choice = Choice::DateTime;
    bool timeOnly = false;  // "Use only time information"
    CalendarDate date;      // the date picker
    int time = 0;           // the time picker of the date
    std::string days = "1";
    int periodTime = 0;
    int durationTime = 0;

    // The defaults: the date and time pickers at the current local `today` and `timeOfDay`.
    static WaitForm defaults(const CalendarDate& today, int timeOfDay);

    void fill(AutomationCommandParams& params) const;
    // `utcToday` is the date a time-of-day line shows. A kind it does not know keeps the fields;
    // a date or time out of range keeps its picker.
    void load(const ScenarioLine& line, const CalendarDate& utcToday);
};

}  // namespace reruzoziz
