// Older context layouts: synthetic files from the layout tables (no program structs), with a
// distinct sentinel in every mapped field, converted and compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>

#include "ByteImage.h"
#include "common/Trace.h"
#include "core/Context.h"
#include "core/ContextConversion.h"

using fmtest::ByteImage;

namespace {

// Marks a field that a layout lacks. Test for it before using an offset: turned into std::size_t
// it becomes a huge number.
constexpr int kNo = -1;

// One old layout as plain byte offsets into the file, kept apart from the program's structs so
// that an error in those cannot hide itself here. The field order has to match the rows of
// kLayouts, which are filled by position.
struct OldLayout {
    const char* name;
    std::uint32_t version;
    std::size_t length;
    int autoComplete, stats, avg, rcvBuf, sndBuf, ftPort, remote, local, host;
    int graphRefresh, graphScale, graphUserMax;
    // Record i starts at senders + senderStride * i, and likewise for receivers. In V24 the 16
    // senders end at 656 + 16 * 1568 = 25744, where startLaws begins.
    int senders, senderStride, receivers, receiverStride;
    char recordKind;  // '4' R24, '3' R23, '1' R21, '0' R20S/R20R
    int startLaws, volumeLaws, autoVolume, autoStart, autoSize, autoRunning, delayLaws, unitary;
    int tcpEcho, udpEcho, regulator, maxPacket;
    int checks, reserved1, displayMode, showTx, showTotal, reserved2, reserved3, clearOnStop;
    int senderExport, receiverExport;
    // The size in bytes of one export block, which also selects its form; 0 means the layout has
    // none. In V22, 80524 - 80232 = 292.
    int exportKind;  // 304, 292, 287, 0
    int senderColumns, receiverColumns;
};

// Offsets typed from the older layouts' tables. `checks` and `reserved2` are their first row
// (rows follow 16 bytes apart).
const OldLayout kLayouts[] = {
    {"V24", 0x20320000, 60'320, 4, 8, 12, 16, 20, 24, 28, 288, 548, 644, 648, 652, 656, 1568,
     34404, 1568, '4', 25744, 28624, 31504, 31508, 31512, 31516, 31520, 34400, 59492, 59496,
     59500, 59504, 59508, 59556, 59560, 59564, 59565, 59566, 59598, 59602, 59604, 59908, 304,
     60212, 60264},
    {"V23", 0x20300000, 81'072, 6, 8, 12, 20, 24, 32, 36, 296, 556, 656, 660, 664, 668, 2216,
     44792, 2216, '3', 36128, 39008, 41888, 41892, 41896, 41900, 41904, 44788, 80248, 80252,
     80256, 80260, 80264, 80312, 80316, 80320, 80321, 80322, 80354, 80358, 80360, 80664, 304,
     80968, 81020},
    {"V22", 0x20200000, 80'816, 6, 8, 12, 24, 28, 36, 40, 300, 560, 660, 664, 668, 672, 2212,
     44728, 2212, '1', 36064, 38944, 41824, 41828, 41832, 41836, 41840, 44724, 80120, 80124,
     80128, 80132, 80136, 80184, 80188, 80192, 80193, 80194, 80226, kNo, 80232, 80524, 292, kNo,
     kNo},
    {"V21", 0x20100000, 80'808, kNo, 8, 12, 24, 28, 36, 40, 300, 560, 660, 664, 668, 672, 2212,
     44728, 2212, '1', 36064, 38944, 41824, 41828, 41832, 41836, 41840, 44724, 80120, 80124,
     80128, 80132, 80136, 80184, 80188, 80192, 80193, 80194, 80226, kNo, 80230, 80517, 287, kNo,
     kNo},
    {"V20", 0x01000000, 40'528, kNo, 4, 8, 20, 24, 32, 36, 296, 556, 1084, 1088, 1092, 1096, 956,
     25056, 960, '0', 16392, 19272, 22152, 22156, 22160, 22164, 22168, 25052, 40416, 40420,
     40424, 40428, 40432, 40480, 40484, 40488, 40489, 40490, 40522, kNo, kNo, kNo, 0, kNo, kNo},
};

// gtest finds this by argument-dependent lookup and prints the layout's name for a parameter
// instead of its raw bytes.
void PrintTo(const OldLayout& l, std::ostream* os) { *os << l.name; }

// The old file and the block it must give, written side by side.
class Synth {
public:
    // The old file starts full of 0xC3, so a byte taken from an unmapped place shows up in the
    // comparison. The expected block starts as the default context, so whatever the old layout has
    // no field for must keep its default.
    Synth(const OldLayout& l, const ContextBlock& base) : file(l.length, 0xC3), want(60'328) {
        std::memcpy(want.bytes().data(), &base, sizeof base);
        // The version word has to agree with the file length, or the conversion is refused with
        // VersionMismatch.
        file.u32(0, l.version);
    }

