/*
 * Pins the exact text produced by the display formatters, plus title joining, hex byte parsing and
 * law descriptions. Most suites are tables: a case holds an input and the expected string, and one
 * TEST_P body runs the function under test on it. Whether decimal or binary units apply is shared
 * state set through applyUsedUnit, not an argument of the formatters, so a fixture selects it
 * before a case and goes back to decimal afterwards. The law tests rely on that, because they
 * expect decimal units without choosing them.
 */
#include "core/ContextBlock.h"
#include "core/Formatting.h"
#include "core/Settings.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <cstdint>

namespace {

// One row for the unit-dependent suites. The input is a double whichever formatter is tested, so
// the 64-bit suite converts it first.
struct TextCase {
    const char* name;
    bool binary;
    double value;
    const char* want;
};

// Names the generated test after its row instead of a running index. Names must be unique within a
// table and hold only letters, digits and underscores, which is why 999.9 is spelled b999_9.
std::string caseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class UnitsTest : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override { applyUsedUnit(GetParam().binary ? 1 : 0); }
    // Without this reset a binary case would leak its units into tests that run later without this
    // fixture, such as the law descriptions expecting kB and MB.
    void TearDown() override { applyUsedUnit(0); }
};

// Each formatter gets its own empty subclass, because a case table runs through every TEST_P body
// of the suite it is instantiated for.
class Volume : public UnitsTest {};
TEST_P(Volume, Formats) { EXPECT_EQ(FormatVolume(GetParam().value), GetParam().want); }
// Decimals shrink as the number grows: 1.00 kB, 45.6 kB, 123 MB. Plain bytes are cut, not rounded,
// so 999.9 gives 999 B. In binary mode the prefix still starts at 1000 while the divisor is 1024,
// so 1000 reads 0.98 kiB and 1023 (0.999) reads 1.00 kiB. Beyond the tera range the text falls
// back to bytes with an exponent.
INSTANTIATE_TEST_SUITE_P(Cases, Volume, ::testing::Values(
    TextCase{"zero", false, 0, "0 B"},
    TextCase{"b999", false, 999, "999 B"},
    TextCase{"b999_9_cut", false, 999.9, "999 B"},
    TextCase{"b1000_decimal", false, 1000, "1.00 kB"},
    TextCase{"b1000_binary", true, 1000, "0.98 kiB"},
    TextCase{"b1023_binary", true, 1023, "1.00 kiB"},
    TextCase{"b1024_binary", true, 1024, "1.00 kiB"},
    TextCase{"b1023_decimal", false, 1023, "1.02 kB"},
    TextCase{"tens", false, 45600, "45.6 kB"},
    TextCase{"hundreds_no_decimal", false, 123456789, "123 MB"},
    TextCase{"giga", false, 2.5e9, "2.50 GB"},
    TextCase{"tera_binary", true, 1099511627776.0, "1.00 TiB"},
    TextCase{"beyond_tera", false, 2e15, "2.0e+15 B"},
    TextCase{"mebi_binary", true, 1048576, "1.00 MiB"}), caseName);

class Volume64 : public UnitsTest {};
TEST_P(Volume64, Formats) {
    // The table's doubles are whole numbers below 2^53, so the conversion to an integer loses
    // nothing.
    EXPECT_EQ(FormatVolume64(static_cast<std::int64_t>(GetParam().value)), GetParam().want);
}
// Differs from FormatVolume in the hundreds, where one decimal is kept: 123456789 gives 123.5 MB
// here and 123 MB there.
INSTANTIATE_TEST_SUITE_P(Cases, Volume64, ::testing::Values(
    TextCase{"b999", false, 999, "999 B"},
    TextCase{"b1000", false, 1000, "1.00 kB"},
    TextCase{"hundreds_one_decimal", false, 123456789, "123.5 MB"},
    TextCase{"beyond_tera", false, 2e15, "2.0e+15 B"},
    TextCase{"binary", true, 1023, "1.00 kiB"}), caseName);

// The extremes of the signed range: a negative count is written as plain bytes, and INT64_MAX,
// about 9.22e18, takes the exponent form with two significant digits.
TEST(Volume64Counter, FullRangeKeepsEveryDigit) {
    EXPECT_EQ(FormatVolume64(-5), "-5 B");
    EXPECT_EQ(FormatVolume64(INT64_MAX), "9.2e+18 B");
}

class Throughput : public UnitsTest {};
TEST_P(Throughput, Formats) { EXPECT_EQ(FormatThroughput(GetParam().value), GetParam().want); }
// Zero carries two decimals here, unlike the 0 B of volumes, and the binary prefix is a capital
// Kib where volumes use kiB. Beyond tera the exponent form keeps the size readable.
INSTANTIATE_TEST_SUITE_P(Cases, Throughput, ::testing::Values(
    TextCase{"zero", false, 0, "0.00 b/s"},
    TextCase{"b999", false, 999, "999 b/s"},
    TextCase{"b1000", false, 1000, "1.00 kb/s"},
    TextCase{"mega", false, 1.5e6, "1.50 Mb/s"},
    TextCase{"mebi", true, 1048576, "1.00 Mib/s"},
    TextCase{"kibi", true, 2048, "2.00 Kib/s"},
    TextCase{"tens_of_giga", false, 12.34e9, "12.3 Gb/s"},
    TextCase{"beyond_tera_keeps_magnitude", false, 2e15, "2.0e+15 b/s"}), caseName);

