/*
 * Converts between a law's numbers and the texts of the law editor: it parses typed fields, sets
 * up and validates the two parameters, and words the range, description and explanation. Parsing
 * goes through lawTextValue and lawTextInteger, which accept a leading number and ignore what
 * follows it. The explanation works from the stored record plus the typed query fields, so the
 * record must hold the parameters before explainLaw or lawRangeText is called. Results that cannot
 * be computed read "N/A" instead of stopping the text.
 */
#include "pages/LawParameterTexts.h"

#include "controls/LawNameRules.h"
#include "core/Formatting.h"
#include "core/Laws.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Replaces results too large for a double, so an infinite percentile prints as 1.8e+308 and not as
// "N/A".
constexpr double kLargest = std::numeric_limits<double>::max();

QString navy(const QString& value) {
    return QStringLiteral("<FONT COLOR=\"Navy\"><b>%1</b></FONT>").arg(value);
}

QString refusal(const char* text) {
    return QStringLiteral("<FONT COLOR=\"OrangeRed\">%1</b></FONT>").arg(QLatin1String(text));
}

QString whole(double v) { return QString::asprintf("%1.0f", v); }

// "%2.4f%%", or "< 0.0001%" below that; "N/A" for a value that is not a number.
QString percentText(double v) {
    if (!std::isfinite(v)) return QStringLiteral("N/A");
    // Zero and negative values end here as well, so a vanishing probability never reads as
    // 0.0000%.
    if (v < 0.0001) return QStringLiteral("< 0.0001%");
    return QString::asprintf("%2.4f%%", v);
}

// The largest value: its integer part up to 99,999, "%.1e" above.
QString maximumText(double max) {
    // The cast drops the fraction: 99,998.7 reads 99998, while 250,000 reads 2.5e+05. The limit
    // also keeps large maxima out of the int conversion.
    if (max <= 99'999.0) return QString::asprintf("%d", static_cast<int>(max));
    return QString::asprintf("%.1e", max);
}

std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

// A percentage field: false when empty.
bool percentValue(const QString& text, double& value) {
    // Only an empty field is refused. Text without a leading number passes as 0, so callers check
    // the range themselves.
    if (text.isEmpty()) return false;
    value = lawTextValue(text);
    return true;
}

// A cumulative row's parameter (lambda or beta) in "%2.7f"; "N/A" when not finite.
QString cumulativeText(bool pareto, bool available, double value) {
    const QString name = pareto ? QStringLiteral("beta equal to: ") : QStringLiteral("lambda equal to: ");
    if (!available || !std::isfinite(value)) return name + navy(QStringLiteral("N/A"));
    // Adding 0.0 turns a negative zero into a plain one. An exponential row from the low end with
    // 0 % computes -log(1) / edge, which would otherwise print as -0.0000000.
    return name + navy(QString::asprintf("%2.7f", value + 0.0));
}

}  // namespace

QString lawTypeName(int kind) {
    // The order of the numbers matters: LawListModel offers start times only the kinds below 2,
    // which are the first two here.
    switch (kind) {
    case 0: return QStringLiteral("Uniform Law");
    case 1: return QStringLiteral("Exponential Law");
    case 2: return QStringLiteral("Pareto Law");
    case 3: return QStringLiteral("Gauss Law");
    default: return QString();
    }
}

LawDefaults lawDefaults(int kind) {
    // Kept as text because lawFieldSetup shows them as they stand and LawListModel::applyDefaults
    // parses them. A null p1 marks an unknown kind; a null p2 alone means the kind has no second
    // parameter.
    switch (kind) {
    case 0: return {"1", "10"};
    case 1: return {"0.1", nullptr};
    case 2: return {"10", "3.0"};
    case 3: return {"10", "1"};
    default: return {};
    }
}

double lawTextValue(const QString& text) {
    const std::string s = latin1(text.trimmed());
    double v = 0.0;
    // Reads the longest leading number with a decimal point whatever the locale: "12abc" gives 12,
    // "2,5" gives 2, and empty text or a leading plus sign gives 0.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) return kLargest;
    return r.ec == std::errc{} ? v : 0.0;
}

bool lawTextInteger(const QString& text, long long& value) {
    const std::string s = latin1(text.trimmed());
    if (s.empty()) return false;
    // Stops at the first character that is not a digit, so "12.7" is accepted as 12. When nothing
    // can be read or the number overflows, the answer is false and `value` keeps what the caller
    // put in it.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc{};
}

