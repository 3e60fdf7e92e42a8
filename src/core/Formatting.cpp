/*
 * Turns byte counts, rates, durations and law ranges into short display texts. Volumes and
 * throughput pass through scaleByUnits, which finds the unit step, and scaledNumber, which chooses
 * the decimals. FormatLawRange joins two finished texts, and UpdateLawDescription stores them in
 * the record's fixed field. A change of g_BinaryUnits therefore affects the next text made, not a
 * description already stored.
 */
#include "core/Formatting.h"

#include "core/Laws.h"
#include "core/Settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Locale-free "%.*f" and "%.*e": the texts always carry a dot, whatever LC_NUMERIC says.
std::string fixedText(double v, int precision) {
    // The largest double has 309 digits before the dot, so 400 characters hold it with a sign and
    // the few decimals used here.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    // to_chars writes no terminating zero, so the string is built from the end pointer. A failed
    // conversion gives an empty text.
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string();
}

std::string scientificText(double v, int precision) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string();
}

// The value scaled down while it is 1000 or more, and the step reached (1 = no unit prefix).
struct Scaled {
    double value;
    int step;
};

// The limit stays 1000 even when the divisor is 1024, which keeps the whole part to three digits:
// 1000 becomes 0.98 of the next unit. With decimal units, 1,500,000 becomes 1.5 at step 3.
// Negative values are never scaled.
Scaled scaleByUnits(double v) {
    const double divisor = g_BinaryUnits != 0 ? 1024.0 : 1000.0;
    Scaled s{v, 1};
    while (s.value >= 1000.0) {
        s.value /= divisor;
        ++s.step;
    }
    return s;
}

// "%1.2f", "%2.1f" or "%N.Nf" by the thresholds 10 and 100.
std::string scaledNumber(double v, int precisionFrom100) {
    // Shows about three digits: 1.50, 15.0, 150. `precisionFrom100` sets the decimals of the last
    // case alone.
    if (v < 10.0) return fixedText(v, 2);
    if (v < 100.0) return fixedText(v, 1);
    return fixedText(v, precisionFrom100);
}

std::string wholeText(double v) {
    // Cut toward zero like a conversion to an integer, without its undefined range.
    return fixedText(std::trunc(v), 0);
}

}  // namespace

// Steps 2 to 5 map to unit entries 0 to 3, hence the index `step - 2`. From step 6 on, which is
// 1e15 with decimal units, the unscaled value is written in scientific form instead.
std::string FormatVolume(double bytes) {
    const Scaled s = scaleByUnits(bytes);
    if (s.step == 1) return wholeText(bytes) + " B";
    if (s.step >= 6) return scientificText(bytes, 1) + " B";
    return scaledNumber(s.value, 0) + " " + g_SizeUnits[s.step - 2];
}

// Unlike FormatVolume, it keeps one decimal from 100 up: 123,456 gives 123.5 where the other gives
// 123. Below 1000 the integer itself is printed, without passing through a double.
std::string FormatVolume64(std::int64_t bytes) {
    const Scaled s = scaleByUnits(static_cast<double>(bytes));
    if (s.step == 1) return std::to_string(bytes) + " B";
    if (s.step >= 6) return scientificText(static_cast<double>(bytes), 1) + " B";
    return scaledNumber(s.value, 1) + " " + g_SizeUnits[s.step - 2];
}

