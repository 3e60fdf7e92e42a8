/*
 * Turns command results into the lines of the results list and into the text of a results file.
 * resultEntryText words one result, makeResultEntry adds time and severity, and resultsFileText
 * later lays out the stored entries by part for writeResultsFile. The severity comes from the
 * status digit, not from the wording.
 */
#include "automaton/ResultsText.h"

#include "automation/AutomationCodes.h"
#include "platform/ReplacingFile.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace reruzoziz {

namespace {

constexpr std::size_t kEntryTextMax = 254;

bool isRepeatCode(std::int32_t code) {
    return code == S_REPEAT || code == S_END_REPEAT || code == R_REPEAT || code == R_END_REPEAT;
}

bool isWaitCode(std::int32_t code) { return code == S_WAIT || code == R_WAIT; }

void appendSection(std::string& out, const char* heading, const std::vector<ResultEntry>& entries, bool useLocalTime) {
    out += heading;
    // The column title names the time zone used for the stamps below it, so both must follow the
    // same flag.
    out += useLocalTime ? "Local Date\\Time\tResults\r\n" : "UTC Date\\Time\tResults\r\n";
    for (const ResultEntry& e : entries) {
        const std::time_t seconds = static_cast<std::time_t>(e.timeMs / 1000);
        const int ms = static_cast<int>(e.timeMs % 1000);
        std::tm t{};
        if (useLocalTime)
            ::localtime_r(&seconds, &t);
        else
            ::gmtime_r(&seconds, &t);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%2.2d/%2.2d/%4.4d %2.2d:%2.2d:%2.2d.%2.2d\t", t.tm_mon + 1, t.tm_mday,
                      t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, ms);
        out += stamp;
        out += e.text;
        out += "\r\n";
    }
}

}  // namespace

std::string resultEntryText(const AutomationResult& result, const ScenarioLine* line, const RepeatView& repeat,
                            std::int32_t executionState, bool closing) {
    std::string text;
    // Bounded by the field size, so a message that fills it without a terminating zero is still
    // read correctly.
    const std::string message(result.message, strnlen(result.message, sizeof result.message));
    if (line) {
        const std::int32_t code = line->command.code;
        if (!closing && repeat.depth > 0) {
            const bool endRepeat = code == S_END_REPEAT || code == R_END_REPEAT;
            char prefix[64];
            // When END REPEAT is reported its loop has already advanced: after the first of three
            // passes the iteration is 2, and subtracting one prints 01/03 for the pass just ended.
            std::snprintf(prefix, sizeof prefix, "(Repeat - %2.2d/%2.2d) ", endRepeat ? repeat.iteration - 1 : repeat.iteration,
                          repeat.total);
            text += prefix;
        }
        const CommandInfo* info = commandInfo(code);
        text += info ? info->keyword : "";
        // A keyword that already contains a colon gets only a blank, which avoids a second one.
        // The prefix has none, so it does not affect the test.
        text += text.find(':') != std::string::npos ? " " : ": ";
        // The fixed text replaces the message only on status '0'. A WAIT that failed or was
        // skipped with a warning keeps its own explanation.
        const bool executedText = isRepeatCode(code) || (isWaitCode(code) && executionState == 2);
        text += executedText && result.status[0] == '0' ? std::string("Instruction executed") : message;
    } else {
        text = message;
    }
    // Cut last, so the limit covers the prefix and keyword as well as the message.
    if (text.size() > kEntryTextMax) text.resize(kEntryTextMax);
    return text;
}

ResultEntry makeResultEntry(const AutomationResult& result, std::string text, std::int64_t nowMs) {
    ResultEntry e;
    e.timeMs = nowMs;
    e.text = std::move(text);
    // A status that is neither '1' nor '2' leaves both flags false.
    e.isError = result.status[0] == '2';
    e.isWarning = result.status[0] == '1';
    return e;
}

// bothParts overrides senderPart. A part without entries gets no heading, so two empty lists give
// an empty text.
std::string resultsFileText(const std::vector<ResultEntry>& sender, const std::vector<ResultEntry>& receiver,
                            bool senderPart, bool bothParts, bool useLocalTime) {
    std::string out;
    if ((bothParts || senderPart) && !sender.empty()) {
        appendSection(out, "-- Sender Part Execution Results\r\n\r\n", sender, useLocalTime);
        out += "\r\n\r\n";
    }
    if ((bothParts || !senderPart) && !receiver.empty())
        appendSection(out, "-- Receiver Part Execution Results\r\n\r\n", receiver, useLocalTime);
    return out;
}

bool writeResultsFile(const std::string& path, const std::string& text, int* error) {
    const int err = platform::ReplaceFileContents(path, text.data(), text.size());
    // The caller may pass null for the code; otherwise it is set on success too, to 0.
    if (error) *error = err;
    return err == 0;
}

}  // namespace reruzoziz
