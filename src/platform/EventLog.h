// The system log (the design's event log) under a program's identity. Any thread.
#pragma once
#include <functional>
#include <string>

namespace platform {

// Writes one error entry with `text` under the identity `source` ("FlowmillV2", "Reruzoziz").
// Returns false when the entry could not be written.
bool WriteEventLog(const char* source, const char* text);

// Tests install a sink that receives every entry instead of syslog; an empty function removes it.
using EventLogSink = std::function<void(const std::string& source, const std::string& text)>;
void SetEventLogSink(EventLogSink sink);

}  // namespace platform
