/*
 * Turns label text into a flat list of runs in one pass from left to right. Entities are first
 * replaced by two-character codes, then tags change a running format state, and each piece of
 * text, break or rule is stored with a snapshot of that state. The codes are turned back into
 * characters only when a piece is cut out, after the tag boundaries are known. There is no tree
 * and no stack of tags: closing tags lower counters or reset fields.
 */
#include "controls/XHtmlParser.h"

#include "controls/XNamedColors.h"

#include <algorithm>
#include <array>

namespace {

// Entities become this marker and a code (table position + 2) before the tags are read, so
// "&lt;B&gt;" starts no tag and a decoded "<" ends no text run.
constexpr char16_t kMarker = 0x01;
constexpr int kMaxSizeDelta = 200;  // keeps font sizes and the sum of SIZE values bounded
constexpr qsizetype kMaxFace = 31;

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Reads a number at the start of the text and stops at the first other character: "12px" gives 12,
// while text without leading digits gives 0.
int leadingInt(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long v = 0;
    // The cap is applied at each digit, so a long row of digits can overflow neither the long long
    // nor the int returned.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i].unicode() - u'0'), 0x7FFFFFFF);
    return static_cast<int>(negative ? -v : v);
}

QString encodeEntities(const QString& text) {
    const auto& table = xhtmlEntities();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'&') {
            bool found = false;
            for (std::size_t e = 0; e < table.size(); ++e) {
                const QLatin1String name(table[e].name);
                // Each name ends in its only ";", so no name is the start of another and the table
                // order cannot change which one matches.
                if (QStringView(text).mid(i).startsWith(name, Qt::CaseSensitive)) {
                    out += QChar(kMarker);
                    // Adding 2 keeps the code clear of 0 and of the marker itself. "&lt;" is at
                    // position 10 and becomes code 12. The 24 entries use codes 2 to 25, below the
                    // quote (34), "<" (60) and ">" (62) that the tag reader searches for; a table
                    // of 33 or more entries would reach the quote.
                    out += QChar(static_cast<char16_t>(e + 2));
                    i += name.size();
                    found = true;
                    break;
                }
            }
            if (found) continue;
        }
        // A raw marker in the input would pair with the next character: make it a blank.
        out += c == QChar(kMarker) ? QChar(u' ') : c;
        ++i;
    }
    return out;
}

// Works on slices of encoded text. A marker cut off from its code at the end of a slice is
// dropped, and a code outside the table becomes a blank.
QString decodeEntities(QStringView text) {
    const auto& table = xhtmlEntities();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QChar(kMarker)) {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) break;
        const int code = text[i].unicode() - 2;
        out += code >= 0 && code < static_cast<int>(table.size()) ? QChar(table[code].ch)
                                                                  : QChar(u' ');
    }
    return out;
}

// The format in force at the current position. The style fields count open tags rather than being
// flags, so after two B tags and one closing B the text is still bold. ruleSize is never reset: a
// rule without SIZE takes the size of the rule before it, and 2 at the start.
struct State {
    int bold = 0, italic = 0, underline = 0, center = 0, strike = 0, sub = 0, sup = 0;
    int sizeDelta = 0;
    QString face;
    bool sizeChanged = false;
    std::uint32_t textColor = 0, backColor = 0;
    bool inLink = false;
    QString link;
    int ruleSize = 2;
};

// Copies the state by value, so later tags do not alter runs already stored. Counters become
// flags, and the target is copied only inside a link, since State keeps the old one after the link
// closes.
HtmlRun makeRun(const State& s, HtmlRunKind kind, QString text) {
    HtmlRun r;
    r.kind = kind;
    r.text = std::move(text);
    r.bold = s.bold > 0;
    r.italic = s.italic > 0;
    r.underline = s.underline > 0;
    r.strike = s.strike > 0;
    r.center = s.center > 0;
    r.sub = s.sub > 0;
    r.sup = s.sup > 0;
    r.sizeDelta = s.sizeDelta;
    r.face = s.face;
    r.textColor = s.textColor;
    r.backColor = s.backColor;
    r.inLink = s.inLink;
    if (s.inLink) r.link = s.link;
    r.ruleSize = s.ruleSize;
    return r;
}

// The delta is clamped before the addition because a SIZE value may be as large as an int can
// hold; the sum then stays within 400 either way. A SIZE of 500 followed by -50 gives 200, then
// 150.
void addSize(State& s, int delta) {
    s.sizeDelta = std::clamp(s.sizeDelta + std::clamp(delta, -kMaxSizeDelta, kMaxSizeDelta),
                             -kMaxSizeDelta, kMaxSizeDelta);
}

