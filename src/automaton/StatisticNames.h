// The automation tool's statistic titles, indexed like `statistic` and `column` of the command
// records, and their one-line form. Pure; any thread.
#pragma once
#include <string>

namespace reruzoziz {

constexpr int kStatisticCount = 13;

extern const char* const SenderStatisticNames[kStatisticCount];
extern const char* const ReceiverStatisticNames[kStatisticCount];

// A title on one line: a leading line break is removed alone; otherwise every line break
// becomes a blank.
std::string GetSingleLineTitle(const char* title);

}  // namespace reruzoziz
