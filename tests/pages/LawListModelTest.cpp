// The law editor's working copy: each edit checked on names and on the record bytes.
#include "core/Context.h"
#include "pages/LawListModel.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>

namespace {

// Packed record fields are compared by value (a reference to one may be misaligned).
template <class T>
T value(T v) {
    return v;
}

// The context is a local, so the list goes out as a copy and a test can change it without touching
// any other. Start times break out of the switch to the final return, which leaves every path with
// a value.
LawList defaultList(LawListKind kind) {
    const ContextBlock b = MakeDefaultContext();
    switch (kind) {
    case LawListKind::Volumes: return b.volumeLaws;
    case LawListKind::Delays: return b.delayLaws;
    case LawListKind::StartTimes: break;
    }
    return b.startTimeLaws;
}

// Comparing the whole record also catches leftover text in the name or description. The kind is
// passed in because a freed entry may keep a nonzero one.
bool isZero(const LawRecord& law, std::int32_t kind) {
    LawRecord want{};
    want.kind = kind;
    return std::memcmp(&law, &want, sizeof law) == 0;
}

// One edit on a fresh default list. A wanted row of -1 means the edit was refused, in which case
// the names must be unchanged.
struct EditCase {
    const char* name;
    LawListKind kind;
    // Rename answers a bool, so its cases turn success into the row and refusal into -1 to fit
    // this signature.
    std::function<int(LawListModel&)> edit;  // answers the row to select
    int wantRow;
    QStringList wantNames;
};

class LawListEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(LawListEdits, GiveNamesAndSelection) {
    const EditCase& c = GetParam();
    LawListModel m(c.kind, defaultList(c.kind));
    // The edit has to run before the names are read, since it changes the model in place.
    EXPECT_EQ(c.edit(m), c.wantRow);
    EXPECT_EQ(m.names(), c.wantNames);
}

// Names of the four default start-time laws, in row order. Refused edits expect exactly this list,
// and additions expect it as their prefix.
const QStringList kStart = {"Default", "Close connection law", "Far off connection law", "Variable connection law"};

// Deleting selects the row above: 1 gives 0, and 3 gives 2. A drag takes the law out first and
// then puts it in front of the target, so 3 onto 1 lands on row 1, while 1 onto 3 lands on row 2
// because the target has moved up by one. Row 4 is the first free entry and is no drop target.
// Taken names get the next free number, and case is ignored when looking for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LawListEdits,
    ::testing::Values(
        EditCase{"new_three_times", LawListKind::StartTimes,
                 [](LawListModel& m) { m.addNew(); m.addNew(); return m.addNew(); }, 6,
                 kStart + QStringList{"New Law", "New Law (1)", "New Law (2)"}},
        EditCase{"new_matches_ignoring_case", LawListKind::StartTimes,
                 [](LawListModel& m) { m.renameLaw(3, "NEW LAW"); return m.addNew(); }, 4,
                 QStringList{"Default", "Close connection law", "Far off connection law", "NEW LAW", "New Law (1)"}},
        EditCase{"copy_default_twice", LawListKind::Volumes,
                 [](LawListModel& m) { m.copyLaw(0); return m.copyLaw(0); }, 5,
                 QStringList{"Default", "Small volume", "High volume", "Variable", "Copy of Default",
                             "Copy of Default (1)"}},
        EditCase{"rename_onto_another_law", LawListKind::StartTimes,
                 [](LawListModel& m) { return m.renameLaw(3, "Close connection law") ? 3 : -1; }, 3,
                 QStringList{"Default", "Close connection law", "Far off connection law", "Close connection law (1)"}},
        EditCase{"rename_to_empty_keeps", LawListKind::StartTimes,
                 [](LawListModel& m) { return m.renameLaw(2, "") ? 2 : -1; }, -1, kStart},
        EditCase{"rename_default_refused", LawListKind::StartTimes,
                 [](LawListModel& m) { return m.renameLaw(0, "Mine") ? 0 : -1; }, -1, kStart},
        EditCase{"delete_middle", LawListKind::StartTimes, [](LawListModel& m) { return m.deleteLaw(1); }, 0,
                 QStringList{"Default", "Far off connection law", "Variable connection law"}},
        EditCase{"delete_last", LawListKind::StartTimes, [](LawListModel& m) { return m.deleteLaw(3); }, 2,
                 QStringList{"Default", "Close connection law", "Far off connection law"}},
        EditCase{"delete_default_refused", LawListKind::StartTimes, [](LawListModel& m) { return m.deleteLaw(0); },
                 -1, kStart},
        EditCase{"drag_3_onto_1", LawListKind::StartTimes, [](LawListModel& m) { return m.moveLaw(3, 1); }, 1,
                 QStringList{"Default", "Variable connection law", "Close connection law", "Far off connection law"}},
        EditCase{"drag_1_onto_3", LawListKind::StartTimes, [](LawListModel& m) { return m.moveLaw(1, 3); }, 2,
                 QStringList{"Default", "Far off connection law", "Close connection law", "Variable connection law"}},
        EditCase{"drop_on_default", LawListKind::StartTimes, [](LawListModel& m) { return m.moveLaw(3, 0); }, -1,
                 kStart},
        EditCase{"drop_on_empty_space", LawListKind::StartTimes, [](LawListModel& m) { return m.moveLaw(3, 4); },
                 -1, kStart},
        EditCase{"drag_default", LawListKind::StartTimes, [](LawListModel& m) { return m.moveLaw(0, 2); }, -1,
                 kStart}),
    [](const auto& info) { return std::string(info.param.name); });

