// Conversion of the lines of the two older scenario formats into current lines. Pure apart from
// the trace line written per converted line; any thread.
#pragma once
#include "automaton/ScenarioLine.h"

class TraceWriter;

namespace reruzoziz {

// Fills the zeroed `newLine` from a first-format line and traces
// "Conversion of old scenario (from v1.1)" (level 1) on `trace` when given.
void ConvertScenarioLineV11(const ScenarioLineV11& oldLine, ScenarioLine& newLine, TraceWriter* trace);

// Fills the zeroed `newLine` from a second-format line and traces
// "Conversion of old scenario (from v1.2)" (level 1) on `trace` when given.
void ConvertScenarioLineV12(const ScenarioLine& oldLine, ScenarioLine& newLine, TraceWriter* trace);

}  // namespace reruzoziz
