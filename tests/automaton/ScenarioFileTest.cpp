/*
 * Checks how scenario files are read, converted and written, mostly on byte vectors and at the end
 * on disk. Sample files in the current and two older formats are read, sometimes after single
 * bytes or the length were changed, and the resulting document is compared field by field or
 * written back. The offsets used throughout follow one layout: a header of 792 bytes, then for the
 * sender and the receiver a part header of 12 bytes followed by lines of 868 bytes in the current
 * format. Refused input must give no lines at all, not the part read so far.
 */
#include "TestPaths.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ScenarioFileHeader.h"
#include "common/Trace.h"
#include "TempEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <ostream>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace reruzoziz;

namespace {

// A sample that can't be opened gives an empty vector, which is why some tests check for that
// before they go on.
std::vector<std::uint8_t> golden(const char* name) {
    std::ifstream in(fmtest::sourcePath("tests/automaton/data/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites 4 bytes in the machine's byte order and does not grow the vector, so `at` + 4 must
// lie within it.
void putI32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Stops at the field's width, so a text that fills its field without a terminator is read
// correctly too.
std::string str(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// The sender's part header starts at 792 with a format tag, the part tag follows at +4 and the
// line count at +8. This makes 800, and the first line begins at 804.
constexpr std::size_t kSenderCountAt = 792 + 8;

TEST(ScenarioFileCurrent, ReadThenWriteGivesIdenticalBytes) {
    const auto bytes = golden("current.scn");
    ASSERT_FALSE(bytes.empty());
    const ScenarioReadResult r = ReadScenarioBytes(bytes);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.convertedLines, 0);
    EXPECT_EQ(r.document.senderLines.size(), 7u);
    EXPECT_EQ(r.document.receiverLines.size(), 4u);
    EXPECT_EQ(r.document.options.resultsSavePeriod, 60);
    EXPECT_TRUE(r.document.options.autoSaveResults);
    EXPECT_EQ(r.document.options.receiverResultsFile, "receiver.txt");
    // Stronger than comparing fields: bytes the document did not carry over would show up here.
    EXPECT_EQ(WriteScenarioBytes(r.document), bytes);
}

TEST(ScenarioFileV12, LinesAreRenumberedAndRemapped) {
    const ScenarioReadResult r = ReadScenarioBytes(golden("v12.scn"));
    ASSERT_TRUE(r.accepted);
    // Counts the lines of both parts, here 2 sender and 4 receiver lines.
    EXPECT_EQ(r.convertedLines, 6);
    const auto& s = r.document.senderLines;
    ASSERT_EQ(s.size(), 2u);
    const RegisterStatisticsParams& reg = s[0].command.params.registerStatistics;
    EXPECT_EQ(s[0].command.code, 3);
    // The whole array is compared, so a flag that lands in a wrong place fails as surely as one
    // that is lost.
    const std::int32_t senderFlags[13] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(reg.statistic, senderFlags, sizeof senderFlags));
    EXPECT_EQ(reg.connection[3], 1);
    EXPECT_EQ(str(reg.file, 255), "tx.txt");
    EXPECT_EQ(reg.maxSizeMB, 20);
    EXPECT_EQ(str(s[0].comment, 256), "stats");
    EXPECT_EQ(s[1].command.code, 14);
    EXPECT_EQ(s[1].command.params.wait.second, 5);

    const auto& rc = r.document.receiverLines;
    ASSERT_EQ(rc.size(), 4u);
    // Receiver codes come out 16 above the sender's: the registration of statistics is 3 in the
    // sender's lines and 19 here, the wait is 14 there and 30 here.
    EXPECT_EQ(rc[0].command.code, 21);
    EXPECT_EQ(rc[0].command.params.selectColumns.column[1], 6);
    const SetConnectionsParams& set = rc[1].command.params.setConnections;
    EXPECT_EQ(rc[1].command.code, 23);
    EXPECT_EQ(set.connection[4], 1);
    EXPECT_EQ(str(set.host, 255), "1.2.3.4");
    EXPECT_EQ(set.port, 7);
    // The four letters fill the field, so there is no room for a terminator and the length has to
    // be given.
    EXPECT_EQ(std::string(set.protocol, 4), "ICMP");
    EXPECT_EQ(set.packetSize, 0);
    EXPECT_EQ(set.interPacketDelay, 0);
    EXPECT_EQ(set.workingMode, 0);
    EXPECT_EQ(set.file[0], '\0');
    EXPECT_EQ(rc[1].indent, 2);
    EXPECT_EQ(rc[2].command.code, 19);
    // Receiver old flag 3 feeds statistic 7; old flag 5 keeps statistic 12.
    const std::int32_t receiverFlags[13] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(rc[2].command.params.registerStatistics.statistic, receiverFlags, sizeof receiverFlags));
    EXPECT_EQ(rc[2].command.params.registerStatistics.connection[15], 1);
    EXPECT_EQ(rc[3].command.code, 30);
    EXPECT_EQ(rc[3].command.params.wait.day, 2);
}

TEST(ScenarioFileV11, LinesTakeTheirNewCodesAndLayouts) {
    const ScenarioReadResult r = ReadScenarioBytes(golden("v11.scn"));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.convertedLines, 6);
    const auto& s = r.document.senderLines;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].command.code, 14);
    EXPECT_EQ(s[0].command.params.wait.kind, 28);
    EXPECT_EQ(s[0].command.params.wait.year, 2026);
    EXPECT_EQ(str(s[0].comment, 256), "wait");
    EXPECT_EQ(s[0].isSenderPart, 1);
    const RegisterStatisticsParams& reg = s[1].command.params.registerStatistics;
    EXPECT_EQ(s[1].command.code, 3);
    const std::int32_t flags[13] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(reg.statistic, flags, sizeof flags));
    EXPECT_EQ(reg.connection[1], 1);
    EXPECT_EQ(str(reg.file, 255), "old.txt");
    EXPECT_EQ(reg.maxSizeMB, 3);
    EXPECT_EQ(s[2].command.code, 8);
    EXPECT_EQ(str(s[2].command.params.startConnections.host, 255), "host");
    // The expected value is -1, not 0, so a conversion that merely cleared the new structure would
    // fail here.
    EXPECT_EQ(s[2].command.params.startConnections.dscp, -1);

    const auto& rc = r.document.receiverLines;
    ASSERT_EQ(rc.size(), 3u);
    EXPECT_EQ(rc[0].command.code, 30);
    EXPECT_EQ(rc[0].command.params.wait.minute, 59);
    EXPECT_EQ(rc[1].command.code, 23);
    EXPECT_EQ(rc[1].command.params.setConnections.port, 2500);
    EXPECT_EQ(str(rc[1].command.params.setConnections.protocol, 4), "UDP");
    EXPECT_EQ(rc[1].command.params.setConnections.packetSize, 0);
    EXPECT_EQ(rc[2].command.code, 19);
    const std::int32_t receiverFlags[13] = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(rc[2].command.params.registerStatistics.statistic, receiverFlags, sizeof receiverFlags));
}

