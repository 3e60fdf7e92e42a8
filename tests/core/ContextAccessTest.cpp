// Checked reads of stored indexes and codes, and text terminators after a load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Context.h"
#include "core/ContextAccess.h"

namespace {

// A stored index as it might stand in a file, and what the checked read must return for it.
struct IndexCase {
    const char* name;
    std::int32_t stored;
    int want;
};

class LawIndex : public ::testing::TestWithParam<IndexCase> {};

// Puts the same value into two different index fields and expects the same answer from both
// readers. lawAt must agree with them: it returns null exactly where they return kNoLaw.
TEST_P(LawIndex, OutOfRangeReadsAsNoLaw) {
    ContextBlock b = MakeDefaultContext();
    b.automaticVolumeLaw = GetParam().stored;
    b.sender[2].generator.delayLaw = GetParam().stored;
    EXPECT_EQ(automaticVolumeLaw(b), GetParam().want);
    EXPECT_EQ(generatorDelayLaw(b.sender[2].generator), GetParam().want);
    EXPECT_EQ(lawAt(b.volumeLaws, GetParam().stored) != nullptr, GetParam().want != kNoLaw);
    EXPECT_EQ(b.automaticVolumeLaw, GetParam().stored);  // stored bytes unchanged
}

// A list has twenty laws, so 19 and 20 are the two sides of the upper limit and 0 and -1 those of
// the lower one. The huge value would reach far outside the block if it were used as an index
// unchecked.
INSTANTIATE_TEST_SUITE_P(Cases, LawIndex, ::testing::Values(
    IndexCase{"first", 0, 0}, IndexCase{"last", 19, 19}, IndexCase{"past_end", 20, kNoLaw},
    IndexCase{"none", -1, kNoLaw}, IndexCase{"huge", 0x7FFFFFFF, kNoLaw}),
    [](const auto& info) { return std::string(info.param.name); });

// A value stored in a column slot and the statistic expected back; -1 stands for an empty column.
// The sender flag chooses which of the two tables is read.
struct ColumnCase {
    const char* name;
    bool sender;
    int slot;
    std::int32_t stored;
    int want;
};

class ColumnSlot : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnSlot, ReadsAStatisticOrEmpty) {
    const ColumnCase& c = GetParam();
    ContextBlock b = MakeDefaultContext();
    // The guards skip the store for a slot outside the table, so the bad-slot row tests the reader
    // without the test itself writing out of bounds.
    if (c.slot >= 0 && c.slot < 13) b.senderColumns[static_cast<std::size_t>(c.slot)] = c.stored;
    if (c.slot >= 0 && c.slot < 14) b.receiverColumns[static_cast<std::size_t>(c.slot)] = c.stored;
    EXPECT_EQ(c.sender ? senderColumn(b, c.slot) : receiverColumn(b, c.slot), c.want);
}

// Sender statistics run from 0 to 12, hence 12 is returned and 13 reads as empty. The tables have
// more slots than are used: sender slot 6 and receiver slot 4 are read, while the next slot gives
// -1 even with a valid 3 in it.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnSlot, ::testing::Values(
    ColumnCase{"sender_value", true, 6, 12, 12},
    ColumnCase{"sender_empty", true, 0, -1, -1},
    ColumnCase{"sender_too_big", true, 1, 13, -1},
    ColumnCase{"sender_negative", true, 1, -7, -1},
    ColumnCase{"sender_unused_slot", true, 7, 3, -1},
    ColumnCase{"sender_bad_slot", true, -1, 0, -1},
    ColumnCase{"receiver_value", false, 4, 8, 8},
    ColumnCase{"receiver_unused_slot", false, 5, 3, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets codes outside the known ranges and expects a fixed fallback for each field instead of an
// invalid enum value.
TEST(ContextAccess, UnknownCodesReadAsTheirDefaults) {
    ContextBlock b = MakeDefaultContext();
    ConnectionConfig& c = b.receiver[0];
    c.receiverMode = 6;
    c.protocol = -1;
    c.ipVersionMode = 3;
    c.generator.type = 9;
    c.generator.delay.mode = 4;
    c.generator.size.mode = 4;
    b.graphDisplayMode = 3;
    EXPECT_EQ(receiverMode(c), ReceiverWorkingMode::Absorber);
    EXPECT_EQ(protocol(c), TrafficProtocol::Tcp);
    EXPECT_EQ(ipVersionMode(c), IpVersionMode::Automatic);
    EXPECT_EQ(generatorType(c.generator), GeneratorType::PacketsGenerator);
    // The same unknown code 4 gives different results here and on the next line: the second
    // argument selects the fallback, a law for the delay and a fixed value for the size.
    EXPECT_EQ(valueMode(c.generator.delay, true), ValueMode::MathematicalLaw);
    EXPECT_EQ(valueMode(c.generator.size, false), ValueMode::Fixed);
    EXPECT_EQ(graphDisplayMode(b), GraphDisplayMode::BothSides);
    // 5 and 3 are still known codes, so together with the 6 above this pins the upper limit of the
    // receiver mode.
    c.receiverMode = 5;
    c.protocol = 3;
    EXPECT_EQ(receiverMode(c), ReceiverWorkingMode::Disable);
    EXPECT_EQ(protocol(c), TrafficProtocol::Sctp);
}

// A text that fills its field ends in its last byte; a file name that does is no name at all.
TEST(ContextAccess, EveryReadTextEndsWithAZero) {
    ContextBlock b;
    // Leaves no zero in the whole block, so each length measured below depends on a terminator
    // written by the call.
    std::memset(&b, 'A', sizeof b);
    TerminateContextTexts(b);
    EXPECT_EQ(std::strlen(b.fileTransferRemoteFile), 0u);
    EXPECT_EQ(std::strlen(b.fileTransferLocalFile), 0u);
    EXPECT_EQ(std::strlen(b.fileTransferHost), 91u);
    for (const ConnectionConfig* side : {b.sender, b.receiver})
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(std::strlen(side[i].address), 89u);
            EXPECT_EQ(std::strlen(side[i].interfaceName), 501u);
            EXPECT_EQ(std::strlen(side[i].fileName), 0u);
            EXPECT_EQ(std::strlen(side[i].generator.fileToSend), 0u);
            // The number between the texts keeps its four 'A' bytes, which shows that terminating
            // a neighbour did not spill into it.
            EXPECT_EQ(side[i].port, 0x41414141);
        }
    for (const LawList* list : {&b.startTimeLaws, &b.volumeLaws, &b.delayLaws})
        for (const LawRecord& law : list->law) {
            EXPECT_EQ(std::strlen(law.name), 39u);
            EXPECT_EQ(std::strlen(law.description), 79u);
        }
    EXPECT_EQ(std::strlen(b.senderExport.fileName), 0u);
    EXPECT_EQ(std::strlen(b.receiverExport.fileName), 0u);
    // One zero anywhere keeps the name as it is.
    std::memset(&b, 'A', sizeof b);
    // The zero sits at index 258 and an 'A' follows in the last byte. The name is ended already,
    // so it must keep its 258 characters and not be emptied.
    b.senderExport.fileName[258] = '\0';
    b.sender[3].fileName[0] = '\0';
    TerminateContextTexts(b);
    EXPECT_EQ(std::strlen(b.senderExport.fileName), 258u);
    // The bytes after the first zero are left as they were, so terminating does not tidy up the
    // rest of the field.
    EXPECT_EQ(b.sender[3].fileName[1], 'A');
}

}  // namespace