    // Writes one number at both places. It differs from call to call, so two swapped fields are
    // noticed: the first call gives 0x01000000 + 37 = 0x01000025.
    std::int32_t i32(std::size_t from, std::size_t to) {
        const std::int32_t v = 0x01000000 + 37 * m_next++;
        file.i32(from, v);
        want.i32(to, v);
        return v;
    }
    void u8(std::size_t from, std::size_t to) {
        // Between 1 and 250, so never zero; a field that was not copied cannot pass by being zero.
        const auto v = static_cast<std::uint8_t>(1 + m_next++ % 250);
        file.u8(from, v);
        want.u8(to, v);
    }
    void text(std::size_t from, std::size_t to, std::size_t width) {
        const std::string s = "text" + std::to_string(m_next++);
        // Just size() + 1 bytes are written, so the 0xC3 fill stays behind the text in the file.
        // The expected block is written over the whole field width, so that leftover must not be
        // carried across.
        file.text(from, s.size() + 1, s);
        want.text(to, width, s);
    }
    void bytes(std::size_t from, std::size_t to, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // Runs through 1 to 251 without a zero and repeats after 251 bytes, so a run shifted
            // by a few bytes does not match. Text fields covered by such a run therefore have no
            // terminator, which record() and build() account for.
            const auto v = static_cast<std::uint8_t>(1 + (m_next + i * 13) % 251);
            file.u8(from + i, v);
            want.u8(to + i, v);
        }
        ++m_next;
    }
    // An old type-of-service value; the block gets its DSCP, the sign kept.
    void dscp(std::size_t from, std::size_t to, std::int32_t tos) {
        file.i32(from, tos);
        // The shift drops the two low bits: 184 becomes 46, 5 becomes 1, -16 becomes -4 and -1
        // stays -1.
        want.i32(to, tos >> 2);
    }

    ByteImage file;
    ByteImage want;

private:
    // Shared by the writers, so adding or moving a call changes the values after it. That does no
    // harm, since file and block get the same value in one call.
    int m_next = 1;
};

// Positions in the current block: the first sender, the first receiver, the distance between
// records, and the generator inside a record. The receivers end at 34412 + 16 * 1568 = 59500,
// where the TCP echo field is expected.
constexpr std::size_t kSender = 660, kReceiver = 34'412, kOldRecord = 1'568, kGen = 876;

// Maps the 676-byte generator onto the 680-byte one. Up to 411 the offsets agree; from 412 on the
// target lies 4 bytes further, and its bytes 412 to 415 keep their default.
void generator676(Synth& s, std::size_t from, std::size_t to, std::int32_t tos) {
    s.bytes(from + 0, to + 0, 48);
    s.text(from + 48, to + 48, 260);
    s.bytes(from + 308, to + 308, 84);
    s.u8(from + 392, to + 392);
    s.dscp(from + 396, to + 396, tos);
    s.u8(from + 400, to + 400);
    s.i32(from + 404, to + 404);
    s.u8(from + 408, to + 408);
    s.i32(from + 412, to + 416);
    s.text(from + 416, to + 420, 260);
}

// Maps an R24, R23 or R21 record onto the current one, whose offsets are those of R24. In the two
// others the fields from 592 on sit further back, and the generator starts at 1532 instead of 876.
void record(Synth& s, char kind, std::size_t from, std::size_t to, std::int32_t tos) {
    const bool r24 = kind == '4';
    s.text(from + 0, to + 0, 90);
    s.text(from + 90, to + 90, 502);
    s.i32(from + (r24 ? 592 : 600), to + 592);
    s.i32(from + (r24 ? 600 : 1252), to + 600);
    s.i32(from + (r24 ? 604 : 1256), to + 604);
    s.text(from + (r24 ? 608 : 1260), to + 608, 260);
    s.i32(from + (r24 ? 868 : 1524), to + 868);
    s.i32(from + (r24 ? 872 : 1528), to + 872);
    const std::size_t gen = from + (r24 ? 876 : 1532);
    // R21 still has the 676-byte generator, so it goes field by field; R24 and R23 have the
    // 680-byte form and go across in one piece.
    if (kind == '1') {
        generator676(s, gen, to + kGen, tos);
    } else {
        s.bytes(gen, to + kGen, 680);
        // Has to follow the raw run, which has just filled these four bytes with a pattern.
        s.dscp(gen + 396, to + kGen + 396, tos);
        for (std::size_t i = 0; i < 260; ++i) s.want.u8(to + kGen + 48 + i, 0);  // a name without an end is dropped
    }
    // The flags follow the generator directly: 876 + 680 = 1556, 1532 + 680 = 2212 and 1532 + 676
    // = 2208.
    const std::size_t flags = from + (kind == '4' ? 1556 : kind == '3' ? 2212 : 2208);
    s.u8(flags, to + 1556);
    s.u8(flags + 1, to + 1557);
}