// The trace writes into a pipe that is read back after the file was parsed. The text is short
// enough for the pipe to hold it, so writing it does not wait for a reader.
TEST(ScenarioFileMixed, EachPartIsJudgedByItsOwnTagAndSavedCurrent) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TraceWriter trace("Reruzoziz", false);
    trace.setMask(TraceLevel::General);
    trace.setDebugFd(fds[1]);
    const ScenarioReadResult r = ReadScenarioBytes(golden("mixed.scn"), &trace);
    ::close(fds[1]);
    char out[512] = {};
    const ssize_t n = ::read(fds[0], out, sizeof out - 1);
    ::close(fds[0]);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.document.senderLines.size(), 2u);
    EXPECT_EQ(r.document.receiverLines.size(), 1u);
    // The message is expected twice, back to back, as no line end is added between the two.
    EXPECT_EQ(std::string(out, n > 0 ? n : 0),
              "Conversion of old scenario (from v1.1)Conversion of old scenario (from v1.1)");
    const auto written = WriteScenarioBytes(r.document);
    std::uint32_t tag = 0;
    std::memcpy(&tag, written.data() + 792, 4);
    EXPECT_EQ(tag, SCENARIO_TAG);
    // Skips the header, the sender's part header and its two lines: 792 + 12 + 2 * 868 = 2540,
    // where the receiver's part header begins. Both parts must carry the current tag after saving.
    std::memcpy(&tag, written.data() + 792 + 12 + 2 * 868, 4);
    EXPECT_EQ(tag, SCENARIO_TAG);
}

