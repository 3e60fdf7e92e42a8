/*
 * Moves the small panels' values between form fields and a command's parameter arm. Where a form
 * has a check, it returns message ids, and an empty list means the input passed; fill does not
 * repeat that check, so it has to come first. Load goes the other way, from a stored line to the
 * fields. The Load Context, Repeat, Set Specific Parameters and Wait forms keep their current
 * field when the stored value is one they cannot show.
 */
#include "automaton/SmallPanelForms.h"

#include "automaton/RunnerServices.h"

#include <sys/stat.h>
#include <unistd.h>

namespace reruzoziz {

std::string pathExtension(std::string_view path) {
    // Cutting to the last component first keeps a dot in a folder name out: "a.b/c" gives "",
    // "a/b.c.ctx" gives ".ctx".
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

std::vector<int> LoadContextForm::check() const {
    std::vector<int> ids;
    if (!newContext && path.empty()) ids.push_back(kMsgContextFileName);
    if (!newContext && !path.empty()) {
        const std::string ext = pathExtension(path);
        // Only these two spellings pass, so ".CTX" is refused; a long path with a wrong extension
        // reports both messages.
        if (ext != ".ctx" && ext != ".Ctx") ids.push_back(kMsgContextExtension);
        if (path.size() > kNameFieldBytes) ids.push_back(kMsgNameTooLong);
    }
    return ids;
}

void LoadContextForm::fill(AutomationCommandParams& params) const {
    LoadContextParams& p = params.loadContext;
    if (newContext) {
        // The path bytes in the arm are left as they came, since load ignores them in this mode.
        p.mode = 1;
    } else {
        p.mode = 0;
        copyName(p.path, path);
    }
}

void LoadContextForm::load(const ScenarioLine& line) {
    const LoadContextParams& p = line.command.params.loadContext;
    if (p.mode == 1) {
        newContext = true;
    } else if (p.mode == 0) {
        newContext = false;
        path = fieldText(p.path);
    }
}

std::vector<int> RepeatForm::check() const {
    if (fieldValue(counter) == 0) return {kMsgCounter};
    return {};
}

void RepeatForm::fill(AutomationCommandParams& params) const { params.repeat.count = fieldValue(counter); }

void RepeatForm::load(const ScenarioLine& line) {
    // A stored count of zero or less leaves the counter as it was.
    if (line.command.params.repeat.count > 0) counter = std::to_string(line.command.params.repeat.count);
}

std::vector<int> SetDelayForm::check() const {
    std::vector<int> ids;
    // Accepts 1 to 60 inclusive; only the field selected by samplingOn is tested, so the hidden
    // one may hold anything.
    const auto bad = [](const std::string& t) { return fieldValue(t) < 1 || fieldValue(t) > 60; };
    if (!samplingOn && bad(refresh)) ids.push_back(kMsgRefreshTime);
    if (samplingOn && bad(sampling)) ids.push_back(kMsgSamplingPeriod);
    return ids;
}

void SetDelayForm::fill(AutomationCommandParams& params) const {
    // Writes one of the two values and leaves the other alone. It must arrive as zero: load looks
    // at refreshTime first, so a leftover 5 there would hide a sampling period of 10.
    if (samplingOn)
        params.specific.samplingPeriod = fieldValue(sampling);
    else
        params.specific.refreshTime = fieldValue(refresh);
}

void SetDelayForm::load(const ScenarioLine& line) {
    const SpecificParams& p = line.command.params.specific;
    if (p.refreshTime >= 1) {
        samplingOn = false;
        refresh = std::to_string(p.refreshTime);
    } else if (p.samplingPeriod >= 1) {
        samplingOn = true;
        sampling = std::to_string(p.samplingPeriod);
    }
}

namespace {

bool executableFile(const std::string& path) {
    struct stat st {};
    // The regular-file test is needed because a folder can also pass X_OK, where it means search
    // permission.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool isExecutableCommand(const std::string& commandLine, const std::string& searchPath) {
    const std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty() || words.front().empty()) return false;
    const std::string& program = words.front();
    if (program.find('/') != std::string::npos) return executableFile(program);
    std::size_t from = 0;
    // The bound is inclusive so that a trailing colon, or an empty search path, still yields its
    // empty entry: "/bin:" tries /bin, then the current folder.
    while (from <= searchPath.size()) {
        // Clamping npos to the length ends the loop after the last entry; npos + 1 would wrap to 0
        // and start over.
        const std::size_t colon = std::min(searchPath.find(':', from), searchPath.size());
        // An empty entry means the current folder.
        const std::string folder = colon > from ? searchPath.substr(from, colon - from) : std::string(1, '.');
        if (executableFile(folder + "/" + program)) return true;
        from = colon + 1;
    }
    return false;
}

std::vector<int> IPExtraForm::check() const {
    // Each test returns at once, so at most one message comes back and the file system is
    // consulted last.
    if (commandLine.empty()) return {kMsgCommandLine};
    if (commandLine.size() > kNameFieldBytes) return {kMsgNameTooLong};
    if (!isExecutableCommand(commandLine, searchPath)) return {kMsgExternalExecutable};
    return {};
}

void IPExtraForm::fill(AutomationCommandParams& params) const {
    copyName(params.externalApplication.commandLine, commandLine);
}

void IPExtraForm::load(const ScenarioLine& line) {
    commandLine = fieldText(line.command.params.externalApplication.commandLine);
}

// Sets only the two pickers; the choice, day count, period and duration keep their initial values.
WaitForm WaitForm::defaults(const CalendarDate& today, int timeOfDay) {
    WaitForm form;
    form.date = today;
    form.time = timeOfDay;
    return form;
}

namespace {

int secondsOf(const WaitParams& w) { return w.hour * 3600 + w.minute * 60 + w.second; }

bool validTime(const WaitParams& w) {
    return w.hour >= 0 && w.hour <= 23 && w.minute >= 0 && w.minute <= 59 && w.second >= 0 && w.second <= 59;
}

bool validDate(const WaitParams& w) {
    return w.year >= 1970 && w.month >= 1 && w.month <= 12 && w.day >= 1 && w.day <= 31;
}

// Splits seconds since midnight: 45296 gives 12:34:56. Hours do not wrap at 24, so a value of
// 86400 or more would fail validTime when loaded back.
void writeTime(WaitParams& w, int seconds) {
    w.hour = seconds / 3600;
    w.minute = seconds / 60 % 60;
    w.second = seconds % 60;
}

}  // namespace

void WaitForm::fill(AutomationCommandParams& params) const {
    WaitParams& w = params.wait;
    // Cleared first because each kind sets only some fields; a duration, for one, leaves the date
    // zero.
    w.month = w.year = w.day = w.hour = w.minute = w.second = 0;
    switch (choice) {
    case Choice::DateTime:
        w.kind = timeOnly ? kWaitTimeOfDay : kWaitDateTime;
        w.year = date.year;
        w.month = date.month;
        w.day = date.day;
        writeTime(w, time);
        break;
    case Choice::Period:
        w.kind = kWaitPeriod;
        // For a period this field holds a number of days, not a day of the month.
        w.day = fieldValue(days);
        writeTime(w, periodTime);
        break;
    case Choice::Duration:
        w.kind = kWaitDuration;
        writeTime(w, durationTime);
        break;
    }
}

void WaitForm::load(const ScenarioLine& line, const CalendarDate& utcToday) {
    const WaitParams& w = line.command.params.wait;
    switch (w.kind) {
    case kWaitDateTime:
        choice = Choice::DateTime;
        timeOnly = false;
        // Date and time are taken together: if either is out of range, both pickers stay, though
        // the choice has already changed.
        if (validDate(w) && validTime(w)) {
            date = {w.year, w.month, w.day};
            time = secondsOf(w);
        }
        break;
    case kWaitTimeOfDay:
        choice = Choice::DateTime;
        timeOnly = true;
        // The stored date is ignored for this kind, even though fill writes one.
        date = utcToday;
        if (validTime(w)) time = secondsOf(w);
        break;
    case kWaitPeriod:
        choice = Choice::Period;
        days = std::to_string(w.day);
        if (validTime(w)) periodTime = secondsOf(w);
        break;
    case kWaitDuration:
        choice = Choice::Duration;
        if (validTime(w)) durationTime = secondsOf(w);
        break;
    default: break;
    }
}

}  // namespace reruzoziz
