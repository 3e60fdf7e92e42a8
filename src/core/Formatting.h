// Short texts for byte counts, bit and packet rates, durations and column titles. GUI thread
// (they read the unit setting, which the general settings dialog may change); no other state.
#pragma once
#include "common/TextHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>

struct LawRecord;

// Byte count in size units: "999 B", "1.00 kB", "123 MB"; "%.1e B" from 1000 of the last unit.
std::string FormatVolume(double bytes);
// The same for a 64-bit counter, with one decimal from 100 up: "123.5 MB".
std::string FormatVolume64(std::int64_t bytes);
// Bit rate in rate units: "0.00 b/s", "1.50 Mb/s"; "%.1e b/s" beyond the last unit.
std::string FormatThroughput(double bitsPerSecond);
// Packet rate: "999999 p/s", then "3e+06p/s" from one million.
std::string FormatPacketRate(double packetsPerSecond);
// A 64-bit counter with comma groups: "999", "1,000", "1,234,567", "1,000,000,000"; a negative
// value is written as the signed number of its low 32 bits.
std::string FormatThousands(std::int64_t value);
// Duration: "0 ms", "59 s", "1 mn 01 s", "1 h 30 mn", "24 h", then ">24h".
std::string FormatDurationMs(double milliseconds);

// "Range: <smallest> to <largest>" of a law of list kind `listKind` (LawListKind): durations
// for start times and delays, volumes for data volumes; both empty for another kind.
std::string FormatLawRange(const LawRecord& law, int listKind);
// Rewrites the law's description as "<Kind> Law\n<range>"; a law of unknown kind is left as is.
// Installed as the configuration block's description writer.
void UpdateLawDescription(LawRecord& law, int listKind);

// A statistic's column title on one line: a leading line break is dropped, other line breaks
// become blanks.
std::string GetSingleLineTitle(const char* title);