class PacketRate : public UnitsTest {};
TEST_P(PacketRate, Formats) { EXPECT_EQ(FormatPacketRate(GetParam().value), GetParam().want); }
// Below a million the rate is cut to a whole number, so 12.9 gives 12. From a million on, one
// significant digit is left and 3.4e6 reads as 3e+06.
INSTANTIATE_TEST_SUITE_P(Cases, PacketRate, ::testing::Values(
    TextCase{"zero", false, 0, "0 p/s"},
    TextCase{"fraction_cut", false, 12.9, "12 p/s"},
    TextCase{"below_million", false, 999999, "999999 p/s"},
    TextCase{"million", false, 1e6, "1e+06p/s"},
    TextCase{"millions", false, 3.4e6, "3e+06p/s"}), caseName);

class Duration : public UnitsTest {};
TEST_P(Duration, Formats) { EXPECT_EQ(FormatDurationMs(GetParam().value), GetParam().want); }
// Units are cut, never rounded up: 59999 ms is still 59 s. Minutes show seconds padded to two
// digits, hours drop the seconds, and a full hour drops the minutes too. The cap starts at 25
// hours, not 24: 89999999 ms is one millisecond short of it and reads 24 h 59 mn. Values below 1
// ms, negative ones included, give 0 ms.
INSTANTIATE_TEST_SUITE_P(Cases, Duration, ::testing::Values(
    TextCase{"half_ms", false, 0.5, "0 ms"},
    TextCase{"negative", false, -3, "0 ms"},
    TextCase{"one_ms", false, 1, "1 ms"},
    TextCase{"ms999", false, 999.9, "999 ms"},
    TextCase{"s1", false, 1000, "1 s"},
    TextCase{"s59", false, 59999, "59 s"},
    TextCase{"mn1", false, 60000, "1 mn 00 s"},
    TextCase{"mn1s1", false, 61000, "1 mn 01 s"},
    TextCase{"mn59s59", false, 3599999, "59 mn 59 s"},
    TextCase{"h1", false, 3600000, "1 h"},
    TextCase{"h1mn30", false, 5400000, "1 h 30 mn"},
    TextCase{"h1mn05", false, 3900000, "1 h 05 mn"},
    TextCase{"h24", false, 86400000, "24 h"},
    TextCase{"h24_59", false, 89999999, "24 h 59 mn"},
    TextCase{"h25", false, 90000000, ">24h"},
    TextCase{"huge", false, 1e300, ">24h"}), caseName);

// NaN compares false with every number, so range checks alone may let it through, and converting
// it to an integer is undefined.
TEST(DurationNaN, ReadsAsNothingElapsed) { EXPECT_EQ(FormatDurationMs(std::nan("")), "0 ms"); }

// The meaning of p1 and p2 depends on the kind: low and high bound for Uniform, rate for
// Exponential, scale and shape for Pareto, mean and deviation for Gauss. The list kind decides
// whether the range is written as times or as volumes.
struct LawCase {
    const char* name;
    LawKind kind;
    double p1;
    double p2;
    LawListKind list;
    const char* description;
};
class LawText : public ::testing::TestWithParam<LawCase> {};
TEST_P(LawText, DescribesKindAndRange) {
    const LawCase& c = GetParam();
    LawRecord law{};
    law.kind = static_cast<std::int32_t>(c.kind);
    law.p1 = c.p1;
    law.p2 = c.p2;
    UpdateLawDescription(law, static_cast<int>(c.list));
    EXPECT_STREQ(law.description, c.description);
}
// The range comes from the law's bounds and then passes through the formatters, which may cut it.
// Exponential with rate 0.01 ends near 1039.72 ms and Gauss 1000/100 at 1700 ms, and both read 1
// s. Pareto with scale 100 and shape 2 reaches 1000 times its scale, hence 100.0 kB.
INSTANTIATE_TEST_SUITE_P(Cases, LawText, ::testing::Values(
    LawCase{"uniform_start_times", LawKind::Uniform, 20, 50, LawListKind::StartTimes,
            "Uniform Law\nRange: 20 ms to 50 ms"},
    LawCase{"uniform_volumes", LawKind::Uniform, 10000, 2500000, LawListKind::Volumes,
            "Uniform Law\nRange: 10.0 kB to 2.50 MB"},
    LawCase{"uniform_far_volumes", LawKind::Uniform, 11e6, 950e9, LawListKind::Volumes,
            "Uniform Law\nRange: 11.0 MB to 950 GB"},
    LawCase{"uniform_delays_from_zero", LawKind::Uniform, 0, 5, LawListKind::Delays,
            "Uniform Law\nRange: 0 ms to 5 ms"},
    LawCase{"uniform_long_start_times", LawKind::Uniform, 10000, 5400000, LawListKind::StartTimes,
            "Uniform Law\nRange: 10 s to 1 h 30 mn"},
    LawCase{"exponential_delays", LawKind::Exponential, 0.01, 0, LawListKind::Delays,
            "Exponential Law\nRange: 0 ms to 1 s"},
    LawCase{"pareto_volumes", LawKind::Pareto, 100, 2, LawListKind::Volumes,
            "Pareto Law\nRange: 100 B to 100.0 kB"},
    LawCase{"gauss_start_times", LawKind::Gauss, 1000, 100, LawListKind::StartTimes,
            "Gauss Law\nRange: 0 ms to 1 s"}),
    [](const auto& info) { return std::string(info.param.name); });

