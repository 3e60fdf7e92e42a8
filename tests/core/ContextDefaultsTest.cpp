// The default block byte for byte, and the one-side resets, against images built from the
// layout tables at absolute offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteImage.h"
#include "core/Context.h"
#include "core/ContextHost.h"
#include "core/FlowmillApp.h"
#include "core/Settings.h"

using fmtest::ByteImage;

namespace {

// Sixteen sender records of 1,568 bytes end at 25,748, just before the first law list at 25,752.
// Sixteen receiver records from 34,412 end at 59,500, where the next written field begins.
constexpr std::size_t kSenderAt = 660;
constexpr std::size_t kReceiverAt = 34'412;
constexpr std::size_t kRecord = 1'568;
// Offset of the generator within a connection record. Its 680 bytes end at 1,556, just before the
// flags the resets write.
constexpr std::size_t kGenerator = 876;

// Writes a default generator of 680 bytes at the given offset. The three nine-number tables
// describe content, size and delay in the same layout, so one loop can place them.
void defaultGenerator(ByteImage& im, std::size_t at) {
    // Must come first, because the writes below only set part of the range. It also clears the
    // DSCP value at offset 396, which senderReset has to put back.
    im.fill(at, 680, 0);
    im.i32(at + 0, 1);
    const int content[] = {0, 0x5A, 0x41, 0x7A, 0x30, 0x31, 0x30, 0x39, 1};
    const int size[] = {0, 1460, 128, 1460, 128, 1460, 1, 1460, 1};
    const int delay[] = {0, 0, 10, 500, 10, 100, 10, 200, 10};
    for (int i = 0; i < 9; ++i) {
        im.i32(at + 12 + 4 * i, content[i]);
        im.i32(at + 316 + 4 * i, size[i]);
        im.i32(at + 352 + 4 * i, delay[i]);
    }
    im.i32(at + 308, 1);
    im.i32(at + 404, 50);
    im.u8(at + 408, 1);
    im.i32(at + 412, 10);
}

// Sender-side reset fields (a fresh block adds sourcePort and the zero flags).
void senderReset(ByteImage& im, std::size_t at, bool keepDscp) {
    // Read before defaultGenerator clears it; reading it later would give zero whatever the block
    // held.
    const std::int32_t dscp = im.readI32(at + kGenerator + 396);
    im.text(at + 0, 90, "NO_ADDRESS");
    im.text(at + 90, 502, "Undefined");
    im.i32(at + 592, 2);
    im.i32(at + 600, 2009);
    im.i32(at + 604, 0);
    im.i32(at + 868, 0);
    defaultGenerator(im, at + kGenerator);
    if (keepDscp) im.i32(at + kGenerator + 396, dscp);
    im.u8(at + 1557, 0);
    im.u8(at + 1564, 0);
    im.u8(at + 1565, 0);
}

// Differs from the sender reset in more than the address: it clears the 260-byte text at 608,
// writes 872 instead of 868, sets the flag at 1,557 to 1 and does not keep the DSCP value.
void receiverReset(ByteImage& im, std::size_t at) {
    im.text(at + 0, 90, "ANY_ADDRESS");
    im.text(at + 90, 502, "Undefined");
    im.i32(at + 592, 2);
    im.i32(at + 600, 2009);
    im.i32(at + 604, 0);
    im.text(at + 608, 260, "");
    im.i32(at + 872, 0);
    defaultGenerator(im, at + kGenerator);
    im.u8(at + 1557, 1);
    im.u8(at + 1564, 0);
    im.u8(at + 1565, 0);
}

// Bytes 293 to 295 lie between the written fields and are left alone, so on a block filled with a
// pattern they are expected to keep it.
void exportReset(ByteImage& im, std::size_t at) {
    im.fill(at, 4, 0);
    im.text(at + 4, 260, "");
    im.fill(at + 264, 16, 0);
    im.fill(at + 280, 13, 0);
    im.i32(at + 296, 10);
    im.u8(at + 300, 0);
}

// Writes only the slots listed. Those behind them stay as the image had them: zero in a fresh
// block, the fill pattern after a one-side reset.
void columns(ByteImage& im, std::size_t at, std::vector<int> v) {
    for (std::size_t i = 0; i < v.size(); ++i) im.i32(at + 4 * i, v[i]);
}

struct Law {
    const char* name;
    double p1, p2;
    const char* range;  // the description's second line
};

// A law record takes 144 bytes: name at 0, description at 40, a number at 120 and the two
// parameters at 128 and 136. The second law of the list at 25,752 thus starts at 25,896. The four
// bytes at 124 are not written and keep what the image holds.
void laws(ByteImage& im, std::size_t at, std::vector<Law> v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        im.text(at + 144 * i, 40, v[i].name);
        im.text(at + 144 * i + 40, 80, std::string("Uniform Law\nRange: ") + v[i].range);
        im.i32(at + 144 * i + 120, 0);
        im.f64(at + 144 * i + 128, v[i].p1);
        im.f64(at + 144 * i + 136, v[i].p2);
    }
}