void v20Sender(Synth& s, std::size_t from, std::size_t to, std::int32_t tos, int i) {
    // The address is binary, its bytes in the order they are read: i = 0 gives 0x0A00010A, stored
    // as 0A 01 00 0A, which is 10.1.0.10.
    s.file.u32(from, 0x0A000000u | static_cast<std::uint32_t>(i + 1) << 8 | 10u);
    s.want.text(to, 90, "10." + std::to_string(i + 1) + ".0.10");
    s.i32(from + 4, to + 600);
    s.i32(from + 8, to + 604);
    s.text(from + 12, to + 608, 260);
    s.i32(from + 276, to + 868);
    // The generator closes the record: 280 + 676 = 956, the sender stride of V20. Receivers have 4
    // bytes more in front and a stride of 960.
    generator676(s, from + 280, to + kGen, tos);
}

void v20Receiver(Synth& s, std::size_t from, std::size_t to, std::int32_t tos, int i) {
    s.file.u32(from + 0, 0x0100A8C0u);                                    // 192.168.0.1
    s.file.u32(from + 4, 0x0000A8C0u | static_cast<std::uint32_t>(i + 2) << 24);
    s.file.i32(from + 8, 1);
    s.want.text(to, 90, "192.168.0." + std::to_string(i + 2));
    s.i32(from + 12, to + 600);
    s.i32(from + 16, to + 604);
    s.i32(from + 20, to + 872);
    s.text(from + 24, to + 608, 260);
    generator676(s, from + 284, to + kGen, tos);
}

void exportBlock(Synth& s, int kind, std::size_t from, std::size_t to, bool definedByte,
                 std::int32_t maxSize) {
    // Has to come before any use of the offsets, which are kNo in a layout without export blocks.
    if (kind == 0) return;
    // In the 292 form the first byte feeds two places, 0 and 300, so it needs a known value
    // instead of a running one. The other forms ignore definedByte and maxSize.
    if (kind == 292) {
        s.file.u8(from, definedByte);
        s.want.u8(to + 0, definedByte);
        s.want.u8(to + 300, definedByte);
    } else {
        s.u8(from, to);
    }
    for (int i = 1; i < 4; ++i) s.u8(from + i, to + i);
    s.text(from + 4, to + 4, 260);
    s.bytes(from + 264, to + 264, 16);
    s.bytes(from + 280, to + 280, kind == 304 ? 13 : 7);
    if (kind == 304) {
        s.i32(from + 296, to + 296);
        s.u8(from + 300, to + 300);
    }
    if (kind == 292) {
        s.file.i32(from + 288, maxSize);
        // Divided by 1024 and rounded up by one whole step: 10240 gives 11, and 0 gives 1.
        s.want.i32(to + 296, maxSize / 1024 + 1);
    }
}