TEST(ScenarioFileWrite, EmptyScenarioIsHeaderAndTwoEmptyParts) {
    ScenarioDocument doc;
    doc.options.resultsFile = "ignored.txt";  // automatic saving is off
    const auto bytes = WriteScenarioBytes(doc);
    ASSERT_EQ(bytes.size(), 792u + 12 + 12);
    // The tag's bytes in file order, lowest first. Writing them out fixes the layout on disk
    // independently of the constant.
    const std::uint8_t tag[4] = {0x03, 0x00, 0x00, 0x10};
    EXPECT_EQ(0, std::memcmp(bytes.data(), tag, 4));
    // Also proves that the name set above is left out of the file, since its bytes would make the
    // header non-zero.
    for (std::size_t i = 4; i < 792; ++i) ASSERT_EQ(bytes[i], 0) << i;
    const ScenarioReadResult r = ReadScenarioBytes(bytes);
    ASSERT_TRUE(r.accepted);
    EXPECT_TRUE(r.document.senderLines.empty());
    EXPECT_TRUE(r.document.receiverLines.empty());
}

TEST(ScenarioFileWrite, LongResultNamesAreBoundedToTheirField) {
    ScenarioDocument doc;
    doc.options.autoSaveResults = true;
    doc.options.resultsFile = std::string(400, 'n');
    const ScenarioReadResult r = ReadScenarioBytes(WriteScenarioBytes(doc));
    ASSERT_TRUE(r.accepted);
    // The field has 260 bytes, of which the last one is kept for the terminator, so 259 of the 400
    // letters remain.
    EXPECT_EQ(r.document.options.resultsFile, std::string(259, 'n'));
    // Never inside a character: 129 two-byte ones fit, the 130th would need the 259th and 260th.
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
    doc.options.senderResultsFile = "/" + accented;
    const ScenarioReadResult u = ReadScenarioBytes(WriteScenarioBytes(doc));
    ASSERT_TRUE(u.accepted);
    // The leading slash takes one byte and 129 characters of two bytes take 258, which fills the
    // 259 usable bytes exactly. Without the slash one byte would be left over.
    EXPECT_EQ(u.document.options.senderResultsFile, "/" + accented.substr(0, 258));
}

// `edit` changes the bytes of the current-format sample, which holds 7 sender and 4 receiver
// lines. For a refused file both expected counts are 0.
struct FileCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    bool accepted;
    std::size_t senderLines;
    std::size_t receiverLines;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of a
// dump of the structure's bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ScenarioFileBounds : public ::testing::TestWithParam<FileCase> {};

TEST_P(ScenarioFileBounds, AcceptedOrRefusedWhole) {
    auto bytes = golden("current.scn");
    GetParam().edit(bytes);
    const ScenarioReadResult r = ReadScenarioBytes(bytes);
    EXPECT_EQ(r.accepted, GetParam().accepted);
    if (!r.accepted) {
        EXPECT_EQ(r.message, kInvalidScenarioMessage);
    }
    EXPECT_EQ(r.document.senderLines.size(), GetParam().senderLines);
    EXPECT_EQ(r.document.receiverLines.size(), GetParam().receiverLines);
}

