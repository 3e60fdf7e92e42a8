// What the law parameters page shows, as pure functions of the law and the typed texts: labels,
// notes and defaults per kind, the parameter formats, the refusal of invalid parameters, the range
// and the explanations with their "N/A" rules. GUI thread (the formatters read the unit setting).
#pragma once
#include "core/ContextBlock.h"

#include <QString>

// No kind chosen in the type list (a law whose kind the list does not offer).
constexpr int kNoLawKind = -1;

// "Uniform Law", "Exponential Law", "Pareto Law", "Gauss Law"; "" for another kind.
QString lawTypeName(int kind);

// Default parameter texts of a kind; p2 is null for the exponential law, whose p2 stays unused.
struct LawDefaults {
    const char* p1 = nullptr;
    const char* p2 = nullptr;
};
LawDefaults lawDefaults(int kind);

// The decimal value of a parameter text as the page reads it: the longest leading number, 0 when
// there is none.
double lawTextValue(const QString& text);
// A whole number typed in an integer field; false for an empty text or one that does not fit.
bool lawTextInteger(const QString& text, long long& value);

// "%.8f" without its trailing zeros, then without a trailing point.
QString trimmedFixed8(double value);

// Labels, notes, field modes and texts of the two parameter fields for `kind`.
struct LawFieldSetup {
    QString p1Label, p2Label, p1Note, p2Note, p1Text, p2Text;
    bool p1Enabled = true, p2Enabled = true;
    bool p1Real = false, p2Real = false;
};
// The texts come from `law`'s p1 and p2, or from the kind's defaults with `showDefaults`.
// kNoLawKind: empty, disabled fields.
LawFieldSetup lawFieldSetup(int kind, const LawRecord& law, bool showDefaults);

// The verdict on the two typed parameters; the checks stop at the first invalid one.
struct LawValidation {
    bool p1Invalid = false;
    bool p2Invalid = false;
    QString error;  // HTML, empty when valid
    bool valid() const { return !p1Invalid && !p2Invalid; }
};
LawValidation validateLawParameters(int kind, LawListKind listKind, const QString& p1,
                                    const QString& p2);

// The law's smallest and largest value in the list's unit: "%s to %s".
QString lawRangeText(const LawRecord& law, LawListKind listKind);
// The page's range line: "From %s to %s" in navy bold.
QString lawRangeHtml(const LawRecord& law, LawListKind listKind);
// The law's description: the type text, a line feed, "Range: " and its range, cut to its field.
QString lawDescription(const QString& typeText, const LawRecord& law, LawListKind listKind);

// The six explanation fields and the p1 text, as typed.
struct LawExplanationFields {
    QString percent = QStringLiteral("0.005");  // 3251
    QString k = QStringLiteral("1");            // 3239
    QString n1 = QStringLiteral("1");           // 3240
    QString percent1 = QStringLiteral("1");     // 3242
    QString n2 = QStringLiteral("1");           // 3245
    QString percent2 = QStringLiteral("1");     // 3246
    QString p1Text;
};

// How much of its height the main explanation box gives up for the rows below it.
enum class ExplanationShrink { None, Third, Half };

struct LawExplanation {
    QString main;                                  // 3229
    bool probabilityRow = false;                   // 3241, 3239, 3230
    bool percentileAndCumulativeRows = false;      // 3251, 3253 and both cumulative rows
    QString percentile;                            // 3253
    QString probability;                           // 3230
    QString fromCaption, equalCaption, infinityCaption;  // 3250, 3231, 3244
    QString first, second;                         // 3243, 3247
    ExplanationShrink shrink = ExplanationShrink::None;
};
// The explanations of `law` (its p1, p2 and bounds) shown for `kind`.
LawExplanation explainLaw(int kind, const LawRecord& law, const LawExplanationFields& fields);
