// The file-transfer messages on the wire: request (261 bytes), answer (8), acknowledgement (1),
// little-endian, one request per connection. Pure; any thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace filetransfer {

constexpr std::size_t kRequestSize = 261;
constexpr std::size_t kPathField = 260;
constexpr std::size_t kAnswerSize = 8;
constexpr std::size_t kBlockSize = 8192;      // file blocks and receive buffers
constexpr std::uint8_t kRequestCode = 1;
constexpr std::uint8_t kAnswerCode = 2;
constexpr std::uint8_t kAckPositive = 3;
constexpr std::uint8_t kAckNegative = 4;
constexpr std::uint8_t kStatusOpen = 0;
constexpr std::uint8_t kStatusUnknown = 255;
constexpr std::int32_t kTimeoutMs = 5000;     // T: every wait inside a transfer, both sides

using Request = std::array<std::uint8_t, kRequestSize>;
using Answer = std::array<std::uint8_t, kAnswerSize>;

// The request for `path` (at most 259 bytes; the rest of the field zero). Nothing for a
// longer path, which the field cannot hold with its zero.
std::optional<Request> buildRequest(const std::string& path);

enum class RequestError { None, WrongSize, WrongCode, NoTerminator };
struct ParsedRequest {
    RequestError error = RequestError::None;
    std::string path;   // the bytes before the first zero
};
// Checks a received request: exactly 261 bytes, code 1, a zero inside the path field.
ParsedRequest parseRequest(std::span<const std::uint8_t> bytes);

// The answer with `status` and the low 32 bits of `size` (0 with status 255).
Answer buildAnswer(std::uint8_t status, std::uint32_t size);

enum class AnswerError { None, Short, WrongCode, NotOpen };
struct ParsedAnswer {
    AnswerError error = AnswerError::None;
    std::uint8_t code = 0;
    std::uint8_t status = 0;
    std::uint32_t size = 0;
};
// Checks the first 8 received bytes of an answer (fewer: Short).
ParsedAnswer parseAnswer(std::span<const std::uint8_t> bytes);

// Whole percent of `received` out of `size` (100 for an empty file). 64-bit arithmetic.
int progressPercent(std::uint64_t received, std::uint64_t size);

}  // namespace filetransfer
