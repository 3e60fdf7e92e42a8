/*
 * Checks line editing on one scenario part: cutting, copying, pasting, deleting, inserting,
 * replacing, indenting and the text export. Tests build a part from one-letter comment lines, run
 * an edit on list rows, then join the comments left in the part and in the clipboard, so a whole
 * outcome is one short string such as "bde". The list shows one row more than the part has lines,
 * the placeholder, and the edits must ignore that row or stay before it.
 */
#include "automaton/PartEditing.h"
#include "automaton/ScenarioDocument.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>

using namespace reruzoziz;

namespace {

// Lines told apart by their indent field's neighbour: the comment carries the name.
ScenarioLine named(const char* name, int indent = 0) {
    ScenarioLine l;
    // Zeroing first also ends the comment with a null, because strncpy below copies at most size
    // minus one bytes and adds no terminator to a name that fills them.
    std::memset(&l, 0, sizeof l);
    l.command.code = 0;  // a sender comment line
    l.isSenderPart = 1;
    l.indent = indent;
    std::strncpy(l.comment, name, sizeof l.comment - 1);
    return l;
}

std::string names(const PartModel& part) {
    std::string out;
    for (const ScenarioLine& l : part.lines()) out += l.comment;
    return out;
}

std::unique_ptr<PartModel> partOf(const char* letters) {
    auto p = std::make_unique<PartModel>(true);
    std::vector<ScenarioLine> lines;
    // The temporary string lives until the end of the statement, long enough for named() to copy
    // its letter.
    for (const char* c = letters; *c; ++c) lines.push_back(named(std::string(1, *c).c_str()));
    p->setLines(lines);
    return p;
}

struct EditCase {
    const char* name;
    const char* lines;
    std::vector<int> selected;  // list rows; the row after the last line is the placeholder
    const char* afterCut;
    const char* clipboard;
};

// Rows refer to the list before the cut. Cutting 0 and 2 from "abcde" removes a, after which c
// sits at index 1, so the second removal must be shifted by one or it would take d.
TEST(PartEditing, CutRemovesEachSelectedLineAtItsShiftedIndexAndKeepsThePlaceholder) {
    const EditCase cases[] = {
        {"first_and_third", "abcde", {0, 2}, "bde", "ac"},
        {"adjacent", "abcde", {1, 2, 3}, "ae", "bcd"},
        {"last_line", "abc", {2}, "ab", "c"},
        {"all_with_placeholder", "abc", {0, 1, 2, 3}, "", "abc"},
        {"only_placeholder", "ab", {2}, "ab", ""},
    };
    for (const EditCase& c : cases) {
        const auto owner = partOf(c.lines);
        PartModel& p = *owner;
        PartClipboards clips;
        // The old entry must vanish in each case, even when only the placeholder is selected and
        // nothing new is copied.
        clips.sender.push_back(named("old"));
        CutLines(p, c.selected, clips.of(true));
        EXPECT_EQ(names(p), c.afterCut) << c.name;
        std::string clip;
        for (const ScenarioLine& l : clips.sender) clip += l.comment;
        EXPECT_EQ(clip, c.clipboard) << c.name;
        EXPECT_TRUE(clips.receiver.empty()) << c.name;
    }
}

TEST(PartEditing, CopyThenDeleteThenPastePastesTheCopies) {
    const auto owner = partOf("abcd");
    PartModel& p = *owner;
    PartClipboards clips;
    CopyLines(p, {1, 3}, clips.of(true));
    EXPECT_EQ(names(p), "abcd");  // copy leaves the lines
    DeleteLines(p, {1, 3});
    EXPECT_EQ(names(p), "ac");
    const PasteOutcome out = PasteLines(p, 2, clips.sender);  // before the placeholder
    EXPECT_EQ(out.inserted, 2);
    EXPECT_FALSE(out.refused);
    EXPECT_EQ(names(p), "acbd");
    EXPECT_EQ(clips.sender.size(), 2u);  // the clipboard keeps its own
    PasteLines(p, 0, clips.sender);
    EXPECT_EQ(names(p), "bdacbd");
}

TEST(PartEditing, LineLimitRefusesAtFiveThousandItems) {
    PartModel p(true);
    // Starts one line short of the limit, so three pasted lines meet it midway: the first fits,
    // the rest are refused, and what was inserted stays.
    p.setLines(std::vector<ScenarioLine>(kMaxPartLines - 1, named("x")));
    EXPECT_TRUE(CheckLineLimit(p));  // 4,998 lines and the placeholder
    std::vector<ScenarioLine> clip(3, named("y"));
    const PasteOutcome out = PasteLines(p, 0, clip);
    EXPECT_EQ(out.inserted, 1);
    EXPECT_TRUE(out.refused);
    EXPECT_EQ(p.lineCount(), kMaxPartLines);
    EXPECT_FALSE(CheckLineLimit(p));  // 4,999 lines: the next insertion is refused
    const PasteOutcome none = PasteLines(p, 0, clip);
    EXPECT_EQ(none.inserted, 0);
    EXPECT_TRUE(none.refused);
    EXPECT_STREQ(kMsgLineLimit, "You can't write more than 5000 lines for each part");
}

TEST(PartEditing, IndentsNeverGoBelowZero) {
    PartModel p(true);
    p.setLines({named("a", 0), named("b", 2), named("c", 5)});
    IndentLines(p, {0, 1, 3}, -1);  // the placeholder row is ignored
    EXPECT_EQ(p.line(0).indent, 0);
    EXPECT_EQ(p.line(1).indent, 1);
    EXPECT_EQ(p.line(2).indent, 5);
    // Thirty steps from 5 give 35, so no upper bound applies within this range.
    for (int i = 0; i < 30; ++i) IndentLines(p, {2}, 1);
    EXPECT_EQ(p.line(2).indent, 35);
}

TEST(PartEditing, InsertAndReplaceStayBeforeThePlaceholder) {
    const auto owner = partOf("ab");
    PartModel& p = *owner;
    // An index past the end appends after the last line instead of failing.
    InsertLine(p, 99, named("z"));
    EXPECT_EQ(names(p), "abz");
    ReplaceLine(p, 0, named("q"));
    ReplaceLine(p, 3, named("never"));  // the placeholder is not a line
    EXPECT_EQ(names(p), "qbz");
}

TEST(PartEditing, TextExportBytes) {
    // Only the last path component reaches the heading, and ".scn" is added just when the name
    // lacks it. Each indent level becomes one tab.
    EXPECT_EQ(ExportScenarioText("/tmp/x/Test.scn", true, {}, {}), "Scenario File: Test.scn - Sender Part\r\n\r\n");
    EXPECT_EQ(ExportScenarioText("Scenario3", false, {}, {}), "Scenario File: Scenario3.scn - Receiver Part\r\n\r\n");
    const std::vector<ScenarioLine> lines = {named("top"), named("inner", 2)};
    EXPECT_EQ(ExportScenarioText("/a/b.scn", true, lines, {}),
              "Scenario File: b.scn - Sender Part\r\n\r\n-- top\r\n\t\t-- inner\r\n");
}

}  // namespace