// COLOR, BGCOLOR, FACE and SIZE of a "<FONT ...>" tag, read left to right.
void readFontAttributes(QStringView attrs, State& s) {
    qsizetype i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && isBlank(attrs[i])) ++i;
        if (i >= attrs.size()) break;
        const QStringView rest = attrs.mid(i);
        enum class Key { Color, BgColor, Face, Size } key;
        if (rest.startsWith(u"COLOR", Qt::CaseInsensitive)) key = Key::Color;
        else if (rest.startsWith(u"BGCOLOR", Qt::CaseInsensitive)) key = Key::BgColor;
        else if (rest.startsWith(u"FACE", Qt::CaseInsensitive)) key = Key::Face;
        else if (rest.startsWith(u"SIZE", Qt::CaseInsensitive)) key = Key::Size;
        else {
            while (i < attrs.size() && !isBlank(attrs[i])) ++i;
            continue;
        }
        // The value follows "=" in quotes; an attribute without its opening quote ends the tag.
        qsizetype open = i + (key == Key::BgColor ? 7 : key == Key::Color ? 5 : 4);
        while (open < attrs.size() && (isBlank(attrs[open]) || attrs[open] == u'=')) ++open;
        if (open >= attrs.size() || attrs[open] != u'"') break;
        const qsizetype close = attrs.indexOf(u'"', open + 1);
        if (close < 0) {
            // With no closing quote, reading goes on just behind the opening one, so a known
            // attribute name further along can still take effect.
            i = open + 1;
            continue;
        }
        const QString value = decodeEntities(attrs.mid(open + 1, close - open - 1));
        switch (key) {
        case Key::Color: s.textColor = CXNamedColors(value).value(); break;
        case Key::BgColor: s.backColor = CXNamedColors(value).value(); break;
        case Key::Face: s.face = value.left(kMaxFace); break;
        case Key::Size:
            // SIZE is a change in pixels, not an absolute size, and nested FONT tags add up: two
            // with SIZE 3 give 6.
            addSize(s, leadingInt(value));
            s.sizeChanged = true;
            break;
        }
        i = close + 1;
    }
}

// The pointer to member lets one loop serve all the paired style tags: a new style needs a counter
// in State, two rows here and a line in makeRun.
struct CounterTag {
    const char16_t* tag;
    int State::*counter;
    int step;
};

// The closing bracket is part of each entry, so the bold tag does not match the start of BR or
// BIG. A tag with a blank before its bracket matches no entry.
constexpr std::array<CounterTag, 14> kCounterTags{{
    {u"<B>", &State::bold, 1}, {u"</B>", &State::bold, -1},
    {u"<I>", &State::italic, 1}, {u"</I>", &State::italic, -1},
    {u"<U>", &State::underline, 1}, {u"</U>", &State::underline, -1},
    {u"<CENTER>", &State::center, 1}, {u"</CENTER>", &State::center, -1},
    {u"<STRIKE>", &State::strike, 1}, {u"</STRIKE>", &State::strike, -1},
    {u"<SUB>", &State::sub, 1}, {u"</SUB>", &State::sub, -1},
    {u"<SUP>", &State::sup, 1}, {u"</SUP>", &State::sup, -1},
}};

}  // namespace

// Built on the first call and shared afterwards. Positions serve as entity codes only within one
// parse, so rows may be reordered freely.
const std::vector<HtmlEntity>& xhtmlEntities() {
    static const std::vector<HtmlEntity> table{
        {"&amp;", u'&'},       {"&bull;", u'\u2022'},   {"&cent;", u'\u00A2'},
        {"&copy;", u'\u00A9'}, {"&deg;", u'\u00B0'},    {"&euro;", u'\u20AC'},
        {"&frac12;", u'\u00BD'}, {"&frac14;", u'\u00BC'}, {"&gt;", u'>'},
        {"&iquest;", u'\u00BF'}, {"&lt;", u'<'},        {"&micro;", u'\u00B5'},
        {"&middot;", u'\u00B7'}, {"&nbsp;", u'\u00A0'}, {"&para;", u'\u00B6'},
        {"&plusmn;", u'\u00B1'}, {"&pound;", u'\u00A3'}, {"&quot;", u'"'},
        {"&reg;", u'\u00AE'},  {"&sect;", u'\u00A7'},   {"&sup1;", u'\u00B9'},
        {"&sup2;", u'\u00B2'}, {"&times;", u'\u00D7'},  {"&trade;", u'\u2122'},
    };
    return table;
}