// Builds the expected fresh block on an image of zeros. A byte not written here is therefore
// expected to be zero, padding included, so a new field with another default must be added here as
// well.
ByteImage expectedDefault(bool binaryUnits) {
    ByteImage im(60'328);
    im.u32(0, 0x20600000);
    im.u8(4, 1);
    im.i32(8, 2);
    im.i32(12, 5);
    im.i32(16, 65'535);
    im.i32(20, 65'535);
    im.i32(24, 2500);
    im.i32(644, 2);
    im.i32(648, 10);
    im.i32(652, 1);
    im.i32(656, 5);
    for (std::size_t i = 0; i < 16; ++i) {
        senderReset(im, kSenderAt + kRecord * i, false);
        // Written apart from senderReset because a one-side reset leaves this port alone, while a
        // fresh block sets it.
        im.i32(kSenderAt + kRecord * i + 1560, 1024);
        receiverReset(im, kReceiverAt + kRecord * i);
        im.i32(kReceiverAt + kRecord * i + 1560, 1024);
    }
    laws(im, 25'752, {{"Default", 20, 50, "20 ms to 50 ms"},
                      {"Close connection law", 100, 200, "100 ms to 200 ms"},
                      {"Far off connection law", 10'000, 20'000, "10 s to 20 s"},
                      {"Variable connection law", 1, 100'000, "1 ms to 1 mn 40 s"}});
    // The unit changes only the descriptions of the volume laws, not their parameters: 10,000
    // bytes read as 10.0 kB, or as 9.77 kiB after division by 1,024.
    if (binaryUnits) {
        laws(im, 28'632, {{"Default", 10'000, 2'500'000, "9.77 kiB to 2.38 MiB"},
                          {"Small volume", 5e6, 1e7, "4.77 MiB to 9.54 MiB"},
                          {"High volume", 1.1e8, 1.05e9, "105 MiB to 0.98 GiB"},
                          {"Variable", 1.1e7, 9.5e11, "10.5 MiB to 885 GiB"}});
    } else {
        laws(im, 28'632, {{"Default", 10'000, 2'500'000, "10.0 kB to 2.50 MB"},
                          {"Small volume", 5e6, 1e7, "5.00 MB to 10.0 MB"},
                          {"High volume", 1.1e8, 1.05e9, "110 MB to 1.05 GB"},
                          {"Variable", 1.1e7, 9.5e11, "11.0 MB to 950 GB"}});
    }
    laws(im, 31'528, {{"Default", 0, 5, "0 ms to 5 ms"},
                      {"Close delay law", 10, 20, "10 ms to 20 ms"},
                      {"Far off delay law", 500, 1000, "500 ms to 1 s"},
                      {"Variable delay law", 1, 1000, "1 ms to 1 s"}});
    im.i32(31'520, 1460);
    im.u8(34'408, 1);
    im.i32(59'500, 500);
    im.i32(59'504, 700);
    im.i32(59'508, 2);
    im.i32(59'512, 1460);
    im.u8(59'572, 1);
    exportReset(im, 59'612);
    exportReset(im, 59'916);
    columns(im, 60'220, {0, 2, 3, 4, 6, 7, 11});
    columns(im, 60'272, {4, 6, 0, 2, 11});
    return im;
}

// A block whose every byte is `fill`, with distinct DSCP values to see which survive.
ContextBlock filledBlock(unsigned char fill) {
    // A pattern other than zero shows both a field that the reset forgot and one that it should
    // have left alone.
    ContextBlock b;
    std::memset(&b, fill, sizeof b);
    for (int i = 0; i < 16; ++i) {
        // Different in each record and on each side, so a value taken from the wrong record cannot
        // pass for a kept one.
        b.sender[i].generator.dscp = 100 + i;
        b.receiver[i].generator.dscp = 200 + i;
    }
    return b;
}

// Records the two outside resets in the order they arrive. Host calls that are not overridden here
// leave no trace in the list.
class RecordingHost : public ContextHost {
public:
    std::vector<std::string> calls;
    void resetRuntimeStorage() override { calls.push_back("resetRuntimeStorage"); }
    void clearRunFlags() override { calls.push_back("clearRunFlags"); }
};

}  // namespace

// The parameter chooses binary units (true) or decimal ones. The unit is a global setting, so it
// is put back after each run to keep it from reaching other tests.
class FreshBlock : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { resetSettingsGlobals(); }
};

TEST_P(FreshBlock, MatchesTheLayoutTable) {
    resetSettingsGlobals();
    // Has to precede MakeDefaultContext, which puts the unit into the texts of the laws.
    applyUsedUnit(GetParam() ? 1 : 0);
    const ContextBlock b = MakeDefaultContext();
    const ByteImage want = expectedDefault(GetParam());
    // Compares the whole block, so a failure prints the offset of the first wrong byte, which can
    // be looked up in the image builders.
    EXPECT_EQ(fmtest::firstDifference(want.bytes(), &b, sizeof b), -1);
}

INSTANTIATE_TEST_SUITE_P(Units, FreshBlock, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "binary" : "decimal"; });

TEST(ContextDefaults, SetDefaultContextFillsTheLiveBlockAndResetsOutside) {
    RecordingHost host;
    SetContextHost(&host);
    // Starts from garbage so that a byte SetDefaultContext does not fill makes the comparison
    // fail.
    g_Context = filledBlock(0xA5);
    theApp.SetDefaultContext();
    // The host is a local object, so the global pointer to it is cleared before the test can end.
    SetContextHost(nullptr);
    const ContextBlock want = MakeDefaultContext();
    EXPECT_FALSE(ContextsDiffer(g_Context, want));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"resetRuntimeStorage", "clearRunFlags"}));
}

TEST(ContextDefaults, ModifiedMeansAnyByteDiffersPaddingIncluded) {
    theApp.SetDefaultContext();
    CopyContext(g_SavedContext, g_Context);
    EXPECT_FALSE(IsContextModified());
    // Changes a padding field that carries no setting. The comparison works on raw bytes, so
    // contexts have to be copied with their padding, or they would count as modified.
    g_Context.sender[3].padding3 = 1;
    EXPECT_TRUE(IsContextModified());
    CopyContext(g_Context, g_SavedContext);
    EXPECT_FALSE(IsContextModified());
}

// The expected image starts as a copy of the filled block and receives only the sender-side
// changes. A full comparison then also proves that the receivers, laws and general settings kept
// their bytes.
TEST(ContextDefaults, SenderResetKeepsItsListAndLeavesTheReceiversAlone) {
    ContextBlock b = filledBlock(0x5C);
    ByteImage want(sizeof b);
    std::memcpy(want.bytes().data(), &b, sizeof b);
    for (std::size_t i = 0; i < 16; ++i) senderReset(want, kSenderAt + kRecord * i, true);
    exportReset(want, 59'612);
    columns(want, 60'220, {0, 2, 3, 4, 6, 7, 11});
    // One flag outside the sender records that belongs to the sender side; the receiver test below
    // expects it to keep its fill.
    want.u8(59'610, 0);

    ResetContextSide(b, true);
    EXPECT_EQ(fmtest::firstDifference(want.bytes(), &b, sizeof b), -1);
    EXPECT_EQ(b.sender[5].generator.dscp, 105);
    EXPECT_EQ(b.sender[5].sourcePort, 0x5C5C5C5C);
}

// Uses the same method as the sender test, with the receiver's fields. Here the DSCP values are
// not kept: record 0 goes from 200 to 0, and the senders' values are not taken over either.
TEST(ContextDefaults, ReceiverResetGivesDefaultGeneratorsWhateverTheSenders) {
    ContextBlock b = filledBlock(0x3E);
    ByteImage want(sizeof b);
    std::memcpy(want.bytes().data(), &b, sizeof b);
    for (std::size_t i = 0; i < 16; ++i) receiverReset(want, kReceiverAt + kRecord * i);
    exportReset(want, 59'916);
    columns(want, 60'272, {4, 6, 0, 2, 11});

    ResetContextSide(b, false);
    EXPECT_EQ(fmtest::firstDifference(want.bytes(), &b, sizeof b), -1);
    EXPECT_EQ(b.receiver[0].generator.dscp, 0);
}
