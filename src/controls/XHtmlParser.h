// The tag subset of the HTML label turned into a list of runs with their formatting. Pure;
// any thread. The text comes from outside (a version notice from the network): every read is
// bounded, and a tag that is not closed by ">" ends the text.
#pragma once
#include <cstdint>
#include <QString>
#include <vector>

enum class HtmlRunKind {
    Text,        // text to lay out at the current position
    LineBreak,   // "<BR>"
    Rule,        // "<HR>": a line break, then a rule of ruleSize pixels
    DescentGap,  // "</FONT>" after a size change: move down by the current font's descent
};

struct HtmlRun {
    HtmlRunKind kind = HtmlRunKind::Text;
    QString text;  // entities decoded; U+00A0 stands for "&nbsp;", which ends no word
    bool bold = false, italic = false, underline = false, strike = false;
    bool center = false, sub = false, sup = false;
    int sizeDelta = 0;          // pixels added to the label's font size (BIG, SMALL, SIZE)
    QString face;               // empty: the label's own face
    std::uint32_t textColor = 0;  // COLORREF, system colours already resolved
    std::uint32_t backColor = 0;
    bool inLink = false;
    QString link;               // target of the enclosing "<A HREF=...>"
    int ruleSize = 2;           // Rule only
};

// The runs of `text`, starting from the label's colours. Entities are matched case-sensitively,
// tags ignoring case.
std::vector<HtmlRun> parseXHtml(const QString& text, std::uint32_t textColor,
                                std::uint32_t backColor);

// The entity table: name (with "&" and ";") and the character it stands for.
struct HtmlEntity {
    const char* name;
    char16_t ch;
};
const std::vector<HtmlEntity>& xhtmlEntities();
