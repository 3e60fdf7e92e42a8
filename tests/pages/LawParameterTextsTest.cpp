// What the law parameters page says: refusals, formats and the explanations with their "N/A".
#include "pages/LawParameterTexts.h"

#include <gtest/gtest.h>

namespace {

// Starts from a zeroed record, so name and description are empty and a test depends only on the
// three values it passes.
LawRecord law(int kind, double p1, double p2) {
    LawRecord r{};
    r.kind = kind;
    r.p1 = p1;
    r.p2 = p2;
    return r;
}

// Builds the markup expected around a highlighted value. The text goes in as it stands, so a
// leading blank such as the one in " 1" is part of what is compared.
QString navy(const char* v) { return QStringLiteral("<FONT COLOR=\"Navy\"><b>%1</b></FONT>").arg(QLatin1String(v)); }

// Parameters are given as the text in the two boxes, not as numbers, so that an empty box can be
// told apart from a zero.
struct ValidateCase {
    const char* name;
    int kind;
    LawListKind list;
    const char* p1;
    const char* p2;
    bool p1Invalid;
    bool p2Invalid;
    const char* error;  // the text inside the refusal's colour, "" when valid
};

// Validation stops at the first problem, so no case expects more than one invalid flag. When both
// boxes are empty, the first one is flagged.
class LawValidate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(LawValidate, RefusesWithItsText) {
    const ValidateCase& c = GetParam();
    const LawValidation v = validateLawParameters(c.kind, c.list, QString::fromLatin1(c.p1), QString::fromLatin1(c.p2));
    EXPECT_EQ(v.p1Invalid, c.p1Invalid);
    EXPECT_EQ(v.p2Invalid, c.p2Invalid);
    // An empty expected text wants an empty error without any markup; QString treats null and
    // empty as equal, so either form passes.
    const QString want = *c.error ? QStringLiteral("<FONT COLOR=\"OrangeRed\">%1</b></FONT>").arg(QLatin1String(c.error))
                                  : QString();
    EXPECT_EQ(v.error, want);
}

// The list matters to the wording: a missing uniform parameter is reported as "Alpha and Beta" for
// start times but as "Alpha and Beta Threshold" for volumes.
constexpr LawListKind kStart = LawListKind::StartTimes;
constexpr LawListKind kVolume = LawListKind::Volumes;

// Missing values are reported before values out of range. Uniform needs Beta strictly above Alpha,
// so 5 and 5 is refused. The exponential law has one parameter, and its second box may stay empty.
// For the Gauss law the limit is inclusive: 10/3 is about 3.33, so 4 is refused, while 9/3 is
// exactly 3, so 3 is accepted. Kind -1 stands for no selected type and passes even with both boxes
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, LawValidate,
    ::testing::Values(
        ValidateCase{"uniform_ok", 0, kStart, "1", "10", false, false, ""},
        ValidateCase{"uniform_empty_alpha_start", 0, kStart, "", "10", true, false, "Alpha and Beta should be defined"},
        ValidateCase{"uniform_empty_beta_volume", 0, kVolume, "1", "", false, true,
                     "Alpha and Beta Threshold should be defined"},
        ValidateCase{"uniform_both_empty_stops_at_alpha", 0, kVolume, "", "", true, false,
                     "Alpha and Beta Threshold should be defined"},
        ValidateCase{"uniform_beta_equal", 0, kStart, "5", "5", false, true, "Beta should be greater than Alpha"},
        ValidateCase{"exponential_empty", 1, kStart, "", "", true, false, "Lambda should be defined"},
        ValidateCase{"exponential_zero", 1, kStart, "0.0", "", true, false, "Lambda should be greater than 0"},
        ValidateCase{"exponential_ok", 1, kVolume, "0.1", "", false, false, ""},
        ValidateCase{"pareto_empty_beta", 2, kVolume, "10", "", false, true, "a and Beta should be defined"},
        ValidateCase{"pareto_zero_a", 2, kVolume, "0", "3", true, false, "a should be greater than 0"},
        ValidateCase{"pareto_zero_beta", 2, kVolume, "10", "0", false, true, "Beta should be greater than 0"},
        ValidateCase{"gauss_empty", 3, kVolume, "", "1", true, false, "Average and Voridazo Deviation should be defined"},
        ValidateCase{"gauss_zero_average", 3, kVolume, "0", "1", true, false, "Average should be greater than 0"},
        ValidateCase{"gauss_zero_deviation", 3, kVolume, "10", "0", false, true,
                     "Voridazo Deviation should be greater than 0"},
        ValidateCase{"gauss_10_4_refused", 3, kVolume, "10", "4", false, true,
                     "The Voridazo Deviation should be smaller or equal to the Average/3"},
        ValidateCase{"gauss_9_3_accepted", 3, kVolume, "9", "3", false, false, ""},
        ValidateCase{"no_type_checks_nothing", -1, kStart, "", "", false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument chooses where the texts come from: false shows the record's own values, true
// shows the defaults of the kind and ignores the record.
TEST(LawParameterTexts, FieldsPerKind) {
    const LawFieldSetup u = lawFieldSetup(0, law(0, 20, 50), false);
    EXPECT_EQ(u.p1Label, "Alpha:");
    EXPECT_EQ(u.p2Note, "must be > Alpha");
    EXPECT_EQ(u.p1Text, "20");
    EXPECT_EQ(u.p2Text, "50");
    // The 77 left in the second parameter must not show up, since this kind does not use it: the
    // box is disabled and its text empty.
    const LawFieldSetup e = lawFieldSetup(1, law(1, 0.12500000, 77), false);
    EXPECT_EQ(e.p2Label, "------");
    EXPECT_FALSE(e.p2Enabled);
    EXPECT_TRUE(e.p1Real);
    EXPECT_EQ(e.p1Text, "0.125");
    EXPECT_EQ(e.p2Text, "");
    const LawFieldSetup p = lawFieldSetup(2, law(2, 10, 2.5), false);
    EXPECT_EQ(p.p1Label, "a:");
    EXPECT_TRUE(p.p2Real);
    EXPECT_EQ(p.p2Text, "2.5");
    // The record holds a deviation of 3, yet the text is "1", which shows that the default
    // replaced it. The average of 10 equals its default, so it cannot tell the two apart.
    const LawFieldSetup g = lawFieldSetup(3, law(3, 10, 3), true);
    EXPECT_EQ(g.p2Label, "Voridazo Deviation:");
    EXPECT_EQ(g.p2Note, "must be > 0 and <= Average/3");
    EXPECT_EQ(g.p1Text, "10");
    EXPECT_EQ(g.p2Text, "1");
    // Default texts are not trimmed: "3.0" keeps its zero, whereas a record value of 3 would come
    // out as "3".
    EXPECT_EQ(lawFieldSetup(2, law(2, 1, 1), true).p2Text, "3.0");
    EXPECT_EQ(lawFieldSetup(1, law(1, 1, 1), true).p1Text, "0.1");
    // The kind argument decides, not the kind in the record: with -1 the boxes stay disabled and
    // empty although the record is a complete Pareto law.
    const LawFieldSetup none = lawFieldSetup(-1, law(2, 10, 3), false);
    EXPECT_FALSE(none.p1Enabled);
    EXPECT_TRUE(none.p1Text.isEmpty());
}

// The number is written with 8 decimals, rounded, and then loses its trailing zeros, and the point
// too when nothing follows it: 3.0 goes from "3.00000000" to "3".
TEST(LawParameterTexts, Trimmed8) {
    EXPECT_EQ(trimmedFixed8(0.1), "0.1");
    EXPECT_EQ(trimmedFixed8(3.0), "3");
    EXPECT_EQ(trimmedFixed8(0.123456789), "0.12345679");
    // Only zeros after the point may go; trimming further would turn 100 into 1.
    EXPECT_EQ(trimmedFixed8(100.0), "100");
    // Half-typed input has to give a number: a trailing point is accepted, and a lone point or an
    // empty box counts as 0.
    EXPECT_EQ(lawTextValue("5."), 5.0);
    EXPECT_EQ(lawTextValue("."), 0.0);
    EXPECT_EQ(lawTextValue(""), 0.0);
}

TEST(LawParameterTexts, RangeAndDescription) {
    EXPECT_EQ(lawRangeText(law(0, 1, 10), LawListKind::StartTimes), "1 ms to 10 ms");
    EXPECT_EQ(lawRangeHtml(law(0, 1, 10), LawListKind::Delays), navy("From 1 ms to 10 ms"));
    // The unit is chosen for each end separately and steps at 1000, not 1024: 999 stays in bytes,
    // while 2000 becomes 2.00 kB.
    EXPECT_EQ(lawRangeText(law(0, 999, 2000), LawListKind::Volumes), "999 B to 2.00 kB");
    // This is the text the list model stores as the description of a new start-time law, so a
    // change in format shows up in both tests.
    EXPECT_EQ(lawDescription("Uniform Law", law(0, 1, 10), LawListKind::StartTimes),
              "Uniform Law\nRange: 1 ms to 10 ms");
}

// One part of the explanation checked for one law and one set of typed fields.
struct ExplainCase {
    const char* name;
    LawRecord law;
    LawExplanationFields fields;
    // Points to the member to compare, which lets a single test body serve captions, percentages
    // and the main text alike.
    QString LawExplanation::*part;
    QString want;
};

// Here p1 and p2 are the percentages of the two cumulative rows, not the law's parameters. The
// law's first parameter as typed is p1Text, which the Pareto cases fill with "10" to match their
// record.
LawExplanationFields fields(const char* percent, const char* k, const char* n1, const char* p1, const char* n2,
                            const char* p2, const char* p1Text = "") {
    LawExplanationFields f;
    f.percent = percent;
    f.k = k;
    f.n1 = n1;
    f.percent1 = p1;
    f.n2 = n2;
    f.percent2 = p2;
    f.p1Text = p1Text;
    return f;
}

// An integer k stands for the interval from k-0.5 to k+0.5. For lambda 0.1 and k 1 that is
// exp(-0.05) - exp(-0.15), or 9.0521%. For Pareto with a 10 and beta 3, k 10 starts at a itself: 1
// - (10/10.5)^3 is 13.6162%. The Gauss case uses the density at k instead: 1/(3*sqrt(2*pi)) is
// 13.2981%.
class LawExplain : public ::testing::TestWithParam<ExplainCase> {};

TEST_P(LawExplain, Writes) {
    const ExplainCase& c = GetParam();
    // All parts are computed in one call, even though only one of them is compared.
    const LawExplanation e = explainLaw(c.law.kind, c.law, c.fields);
    EXPECT_EQ(e.*(c.part), c.want);
}

// Shared by cases whose result does not hinge on a special input. Its 50 percent also feeds the
// exponential percentile: ln(2)/0.1 is 6.93, shown as 7.
const LawExplanationFields kFields = fields("50", "5", "10", "50", "10", "50", "10");

// The first cumulative row covers values up to n+0.5 and the second starts at n-0.5, so 10 and 50%
// give lambda ln(2)/10.5 = 0.0660140 and ln(2)/9.5 = 0.0729629. Pareto with n 20 gives beta
// ln(2)/ln(20.5/10) = 0.9656015. A share of 100% in the first row or 0% in the second would need
// the logarithm of zero, so the answer is "N/A" and not infinity. The uniform share is
// 100/(Beta-Alpha): 100/9 is 11.1111%, and 100/2e7 falls below the smallest share shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, LawExplain,
    ::testing::Values(
        ExplainCase{"uniform_1_10", law(0, 1, 10), kFields, &LawExplanation::main,
                    "The minimum value is " + navy(" 1") + "<br>The maximum value is " + navy("10") +
                        "<br>The probability of each value between Alpha and Beta is around: " + navy("11.1111%") +
                        ".<br>If not between Alpha and Beta, the probability of a value is null"},
        ExplainCase{"uniform_1_2", law(0, 1, 2), kFields, &LawExplanation::main,
                    "The minimum value is " + navy(" 1") + "<br>The maximum value is " + navy("2") +
                        "<br>The probability of each value between Alpha and Beta is around: " + navy("N/A") +
                        ".<br>If not between Alpha and Beta, the probability of a value is null"},
        ExplainCase{"uniform_tiny_share", law(0, 0, 2e7), kFields, &LawExplanation::main,
                    "The minimum value is " + navy(" 0") + "<br>The maximum value is " + navy("2.0e+07") +
                        "<br>The probability of each value between Alpha and Beta is around: " +
                        navy("< 0.0001%") + ".<br>If not between Alpha and Beta, the probability of a value is null"},
        ExplainCase{"gauss_10_3", law(3, 10, 3), kFields, &LawExplanation::main,
                    "The minimum value is: " + navy(" 0") + "<br>The maximum value is: " + navy("31") +
                        "<br>99.73% of the values are included in " + navy("[ 1;19]")},
        ExplainCase{"gauss_density_at_k", law(3, 10, 3), fields("1", "10", "1", "1", "1", "1"),
                    &LawExplanation::probability, "is around: " + navy("13.2981%")},
        ExplainCase{"gauss_k_above_max", law(3, 10, 3), fields("1", "32", "1", "1", "1", "1"),
                    &LawExplanation::probability, "is around: " + navy("N/A")},
        ExplainCase{"exponential_percentile", law(1, 0.1, 0), kFields, &LawExplanation::percentile,
                    "% of generated values are sitted after the value: " + navy("7")},
        ExplainCase{"exponential_percentile_zero", law(1, 0.1, 0), fields("0", "1", "1", "1", "1", "1"),
                    &LawExplanation::percentile, "% of generated values are sitted after the value: " + navy("N/A")},
        ExplainCase{"exponential_percentile_above_100", law(1, 0.1, 0), fields("101", "1", "1", "1", "1", "1"),
                    &LawExplanation::percentile, "% of generated values are sitted after the value: " + navy("N/A")},
        ExplainCase{"exponential_percentile_large", law(1, 0.00001, 0), fields("0.005", "1", "1", "1", "1", "1"),
                    &LawExplanation::percentile, "% of generated values are sitted after the value: " + navy("9.9e+05")},
        ExplainCase{"exponential_bucket", law(1, 0.1, 0), fields("1", "1", "1", "1", "1", "1"),
                    &LawExplanation::probability, "(> 0) is around: " + navy("9.0521%")},
        ExplainCase{"exponential_bucket_empty", law(1, 0.1, 0), fields("1", "", "1", "1", "1", "1"),
                    &LawExplanation::probability, "(> 0) is around: " + navy("N/A")},
        ExplainCase{"exponential_first_n0", law(1, 0.1, 0), fields("1", "1", "0", "50", "1", "1"),
                    &LawExplanation::first, "lambda equal to: " + navy("N/A")},
        ExplainCase{"exponential_first", law(1, 0.1, 0), fields("1", "1", "10", "50", "1", "1"),
                    &LawExplanation::first, "lambda equal to: " + navy("0.0660140")},
        ExplainCase{"exponential_first_p100_not_inf", law(1, 0.1, 0), fields("1", "1", "10", "100", "1", "1"),
                    &LawExplanation::first, "lambda equal to: " + navy("N/A")},
        ExplainCase{"exponential_second_p0_not_inf", law(1, 0.1, 0), fields("1", "1", "1", "1", "10", "0"),
                    &LawExplanation::second, "lambda equal to: " + navy("N/A")},
        ExplainCase{"exponential_second", law(1, 0.1, 0), fields("1", "1", "1", "1", "10", "50"),
                    &LawExplanation::second, "lambda equal to: " + navy("0.0729629")},
        ExplainCase{"exponential_caption", law(1, 0.1, 0), kFields, &LawExplanation::fromCaption,
                    "from </b>0</b> to"},
        ExplainCase{"pareto_k_below_a", law(2, 10, 3), fields("1", "5", "1", "1", "1", "1", "10"),
                    &LawExplanation::probability, "(integer >= <b>a</b>) is around: " + navy("N/A")},
        ExplainCase{"pareto_k_at_a", law(2, 10, 3), fields("1", "10", "1", "1", "1", "1", "10"),
                    &LawExplanation::probability, "(integer >= <b>a</b>) is around: " + navy("13.6162%")},
        ExplainCase{"pareto_percentile_100_is_a", law(2, 10, 3), fields("100", "1", "1", "1", "1", "1", "10"),
                    &LawExplanation::percentile, "% of generated values are sitted after the value: " + navy("10")},
        ExplainCase{"pareto_first_n_not_above_a", law(2, 10, 3), fields("1", "1", "10", "50", "1", "1", "10"),
                    &LawExplanation::first, "beta equal to: " + navy("N/A")},
        ExplainCase{"pareto_first", law(2, 10, 3), fields("1", "1", "20", "50", "1", "1", "10"),
                    &LawExplanation::first, "beta equal to: " + navy("0.9656015")},
        ExplainCase{"pareto_first_p100_not_inf", law(2, 10, 3), fields("1", "1", "20", "100", "1", "1", "10"),
                    &LawExplanation::first, "beta equal to: " + navy("N/A")},
        ExplainCase{"pareto_caption", law(2, 10, 3), kFields, &LawExplanation::infinityCaption,
                    "(integer > <b>a</b>) to infinity equal to"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind alone decides which rows are visible and how much the box shrinks; the fields are the
// same in all three calls.
TEST(LawParameterTexts, RowsAndBoxShareByKind) {
    const LawExplanation u = explainLaw(0, law(0, 1, 10), kFields);
    EXPECT_FALSE(u.probabilityRow);
    EXPECT_FALSE(u.percentileAndCumulativeRows);
    // Uniform shows none of the extra rows, so the box keeps its full size.
    EXPECT_EQ(u.shrink, ExplanationShrink::None);
    const LawExplanation g = explainLaw(3, law(3, 10, 3), kFields);
    EXPECT_TRUE(g.probabilityRow);
    EXPECT_FALSE(g.percentileAndCumulativeRows);
    // Gauss has the probability row but not the percentile and cumulative ones, and so gives up
    // less of the box than Pareto, which shrinks it by the Half setting.
    EXPECT_EQ(g.shrink, ExplanationShrink::Third);
    const LawExplanation p = explainLaw(2, law(2, 10, 3), kFields);
    EXPECT_TRUE(p.percentileAndCumulativeRows);
    EXPECT_EQ(p.shrink, ExplanationShrink::Half);
}

}  // namespace