// List kind 3 has no formatter, so both values become empty strings and only the fixed words
// remain, with two spaces in a row.
TEST(LawText, OtherListKindLeavesBothValuesEmpty) {
    LawRecord law{};
    law.kind = static_cast<std::int32_t>(LawKind::Uniform);
    law.p1 = 1;
    law.p2 = 2;
    EXPECT_EQ(FormatLawRange(law, 3), "Range:  to ");
}

TEST(LawText, UnknownKindKeepsTheDescription) {
    LawRecord law{};
    law.kind = 9;
    // Text placed beforehand shows that an unknown kind leaves the buffer alone; a zeroed buffer
    // could not tell untouched from cleared.
    std::strcpy(law.description, "kept");
    UpdateLawDescription(law, static_cast<int>(LawListKind::Volumes));
    EXPECT_STREQ(law.description, "kept");
}

struct FormatTitleCase {
    const char* name;
    const char* title;
    const char* want;
};
class SingleLineTitle : public ::testing::TestWithParam<FormatTitleCase> {};
TEST_P(SingleLineTitle, Joins) { EXPECT_EQ(GetSingleLineTitle(GetParam().title), GetParam().want); }
// Two rules are at work. A newline at the very start is removed and later ones stay, so
// "\nRTT\nms" keeps its second break. Otherwise each newline turns into a space.
INSTANTIATE_TEST_SUITE_P(Cases, SingleLineTitle, ::testing::Values(
    FormatTitleCase{"none", "Throughput", "Throughput"},
    FormatTitleCase{"middle", "Tx\nVolume", "Tx Volume"},
    FormatTitleCase{"several", "Rx\nPacket\nRate", "Rx Packet Rate"},
    FormatTitleCase{"leading_only_that_one", "\nRTT", "RTT"},
    FormatTitleCase{"leading_keeps_later", "\nRTT\nms", "RTT\nms"},
    FormatTitleCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct HexCase {
    const char* name;
    const char* text;
    int want;
};
class HexByte : public ::testing::TestWithParam<HexCase> {};
TEST_P(HexByte, Parses) { EXPECT_EQ(ParseHexByte(GetParam().text), GetParam().want); }
// One or two hex digits of either case are accepted, and -1 marks failure because it lies outside
// 0 to 255. The blank and sign rows matter because strtol-style parsing would accept both.
INSTANTIATE_TEST_SUITE_P(Cases, HexByte, ::testing::Values(
    HexCase{"one_digit", "7", 7},
    HexCase{"lower", "ff", 255},
    HexCase{"upper", "A0", 160},
    HexCase{"mixed", "fE", 254},
    HexCase{"zero", "00", 0},
    HexCase{"empty", "", -1},
    HexCase{"three", "100", -1},
    HexCase{"bad_char", "g1", -1},
    HexCase{"blank", " 1", -1},
    HexCase{"sign", "-1", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

struct ThousandsCase {
    const char* name;
    std::int64_t value;
    const char* want;
};
class Thousands : public ::testing::TestWithParam<ThousandsCase> {};
TEST_P(Thousands, Groups) { EXPECT_EQ(FormatThousands(GetParam().value), GetParam().want); }
// Only the three lowest groups are separated; whatever lies above them is written as one number,
// so 5'000'000'000'007 starts with 5000. Inner groups are padded to three digits, as in 1,002,003.
// A negative value goes by its low 32 bits: -4'294'967'297 is -(2^32) - 1, whose low half is all
// ones, hence -1.
INSTANTIATE_TEST_SUITE_P(Cases, Thousands, ::testing::Values(
    ThousandsCase{"zero", 0, "0"},
    ThousandsCase{"below_thousand", 999, "999"},
    ThousandsCase{"thousand", 1000, "1,000"},
    ThousandsCase{"inner_zeros_padded", 1'002'003, "1,002,003"},
    ThousandsCase{"example", 1'234'567, "1,234,567"},
    ThousandsCase{"million", 1'000'000, "1,000,000"},
    ThousandsCase{"below_billion", 999'999'999, "999,999,999"},
    ThousandsCase{"billion", 1'000'000'000, "1,000,000,000"},
    ThousandsCase{"past_32_bits", 5'000'000'000'007, "5000,000,000,007"},
    ThousandsCase{"largest", INT64_MAX, "9223372036,854,775,807"},
    ThousandsCase{"minus_one", -1, "-1"},
    ThousandsCase{"negative_low_32_bits", -4'294'967'297, "-1"}),
    [](const auto& info) { return std::string(info.param.name); });