// With no law below the deleted one nothing shifts, and its entry ends up zero throughout, kind
// included.
TEST(LawListModel, DeleteLastZeroesItsEntry) {
    LawListModel m(LawListKind::Volumes, defaultList(LawListKind::Volumes));
    ASSERT_EQ(m.deleteLaw(3), 2);
    EXPECT_TRUE(isZero(m.laws().law[3], 0));
    EXPECT_EQ(m.count(), 3);
}

// Rows 2 and 3 move up to 1 and 2 byte for byte. Entry 3 is then cleared except for its kind,
// which holds the number of the list kind; a later new law depends on that.
TEST(LawListModel, DeleteMiddleShiftsAndKeepsTheListKindInTheFreedEntry) {
    const LawList before = defaultList(LawListKind::Volumes);
    LawListModel m(LawListKind::Volumes, before);
    ASSERT_EQ(m.deleteLaw(1), 0);
    EXPECT_EQ(std::memcmp(&m.laws().law[1], &before.law[2], sizeof(LawRecord)), 0);
    EXPECT_EQ(std::memcmp(&m.laws().law[2], &before.law[3], sizeof(LawRecord)), 0);
    EXPECT_TRUE(isZero(m.laws().law[3], static_cast<std::int32_t>(LawListKind::Volumes)));
}

TEST(LawListModel, DragMovesWholeRecords) {
    const LawList before = defaultList(LawListKind::Delays);
    LawListModel m(LawListKind::Delays, before);
    ASSERT_EQ(m.moveLaw(3, 1), 1);
    for (int i : {0, 1, 2, 3}) {
        // Source row for each row after the drag: 0 from 0, 1 from 3, 2 from 1 and 3 from 2.
        // Comparing whole records shows that parameters and descriptions travel with the names.
        const int from = i == 0 ? 0 : (i == 1 ? 3 : i - 1);
        EXPECT_EQ(std::memcmp(&m.laws().law[i], &before.law[from], sizeof(LawRecord)), 0) << i;
    }
}

TEST(LawListModel, FullListRefusesNewAndCopy) {
    LawListModel m(LawListKind::Volumes, defaultList(LawListKind::Volumes));
    while (!m.isFull()) ASSERT_GE(m.addNew(), 0);
    // Has to be a copy, because laws() gives access to the live data and comparing that with
    // itself would prove nothing.
    const LawList full = m.laws();
    EXPECT_EQ(m.count(), kLawCount);
    EXPECT_EQ(m.addNew(), -1);
    EXPECT_EQ(m.copyLaw(1), -1);
    EXPECT_EQ(std::memcmp(&m.laws(), &full, sizeof full), 0);
    // The four defaults leave 16 free entries out of 20: one plain "New Law", then the numbers 1
    // to 15.
    EXPECT_EQ(m.names().back(), QStringLiteral("New Law (15)"));
}

TEST(LawListModel, NewLawTakesTheKindLeftInItsEntryWithItsDefaults) {
    // Start times: always uniform 1..10.
    LawListModel start(LawListKind::StartTimes, defaultList(LawListKind::StartTimes));
    ASSERT_EQ(start.addNew(), 4);
    EXPECT_EQ(value(start.laws().law[4].kind), 0);
    EXPECT_EQ(value(start.laws().law[4].p1), 1.0);
    EXPECT_EQ(value(start.laws().law[4].p2), 10.0);
    EXPECT_STREQ(start.laws().law[4].description, "Uniform Law\nRange: 1 ms to 10 ms");
    // Delays: an entry freed by a Delete that moved laws up holds kind 2, so the new law is Pareto.
    LawListModel delays(LawListKind::Delays, defaultList(LawListKind::Delays));
    // Row 1 has laws below it, so they move up and entry 3 is the one freed. Deleting row 3
    // instead would shift nothing and leave no kind behind for addNew to pick up.
    delays.deleteLaw(1);
    ASSERT_EQ(delays.addNew(), 3);
    EXPECT_EQ(value(delays.laws().law[3].kind), 2);
    EXPECT_EQ(value(delays.laws().law[3].p1), 10.0);
    EXPECT_EQ(value(delays.laws().law[3].p2), 3.0);
    EXPECT_EQ(delays.typeText(3), QStringLiteral("Pareto Law"));
}

