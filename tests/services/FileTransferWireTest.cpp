/*
 * Checks the request and answer layouts of the file transfer, building and parsing them in memory,
 * and then the functions that work out the progress percentage, the button states and the port
 * from its text. No socket, file or window is involved: values go in, results are compared, and no
 * state is shared, so the order of the tests does not matter.
 */
#include "services/FileTransferWire.h"
#include "services/TransferButtons.h"

#include <gtest/gtest.h>
#include <vector>

using namespace filetransfer;

TEST(FileTransferWire, RequestCarriesCodePathAndZeroes) {
    const auto r = buildRequest("dir/a.bin");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->data() + 1)), "dir/a.bin");
    // The code is byte 0 and the nine letters of the path fill bytes 1 to 9, so the zeroes have to
    // run from byte 10 to the end.
    for (std::size_t i = 10; i < kRequestSize; ++i) EXPECT_EQ((*r)[i], 0) << i;
    // 259 is the longest path: with the code byte and the closing zero it makes 261. One letter
    // more would leave no room for the zero, so nothing is built.
    EXPECT_TRUE(buildRequest(std::string(259, 'x')));
    EXPECT_FALSE(buildRequest(std::string(260, 'x')));
}

struct RequestCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    RequestError want;
    std::string path;
};

// Makes a request of any size, valid or not. The letters stop at the end of the buffer: size 261
// with pathLen 260 fills it to the last byte and leaves no zero, while pathLen 259 leaves exactly
// one.
std::vector<std::uint8_t> requestBytes(std::size_t size, std::uint8_t code, std::size_t pathLen) {
    std::vector<std::uint8_t> b(size, 0);
    if (!b.empty()) b[0] = code;
    for (std::size_t i = 1; i <= pathLen && i < size; ++i) b[i] = 'a';
    return b;
}

class ParseRequest : public ::testing::TestWithParam<RequestCase> {};
TEST_P(ParseRequest, Checks) {
    const RequestCase& c = GetParam();
    const ParsedRequest p = parseRequest(c.bytes);
    EXPECT_EQ(p.error, c.want);
    // A rejected request must also give an empty path, even where its bytes hold a readable one,
    // as in the short, long and code_2 cases.
    EXPECT_EQ(p.path, c.path);
}
INSTANTIATE_TEST_SUITE_P(Cases, ParseRequest, ::testing::Values(
    RequestCase{"whole", requestBytes(261, 1, 3), RequestError::None, "aaa"},
    RequestCase{"longest_path", requestBytes(261, 1, 259), RequestError::None, std::string(259, 'a')},
    RequestCase{"no_zero", requestBytes(261, 1, 260), RequestError::NoTerminator, ""},
    RequestCase{"short", requestBytes(260, 1, 3), RequestError::WrongSize, ""},
    RequestCase{"long", requestBytes(262, 1, 3), RequestError::WrongSize, ""},
    RequestCase{"code_2", requestBytes(261, 2, 3), RequestError::WrongCode, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileTransferWire, AnswerLayout) {
    // The size goes out lowest byte first.
    EXPECT_EQ(buildAnswer(kStatusOpen, 0x12345678u), (Answer{2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    // For an unknown file the size passed in is dropped: 99 becomes four zero bytes.
    EXPECT_EQ(buildAnswer(kStatusUnknown, 99), (Answer{2, 255, 0, 0, 0, 0, 0, 0}));
    // The largest 32-bit size must survive the round trip, which it would not if a byte were
    // widened with its sign.
    const Answer a = buildAnswer(kStatusOpen, 0xFFFFFFFFu);
    const ParsedAnswer p = parseAnswer(a);
    EXPECT_EQ(p.error, AnswerError::None);
    EXPECT_EQ(p.size, 0xFFFFFFFFu);
}

TEST(FileTransferWire, AnswerErrors) {
    // Code and status are right and only the last byte is absent, so the length alone must cause
    // the error.
    const std::uint8_t shortOne[7] = {2, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(parseAnswer(shortOne).error, AnswerError::Short);
    const std::uint8_t wrongCode[8] = {3, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(parseAnswer(wrongCode).error, AnswerError::WrongCode);
    // This answer is well formed. NotOpen reports what the server said, not a damaged message.
    const std::uint8_t unknown[8] = {2, 255, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(parseAnswer(unknown).error, AnswerError::NotOpen);
}

TEST(FileTransferWire, ProgressStaysRightAboveFortyThreeMegabytes) {
    // 100 x received overflows 32 bits from 42.9 MB on.
    EXPECT_EQ(progressPercent(2'000'000'000ull, 4'000'000'000ull), 50);
    EXPECT_EQ(progressPercent(50'000'000ull, 100'000'000ull), 50);
    // Nothing to receive counts as complete, which also keeps the division by a zero total from
    // happening.
    EXPECT_EQ(progressPercent(0, 0), 100);
    EXPECT_EQ(progressPercent(99, 100), 99);
}

// Inputs and expected states are filled by position in the table below, so a changed field order
// in either structure changes what the rows mean.
struct ButtonCase {
    const char* name;
    TransferButtonInputs in;
    TransferButtons want;
};

class Buttons : public ::testing::TestWithParam<ButtonCase> {};
TEST_P(Buttons, Decide) {
    const ButtonCase& c = GetParam();
    const TransferButtons b = computeTransferButtons(c.in);
    // Comparing field by field makes a failure name the state that is wrong.
    EXPECT_EQ(b.change, c.want.change);
    EXPECT_EQ(b.start, c.want.start);
    EXPECT_EQ(b.progress, c.want.progress);
    EXPECT_EQ(b.stop, c.want.stop);
    EXPECT_EQ(b.copyPaths, c.want.copyPaths);
}
INSTANTIATE_TEST_SUITE_P(Cases, Buttons, ::testing::Values(
    ButtonCase{"idle", {false, true, false, false, false, false}, {true, true, false, false, true}},
    ButtonCase{"downloading", {false, true, false, false, false, true}, {true, false, true, true, true}},
    ButtonCase{"host_invalid", {true, true, false, false, false, false}, {true, false, false, false, false}},
    ButtonCase{"port_invalid", {false, false, false, false, false, false}, {true, false, false, false, false}},
    ButtonCase{"name_too_long", {false, true, false, false, true, false}, {true, false, false, false, false}},
    ButtonCase{"remote_empty_keeps", {false, true, true, false, false, false}, {false, false, false, false, true}},
    ButtonCase{"local_empty_keeps", {false, true, false, true, false, false}, {false, false, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferPort, Texts) {
    EXPECT_EQ(transferPort("2500"), 2500);
    EXPECT_EQ(transferPort("1"), 1);
    EXPECT_EQ(transferPort("65535"), 65535);
    // 0 is the result for any text that is not accepted, and port 0 itself falls under it, so
    // callers need only one check.
    EXPECT_EQ(transferPort("0"), 0);
    // One above the largest 16-bit value; a plain narrowing would also give 0 here, but 65537
    // would then turn into 1.
    EXPECT_EQ(transferPort("65536"), 0);
    EXPECT_EQ(transferPort(""), 0);
    EXPECT_EQ(transferPort("12a"), 0);
    // Refused although its value, 80, is in range: the six characters are more than a port needs.
    EXPECT_EQ(transferPort("000080"), 0);
}
