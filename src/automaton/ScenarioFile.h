// Reading and writing scenario files. A scenario file is outside input: every count is checked
// against the file's length before anything is allocated, and a refused file loads nothing.
// Any thread (no window is touched; the caller shows the message).
#pragma once
#include "automaton/ScenarioDocument.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TraceWriter;

namespace reruzoziz {

// Message 61228.
constexpr const char* kInvalidScenarioMessage =
    "This file is not a valid scenario. Automation Tool for Flowmill V2 can't use it.";

struct ScenarioReadResult {
    bool accepted = false;  // false: nothing was loaded and `message` says why
    std::string message;
    ScenarioDocument document;
    int convertedLines = 0;  // lines of an older format that were converted
};

// Reads a scenario from the bytes of a whole file (or its first bytes; see kMaxScenarioFileBytes).
// Older formats are converted line by line, each conversion traced on `trace` when given.
ScenarioReadResult ReadScenarioBytes(std::span<const std::uint8_t> bytes, TraceWriter* trace = nullptr);

// Reads the file at `path`; a file that cannot be opened or read, or is not a regular file (never
// waited on), is refused with message 61228.
ScenarioReadResult ReadScenarioFile(const std::string& path, TraceWriter* trace = nullptr);

// The bytes of `document` in the current format. With automatic results saving off, every header
// byte after the tag is zero.
std::vector<std::uint8_t> WriteScenarioBytes(const ScenarioDocument& document);

// Writes `document` to `path` through a temporary file renamed over it, so a failed save keeps
// the old file; false, with errno set, when it fails.
bool WriteScenarioFile(const std::string& path, const ScenarioDocument& document);

// No valid scenario is longer: the header and two full parts of current lines. Readers need not
// look at bytes beyond it.
constexpr std::size_t kMaxScenarioFileBytes = 792 + 2 * (12 + static_cast<std::size_t>(kMaxPartLines) * 868);

}  // namespace reruzoziz