// A file whose sender part holds `count` lines of the current format.
void manyLines(std::vector<std::uint8_t>& b, std::int32_t count) {
    // Drops the sample's lines and its receiver part, then appends zeroed lines that match the new
    // count. With 4999 lines the file has 804 + 4999 * 868 = 4339936 bytes. `count` must not be
    // negative, since it is converted to an unsigned size.
    b.resize(792 + 12);
    putI32(b, kSenderCountAt, static_cast<std::uint32_t>(count));
    b.resize(b.size() + static_cast<std::size_t>(count) * 868, 0);
}

// 792 + 12 + 7 * 868 = 6880; it holds only for the sample's 7 sender lines.
constexpr std::size_t kReceiverHeaderAt = 792 + 12 + 7 * 868;

// A file may end at the border between two parts, and a missing part then counts as empty. An end
// inside a part header or inside the lines refuses the whole file. The limit is tested from both
// sides: 4999 lines are accepted and 5000 refused, with a file long enough in both cases, so that
// the count alone decides.
INSTANTIATE_TEST_SUITE_P(
    Files, ScenarioFileBounds,
    ::testing::Values(
        FileCase{"unknown_tag", [](auto& b) { putI32(b, 0, 0x12345678); }, false, 0, 0},
        FileCase{"shorter_than_header", [](auto& b) { b.resize(100); }, false, 0, 0},
        FileCase{"torn_part_header", [](auto& b) { b.resize(792 + 5); }, false, 0, 0},
        FileCase{"truncated_lines", [](auto& b) { b.resize(b.size() - 100); }, false, 0, 0},
        FileCase{"count_larger_than_file", [](auto& b) { putI32(b, kSenderCountAt, 1000); }, false, 0, 0},
        FileCase{"count_huge", [](auto& b) { putI32(b, kSenderCountAt, 0x7FFFFFFF); }, false, 0, 0},
        FileCase{"part_over_5000_items", [](auto& b) { manyLines(b, 5000); }, false, 0, 0},
        FileCase{"part_at_the_limit", [](auto& b) { manyLines(b, 4999); }, true, 4999, 0},
        FileCase{"negative_count",
                 [](auto& b) {
                     // Ends the file right after the sender's part header. With a count of 0
                     // nothing would be missing, so the refusal shows that a negative count is not
                     // taken for an empty part.
                     b.resize(792 + 12);
                     putI32(b, kSenderCountAt, static_cast<std::uint32_t>(-3));
                 },
                 false, 0, 0},
        FileCase{"receiver_header_with_sender_tag",
                 [](auto& b) { putI32(b, kReceiverHeaderAt + 4, SENDER_PART_TAG); }, true, 7, 0},
        FileCase{"ends_after_sender_part", [](auto& b) { b.resize(kReceiverHeaderAt); }, true, 7, 0},
        FileCase{"ends_after_header", [](auto& b) { b.resize(792); }, true, 0, 0},
        FileCase{"trailing_bytes_ignored", [](auto& b) { b.resize(b.size() + 33, 0xEE); }, true, 7, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// `becomes` is compared only for an accepted file; the refused cases set it to 0.
struct OldCodeCase {
    const char* name;
    const char* file;
    std::int32_t code;  // the first sender line's code in the older numbering
    bool accepted;
    std::int32_t becomes;
};

void PrintTo(const OldCodeCase& c, std::ostream* os) { *os << c.name; }

class OldLineCodes : public ::testing::TestWithParam<OldCodeCase> {};

TEST_P(OldLineCodes, BecomeACommandOrRefuseTheFile) {
    auto bytes = golden(GetParam().file);
    ASSERT_FALSE(bytes.empty());
    // The first line follows the 4 bytes of the count, and its code is its first field, in both
    // older formats. Only this number changes, so the outcome depends on it alone.
    putI32(bytes, kSenderCountAt + 4, static_cast<std::uint32_t>(GetParam().code));
    const ScenarioReadResult r = ReadScenarioBytes(bytes);
    ASSERT_EQ(r.accepted, GetParam().accepted);
    if (r.accepted) {
        EXPECT_EQ(r.document.senderLines.at(0).command.code, GetParam().becomes);
    } else {
        EXPECT_EQ(r.message, kInvalidScenarioMessage);
        EXPECT_TRUE(r.document.senderLines.empty());
    }
}

// Each older format is tested at its last valid code and at the next one: 28 and 29 for v1.1, 30
// and 31 for v1.2. Both last codes become 31. The extreme and negative values show that the range
// is checked before a code is converted.
INSTANTIATE_TEST_SUITE_P(
    Codes, OldLineCodes,
    ::testing::Values(OldCodeCase{"v11_last_command", "v11.scn", 28, true, 31},
                      OldCodeCase{"v11_past_the_commands", "v11.scn", 29, false, 0},
                      OldCodeCase{"v11_largest_int", "v11.scn", 0x7FFFFFFF, false, 0},
                      OldCodeCase{"v11_negative", "v11.scn", -7, false, 0},
                      OldCodeCase{"v12_last_command", "v12.scn", 30, true, 31},
                      OldCodeCase{"v12_past_the_commands", "v12.scn", 31, false, 0},
                      OldCodeCase{"v12_largest_int", "v12.scn", 0x7FFFFFFF, false, 0},
                      OldCodeCase{"v12_smallest_int", "v12.scn", static_cast<std::int32_t>(0x80000000u), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ScenarioFileOnDisk : public fmtest::TempEnvTest {};

TEST_F(ScenarioFileOnDisk, WriteThenReadAndMissingFileIsRefused) {
    const ScenarioReadResult in = ReadScenarioBytes(golden("v11.scn"));
    ASSERT_TRUE(in.accepted);
    const std::string path = m_env.file("out.scn");
    ASSERT_TRUE(WriteScenarioFile(path, in.document));
    const ScenarioReadResult back = ReadScenarioFile(path);
    ASSERT_TRUE(back.accepted);
    // The lines were converted when the old file was read, and the save wrote them in the current
    // format, so nothing is left to convert.
    EXPECT_EQ(back.convertedLines, 0);
    // Compares the two documents through their written bytes, which covers all fields that reach
    // the file.
    EXPECT_EQ(WriteScenarioBytes(back.document), WriteScenarioBytes(in.document));
    EXPECT_FALSE(ReadScenarioFile(m_env.file("missing.scn")).accepted);
    // The path is the temporary folder itself, so it can't be replaced by a file and the save must
    // report failure.
    EXPECT_FALSE(WriteScenarioFile(m_env.path(), in.document));
}

// A link planted where a fixed temporary name would be is neither followed nor replaced, and
// the save leaves nothing but the scenario behind.
TEST_F(ScenarioFileOnDisk, SaveDoesNotFollowALinkBesideTheFile) {
    const ScenarioReadResult in = ReadScenarioBytes(golden("v11.scn"));
    ASSERT_TRUE(in.accepted);
    const std::string victim = m_env.file("victim.txt");
    {
        std::ofstream(victim) << "keep me";
    }
    const std::string path = m_env.file("out.scn");
    // The link points to a file with known content, so a save that wrote through it would change
    // "keep me".
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    ASSERT_TRUE(WriteScenarioFile(path, in.document));
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it to the victim file and hide that
    // the link was replaced.
    ASSERT_EQ(::lstat((path + ".tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The finished file must have the ordinary mode 0644, not the narrower rights a temporary file
    // is often created with.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(ReadScenarioFile(path).accepted);
    for (const auto& e : std::filesystem::directory_iterator(m_env.path())) {
        const std::string name = e.path().filename().string();
        // Names that begin with "out.scn." are suspect, except the planted link. The scenario
        // "out.scn" has no dot after it and is not caught by the prefix.
        EXPECT_TRUE(name.rfind("out.scn.", 0) != 0 || name == "out.scn.tmp") << "left behind: " << name;
    }
}

}  // namespace
