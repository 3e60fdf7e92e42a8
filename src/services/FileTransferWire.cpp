/*
 * Converts requests and answers to and from fixed byte layouts, checking lengths before reading.
 * Parsers report a bad message in the result's error field. Sizes are handled byte by byte, so
 * host byte order doesn't matter.
 */
#include "services/FileTransferWire.h"

#include <algorithm>

namespace filetransfer {

std::optional<Request> buildRequest(const std::string& path) {
    // A 259-byte path fills bytes 1 to 259 and leaves byte 260 as its zero; 260 bytes would leave
    // none.
    if (path.size() >= kPathField) return std::nullopt;
    Request r{};
    r[0] = kRequestCode;
    std::copy(path.begin(), path.end(), r.begin() + 1);
    return r;
}

ParsedRequest parseRequest(std::span<const std::uint8_t> bytes) {
    ParsedRequest p;
    if (bytes.size() != kRequestSize) {
        p.error = RequestError::WrongSize;
        return p;
    }
    if (bytes[0] != kRequestCode) {
        p.error = RequestError::WrongCode;
        return p;
    }
    const auto field = bytes.subspan(1, kPathField);
    const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (zero == field.end()) {
        p.error = RequestError::NoTerminator;
        return p;
    }
    // Bytes after the first zero are ignored, and an empty path passes without error.
    p.path.assign(field.begin(), zero);
    return p;
}

Answer buildAnswer(std::uint8_t status, std::uint32_t size) {
    if (status != kStatusOpen) size = 0;
    return Answer{kAnswerCode,
                  status,
                  0,
                  0,
                  static_cast<std::uint8_t>(size),
                  static_cast<std::uint8_t>(size >> 8),
                  static_cast<std::uint8_t>(size >> 16),
                  static_cast<std::uint8_t>(size >> 24)};
}

ParsedAnswer parseAnswer(std::span<const std::uint8_t> bytes) {
    ParsedAnswer a;
    if (bytes.size() < kAnswerSize) {
        a.error = AnswerError::Short;
        return a;
    }
    a.code = bytes[0];
    a.status = bytes[1];
    // Bytes 0, 32, 0, 0 give 32 << 8 = 8192; the casts keep the top byte's shift out of a sign
    // bit.
    a.size = static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
             static_cast<std::uint32_t>(bytes[6]) << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    if (a.code != kAnswerCode) a.error = AnswerError::WrongCode;
    else if (a.status != kStatusOpen) a.error = AnswerError::NotOpen;
    return a;
}

int progressPercent(std::uint64_t received, std::uint64_t size) {
    if (size == 0) return 100;
    // Rounds down and caps at 100: 8191 of 8192 gives 99, 9000 of 8192 gives 100.
    return static_cast<int>(std::min<std::uint64_t>(received, size) * 100 / size);
}

}  // namespace filetransfer
