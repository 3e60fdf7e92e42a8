// Frames of the RPC transport between the automation tool and the traffic program: one request
// and one answer per TCP connection, little-endian. Pure encoders and checking decoders; any thread.
#pragma once
#include "automation/AutomationCommand.h"
#include "automation/AutomationResult.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rpcwire {

// Request: "FMRQ", u16 version, u16 procedure, u32 call id, u32 body length, body.
constexpr std::size_t kRequestHeaderSize = 16;
// Answer: "FMRA", u16 version, u16 procedure, u32 call id, u32 status, u32 body length, body.
constexpr std::size_t kAnswerHeaderSize = 20;
constexpr std::uint16_t kVersion = 1;

// Procedure numbers of the interface (part of the wire contract).
enum class Procedure : std::uint16_t {
    ExecuteSenderCommand = 0,
    ExecuteReceiverCommand = 1,
    VersionOfFMV2 = 2,
    IsFMV2ReadyToExecuteScenario = 3,
    PrepareFMV2ForExecution = 4,
    PoolServer = 5,
    RegisterReruzozizWindow = 6,
};
constexpr std::uint16_t kProcedureCount = 7;

// Status numbers, with the values a caller of the original run time saw.
namespace status {
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kAccessDenied = 5;        // caller not on loopback
constexpr std::uint32_t kInvalidBinding = 1702;   // client not bound
constexpr std::uint32_t kCannotConnect = 1722;    // client: server unavailable
constexpr std::uint32_t kConnectionLost = 1726;   // client: connection lost or short answer
constexpr std::uint32_t kUnknownProcedure = 1745;
constexpr std::uint32_t kBadFrame = 1783;         // magic, version or length wrong
}  // namespace status

// Body bytes of a request of `procedure` (the whole command record for 0 and 1, two longs for
// 4 and 6, nothing for the others).
std::uint32_t requestBodySize(Procedure procedure);
// Body bytes of a successful answer: the long return value, then the result record for 0 and 1.
std::uint32_t answerBodySize(Procedure procedure);

struct RequestHeader {
    std::uint16_t procedure = 0;
    std::uint32_t callId = 0;
    std::uint32_t bodyLength = 0;
};

// Checks a received request header: kBadFrame for a wrong magic or version or a body length that
// is not the procedure's, kUnknownProcedure for a procedure number out of range, else kOk.
// `header` is filled with what could be read, so an error answer can echo it.
std::uint32_t checkRequestHeader(std::span<const std::uint8_t, kRequestHeaderSize> bytes, RequestHeader& header);

// The command of a request body of exactly sizeof(AutomationCommand) bytes: the code, then only
// the bytes of the arm that code selects, in an otherwise zeroed record; every text field that
// ends with a zero in its layout is given one in its last byte.
AutomationCommand decodeCommand(std::span<const std::uint8_t, sizeof(AutomationCommand)> body);

// Ends the short zero-ended texts of `command`'s arm in their last byte; the 255-byte texts are
// left whole (read by width).
void terminateTexts(AutomationCommand& command);

// A whole request frame.
std::vector<std::uint8_t> encodeRequest(Procedure procedure, std::uint32_t callId, std::span<const std::uint8_t> body);

struct AnswerHeader {
    std::uint16_t procedure = 0;
    std::uint32_t callId = 0;
    std::uint32_t status = 0;
    std::uint32_t bodyLength = 0;
};

// A whole answer frame.
std::vector<std::uint8_t> encodeAnswer(const AnswerHeader& header, std::span<const std::uint8_t> body);

// Reads an answer header; false when the magic or the version is wrong.
bool decodeAnswerHeader(std::span<const std::uint8_t, kAnswerHeaderSize> bytes, AnswerHeader& header);

// Little-endian helpers.
void putU16(std::uint8_t* p, std::uint16_t v);
void putU32(std::uint8_t* p, std::uint32_t v);
std::uint16_t getU16(const std::uint8_t* p);
std::uint32_t getU32(const std::uint8_t* p);

}  // namespace rpcwire
