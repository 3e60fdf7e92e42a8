// libFuzzer target for the request decoder of the RPC transport: any bytes a caller may send.
#include "automation/AutomationCodes.h"
#include "automation/RpcWire.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace rpcwire;

namespace {

// Every byte of the record past the code's arm stays zero.
void checkArmOnly(const AutomationCommand& command) {
    const std::size_t arm = armWireSize(armOfCode(command.code));
    for (std::size_t i = arm; i < sizeof command.params.raw; ++i)
        if (command.params.raw[i] != 0) __builtin_trap();
}

template <std::size_t N>
void checkEnds(const char (&field)[N]) {
    if (field[N - 1] != '\0') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kRequestHeaderSize) return 0;
    RequestHeader header;
    const std::uint32_t status =
        checkRequestHeader(std::span<const std::uint8_t, kRequestHeaderSize>(data, kRequestHeaderSize), header);
    if (status != status::kOk) return 0;
    if (header.bodyLength > sizeof(AutomationCommand)) __builtin_trap();
    if (header.procedure > 1) return 0;
    // The server reads exactly the checked length; feed what the input has, zero-padded.
    std::uint8_t body[sizeof(AutomationCommand)] = {};
    std::memcpy(body, data + kRequestHeaderSize, std::min(size - kRequestHeaderSize, sizeof body));
    const AutomationCommand command = decodeCommand(body);
    checkArmOnly(command);
    const AutomationCommandParams& p = command.params;
    switch (armOfCode(command.code)) {
    case CommandArm::LoadContext: checkEnds(p.loadContext.path); break;
    case CommandArm::RegisterStatistics: checkEnds(p.registerStatistics.file); break;
    case CommandArm::SelectInterface:
        checkEnds(p.selectInterface.ipVersion);
        checkEnds(p.selectInterface.localAddress);
        break;
    case CommandArm::StartConnections: checkEnds(p.startConnections.host); break;
    case CommandArm::SetConnections:
        checkEnds(p.setConnections.host);
        checkEnds(p.setConnections.file);
        break;
    case CommandArm::ExternalApplication: checkEnds(p.externalApplication.commandLine); break;
    default: break;
    }
    return 0;
}
