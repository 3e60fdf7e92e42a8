// Duration text of a running WAIT line. Pure; any thread.
#pragma once
#include <cstdint>
#include <string>

namespace reruzoziz {

// "%1.0f ms" below 1,000 ms; then "%d s" up to 59 s, "%d mn %02d s" up to 59 minutes,
// "%d h %02d mn" up to 24 hours, ">24 h" beyond.
std::string FormatDuration(std::int64_t milliseconds);

}  // namespace reruzoziz