QString trimmedFixed8(double value) {
    QString text = QString::asprintf("%.8f", value);
    // 0.10000000 becomes 0.1 and 3.00000000 becomes 3. The test for a point protects the zeros of
    // a text that has no fraction.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}

// The fields marked real are the ones written with trimmedFixed8; the others show whole numbers,
// so a fraction stored in the record is rounded in the display. The record itself is not changed.
LawFieldSetup lawFieldSetup(int kind, const LawRecord& law, bool showDefaults) {
    LawFieldSetup s;
    const LawDefaults d = lawDefaults(kind);
    switch (kind) {
    case 0:
        s.p1Label = QStringLiteral("Alpha:");
        s.p2Label = QStringLiteral("Beta:");
        s.p2Note = QStringLiteral("must be > Alpha");
        s.p1Text = whole(law.p1);
        s.p2Text = whole(law.p2);
        break;
    case 1:
        s.p1Label = QStringLiteral("Lambda:");
        s.p2Label = QStringLiteral("------");
        s.p1Note = QStringLiteral("must be > 0");
        s.p1Real = true;
        s.p2Enabled = false;
        s.p1Text = trimmedFixed8(law.p1);
        break;
    case 2:
        s.p1Label = QStringLiteral("a:");
        s.p2Label = QStringLiteral("Beta:");
        s.p1Note = QStringLiteral("must be > 0");
        s.p2Note = QStringLiteral("must be > 0");
        s.p2Real = true;
        s.p1Text = whole(law.p1);
        s.p2Text = trimmedFixed8(law.p2);
        break;
    case 3:
        s.p1Label = QStringLiteral("Average:");
        s.p2Label = QStringLiteral("Voridazo Deviation:");
        s.p1Note = QStringLiteral("must be > 0");
        s.p2Note = QStringLiteral("must be > 0 and <= Average/3");
        s.p1Text = whole(law.p1);
        s.p2Text = whole(law.p2);
        break;
    default:
        s.p1Enabled = false;
        s.p2Enabled = false;
        return s;
    }
    // Replaces both texts together, so the exponential law's unused second field ends up empty. An
    // unknown kind has already returned with both fields disabled.
    if (showDefaults) {
        s.p1Text = QString::fromLatin1(d.p1);
        s.p2Text = d.p2 ? QString::fromLatin1(d.p2) : QString();
    }
    return s;
}

// Stops at the first failed rule, so at most one field is marked and one message set. Empty fields
// are tested before the numbers, because empty text parses as 0 and would otherwise get the
// message about a value that is too small. An unknown kind is accepted without a check.
LawValidation validateLawParameters(int kind, LawListKind listKind, const QString& p1,
                                    const QString& p2) {
    LawValidation v;
    const auto refuse = [&v](bool second, const char* text) {
        (second ? v.p2Invalid : v.p1Invalid) = true;
        v.error = refusal(text);
        return v;
    };
    const double a = lawTextValue(p1);
    const double b = lawTextValue(p2);
    switch (kind) {
    case 0: {
        const char* undefined = listKind == LawListKind::StartTimes
                                    ? "Alpha and Beta should be defined"
                                    : "Alpha and Beta Threshold should be defined";
        if (p1.isEmpty()) return refuse(false, undefined);
        if (p2.isEmpty()) return refuse(true, undefined);
        // Equal bounds are refused too: 5 and 5 fails, 5 and 6 passes.
        if (b <= a) return refuse(true, "Beta should be greater than Alpha");
        return v;
    }
    case 1:
        if (p1.isEmpty()) return refuse(false, "Lambda should be defined");
        if (a <= 0.0) return refuse(false, "Lambda should be greater than 0");
        return v;
    case 2:
        if (p1.isEmpty()) return refuse(false, "a and Beta should be defined");
        if (p2.isEmpty()) return refuse(true, "a and Beta should be defined");
        if (a <= 0.0) return refuse(false, "a should be greater than 0");
        if (b <= 0.0) return refuse(true, "Beta should be greater than 0");
        return v;
    case 3:
        if (p1.isEmpty()) return refuse(false, "Average and Voridazo Deviation should be defined");
        if (p2.isEmpty()) return refuse(true, "Average and Voridazo Deviation should be defined");
        if (a <= 0.0) return refuse(false, "Average should be greater than 0");
        if (b <= 0.0) return refuse(true, "Voridazo Deviation should be greater than 0");
        // An average of 9 allows a deviation of 3 but not 4. This keeps the interval of three
        // deviations around the average, which explainLaw prints, from starting below zero.
        if (b > a / 3.0)
            return refuse(true, "The Voridazo Deviation should be smaller or equal to the Average/3");
        return v;
    default:
        return v;
    }
}

QString lawRangeText(const LawRecord& law, LawListKind listKind) {
    const bool volume = listKind == LawListKind::Volumes;
    const auto text = [volume](double v) {
        return QString::fromStdString(volume ? FormatVolume(v) : FormatDurationMs(v));
    };
    // Both ends come from the record alone, so values still being typed do not count until they
    // are stored in it.
    return QStringLiteral("%1 to %2").arg(text(GetLawMinimum(law)), text(GetLawMaximum(law)));
}

QString lawRangeHtml(const LawRecord& law, LawListKind listKind) {
    return navy(QStringLiteral("From ") + lawRangeText(law, listKind));
}

QString lawDescription(const QString& typeText, const LawRecord& law, LawListKind listKind) {
    // The line break separates type and range; rewriteLawDescription later cuts the text at that
    // point to put in a new range. One byte of the field is left for the terminator.
    return fitLawName(typeText + QStringLiteral("\nRange: ") + lawRangeText(law, listKind),
                      static_cast<int>(sizeof law.description) - 1);
}

namespace {

void explainPercentile(bool pareto, const LawRecord& law, const LawExplanationFields& f,
                       LawExplanation& e) {
    double p = 0.0;
    QString value = QStringLiteral("N/A");
    // Zero is excluded because its logarithm is infinite: no finite value has 0 % of the draws
    // above it.
    if (percentValue(f.percent, p) && p > 0.0 && p <= 100.0) {
        // Inverts the share of draws above x. Exponential: x = -ln(p/100) / lambda, so lambda 0.1
        // and 50 % give 6.93, shown as 7. Pareto: x = a / (p/100)^(1/Beta), so a 10, Beta 3 and
        // 12.5 % give 10 / 0.5 = 20.
        double x = pareto ? law.p1 / std::exp(std::log(p / 100.0) / law.p2)
                          : -std::log(p / 100.0) / law.p1;
        if (x > kLargest) x = kLargest;
        if (std::isfinite(x)) value = QString::asprintf(x > 99'999.0 ? "%.1e" : "%.0f", x + 0.0);
    }
    e.percentile = QStringLiteral("% of generated values are sitted after the value: ") + navy(value);
}

void explainProbability(int kind, const LawRecord& law, const LawExplanationFields& f, double min,
                        double max, LawExplanation& e) {
    long long k = 0;
    // k must be a whole number inside the law's own range. The probability below is computed even
    // when this fails, but is then not shown.
    bool available = lawTextInteger(f.k, k) && k >= min && k <= max;
    QString prefix;
    double value = 0.0;
    switch (kind) {
    case 1:
        prefix = QStringLiteral("(> 0) is around: ");
        value = 100.0 * ExponentialBucketProbability(law.p1, static_cast<double>(k));
        break;
    case 2: {
        prefix = QStringLiteral("(integer >= <b>a</b>) is around: ");
        long long a = 0;
        if (!lawTextInteger(f.p1Text, a)) a = static_cast<long long>(lawTextValue(f.p1Text));
        // k must also reach the a typed in the field, on top of the record's range.
        available = available && k != 0 && k >= a;
        // Beta (p2) goes before a (p1) here, the reverse of their order in the record and in the
        // Gauss call.
        value = 100.0 * ParetoBucketProbability(law.p2, law.p1, static_cast<double>(k));
        break;
    }
    default:
        prefix = QStringLiteral("is around: ");
        value = 100.0 * GaussDensity(law.p1, law.p2, static_cast<double>(k));
        break;
    }
    e.probability = prefix + navy(available ? percentText(value) : QStringLiteral("N/A"));
}

// One cumulative row: the parameter that puts P % of the draws below n (`fromLowEnd`) or above it.
QString explainCumulative(bool pareto, bool fromLowEnd, const LawRecord& law, const QString& nText,
                          const QString& pText) {
    long long n = 0;
    double p = 0.0;
    bool available = lawTextInteger(nText, n) && percentValue(pText, p) && p <= 100.0;
    available = available && (pareto ? static_cast<double>(n) > law.p1 : n != 0);
    // Half a unit is added or taken off so that n itself belongs to the range on either side: with
    // n = 10, the low end runs up to 10.5 and the high end starts at 9.5.
    const double edge = static_cast<double>(n) + (fromLowEnd ? 0.5 : -0.5);
    const double share = fromLowEnd ? 1.0 - p / 100.0 : p / 100.0;
    // Solves the share above the edge for the parameter: exp(-lambda * edge) = share, or (a /
    // edge)^Beta = share for Pareto. Exponential with n = 10 and 50 % gives 0.6931 / 10.5 =
    // 0.0660140 from the low end and 0.6931 / 9.5 = 0.0729629 from the high end. A share of 0
    // makes the result infinite, which cumulativeText shows as "N/A".
    const double value = pareto ? std::log(share) / std::log(law.p1 / edge) : -std::log(share) / edge;
    return cumulativeText(pareto, available, value);
}

}  // namespace

// `kind` chooses the wording and the rows, while the bounds come from the record. The uniform law
// gets the main text only, Gauss adds the probability row, and exponential and Pareto fill all
// rows. An unknown kind returns an empty explanation.
LawExplanation explainLaw(int kind, const LawRecord& law, const LawExplanationFields& f) {
    LawExplanation e;
    const double min = GetLawMinimum(law);
    const double max = GetLawMaximum(law);
    const QString bounds = QStringLiteral("The minimum value is: %1<br>The maximum value is: %2")
                               .arg(navy(QString::asprintf("%2.0f", min)), navy(maximumText(max)));
    switch (kind) {
    case 0: {
        // Alpha 1 and Beta 10 give 100 / 9, shown as 11.1111%. Equal bounds divide by zero, and
        // percentText turns the infinite result into "N/A".
        const double q = 100.0 / (law.p2 - law.p1);
        const QString share = law.p2 == law.p1 + 1.0 ? QStringLiteral("N/A") : percentText(q);
        e.main = QStringLiteral("The minimum value is %1<br>The maximum value is %2<br>The probability "
                                "of each value between Alpha and Beta is around: %3.<br>If not between "
                                "Alpha and Beta, the probability of a value is null")
                     .arg(navy(QString::asprintf("%2.0f", min)), navy(maximumText(max)), navy(share));
        return e;
    }
    case 3:
        // A normal law has 99.73% of its mass within three deviations of the average, so the
        // figure is fixed and only the interval is computed: average 20 and deviation 2 give
        // [14;26].
        e.main = bounds + QStringLiteral("<br>99.73% of the values are included in ") +
                 navy(QString::asprintf("[%2.0f;%2.0f]", law.p1 - 3.0 * law.p2, law.p1 + 3.0 * law.p2));
        e.probabilityRow = true;
        e.shrink = ExplanationShrink::Third;
        explainProbability(kind, law, f, min, max, e);
        return e;
    case 1:
    case 2: {
        const bool pareto = kind == 2;
        e.main = bounds;
        e.probabilityRow = true;
        e.percentileAndCumulativeRows = true;
        e.shrink = ExplanationShrink::Half;
        explainPercentile(pareto, law, f, e);
        explainProbability(kind, law, f, min, max, e);
        if (pareto) {
            e.fromCaption = QStringLiteral("from <b>a</b> to");
            e.equalCaption = QStringLiteral("(integer > <b>a</b>) equal to");
            e.infinityCaption = QStringLiteral("(integer > <b>a</b>) to infinity equal to");
        } else {
            e.fromCaption = QStringLiteral("from </b>0</b> to");
            e.equalCaption = QStringLiteral("(integer > 0) equal to");
            e.infinityCaption = QStringLiteral("(integer > 0) to infinity equal to");
        }
        // The first row takes n1 and percent1 for the draws up to n, the second n2 and percent2
        // for those from n upwards.
        e.first = explainCumulative(pareto, true, law, f.n1, f.percent1);
        e.second = explainCumulative(pareto, false, law, f.n2, f.percent2);
        return e;
    }
    default:
        return e;
    }
}
