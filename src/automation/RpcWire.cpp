/*
 * Turns requests and answers into byte frames and back, with every number in little-endian order
 * whatever the machine. Both frames start with a 4-byte magic, the version at 4, the procedure at
 * 6 and the call id at 8. A request then has its body length at 12, while an answer has its status
 * at 12 and its body length at 16. checkRequestHeader() accepts a request only with the exact body
 * size of its procedure, which lets decodeCommand() work on a body of fixed size.
 */
#include "automation/RpcWire.h"

#include "automation/AutomationCodes.h"

#include <cstring>

namespace rpcwire {

namespace {
constexpr std::uint8_t kRequestMagic[4] = {'F', 'M', 'R', 'Q'};
constexpr std::uint8_t kAnswerMagic[4] = {'F', 'M', 'R', 'A'};

// The array reference carries the field's size, so the terminator goes into its last byte.
template <std::size_t N>
void terminate(char (&field)[N]) {
    field[N - 1] = '\0';
}
}  // namespace

void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t getU32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before the shift; a plain int could overflow when the top
    // byte is shifted by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t requestBodySize(Procedure procedure) {
    switch (procedure) {
    case Procedure::ExecuteSenderCommand:
    case Procedure::ExecuteReceiverCommand: return sizeof(AutomationCommand);
    case Procedure::PrepareFMV2ForExecution:
    case Procedure::RegisterReruzozizWindow: return 8;
    default: return 0;
    }
}

// Every answer starts with the 4-byte return value; the Execute procedures add their result
// record.
std::uint32_t answerBodySize(Procedure procedure) {
    switch (procedure) {
    case Procedure::ExecuteSenderCommand:
    case Procedure::ExecuteReceiverCommand: return 4 + sizeof(AutomationResult);
    default: return 4;
    }
}

std::uint32_t checkRequestHeader(std::span<const std::uint8_t, kRequestHeaderSize> bytes, RequestHeader& header) {
    header = {};
    if (std::memcmp(bytes.data(), kRequestMagic, 4) != 0) return status::kBadFrame;
    // The fields are filled in before the version and the values are judged, so a refusal can
    // still echo the procedure and call id. Only a wrong magic leaves the header blank.
    header.procedure = getU16(bytes.data() + 6);
    header.callId = getU32(bytes.data() + 8);
    header.bodyLength = getU32(bytes.data() + 12);
    if (getU16(bytes.data() + 4) != kVersion) return status::kBadFrame;
    // The range is checked before the number is used as a Procedure.
    if (header.procedure >= kProcedureCount) return status::kUnknownProcedure;
    // The length must match exactly: PrepareFMV2ForExecution takes 8 bytes, so 12 is as much a bad
    // frame as 4.
    if (header.bodyLength != requestBodySize(static_cast<Procedure>(header.procedure))) return status::kBadFrame;
    return status::kOk;
}

void terminateTexts(AutomationCommand& command) {
    // The 255-byte texts may fill their field: the handlers read them by width, so all of their
    // bytes are the name. Only the 5-byte IP version keeps its terminator.
    if (armOfCode(command.code) == CommandArm::SelectInterface) terminate(command.params.selectInterface.ipVersion);
}

AutomationCommand decodeCommand(std::span<const std::uint8_t, sizeof(AutomationCommand)> body) {
    AutomationCommand command{};
    std::memset(&command, 0, sizeof command);
    command.code = static_cast<std::int32_t>(getU32(body.data()));
    // The code selects how many parameter bytes are meant; only those are copied, and whatever
    // else the caller sent stays zero in the command.
    const std::size_t armBytes = armWireSize(armOfCode(command.code));
    std::memcpy(command.params.raw, body.data() + 4, armBytes);
    terminateTexts(command);
    return command;
}

std::vector<std::uint8_t> encodeRequest(Procedure procedure, std::uint32_t callId, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> frame(kRequestHeaderSize + body.size());
    std::memcpy(frame.data(), kRequestMagic, 4);
    putU16(frame.data() + 4, kVersion);
    putU16(frame.data() + 6, static_cast<std::uint16_t>(procedure));
    putU32(frame.data() + 8, callId);
    putU32(frame.data() + 12, static_cast<std::uint32_t>(body.size()));
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!body.empty()) std::memcpy(frame.data() + kRequestHeaderSize, body.data(), body.size());
    return frame;
}

std::vector<std::uint8_t> encodeAnswer(const AnswerHeader& header, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> frame(kAnswerHeaderSize + body.size());
    std::memcpy(frame.data(), kAnswerMagic, 4);
    putU16(frame.data() + 4, kVersion);
    putU16(frame.data() + 6, header.procedure);
    putU32(frame.data() + 8, header.callId);
    putU32(frame.data() + 12, header.status);
    putU32(frame.data() + 16, static_cast<std::uint32_t>(body.size()));
    if (!body.empty()) std::memcpy(frame.data() + kAnswerHeaderSize, body.data(), body.size());
    return frame;
}

// Checks only the magic and the version; the procedure, status and body length are handed over as
// received, for the caller to judge.
bool decodeAnswerHeader(std::span<const std::uint8_t, kAnswerHeaderSize> bytes, AnswerHeader& header) {
    header = {};
    if (std::memcmp(bytes.data(), kAnswerMagic, 4) != 0 || getU16(bytes.data() + 4) != kVersion) return false;
    header.procedure = getU16(bytes.data() + 6);
    header.callId = getU32(bytes.data() + 8);
    header.status = getU32(bytes.data() + 12);
    header.bodyLength = getU32(bytes.data() + 16);
    return true;
}

}  // namespace rpcwire