TEST(LawListModel, CopyIsTheWholeRecordUnderItsNewName) {
    LawList list = defaultList(LawListKind::Volumes);
    list.law[2].kind = 3;
    list.law[2].p1 = 1000;
    list.law[2].p2 = 30;
    LawListModel m(LawListKind::Volumes, list);
    ASSERT_EQ(m.copyLaw(2), 4);
    EXPECT_STREQ(m.laws().law[4].name, "Copy of High volume");
    // The name is the first 40 bytes of the record and differs on purpose, so the comparison
    // starts at the description and covers the rest.
    EXPECT_EQ(std::memcmp(&m.laws().law[4].description, &list.law[2].description, sizeof(LawRecord) - 40), 0);
}

TEST(LawListModel, CopyOfALongNameFitsTheRecord) {
    LawList list = defaultList(LawListKind::Volumes);
    // Writes 39 of the 40 bytes, the longest name that still leaves room for the terminator.
    std::memset(list.law[1].name, 'x', 39);
    LawListModel m(LawListKind::Volumes, list);
    m.copyLaw(1);
    m.copyLaw(1);
    EXPECT_EQ(std::strlen(m.laws().law[4].name), 39u);
    EXPECT_EQ(std::strlen(m.laws().law[5].name), 39u);
    // Both copies are cut to the same length and would collide, so the number must survive the
    // cut: " (1)" takes 4 of the 39 characters, leaving 35 for the text before it.
    EXPECT_TRUE(QString::fromLatin1(m.laws().law[5].name).endsWith(" (1)"));
}

TEST(LawListModel, CallerSelectionOutsideTheLawsOpensOnDefault) {
    const LawListModel m(LawListKind::StartTimes, defaultList(LawListKind::StartTimes));
    EXPECT_EQ(m.initialSelection(2), 2);
    // Four laws make 0 to 3 the valid rows. The others are a negative row, the first free entry,
    // the last array entry, the first index past the array and one far beyond it.
    for (int bad : {-1, 4, 19, 20, 1000}) EXPECT_EQ(m.initialSelection(bad), 0) << bad;
}

TEST(LawListModel, NamesAndKindsFromAFileAreReadSafely) {
    LawList list = defaultList(LawListKind::StartTimes);
    // Reading must stop at the field's 40 bytes, or it would run on into the description.
    std::memset(list.law[1].name, 'n', sizeof list.law[1].name);  // no terminator
    list.law[2].kind = 7;
    list.law[3].kind = static_cast<std::int32_t>(LawKind::Pareto);
    const LawListModel m(LawListKind::StartTimes, list);
    EXPECT_EQ(m.names().value(1), QString(40, u'n'));
    EXPECT_EQ(m.typeRow(2), -1);
    EXPECT_EQ(m.typeText(2), QString());
    EXPECT_EQ(m.typeRow(3), -1);  // the start-time list offers uniform and exponential only
    EXPECT_EQ(m.typeText(3), QString());
    // The same record has a type here, so whether a kind is offered depends on the model's list
    // and not on the record alone.
    const LawListModel volumes(LawListKind::Volumes, list);
    EXPECT_EQ(volumes.typeText(3), QStringLiteral("Pareto Law"));
}

TEST(LawListModel, StartTimeListWritesOnlyItsKinds) {
    LawListModel m(LawListKind::StartTimes, defaultList(LawListKind::StartTimes));
    m.setKind(1, 1);
    // Kind 3 is not offered for start times, so this call must not store it; row 2 still reads 0
    // afterwards.
    m.setKind(2, 3);
    EXPECT_EQ(value(m.laws().law[1].kind), 1);
    EXPECT_EQ(value(m.laws().law[2].kind), 0);
}

TEST(LawListModel, DiffersFromComparesEveryByte) {
    const LawList saved = defaultList(LawListKind::Delays);
    LawListModel m(LawListKind::Delays, saved);
    EXPECT_FALSE(m.differsFrom(saved));
    // Entry 19 lies beyond the four laws in use and the byte is padding, so a comparison limited
    // to visible laws or named fields would miss this change.
    m.laws().law[19].padding[2] = 1;
    EXPECT_TRUE(m.differsFrom(saved));
    m.revertTo(saved);
    EXPECT_FALSE(m.differsFrom(saved));
}

}  // namespace