std::vector<HtmlRun> parseXHtml(const QString& input, std::uint32_t textColor,
                                std::uint32_t backColor) {
    const QString text = encodeEntities(input);
    // A view into text, which therefore has to live as long as the loop; the runs get decoded
    // copies and do not depend on it.
    const QStringView all(text);
    State s;
    s.textColor = textColor;
    s.backColor = backColor;
    std::vector<HtmlRun> runs;

    qsizetype pos = 0;
    while (pos < all.size()) {
        const QStringView rest = all.mid(pos);
        if (rest[0] != u'<') {
            qsizetype end = all.indexOf(u'<', pos);
            if (end < 0) end = all.size();
            runs.push_back(makeRun(s, HtmlRunKind::Text, decodeEntities(all.mid(pos, end - pos))));
            pos = end;
            continue;
        }
        bool handled = false;
        for (const CounterTag& t : kCounterTags) {
            if (rest.startsWith(QStringView(t.tag), Qt::CaseInsensitive)) {
                int& n = s.*(t.counter);
                // The floor of zero keeps a stray closing tag from cancelling an opening tag that
                // comes later.
                n = std::max(0, n + t.step);
                pos += QStringView(t.tag).size();
                handled = true;
                break;
            }
        }
        if (handled) continue;

        // Tests for a tag and, on a match, also moves past it. After a match rest still points at
        // the old place, so each branch goes on to the next round at once.
        const auto simple = [&](const char16_t* tag) {
            if (!rest.startsWith(QStringView(tag), Qt::CaseInsensitive)) return false;
            pos += QStringView(tag).size();
            return true;
        };
        if (simple(u"<BIG>") || simple(u"</SMALL>")) {
            addSize(s, 1);
            continue;
        }
        if (simple(u"</BIG>") || simple(u"<SMALL>")) {
            addSize(s, -1);
            continue;
        }
        if (simple(u"</FONT>")) {
            // Pushed before the reset, so the run still carries the font being closed. Only SIZE
            // asks for this gap; a change of colour or face does not.
            if (s.sizeChanged) runs.push_back(makeRun(s, HtmlRunKind::DescentGap, {}));
            // One closing FONT tag returns to the label's own colours, face and size however many
            // are open, and it discards BIG and SMALL changes too.
            s.textColor = textColor;
            s.backColor = backColor;
            s.sizeDelta = 0;
            s.face.clear();
            s.sizeChanged = false;
            continue;
        }
        if (simple(u"<CODE>")) {
            s.face = QStringLiteral("Courier New");
            continue;
        }
        if (simple(u"</CODE>")) {
            // Size and face go back to the label's own, even inside a FONT tag that set them; the
            // colours stay.
            s.sizeDelta = 0;
            s.face.clear();
            continue;
        }
        if (simple(u"</A>")) {
            s.inLink = false;
            continue;
        }
        if (simple(u"<BR>")) {
            runs.push_back(makeRun(s, HtmlRunKind::LineBreak, {}));
            continue;
        }
        // Tags with attributes run to the next ">"; without one the text ends here.
        const bool font = rest.startsWith(u"<FONT", Qt::CaseInsensitive);
        const bool anchor = rest.startsWith(u"<A HREF=", Qt::CaseInsensitive);
        const bool rule = rest.startsWith(u"<HR", Qt::CaseInsensitive);
        if (font || anchor || rule) {
            const qsizetype gt = all.indexOf(u'>', pos);
            if (gt < 0) break;
            // Both brackets are included, and the fixed offsets below rely on it. An anchor whose
            // quoted target is the single letter x takes 12 characters, so one character is read
            // from offset 9.
            const QStringView tag = all.mid(pos, gt - pos + 1);
            pos = gt + 1;
            if (font) {
                readFontAttributes(tag.mid(5, tag.size() - 6), s);
            } else if (anchor) {
                // "<A HREF=" and the opening quote before, the closing quote and ">" after.
                s.link = tag.size() >= 11 ? decodeEntities(tag.mid(9, tag.size() - 11)) : QString();
                s.inLink = true;
            } else {
                const qsizetype at = tag.indexOf(u"SIZE=", 0, Qt::CaseInsensitive);
                if (at >= 0) {
                    QStringView v = tag.mid(at + 5, tag.size() - at - 6);
                    // leadingInt would read an opening quote as 0, so it is skipped; the closing
                    // one simply ends the digits.
                    if (!v.isEmpty() && (v[0] == u'"' || v[0] == u'\'')) v = v.mid(1);
                    s.ruleSize = std::clamp(leadingInt(v), 0, 0xFFFF);
                }
                runs.push_back(makeRun(s, HtmlRunKind::Rule, {}));
            }
            continue;
        }
        // A "<" that starts no known tag is shown as text, and moving one character on keeps the
        // loop advancing. "a<5" becomes the three runs "a", "<" and "5".
        runs.push_back(makeRun(s, HtmlRunKind::Text, QStringLiteral("<")));
        ++pos;
    }
    return runs;
}
