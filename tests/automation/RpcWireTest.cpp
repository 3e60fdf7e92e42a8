/*
 * Checks the wire format in memory, without sockets: how a request body becomes a command, which
 * request headers are accepted, and how an answer frame is laid out. The decoding tests fill a
 * whole body with one visible byte and then look at which bytes reached the command, because the
 * code selects how much of the body is taken and the rest must come out as zero. The header tests
 * build a frame header field by field from a table and compare the resulting status.
 */
#include "automation/AutomationCodes.h"
#include "automation/RpcWire.h"

#include <gtest/gtest.h>
#include <ostream>
#include <array>
#include <cstring>
#include <string>

using namespace rpcwire;

namespace {

// A request body: the code, then every parameter byte set to `fill`.
std::array<std::uint8_t, sizeof(AutomationCommand)> bodyOf(std::int32_t code, std::uint8_t fill) {
    // Has the size and layout of a whole AutomationCommand, so the code overwrites the first four
    // fill bytes and the parameters start right after it.
    std::array<std::uint8_t, sizeof(AutomationCommand)> b;
    b.fill(fill);
    putU32(b.data(), static_cast<std::uint32_t>(code));
    return b;
}

// `from` is an offset into the parameters, so the four bytes of the code in front are not counted.
// An offset at or past the end gives true.
bool allZeroFrom(const AutomationCommand& c, std::size_t from) {
    for (std::size_t i = from; i < sizeof c.params.raw; ++i)
        if (c.params.raw[i] != 0) return false;
    return true;
}

// The body is full of 0xAB, so a byte copied beyond the first four parameter bytes would show up
// as non-zero.
TEST(DecodeCommand, DefaultArmTakesFourBytesOnly) {
    const AutomationCommand c = decodeCommand(bodyOf(S_ENABLE_STATISTICS_EXPORT, 0xAB));
    EXPECT_EQ(c.code, S_ENABLE_STATISTICS_EXPORT);
    EXPECT_TRUE(allZeroFrom(c, 4));
}

TEST(DecodeCommand, LoadContextPadDoesNotTravelAndFullPathKeepsAllBytes) {
    const AutomationCommand c = decodeCommand(bodyOf(R_LOAD_CONTEXT, 'A'));
    // The string is built with an explicit length, since 255 bytes of 'A' leave no terminator
    // inside the field. `pad` was sent as 'A' too and must still come out as 0.
    EXPECT_EQ(std::string(c.params.loadContext.path, 255), std::string(255, 'A'));
    EXPECT_EQ(c.params.loadContext.pad, 0);
    EXPECT_TRUE(allZeroFrom(c, 260));
}

TEST(DecodeCommand, FourCharacterProtocolKeepsAllFourBytes) {
    auto body = bodyOf(S_SET_AND_START_CONNECTIONS, 0);
    AutomationCommand in{};
    in.code = S_SET_AND_START_CONNECTIONS;
    std::memcpy(in.params.startConnections.protocol, "ICMP", 4);
    in.params.startConnections.volume = 100;
    std::memset(in.params.startConnections.host, 'h', sizeof in.params.startConnections.host);
    // Replaces the whole body, code included; bodyOf only supplies an array of the right size
    // here.
    std::memcpy(body.data(), &in, sizeof in);
    const AutomationCommand c = decodeCommand(body);
    // "ICMP" takes all four bytes that are compared, so it must be read by length and not as a
    // terminated string.
    EXPECT_EQ(std::string(c.params.startConnections.protocol, 4), "ICMP");
    EXPECT_EQ(c.params.startConnections.volume, 100);
    EXPECT_EQ(c.params.startConnections.host[254], 'h');
    EXPECT_TRUE(allZeroFrom(c, sizeof(StartConnectionsParams)));
}

// A 255-byte text may fill its field: every byte arrives; only the short IP version is ended.
TEST(DecodeCommand, FullArmTextsKeepTheirLastByte) {
    const std::string full(255, 'z');
    const AutomationCommand set = decodeCommand(bodyOf(R_SET_CONNECTIONS, 'z'));
    EXPECT_EQ(std::string(set.params.setConnections.file, 255), full);
    EXPECT_EQ(std::string(set.params.setConnections.host, 255), full);
    const AutomationCommand iface = decodeCommand(bodyOf(S_SELECT_INTERFACE, 'z'));
    // The body holds 'z' throughout, so a length of 4 means that the decoder itself put a zero
    // after the fourth character.
    EXPECT_EQ(std::strlen(iface.params.selectInterface.ipVersion), 4u);
    EXPECT_EQ(std::string(iface.params.selectInterface.localAddress, 255), full);
    const AutomationCommand ext = decodeCommand(bodyOf(R_LAUNCH_EXTERNAL_APPLICATION, 'z'));
    EXPECT_EQ(std::string(ext.params.externalApplication.commandLine, 255), full);
    const AutomationCommand reg = decodeCommand(bodyOf(S_REGISTER_STATISTICS, 'z'));
    EXPECT_EQ(std::string(reg.params.registerStatistics.file, 255), full);
    EXPECT_TRUE(allZeroFrom(reg, sizeof(RegisterStatisticsParams)));
}

// The fields of one request header and the status its check must return.
struct HeaderCase {
    const char* name;
    const char* magic;
    std::uint16_t version;
    std::uint16_t procedure;
    std::uint32_t length;
    std::uint32_t status;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class RequestHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

// Writes the fields at their fixed offsets: magic at 0, version at 4, procedure at 6, call id at 8
// and body length at 12.
TEST_P(RequestHeaderCheck, Status) {
    const HeaderCase& c = GetParam();
    std::array<std::uint8_t, kRequestHeaderSize> h{};
    std::memcpy(h.data(), c.magic, 4);
    putU16(h.data() + 4, c.version);
    putU16(h.data() + 6, c.procedure);
    putU32(h.data() + 8, 42);
    putU32(h.data() + 12, c.length);
    RequestHeader out;
    EXPECT_EQ(checkRequestHeader(h, out), c.status);
    // With the right magic the call id has to be filled in even when the header is refused, so
    // that a refusal can name its call. With a wrong magic nothing is expected of `out`.
    if (std::memcmp(c.magic, "FMRQ", 4) == 0) {
        EXPECT_EQ(out.callId, 42u);
    }
}

// Each procedure has one exact body length: 604 for 0 and 1, none for 2 and 5, 8 for 4 and 6. 603
// and 605 probe one byte to either side, and 7 is the first number after the accepted ones.
INSTANTIATE_TEST_SUITE_P(
    Frames, RequestHeaderCheck,
    ::testing::Values(HeaderCase{"sender_command", "FMRQ", 1, 0, 604, status::kOk},
                      HeaderCase{"receiver_command", "FMRQ", 1, 1, 604, status::kOk},
                      HeaderCase{"version", "FMRQ", 1, 2, 0, status::kOk},
                      HeaderCase{"prepare", "FMRQ", 1, 4, 8, status::kOk},
                      HeaderCase{"register", "FMRQ", 1, 6, 8, status::kOk},
                      HeaderCase{"wrong_magic", "FMRA", 1, 0, 604, status::kBadFrame},
                      HeaderCase{"wrong_version", "FMRQ", 2, 0, 604, status::kBadFrame},
                      HeaderCase{"unknown_procedure", "FMRQ", 1, 7, 0, status::kUnknownProcedure},
                      HeaderCase{"procedure_ffff", "FMRQ", 1, 0xFFFF, 0, status::kUnknownProcedure},
                      HeaderCase{"short_body", "FMRQ", 1, 0, 603, status::kBadFrame},
                      HeaderCase{"long_body", "FMRQ", 1, 1, 605, status::kBadFrame},
                      HeaderCase{"huge_body", "FMRQ", 1, 0, 0xFFFFFFFFu, status::kBadFrame},
                      HeaderCase{"body_where_none", "FMRQ", 1, 5, 4, status::kBadFrame}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerFrame, RoundTrips) {
    const std::uint8_t body[4] = {1, 0, 0, 0};
    // None of the header values passed in is 4, so the body length checked below is taken by the
    // encoder from the body itself.
    const std::vector<std::uint8_t> frame = encodeAnswer({3, 77, 0, 0}, body);
    ASSERT_EQ(frame.size(), kAnswerHeaderSize + 4);
    AnswerHeader h;
    ASSERT_TRUE(decodeAnswerHeader(std::span<const std::uint8_t, kAnswerHeaderSize>(frame.data(), kAnswerHeaderSize), h));
    EXPECT_EQ(h.procedure, 3);
    EXPECT_EQ(h.callId, 77u);
    EXPECT_EQ(h.bodyLength, 4u);
}

}  // namespace
