// Helpers of the RPC transport tests: raw frames over loopback sockets and polling with deadlines.
#pragma once
#include "automation/RpcSocket.h"
#include "automation/RpcWire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace rpctest {

// Polls `done` every 5 ms until it holds or `limit` passes; returns its last value.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads one answer header from `fd`; nothing when none arrives within 5 s.
inline std::optional<rpcwire::AnswerHeader> readAnswer(int fd) {
    std::uint8_t bytes[rpcwire::kAnswerHeaderSize];
    if (rpcsocket::readFull(fd, bytes, sizeof bytes, rpcsocket::deadlineIn(5000)) != rpcsocket::IoResult::Done)
        return std::nullopt;
    rpcwire::AnswerHeader h;
    if (!rpcwire::decodeAnswerHeader(std::span<const std::uint8_t, rpcwire::kAnswerHeaderSize>(bytes, sizeof bytes), h))
        return std::nullopt;
    return h;
}

// A request header with any field value, for malformed frames.
inline std::vector<std::uint8_t> rawHeader(const char* magic, std::uint16_t version, std::uint16_t procedure,
                                           std::uint32_t length) {
    std::vector<std::uint8_t> h(rpcwire::kRequestHeaderSize);
    for (int i = 0; i < 4; ++i) h[i] = static_cast<std::uint8_t>(magic[i]);
    rpcwire::putU16(h.data() + 4, version);
    rpcwire::putU16(h.data() + 6, procedure);
    rpcwire::putU32(h.data() + 8, 9);
    rpcwire::putU32(h.data() + 12, length);
    return h;
}

}  // namespace rpctest
