/*
 * Checks how markup is split into runs by turning the run list into a short string and comparing
 * it with the expected one. describe writes one run, describeAll joins them with '|', and the
 * table pairs each markup text with its string. Text and back colours are passed in as defaults
 * and are printed just where a run differs from them. A second test feeds random fragments to the
 * parser and checks that the numbers it returns stay in range.
 */
#include "controls/XHtmlParser.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

namespace {

// Neither value occurs as a colour in the table, so a run that sets a colour can't be mistaken for
// one that kept the default.
constexpr std::uint32_t kText = 0x111111, kBack = 0x222222;

// One run as "flags:text": b i u s c v(sub) ^(sup), size, @face, #text colour, bg, >link.
QString describe(const HtmlRun& r) {
    // Kinds other than text return at once, so their style fields don't appear in the result.
    switch (r.kind) {
    case HtmlRunKind::LineBreak: return QStringLiteral("BR");
    case HtmlRunKind::Rule: return QStringLiteral("HR%1").arg(r.ruleSize);
    case HtmlRunKind::DescentGap: return QStringLiteral("DG");
    case HtmlRunKind::Text: break;
    }
    QString s;
    if (r.bold) s += u'b';
    if (r.italic) s += u'i';
    if (r.underline) s += u'u';
    if (r.strike) s += u's';
    if (r.center) s += u'c';
    if (r.sub) s += u'v';
    if (r.sup) s += u'^';
    // A negative number brings its own sign, so '+' is added for positive ones alone.
    if (r.sizeDelta) s += QStringLiteral("%1%2").arg(r.sizeDelta > 0 ? "+" : "").arg(r.sizeDelta);
    if (!r.face.isEmpty()) s += u'@' + r.face;
    // Six hex digits in 0xBBGGRR order: the markup "#FF0000" is red and prints as #0000ff.
    if (r.textColor != kText) s += QStringLiteral("#%1").arg(r.textColor, 6, 16, QChar(u'0'));
    if (r.backColor != kBack) s += QStringLiteral("bg%1").arg(r.backColor, 6, 16, QChar(u'0'));
    // The '>' depends on inLink and not on the address, so a link with an empty address still
    // shows, as in ">:go".
    if (r.inLink) s += u'>' + r.link;
    return s + u':' + r.text;
}

QString describeAll(const QString& html) {
    QStringList parts;
    for (const HtmlRun& r : parseXHtml(html, kText, kBack)) parts << describe(r);
    return parts.join(u'|');
}

struct ParseCase {
    const char* name;
    const char16_t* html;
    const char16_t* want;
};

class ParseXHtml : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseXHtml, Runs) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(describeAll(QString::fromUtf16(c.html)).toStdU16String(), std::u16string(c.want));
}

// Styles nest by counting: after two <B>, one </B> leaves the text bold. A rule's size carries
// over, so <HR SIZE=5><HR> gives HR5 twice. Closing a font of size +2 puts a DG run before the
// next text. A '<' that starts no known tag becomes a run of its own, and a known tag without its
// '>' ends the output there.
INSTANTIATE_TEST_SUITE_P(Cases, ParseXHtml, ::testing::Values(
    ParseCase{"plain", u"Hello world", u":Hello world"},
    ParseCase{"bold_any_case", u"<b>x</B>y", u"b:x|:y"},
    ParseCase{"nested_bold_needs_two_closes", u"<B><B>x</B>y</B>z", u"b:x|b:y|:z"},
    ParseCase{"close_without_open", u"</B></I>x", u":x"},
    ParseCase{"each_counter_tag",
              u"<I>a</I><U>b</U><STRIKE>c</STRIKE><CENTER>d</CENTER><SUB>e</SUB><SUP>f</SUP>",
              u"i:a|u:b|s:c|c:d|v:e|^:f"},
    ParseCase{"big_and_small", u"<BIG>a</BIG><SMALL>b</SMALL>c", u"+1:a|-1:b|:c"},
    ParseCase{"named_colour", u"<FONT COLOR=\"Navy\">a</FONT>b", u"#800000:a|:b"},
    ParseCase{"hex_colour", u"<font color=\"#FF0000\">a", u"#0000ff:a"},
    ParseCase{"background", u"<FONT BGCOLOR=\"Lime\">a", u"bg00ff00:a"},
    ParseCase{"size_then_close_gap", u"<FONT SIZE=\"+2\">a</FONT>b", u"+2:a|DG|:b"},
    ParseCase{"several_attributes", u"<FONT COLOR=\"red\" SIZE=\"+1\" FACE=\"Arial\">x",
              u"+1@Arial#0000ff:x"},
    ParseCase{"unknown_attribute_skipped", u"<FONT X=1 COLOR=\"red\">x", u"#0000ff:x"},
    ParseCase{"value_without_opening_quote", u"<FONT COLOR=red SIZE=\"2\">x", u":x"},
    ParseCase{"value_without_closing_quote", u"<FONT COLOR=\"red>x", u":x"},
    ParseCase{"code_face", u"<CODE>a</CODE>b", u"@Courier New:a|:b"},
    ParseCase{"link", u"<A HREF=\"http://x.org\">go</A>!", u">http://x.org:go|:!"},
    ParseCase{"link_too_short", u"<A HREF=>go", u">:go"},
    ParseCase{"line_break", u"a<BR>b", u":a|BR|:b"},
    ParseCase{"rule_default_and_sized", u"<HR><HR SIZE=5><HR>", u"HR2|HR5|HR5"},
    ParseCase{"entities_start_no_tag", u"&lt;B&gt;", u":<B>"},
    ParseCase{"entity_case_sensitive", u"&LT;&amp;", u":&LT;&"},
    ParseCase{"nbsp_and_symbols", u"1&nbsp;&euro;&trade;", u":1\u00A0\u20AC\u2122"},
    ParseCase{"truncated_entity", u"a&am", u":a&am"},
    ParseCase{"lone_lt_is_text", u"< b", u":<|: b"},
    ParseCase{"unknown_tag_is_text", u"<P>x", u":<|:P>x"},
    ParseCase{"font_without_gt_ends_text", u"a<FONT COLOR=\"red\"", u":a"},
    ParseCase{"anchor_without_gt_ends_text", u"a<A HREF=\"http://x", u":a"},
    ParseCase{"rule_without_gt_ends_text", u"a<HR SIZE=3", u":a"},
    ParseCase{"raw_marker_is_blank", u"a\u0001\u0002b", u":a \u0002b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseXHtmlRobust, RandomFragmentsNeverCrash) {
    // The pieces include halves of tags, unbalanced closes, numbers at or beyond the limits of a
    // 32-bit int and the raw 0x01 character, so that joins between them form broken markup.
    const std::vector<QString> pieces{
        "<", ">", "\"", "&", ";", "<B>", "</B>", "<FONT", " COLOR=", " SIZE=", "\"+9",
        "<A HREF=", "<HR", " SIZE=", "&amp", "&nbsp;", "#", "<BIG>", "</FONT>", "x", " ",
        "\n", "\x01", "99999999999", "-2147483648", "</CODE>", "<CODE>", "<SMALL>"};
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Gives 0 to 23 pieces, so empty input is tried too.
        const int n = static_cast<int>(rng() % 24);
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        for (const HtmlRun& r : parseXHtml(text, 0, 0)) {
            // The bounds must hold whatever size the text asks for, such as 99999999999 or the
            // lowest int.
            ASSERT_GE(r.sizeDelta, -200);
            ASSERT_LE(r.sizeDelta, 200);
            ASSERT_GE(r.ruleSize, 0);
        }
    }
}

}  // namespace