std::string FormatThousands(std::int64_t value) {
    char text[40];
    if (value < 0) {
        std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    } else if (value >= 1'000'000'000) {
        // The leading group is 64-bit: a count past 2^31 thousand millions stays right.
        const long long rest = value % 1'000'000'000;
        // Groups after the first are padded with zeros to three digits, so 1,000,000,005 does not
        // lose its inner zeros. For 1,234,567,890 the rest is 234,567,890, which splits into 234,
        // 567 and 890.
        std::snprintf(text, sizeof text, "%lld,%3.3lld,%3.3lld,%3.3lld", static_cast<long long>(value / 1'000'000'000),
                      rest / 1'000'000, rest / 1000 % 1000, rest % 1000);
    } else if (value >= 1'000'000) {
        std::snprintf(text, sizeof text, "%lld,%3.3lld,%3.3lld", static_cast<long long>(value / 1'000'000),
                      static_cast<long long>(value / 1000 % 1000), static_cast<long long>(value % 1000));
    } else if (value >= 1000) {
        std::snprintf(text, sizeof text, "%lld,%3.3lld", static_cast<long long>(value / 1000),
                      static_cast<long long>(value % 1000));
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    }
    return text;
}

// Plain b/s values go through scaledNumber too, so 5 reads "5.00 b/s", while FormatVolume cuts
// bytes to a whole number.
std::string FormatThroughput(double bitsPerSecond) {
    const Scaled s = scaleByUnits(bitsPerSecond);
    // Past the last unit the scaled number alone would read as a small rate.
    if (s.step >= 6) return scientificText(bitsPerSecond, 1) + " b/s";
    const char* unit = s.step == 1 ? "b/s" : g_RateUnits[s.step - 2];
    return scaledNumber(s.value, 0) + " " + unit;
}

std::string FormatPacketRate(double packetsPerSecond) {
    // Cut rather than rounded, so 999,999.9 still reads 999999 instead of reaching a million.
    if (packetsPerSecond < 1000000.0) return wholeText(packetsPerSecond) + " p/s";
    return scientificText(packetsPerSecond, 0) + "p/s";
}

std::string FormatDurationMs(double milliseconds) {
    // NaN and negatives read as nothing elapsed.
    if (!(milliseconds >= 1.0)) return "0 ms";
    if (milliseconds < 1000.0) return wholeText(milliseconds) + " ms";
    const double wholeSeconds = std::floor(milliseconds / 1000.0);
    // Durations up to 24 h 59 mn are still written out. Testing the double first also keeps the
    // conversion to long in range.
    if (wholeSeconds >= 25.0 * 3600.0) return ">24h";
    const long s = static_cast<long>(wholeSeconds);
    char buf[32];
    if (s < 60) {
        std::snprintf(buf, sizeof buf, "%ld s", s);
        return buf;
    }
    const long m = s / 60;
    if (m < 60) {
        std::snprintf(buf, sizeof buf, "%ld mn %02ld s", m, s % 60);
        return buf;
    }
    const long h = s / 3600;
    // Seconds are dropped from one hour up, and zero minutes are left out: 3,725,000 ms gives "1 h
    // 02 mn", and 7,230,000 ms gives "2 h".
    if (m % 60 == 0) {
        std::snprintf(buf, sizeof buf, "%ld h", h);
    } else {
        std::snprintf(buf, sizeof buf, "%ld h %02ld mn", h, m % 60);
    }
    return buf;
}

std::string FormatLawRange(const LawRecord& law, int listKind) {
    std::string low;
    std::string high;
    // The list kind decides the unit of the bounds: milliseconds for start times and delays, bytes
    // for volumes.
    switch (static_cast<LawListKind>(listKind)) {
    case LawListKind::StartTimes:
    case LawListKind::Delays:
        low = FormatDurationMs(GetLawMinimum(law));
        high = FormatDurationMs(GetLawMaximum(law));
        break;
    case LawListKind::Volumes:
        low = FormatVolume(GetLawMinimum(law));
        high = FormatVolume(GetLawMaximum(law));
        break;
    }
    return "Range: " + low + " to " + high;
}

void UpdateLawDescription(LawRecord& law, int listKind) {
    const char* title;
    switch (static_cast<LawKind>(law.kind)) {
    case LawKind::Uniform:
        title = "Uniform Law\n";
        break;
    case LawKind::Exponential:
        title = "Exponential Law\n";
        break;
    case LawKind::Pareto:
        title = "Pareto Law\n";
        break;
    case LawKind::Gauss:
        title = "Gauss Law\n";
        break;
    default:
        // An unknown law kind leaves the stored description as it was.
        return;
    }
    const std::string text = title + FormatLawRange(law, listKind);
    // Clearing the whole field first removes the tail of a longer earlier text and ends the copy
    // with a zero even when it is cut.
    std::memset(law.description, 0, sizeof law.description);
    std::strncpy(law.description, text.c_str(), sizeof law.description - 1);
}

std::string GetSingleLineTitle(const char* title) {
    std::string text = title ? title : "";
    const std::size_t first = text.find('\n');
    if (first == std::string::npos) return text;
    // A leading line break is removed and the rest is returned as it stands, later breaks
    // included. Otherwise each break becomes a space, so a law's title and range share one line.
    if (first == 0) return text.erase(0, 1);
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