// Builds a complete old file and the block expected from it. Offsets from the layout are sources,
// the literal ones are places in the current block.
Synth build(const OldLayout& l) {
    Synth s(l, MakeDefaultContext());
    // A layout without this byte is expected to come out with 1.
    if (l.autoComplete != kNo) s.u8(l.autoComplete, 4);
    else s.want.u8(4, 1);
    s.i32(l.stats, 8);
    s.i32(l.avg, 12);
    s.i32(l.rcvBuf, 16);
    s.i32(l.sndBuf, 20);
    s.i32(l.ftPort, 24);
    s.text(l.remote, 28, 260);
    s.text(l.local, 288, 260);
    if (l.recordKind == '0') {
        // V20 holds the host as a binary address; the bytes 01 02 03 04 have to become the text
        // 1.2.3.4.
        s.file.u32(l.host, 0x04030201u);
        s.want.text(548, 92, "1.2.3.4");
    } else {
        s.text(l.host, 548, 92);
    }
    s.i32(l.graphRefresh, 644);
    s.i32(l.graphScale, 648);
    // Goes to 656, not to 652 right behind the scale; the word at 652 keeps its default.
    s.i32(l.graphUserMax, 656);
    for (int i = 0; i < 16; ++i) {
        const std::size_t sFrom = l.senders + l.senderStride * i, sTo = kSender + kOldRecord * i;
        const std::size_t rFrom = l.receivers + l.receiverStride * i, rTo = kReceiver + kOldRecord * i;
        // The first pair gives the values that the test checks by name, 46 and -1. The others
        // cover set low bits (4 * i + 1 becomes i) and negative values (-16 * i becomes -4 * i).
        const std::int32_t sTos = i == 0 ? 184 : 4 * i + 1, rTos = i == 0 ? -1 : -16 * i;
        if (l.recordKind == '0') {
            v20Sender(s, sFrom, sTo, sTos, i);
            v20Receiver(s, rFrom, rTo, rTos, i);
        } else {
            record(s, l.recordKind, sFrom, sTo, sTos);
            record(s, l.recordKind, rFrom, rTo, rTos);
        }
    }
    for (auto [from, to] : {std::pair{l.startLaws, 25'752}, {l.volumeLaws, 28'632},
                            {l.delayLaws, 31'528}}) {
        s.bytes(from, to, 2880);
        // A table holds 20 laws of 144 bytes, 2880 in all. The pattern leaves their texts open,
        // and the conversion is expected to close them with a zero in bytes 39 and 119, keeping
        // the rest, unlike the generator name that is dropped whole.
        for (int law = 0; law < 20; ++law) {
            s.want.u8(to + 144 * law + 39, 0);
            s.want.u8(to + 144 * law + 119, 0);
        }
    }
    s.i32(l.autoVolume, 31'512);
    s.i32(l.autoStart, 31'516);
    s.i32(l.autoSize, 31'520);
    s.u8(l.autoRunning, 31'524);
    s.u8(l.unitary, 34'408);
    s.i32(l.tcpEcho, 59'500);
    s.i32(l.udpEcho, 59'504);
    s.i32(l.regulator, 59'508);
    s.i32(l.maxPacket, 59'512);
    s.bytes(l.checks, 59'516, 48);
    s.u8(l.reserved1, 59'564);
    s.i32(l.displayMode, 59'568);
    s.u8(l.showTx, 59'572);
    s.u8(l.showTotal, 59'573);
    s.bytes(l.reserved2, 59'574, 32);
    s.bytes(l.reserved3, 59'606, 4);
    if (l.clearOnStop != kNo) s.u8(l.clearOnStop, 59'610);
    // The two calls give the 292 form both cases: a set byte with a size of 10240, and a clear
    // byte with size 0.
    exportBlock(s, l.exportKind, l.senderExport, 59'612, true, 10'240);
    exportBlock(s, l.exportKind, l.receiverExport, 59'916, false, 0);
    if (l.senderColumns != kNo)
        for (int i = 0; i < 7; ++i) s.i32(l.senderColumns + 4 * i, 60'220 + 4 * i);
    if (l.receiverColumns != kNo)
        for (int i = 0; i < 5; ++i) s.i32(l.receiverColumns + 4 * i, 60'272 + 4 * i);
    return s;
}

class OldLayouts : public ::testing::TestWithParam<OldLayout> {};

TEST_P(OldLayouts, ConvertEveryMappedField) {
    const Synth s = build(GetParam());
    ContextBlock got;
    ASSERT_EQ(BuildContextImage(s.file.bytes().data(), s.file.size(), got), ContextCheck::Ok);
    // -1 stands for no difference over the whole block, defaults included.
    EXPECT_EQ(fmtest::firstDifference(s.want.bytes(), &got, sizeof got), -1);
    EXPECT_EQ(got.version, 0x20600000u);
    // Read through the struct's members, which ties the offsets typed here to the program's own
    // layout.
    EXPECT_EQ(got.sender[0].generator.dscp, 46);
    EXPECT_EQ(got.receiver[0].generator.dscp, -1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, OldLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct V20AddressCase {
    const char* name;
    std::uint32_t first, second;
    std::int32_t selector;
    const char* want;
};

class V20ReceiverAddress : public ::testing::TestWithParam<V20AddressCase> {};

TEST_P(V20ReceiverAddress, WritesTheSelectedAddress) {
    const V20AddressCase& c = GetParam();
    // Index 4 is V20, and the literal offsets below are its first receiver (25056) and first
    // sender (1096). A row inserted before it in kLayouts would break all of them.
    Synth s = build(kLayouts[4]);
    s.file.u32(25'056 + 0, c.first);
    s.file.u32(25'056 + 4, c.second);
    s.file.i32(25'056 + 8, c.selector);
    s.file.u32(1096, 0);  // sender #01 without an address
    ContextBlock got;
    ASSERT_EQ(BuildContextImage(s.file.bytes().data(), s.file.size(), got), ContextCheck::Ok);
    EXPECT_STREQ(got.receiver[0].address, c.want);
    EXPECT_STREQ(got.sender[0].address, "NO_ADDRESS");
}

// Selector 1 takes the second address; 0 and 7 take the first. The chosen one gives ANY_ADDRESS
// when it is zero or all ones, and a zero second address does not fall back to a first one that is
// set.
INSTANTIATE_TEST_SUITE_P(Cases, V20ReceiverAddress, ::testing::Values(
    V20AddressCase{"first", 0x0100007Fu, 0x0200000Au, 0, "127.0.0.1"},
    V20AddressCase{"second", 0x0100007Fu, 0x0200000Au, 1, "10.0.0.2"},
    V20AddressCase{"first_zero", 0, 0x0200000Au, 0, "ANY_ADDRESS"},
    V20AddressCase{"second_broadcast", 0x0100007Fu, 0xFFFFFFFFu, 1, "ANY_ADDRESS"},
    V20AddressCase{"second_zero_first_set", 0x0100007Fu, 0, 1, "ANY_ADDRESS"},
    V20AddressCase{"other_selector_is_first", 0x0300000Au, 0x0200000Au, 7, "10.0.0.3"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    std::size_t length;
    std::uint32_t version;
    ContextCheck want;
};

class ContextChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ContextChecks, ByLengthThenVersionWord) {
    ByteImage file(GetParam().length);
    // The empty file has no room for a version word.
    if (file.size() >= 4) file.u32(0, GetParam().version);
    EXPECT_EQ(CheckContextBytes(file.bytes().data(), file.size()), GetParam().want);
}

// The length is judged first, so a current version word does not help a file that is one byte off.
// With a known length, an unlisted word gives UnknownVersion, and a known word belonging to
// another length gives VersionMismatch.
INSTANTIATE_TEST_SUITE_P(Cases, ContextChecks, ::testing::Values(
    CheckCase{"current", 60'328, 0x20600000, ContextCheck::Ok},
    CheckCase{"one_byte_more", 60'329, 0x20600000, ContextCheck::UnknownSize},
    CheckCase{"one_byte_less", 60'327, 0x20600000, ContextCheck::UnknownSize},
    CheckCase{"empty", 0, 0, ContextCheck::UnknownSize},
    CheckCase{"v22", 80'816, 0x20200000, ContextCheck::Ok},
    CheckCase{"unknown_word", 80'816, 0x20400000, ContextCheck::UnknownVersion},
    CheckCase{"v20_word_current_length", 60'328, 0x01000000, ContextCheck::VersionMismatch},
    CheckCase{"current_word_v23_length", 81'072, 0x20600000, ContextCheck::VersionMismatch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OldContexts, ConvertedBlockSavesAsACurrentOne) {
    const Synth s = build(kLayouts[0]);
    ContextBlock got;
    ASSERT_EQ(BuildContextImage(s.file.bytes().data(), s.file.size(), got), ContextCheck::Ok);
    ContextBlock again;
    // The converted block is passed in as if it were a file of the current version; it has to be
    // accepted and come back without a difference.
    ASSERT_EQ(BuildContextImage(reinterpret_cast<const unsigned char*>(&got), sizeof got, again),
              ContextCheck::Ok);
    EXPECT_FALSE(ContextsDiffer(got, again));
}

TEST(OldContexts, ConversionTracesItsStartAndEnd) {
    const Synth s = build(kLayouts[4]);
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    FlowmillTrace().setMask(TraceLevel::Detail);
    FlowmillTrace().setDebugFd(::fileno(sink));
    ContextBlock got;
    BuildContextImage(s.file.bytes().data(), s.file.size(), got);
    // Put back to stderr before the file is closed, so that no later trace goes to a closed
    // descriptor.
    FlowmillTrace().setDebugFd(2);
    FlowmillTrace().setMask(0);
    // The trace wrote through the descriptor, which shares its position with the stream, so
    // reading has to start over from the beginning.
    std::rewind(sink);
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, sink);
    std::fclose(sink);
    EXPECT_EQ(std::string(text, n),
              "Conversion of old context (v2.0.12)\n"
              "Conversion of old context (v2.0.12) finished\n");
}

}  // namespace
