// The visible language of scenarios: the plain text of each command line, as the editor shows it
// and the text export writes it, and its coloured runs for drawing. Pure; any thread.
#pragma once
#include "automaton/ScenarioLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reruzoziz {

// The tool's settings that change a line's text.
struct LineTextOptions {
    bool useLocalTime = false;  // UseLocalTime: WAIT times are local, else UTC (the setting's default)
    bool binaryUnits = false;  // UsedUnit: throughputs in Kib/s, else kb/s
};

// The elapsed and remaining time of the executing WAIT line (written by the runner). 64-bit: a
// period WAIT may last far beyond the 24.8 days that fit in 32-bit milliseconds.
struct WaitProgress {
    bool shown = false;
    std::int64_t elapsedMs = 0;
    std::int64_t remainingMs = 0;
};

enum class RunColour { Keyword, Value, Comment };

struct TextRun {
    std::string text;
    RunColour colour;
    bool operator==(const TextRun&) const = default;
};

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Navy keywords, black values, green comments; everything white on a highlighted line.
Rgb runRgb(RunColour colour, bool highlighted);

// The x of a line's first run in pixels: 50 + 40 per indent step.
constexpr int lineTextX(int indent) { return 50 + 40 * indent; }

// Keyword of a sender line's code; "Error" for a code that is not a sender command.
const char* GetSenderKeyword(std::int32_t code);
// Keyword of a receiver line's code; empty for a code that is not a receiver command.
const char* GetReceiverKeyword(std::int32_t code);

// The plain-text parameters written right after the keyword.
std::string FormatCommandParameters(const ScenarioLine& line, const LineTextOptions& options);

// The plain text of a line: "-- " and the comment for comment lines and the placeholder; else the
// keyword, the parameters and, when there is a comment, "-- " and the comment.
std::string GetLineText(const ScenarioLine& line, const LineTextOptions& options);

// The parameter runs drawn after the keyword, each drawn 4 pixels after the previous one.
std::vector<TextRun> DrawCommandParameters(const ScenarioLine& line, const LineTextOptions& options, bool highlighted,
                                           const WaitProgress& wait);

// Every run of a drawn line: keyword, parameters and comment (or the comment alone).
std::vector<TextRun> CommandLineRuns(const ScenarioLine& line, const LineTextOptions& options, bool highlighted,
                                     const WaitProgress& wait);

}  // namespace reruzoziz
